/*
 * Finds the naming table of a font and stores its texts as metadata values. The four-byte
 * signature is tested first, then the table directory is walked up to the "name" record. A view of
 * that table alone goes on to the record reader, so offsets inside it count from the table's own
 * start. There a record's numeric ID selects the key, and its text is fetched by a jump into the
 * string storage and back.
 */
#include "metadata/otfmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"

#include <iterator>

QString TOtfMeta::NameIdKey(int NameId)
{
    // The position in the array is the name ID, so a new key must go in at its own index. The null
    // entry holds the place of ID 15, and IDs 6 and 20 share one key.
    static const char *const keys[] = {
        "Copyright",
        "FontFamily",
        "FontSubfamily",
        "FontSubfamilyID",
        "FontName",
        "NameTableVersion",
        "PostScriptFontName",
        "Trademark",
        "Manufacturer",
        "Designer",
        "Description",
        "VendorURL",
        "DesignerURL",
        "License",
        "LicenseInfoURL",
        nullptr,
        "PreferredFamily",
        "PreferredSubfamily",
        "CompatibleFontName",
        "SampleText",
        "PostScriptFontName",
        "WWSFamilyName",
        "WWSSubfamilyName",
    };
    if (NameId < 0 || NameId >= int(std::size(keys)) || !keys[NameId])
        return {};
    return QString::fromLatin1(keys[NameId]);
}

bool TOtfMeta::CheckHeader(TByteReader &Stream)
{
    char sig[4];
    if (Stream.Read(sig, 4) != 4)
        return false;
    const QByteArrayView tag(sig, 4);
    return tag == "OTTO" || tag == "true" || tag == QByteArrayView("\0\1\0\0", 4);
}

void TOtfMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    if (!CheckHeader(Stream))
        return;
    const int tableCount = Stream.ReadU16BE();
    // Passes over the three 16-bit search fields between the table count and the first record.
    Stream.Skip(6);
    // At most 65535 records of 16 bytes each: the count bounds the walk, and
    // a directory cut short ends it with the read error.
    for (int i = 0; i < tableCount; ++i) {
        char tag[4];
        Stream.ReadExact(tag, 4);
        // The table's checksum, which is not verified.
        Stream.Skip(4);
        const std::int64_t offset = Stream.ReadU32BE();
        const std::int64_t length = Stream.ReadU32BE();
        if (QByteArrayView(tag, 4) != "name")
            continue;
        // A table that lies about where it is reads only what is there.
        if (offset >= Stream.Size())
            return;
        Stream.Seek(offset);
        TByteReader table = Stream.SubViewAvailable(length);
        ReadNameTable(table);
        return;
    }
}

void TOtfMeta::ReadNameTable(TByteReader &Table)
{
    Table.Skip(2);
    const int count = Table.ReadU16BE();
    const std::int64_t storage = Table.ReadU16BE();
    for (int i = 0; i < count; ++i) {
        const int platform = Table.ReadU16BE();
        const int encoding = Table.ReadU16BE();
        Table.Skip(2);
        const int nameId = Table.ReadU16BE();
        const std::int64_t length = Table.ReadU16BE();
        const std::int64_t offset = Table.ReadU16BE();
        const QString key = NameIdKey(nameId);
        if (key.isEmpty())
            continue;
        // Text offsets count from the string storage, whose own offset counts from the table
        // start: storage 30 and offset 10 put the text at byte 40.
        const std::int64_t start = storage + offset;
        if (start >= Table.Size())
            continue;
        // The records lie one after another, so the place of the next one is kept before the jump
        // to the text.
        const std::int64_t next = Table.Position();
        Table.Seek(start);
        // Windows encodings 0 (symbol) and 10 (full repertoire) are UTF-16
        // big-endian like encoding 1; read as 8-bit they would be garbage.
        const bool utf16 = platform == 0 || (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10));
        const QString text = utf16 ? ReadUTF16BEString(Table, length) : ReadSysCPString(Table, length);
        Table.Seek(next);
        AddValue(key, text);
    }
}
