#include "metadata/otfmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"

#include <iterator>

QString TOtfMeta::NameIdKey(int nameId)
{
    static const char *const keys[] = {
        "Copyright",          "FontFamily",         "FontSubfamily",      "FontSubfamilyID",
        "FontName",           "NameTableVersion",   "PostScriptFontName", "Trademark",
        "Manufacturer",       "Designer",           "Description",        "VendorURL",
        "DesignerURL",        "License",            "LicenseInfoURL",     nullptr,
        "PreferredFamily",    "PreferredSubfamily", "CompatibleFontName", "SampleText",
        "PostScriptFontName", "WWSFamilyName",      "WWSSubfamilyName",
    };
    if (nameId < 0 || nameId >= int(std::size(keys)) || !keys[nameId])
        return {};
    return QString::fromLatin1(keys[nameId]);
}

bool TOtfMeta::CheckHeader(TByteReader &stream)
{
    char sig[4];
    if (stream.Read(sig, 4) != 4)
        return false;
    const QByteArrayView tag(sig, 4);
    return tag == "OTTO" || tag == "true" || tag == QByteArrayView("\0\1\0\0", 4);
}

void TOtfMeta::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    if (!CheckHeader(stream))
        return;
    const int tableCount = stream.ReadU16BE();
    stream.Skip(6);
    // At most 65535 records of 16 bytes each: the count bounds the walk, and
    // a directory cut short ends it with the read error.
    for (int i = 0; i < tableCount; ++i) {
        char tag[4];
        stream.ReadExact(tag, 4);
        stream.Skip(4);
        const std::int64_t offset = stream.ReadU32BE();
        const std::int64_t length = stream.ReadU32BE();
        if (QByteArrayView(tag, 4) != "name")
            continue;
        // A table that lies about where it is reads only what is there.
        if (offset >= stream.Size())
            return;
        stream.Seek(offset);
        TByteReader table = stream.SubViewAvailable(length);
        ReadNameTable(table);
        return;
    }
}

void TOtfMeta::ReadNameTable(TByteReader &table)
{
    table.Skip(2);
    const int count = table.ReadU16BE();
    const std::int64_t storage = table.ReadU16BE();
    for (int i = 0; i < count; ++i) {
        const int platform = table.ReadU16BE();
        const int encoding = table.ReadU16BE();
        table.Skip(2);
        const int nameId = table.ReadU16BE();
        const std::int64_t length = table.ReadU16BE();
        const std::int64_t offset = table.ReadU16BE();
        const QString key = NameIdKey(nameId);
        if (key.isEmpty())
            continue;
        const std::int64_t start = storage + offset;
        if (start >= table.Size())
            continue;
        const std::int64_t next = table.Position();
        table.Seek(start);
        // Windows encodings 0 (symbol) and 10 (full repertoire) are UTF-16
        // big-endian like encoding 1; read as 8-bit they would be garbage.
        const bool utf16 = platform == 0 || (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10));
        const QString text = utf16 ? ReadUTF16BEString(table, length) : ReadSysCPString(table, length);
        table.Seek(next);
        AddValue(key, text);
    }
}
