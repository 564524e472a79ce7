#include "metadata/jpeg2000meta.h"

#include <QDomDocument>
#include <QDomElement>

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/ooxmlmeta.h"
#include "metadata/qtffmeta.h"

QString TJpeg2000Meta::BrandName(const QString &brand)
{
    static const struct {
        const char *brand, *name;
    } brands[] = {
        {"jp2", "JPEG 2000 Image"},
        {"jpm", "JPEG 2000 Compound Image"},
        {"jpx", "JPEG 2000 with extensions"},
        {"jxl", "JPEG XL Image"},
        {"jph", "High-throughput JPEG 2000"},
        {"mjp2", "Motion JPEG 2000"},
    };
    for (const auto &b : brands)
        if (brand == QLatin1StringView(b.brand))
            return QString::fromLatin1(b.name);
    return brand;
}

QString TJpeg2000Meta::NormalizeKey(const QString &name) const
{
    QString key = TMetaData::NormalizeKey(name);
    if (key.isEmpty())
        return key;
    key = key.toLower();
    key[0] = key[0].toUpper();
    return key;
}

void TJpeg2000Meta::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    char sig[12];
    if (stream.Read(sig, 12) != 12)
        return;
    TByteReader head = TByteReader::FromView(QByteArrayView(sig, 12));
    const std::uint32_t length = head.ReadU32BE();
    const QString type = QString::fromLatin1(ReadRawString(head, 4)).trimmed();
    const std::uint32_t content = head.ReadU32BE();
    if (length != 12 || (type != u"jP" && type != u"JXL") || content != 0x0D0A870Au)
        return;
    boxCount_ = 0;
    ReadBoxes(stream, 0);
}

void TJpeg2000Meta::ReadBoxes(TByteReader &stream, int depth)
{
    while (!stream.AtEnd()) {
        const std::int64_t before = stream.Position();
        ReadBox(stream, depth);
        // Every box moves on by at least its 8 header bytes; a box that ran
        // past the end ends the walk.
        if (stream.Position() <= before)
            return;
    }
}

void TJpeg2000Meta::ReadBox(TByteReader &stream, int depth)
{
    if (++boxCount_ > MaxBoxCount) {
        stream.Seek(stream.Size());
        return;
    }
    const std::int64_t start = stream.Position();
    const std::int64_t length = stream.ReadU32BE();
    const QByteArray type = ReadRawString(stream, 4);
    if (type.size() < 4)
        throw EMetaReadError();
    // 0 (to the end), 1 (64-bit length) and empty boxes are passed over
    // header by header.
    if (length <= 8)
        return;
    if (length > stream.Size() - start) {
        stream.Seek(stream.Size());
        return;
    }
    const std::int64_t contentLength = length - 8;
    const std::int64_t end = start + length;
    // Blocks copied into memory stay under the cap; larger boxes are passed over.
    const bool fits = length <= TByteReader::MaxBlockSize;
    if (type == "ftyp") {
        TByteReader box = stream.SubView(contentLength);
        const QString brand = QString::fromLatin1(ReadRawString(box, 4)).trimmed();
        AddValue(QStringLiteral("MajorBrand"), BrandName(brand));
    } else if (type == "ihdr") {
        TByteReader box = stream.SubView(contentLength);
        const std::uint32_t height = box.ReadU32BE();
        const std::uint32_t width = box.ReadU32BE();
        if (width != 0)
            AddValue(QStringLiteral("ImageWidth"), QString::number(width));
        if (height != 0)
            AddValue(QStringLiteral("ImageHeight"), QString::number(height));
    } else if (type == "xml " && contentLength <= MaxXmlBoxSize) {
        const QByteArray bytes = stream.ReadBytes(contentLength);
        stream.Seek(end);
        ReadXmlBox(bytes);
    } else if (type == "moov" && fits) {
        stream.Seek(start);
        TByteReader movie = TByteReader::FromBytes(stream.ReadBytes(length));
        Children.GetOrAdd<TQtffMeta>(4)->ReadFromStream(movie);
    } else if (type == "jp2h" && fits && depth < MaxBoxDepth) {
        TByteReader header = TByteReader::FromBytes(stream.ReadBytes(contentLength));
        ReadBoxes(header, depth + 1);
    }
    stream.Seek(end);
}

void TJpeg2000Meta::ReadXmlBox(const QByteArray &bytes)
{
    const QDomDocument doc = ParseMetaXml(bytes);
    QList<Entry> entries;
    QHash<QString, qsizetype> index;
    for (QDomNode top = doc.firstChild(); !top.isNull(); top = top.nextSibling()) {
        if (!top.hasChildNodes())
            continue;
        for (QDomNode c = top.firstChild(); !c.isNull(); c = c.nextSibling())
            if (c.isElement())
                Flatten(c, QString(), entries, index, 1);
    }
    for (const Entry &e : entries)
        Values.AddValue(e.key, e.text);
}

void TJpeg2000Meta::Flatten(const QDomNode &node, const QString &parentKey, QList<Entry> &entries,
                            QHash<QString, qsizetype> &index, int depth) const
{
    // ParseMetaXml refused deeper documents; this only restates the bound.
    if (depth > kMaxXmlDepth || !node.hasChildNodes())
        return;
    const QString own = NormalizeKey(node.nodeName());
    const QString key = parentKey.isEmpty() ? own : parentKey + u' ' + own;
    for (QDomNode c = node.firstChild(); !c.isNull(); c = c.nextSibling()) {
        if (c.isElement()) {
            Flatten(c, key, entries, index, depth + 1);
        } else if ((c.isText() || c.isCDATASection()) && !key.isEmpty()) {
            const QString text = c.nodeValue();
            const auto it = index.constFind(key);
            if (it == index.cend()) {
                index.insert(key, entries.size());
                entries.append({key, text});
            } else {
                QString &have = entries[*it].text;
                have += QStringLiteral(", ");
                have += text;
            }
        }
    }
}
