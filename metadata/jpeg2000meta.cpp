/*
 * Walks the boxes of a JPEG 2000 or JPEG XL file and stores what the known ones hold.
 * ReadFromStream checks the signature box and starts ReadBoxes, which calls ReadBox until the
 * stream ends; a jp2h box is copied and walked by the same pair one level deeper. XML boxes go
 * through ReadXmlBox and Flatten, which turn element paths into keys, and a moov box goes to a
 * QuickTime child. FBoxCount is shared by all levels and limits the work for one stream.
 */
#include "metadata/jpeg2000meta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/ooxmlmeta.h"
#include "metadata/qtffmeta.h"

#include <QDomDocument>
#include <QDomElement>

QString TJpeg2000Meta::BrandName(const QString &Brand)
{
    static const struct
    {
        const char *Brand, *Name;
    } brands[] = {
        {"jp2", "JPEG 2000 Image"},
        {"jpm", "JPEG 2000 Compound Image"},
        {"jpx", "JPEG 2000 with extensions"},
        {"jxl", "JPEG XL Image"},
        {"jph", "High-throughput JPEG 2000"},
        {"mjp2", "Motion JPEG 2000"},
    };
    // The table holds names without padding; ReadBox trims the four-byte brand first, so "jp2 "
    // matches "jp2". An unknown brand is returned as it is.
    for (const auto &b : brands)
        if (Brand == QLatin1StringView(b.Brand))
            return QString::fromLatin1(b.Name);
    return Brand;
}

QString TJpeg2000Meta::NormalizeKey(const QString &Name) const
{
    QString key = TMetaData::NormalizeKey(Name);
    // The inherited step may leave nothing, and key[0] below needs at least one character.
    if (key.isEmpty())
        return key;
    key = key.toLower();
    key[0] = key[0].toUpper();
    return key;
}

void TJpeg2000Meta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    char sig[12];
    if (Stream.Read(sig, 12) != 12)
        return;
    TByteReader head = TByteReader::FromView(QByteArrayView(sig, 12));
    const std::uint32_t length = head.ReadU32BE();
    const QString type = QString::fromLatin1(ReadRawString(head, 4)).trimmed();
    const std::uint32_t content = head.ReadU32BE();
    // The signature box is exactly 12 bytes: length, type and four fixed content bytes. The types
    // are stored padded with spaces, "jP  " and "JXL ", and were trimmed above.
    if (length != 12 || (type != u"jP" && type != u"JXL") || content != 0x0D0A870Au)
        return;
    FBoxCount = 0;
    ReadBoxes(Stream, 0);
}

void TJpeg2000Meta::ReadBoxes(TByteReader &Stream, int Depth)
{
    while (!Stream.AtEnd()) {
        const std::int64_t before = Stream.Position();
        ReadBox(Stream, Depth);
        // Every box moves on by at least its 8 header bytes; a box that ran
        // past the end ends the walk.
        if (Stream.Position() <= before)
            return;
    }
}

void TJpeg2000Meta::ReadBox(TByteReader &Stream, int Depth)
{
    // Past the limit the stream is moved to its end, which stops the loop in ReadBoxes. The count
    // stays above the limit, so the outer levels stop at their next box as well.
    if (++FBoxCount > MaxBoxCount) {
        Stream.Seek(Stream.Size());
        return;
    }
    const std::int64_t start = Stream.Position();
    const std::int64_t length = Stream.ReadU32BE();
    const QByteArray type = ReadRawString(Stream, 4);
    if (type.size() < 4)
        throw EMetaReadError();
    // 0 (to the end), 1 (64-bit length) and empty boxes are passed over
    // header by header.
    if (length <= 8)
        return;
    // The length must fit in what is left from the box's start. A box at 100 that declares 500
    // bytes in a 400-byte stream has only 300, so the walk ends.
    if (length > Stream.Size() - start) {
        Stream.Seek(Stream.Size());
        return;
    }
    // The length includes the 8 header bytes: a box of 22 at position 12 has 14 bytes of content
    // and ends at 34.
    const std::int64_t contentLength = length - 8;
    const std::int64_t end = start + length;
    // Blocks copied into memory stay under the cap; larger boxes are passed over.
    const bool fits = length <= TByteReader::MaxBlockSize;
    if (type == "ftyp") {
        TByteReader box = Stream.SubView(contentLength);
        const QString brand = QString::fromLatin1(ReadRawString(box, 4)).trimmed();
        AddValue(QStringLiteral("MajorBrand"), BrandName(brand));
    } else if (type == "ihdr") {
        // Height is stored before width. The sub view keeps both reads inside the box, and a zero
        // size is not stored.
        TByteReader box = Stream.SubView(contentLength);
        const std::uint32_t height = box.ReadU32BE();
        const std::uint32_t width = box.ReadU32BE();
        if (width != 0)
            AddValue(QStringLiteral("ImageWidth"), QString::number(width));
        if (height != 0)
            AddValue(QStringLiteral("ImageHeight"), QString::number(height));
    } else if (type == "xml " && contentLength <= MaxXmlBoxSize) {
        const QByteArray bytes = Stream.ReadBytes(contentLength);
        // Set before parsing, because ReadXmlBox throws on malformed XML and the stream should by
        // then be past the box.
        Stream.Seek(end);
        ReadXmlBox(bytes);
    } else if (type == "moov" && fits) {
        // Goes back over the header, since the child is given the whole box, its length and type
        // included.
        Stream.Seek(start);
        TByteReader movie = TByteReader::FromBytes(Stream.ReadBytes(length));
        Children.GetOrAdd<TQtffMeta>(4)->ReadFromStream(movie);
    } else if (type == "jp2h" && fits && Depth < MaxBoxDepth) {
        // The copy is a stream of its own, so the inner boxes are measured against the end of this
        // header box and not of the file.
        TByteReader header = TByteReader::FromBytes(Stream.ReadBytes(contentLength));
        ReadBoxes(header, Depth + 1);
    }
    // Whatever a branch has consumed, the next box starts here. This is also how unknown,
    // oversized and too deeply nested boxes are passed over.
    Stream.Seek(end);
}

void TJpeg2000Meta::ReadXmlBox(const QByteArray &Bytes)
{
    const QDomDocument doc = ParseMetaXml(Bytes);
    // Texts are gathered first and stored afterwards: the store keeps the first value of a key, so
    // repeated elements must be joined beforehand.
    QList<Entry> entries;
    QHash<QString, qsizetype> index;
    // The root element is left out of the keys. With x:xmpmeta as root, the text "A" in rdf:RDF /
    // dc:title is stored under "Rdf Title".
    for (QDomNode top = doc.firstChild(); !top.isNull(); top = top.nextSibling()) {
        if (!top.hasChildNodes())
            continue;
        for (QDomNode c = top.firstChild(); !c.isNull(); c = c.nextSibling())
            if (c.isElement())
                Flatten(c, QString(), entries, index, 1);
    }
    for (const Entry &e : entries)
        Values.AddValue(e.Key, e.Text);
}

void TJpeg2000Meta::Flatten(const QDomNode &Node, const QString &ParentKey, QList<Entry> &Entries,
    QHash<QString, qsizetype> &Index, int Depth) const
{
    // ParseMetaXml refused deeper documents; this only restates the bound.
    if (Depth > MaxXmlDepth || !Node.hasChildNodes())
        return;
    const QString own = NormalizeKey(Node.nodeName());
    const QString key = ParentKey.isEmpty() ? own : ParentKey + u' ' + own;
    for (QDomNode c = Node.firstChild(); !c.isNull(); c = c.nextSibling()) {
        if (c.isElement()) {
            Flatten(c, key, Entries, Index, Depth + 1);
        } else if ((c.isText() || c.isCDATASection()) && !key.isEmpty()) {
            const QString text = c.nodeValue();
            // A second text under the same path is appended to the first, so "A" and "B" become
            // "A, B" in the place of the first.
            const auto it = Index.constFind(key);
            if (it == Index.cend()) {
                Index.insert(key, Entries.size());
                Entries.append({key, text});
            } else {
                QString &have = Entries[*it].Text;
                have += QStringLiteral(", ");
                have += text;
            }
        }
    }
}
