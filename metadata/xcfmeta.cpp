/*
 * Reads an XCF file from its start: ReadHeader checks the signature and stores version and size,
 * then ReadProperties walks the property list and ReadParasites sorts the attached blocks by name.
 * EXIF and XMP blocks go to child readers, while ReadImageMetadata parses an XML list of tags and
 * spreads them over the children. Each part relies on the one before it to leave the stream
 * exactly at its first byte. Payloads are read through sub views, so what a reader does inside one
 * cannot move the outer walk.
 */
#include "metadata/xcfmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exif.h"
#include "metadata/iptc.h"
#include "metadata/xmp.h"

#include <QList>
#include <QXmlStreamReader>
#include <utility>

namespace {

// Null for an unknown code; the caller then stores no value at all.
const char *ColorModeText(std::uint32_t V)
{
    switch (V) {
    case 0: return "RGB";
    case 1: return "Grayscale";
    case 2: return "Indexed";
    default: return nullptr;
    }
}

const char *CompressionText(std::uint8_t V)
{
    switch (V) {
    case 0: return "None";
    case 1: return "RLE";
    case 2: return "Zlib";
    case 3: return "Fractal";
    default: return nullptr;
    }
}

// Property types that ReadProperties acts on; any other type is skipped by its length.
constexpr std::uint32_t propEnd = 0;
constexpr std::uint32_t propCompression = 17;
constexpr std::uint32_t propParasites = 21;

}  // namespace

void TXcfMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    // A negative version means the signature did not match, and the read ends without an error.
    const int version = ReadHeader(Stream);
    if (version < 0)
        return;
    // Version 4 and later put the image precision before the properties.
    if (version >= 4)
        Stream.Skip(4);
    ReadProperties(Stream);
}

int TXcfMeta::ReadHeader(TByteReader &Stream)
{
    if (ReadRawString(Stream, 9) != "gimp xcf ")
        return -1;
    const QByteArray tag = ReadRawString(Stream, 4);
    // The tag is "file" for version 0, or "v0" and two digits: "v011" gives the digits "11" and
    // version 11.
    if (tag != "file" && !tag.startsWith("v0"))
        return -1;
    // The length is tested first, so the zero byte after the tag is read just for a full tag.
    if (tag.size() != 4 || Stream.ReadU8() != 0)
        return -1;
    int version = 0;
    if (tag != "file") {
        const QByteArray digits = tag.mid(2, 2);
        bool ok = false;
        version = digits.toInt(&ok);
        // A "v0" tag without a number after it throws, unlike a wrong signature, which returns -1.
        if (!ok)
            throw EMetaDataError(QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(digits)));
    }
    // All three numbers have to be read here, since the caller continues with the bytes right
    // behind them.
    const std::uint32_t width = Stream.ReadU32BE();
    const std::uint32_t height = Stream.ReadU32BE();
    const std::uint32_t baseType = Stream.ReadU32BE();
    Values.AddValue(QStringLiteral("XCFVersion"), QString::number(version));
    Values.AddValue(QStringLiteral("ImageWidth"), QString::number(width));
    Values.AddValue(QStringLiteral("ImageHeight"), QString::number(height));
    if (const char *mode = ColorModeText(baseType))
        Values.AddValue(QStringLiteral("ColorMode"), QString::fromLatin1(mode));
    return version;
}

void TXcfMeta::ReadProperties(TByteReader &Stream)
{
    // The bound ends the walk of a list that has no end marker.
    for (int n = 0; n < MaxEntries; ++n) {
        const std::uint32_t type = Stream.ReadU32BE();
        // Returns before a length is read, since the walk needs nothing behind the end marker.
        if (type == propEnd)
            return;
        const std::uint32_t length = Stream.ReadU32BE();
        if (type == propParasites) {
            // Confines the parasite walk to this property; its loop stops at the end of the view.
            TByteReader payload = Stream.SubView(length);
            ReadParasites(payload);
        } else if (type == propCompression) {
            // Taken from a view so a length that lies cannot shift the walk.
            TByteReader payload = Stream.SubView(length);
            if (const char *c = CompressionText(payload.ReadU8()))
                Values.AddValue(QStringLiteral("Compression"), QString::fromLatin1(c));
        } else {
            Stream.Skip(length);
        }
    }
}

void TXcfMeta::ReadParasites(TByteReader &Stream)
{
    for (int n = 0; n < MaxEntries && !Stream.AtEnd(); ++n) {
        // An XCF string: its length counts the terminating zero byte.
        const std::uint32_t nameLength = Stream.ReadU32BE();
        QByteArray name = Stream.SubView(nameLength).ReadBytes(nameLength);
        // For "exif-data" the stored length is 10, and cutting at the zero leaves the 9 characters
        // compared below.
        if (const qsizetype z = name.indexOf('\0'); z >= 0)
            name.truncate(z);
        Stream.Skip(4);  // flags
        const std::uint32_t size = Stream.ReadU32BE();
        if (size == 0)
            continue;
        // Taken before the name is looked at, so the outer stream is already past the data when a
        // parasite is unknown or refused by a continue.
        TByteReader data = Stream.SubView(size);
        if (name == "exif-data") {
            if (ReadRawString(data, 4) != "Exif" || data.ReadU16BE() != 0)
                continue;
            // A fresh view that starts behind the six bytes of "Exif" and two zeros. Offsets in
            // EXIF data count from the TIFF header, which is now at the view's start.
            TByteReader block = data.SubView(data.Remaining());
            Children.GetOrAdd<TExif>(4)->ReadFromStream(block);
        } else if (name == "gimp-metadata") {
            // Ten bytes are enough to tell the accepted forms apart, as each of the three literals
            // is ten long.
            const QByteArray head = ReadRawString(data, 10);
            if (head == "<?xpacket " || head == "<x:xmpmeta") {
                // These ten bytes belong to the packet, and TXmp checks for them itself, so the
                // view is rewound.
                data.Seek(0);
                Children.GetOrAdd<TXmp>(2)->ReadFromStream(data);
            } else if (head == "GIMP_XMP_1") {
                // Here the ten bytes are a prefix in front of the packet, so reading goes on
                // behind them.
                Children.GetOrAdd<TXmp>(2)->ReadFromStream(data);
            }
        } else if (name == "gimp-image-metadata") {
            // The document is stored with a terminating zero byte.
            ReadImageMetadata(data.ReadBytes(data.Remaining() - 1));
        }
    }
}

void TXcfMeta::ReadImageMetadata(const QByteArray &Bytes)
{
    QXmlStreamReader xml(Bytes);
    xml.setNamespaceProcessing(false);
    // Stored only once the whole document has parsed.
    QList<std::pair<QString, QString>> tags;  // name attribute, text
    int depth = 0;
    bool isMetadata = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // Entity declarations are how a small document expands to gigabytes.
            throw EMetaDataError("XML document type declarations are not accepted");
        case QXmlStreamReader::StartElement:
            // Counts open elements, the root being 1; a tag element counts just as a direct child
            // of the root.
            if (++depth > MaxXmlDepth)
                throw EMetaDataError("XML elements nested too deeply");
            if (depth == 1) {
                isMetadata = xml.qualifiedName() == u"metadata";
            } else if (depth == 2 && isMetadata && xml.qualifiedName() == u"tag"
                && xml.attributes().hasAttribute(QStringLiteral("name"))) {
                const QString name = xml.attributes().value(QStringLiteral("name")).toString();
                // Reads through the end tag.
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // The end tag is already consumed, so the EndElement case will not lower the depth
                // for it.
                --depth;
                tags.append({name, text});
            }
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        default: break;
        }
    }
    // atEnd() is also true after an error, so the loop alone does not show success. Throwing here
    // comes before the first value is stored.
    if (xml.hasError())
        throw EMetaDataError(QStringLiteral("XML error (line %1): %2").arg(xml.lineNumber()).arg(xml.errorString()));
    if (!isMetadata)
        return;

    for (const auto &[name, text] : tags) {
        // "Exif.Photo.FNumber" has the group "Exif" and the key "FNumber". A name without a dot
        // has no group and goes to this reader's own values.
        const QStringList parts = name.split(u'.');
        QString key = parts.last();
        // A slash marks a path into a structure, which has no plain key. The empty test also
        // protects key[0] below.
        if (key.contains(u'/') || key.isEmpty() || text.isEmpty())
            continue;
        // "Xmp.dc.creator" is stored as "Creator".
        key[0] = key[0].toUpper();
        const QString group = parts.size() >= 2 ? parts.first() : QString();
        // Goes straight into the child's Values and not through TXmp::AddValue, so GPS texts are
        // stored as written.
        if (group == u"Xmp")
            Children.GetOrAdd<TXmp>(2)->Values.AddValue(key, text);
        else if (group == u"Exif")
            Children.GetOrAdd<TExif>(4)->Values.AddValue(key, text);
        else if (group == u"Iptc")
            Children.GetOrAdd<TIptc>(5)->Values.AddValue(key, text);
        else
            Values.AddValue(key, text);
    }
}
