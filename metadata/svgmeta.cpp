/*
 * Pulls an SVG document through an XML stream reader and picks values by element depth: the size
 * from the root at depth 1, title and description at depth 2, and the RDF block at depth 3 inside
 * the metadata element. ElementText and BuildTree read through the end tag of their element, so
 * ReadFromStream lowers its own depth after calling them. The RDF block becomes a DOM tree for the
 * TXmp child. XML errors leave through Fail as EMetaDataError, and a root other than svg is read
 * to its end with nothing stored.
 */
#include "metadata/svgmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/xmp.h"

#include <QDomDocument>
#include <QDomElement>
#include <QIODevice>
#include <QLocale>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>

namespace {

// The stream as a device the XML reader pulls from, a block at a time.
class StreamDevice : public QIODevice
{
public:
    explicit StreamDevice(TByteReader &Stream)
        : FStream(Stream)
    {
        // QIODevice refuses reads until it is open, so the device opens itself before the XML
        // reader gets it.
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    // Bytes that QIODevice has already buffered are gone from FStream, so the two counts are
    // added.
    qint64 bytesAvailable() const override { return FStream.Remaining() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *Data, qint64 MaxSize) override
    {
        // -1 tells QIODevice that the data has ended; 0 would mean that nothing is available just
        // now.
        if (FStream.AtEnd())
            return -1;
        return FStream.Read(Data, MaxSize);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    TByteReader &FStream;
};

// Does not return, so a switch case that calls it needs no break.
[[noreturn]] void Fail(const QXmlStreamReader &Xml, const QString &Why)
{
    throw EMetaDataError(QStringLiteral("XML error (line %1): %2").arg(Xml.lineNumber()).arg(Why));
}

// Builds the element at the reader's position and everything in it into
// Doc; false (the rest of the element passed over) when it is too large or
// too deep to be an XMP block.
bool BuildTree(QXmlStreamReader &Xml, QDomDocument &Doc, QDomElement &Root)
{
    auto element = [&]() {
        QDomElement e = Doc.createElement(Xml.qualifiedName().toString());
        for (const QXmlStreamAttribute &a : Xml.attributes())
            e.setAttribute(a.qualifiedName().toString(), a.value().toString());
        return e;
    };
    Root = element();
    // The last entry is the parent of whatever comes next. The root's end tag empties the list and
    // ends the loop, which leaves the reader on that tag. QDomElement is a handle, so appending to
    // a copy changes the same tree.
    QList<QDomElement> open {Root};
    // Characters the block may still use. An element costs its name plus 16, an attribute its name
    // and value plus 4: a child <a b="cd"> takes 1 + 16 + 1 + 2 + 4 = 24.
    std::int64_t budget = TXmp::MaxPacketSize;
    bool ok = true;
    while (!open.isEmpty()) {
        const QXmlStreamReader::TokenType t = Xml.readNext();
        if (t == QXmlStreamReader::Invalid)
            Fail(Xml, Xml.errorString());
        // Past a limit, null elements merely keep count of the nesting, so the reader still stops
        // at the root's end tag and the caller's depth stays right.
        if (!ok) {
            if (t == QXmlStreamReader::StartElement)
                open.append(QDomElement());
            else if (t == QXmlStreamReader::EndElement)
                open.removeLast();
            continue;
        }
        switch (t) {
        case QXmlStreamReader::StartElement: {
            QDomElement e = element();
            budget -= Xml.qualifiedName().size() + 16;
            for (const QXmlStreamAttribute &a : Xml.attributes())
                budget -= a.qualifiedName().size() + a.value().size() + 4;
            open.last().appendChild(e);
            open.append(e);
            break;
        }
        case QXmlStreamReader::EndElement: open.removeLast(); break;
        case QXmlStreamReader::Characters:
            budget -= Xml.text().size();
            open.last().appendChild(Xml.isCDATA() ? QDomNode(Doc.createCDATASection(Xml.text().toString()))
                                                  : QDomNode(Doc.createTextNode(Xml.text().toString())));
            break;
        default: break;
        }
        // Tested after the token was added, so the tree can be slightly over a limit when this
        // trips; the caller drops it on false.
        if (budget < 0 || open.size() > TXmp::MaxDepth)
            ok = false;
    }
    return ok;
}

// The text content of the element at the reader's position (child elements'
// texts included), through its end tag.
QString ElementText(QXmlStreamReader &Xml)
{
    QString text;
    // The start tag of the element itself has been read already, hence 1. For
    // <title>a<b>c</b>d</title> the count goes 1, 2, 1, 0 and the text is "acd".
    int depth = 1;
    while (depth > 0) {
        switch (Xml.readNext()) {
        case QXmlStreamReader::Invalid: Fail(Xml, Xml.errorString());
        case QXmlStreamReader::StartElement: ++depth; break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::Characters:
            // A run that would pass the cap is left out whole, but reading goes on to the end tag.
            if (text.size() + Xml.text().size() <= TXmp::MaxPacketSize)
                text += Xml.text();
            break;
        default: break;
        }
    }
    return text;
}

}  // namespace

// A "px" value must be a whole number: "640px" gives 640. A bare number may have a fraction:
// "12.5" gives 12 and "13.5" gives 14.
std::int32_t TSvgMeta::ParseLength(const QString &Value)
{
    if (Value.endsWith(u"px")) {
        bool ok = false;
        const int v = Value.chopped(2).toInt(&ok);
        return ok ? v : 0;
    }
    bool ok = false;
    const double d = QLocale::c().toDouble(Value.trimmed(), &ok);
    // nearbyint rounds halves to the even neighbour; values no size can
    // take (infinite, not a number, beyond 32 bits) give 0.
    if (!ok || !std::isfinite(d))
        return 0;
    const double r = std::nearbyint(d);
    // The range is tested before the cast, because converting a double that does not fit the
    // integer type is undefined.
    if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
        return 0;
    return std::int32_t(r);
}

void TSvgMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    if (Stream.Remaining() > MaxDocumentSize)
        throw EMetaDataError("SVG document too large");
    StreamDevice device(Stream);
    QXmlStreamReader xml(&device);
    xml.setNamespaceProcessing(false);

    int depth = 0;
    bool inSvg = false;
    bool inMetadata = false;
    for (;;) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        // The one normal way out of the loop. It stands before the switch because a break inside
        // the switch would leave just the switch.
        if (t == QXmlStreamReader::EndDocument)
            break;
        switch (t) {
        case QXmlStreamReader::Invalid: Fail(xml, xml.errorString());
        case QXmlStreamReader::DTD:
            // The usual external identifier line of SVG exports is harmless:
            // nothing is fetched. An internal subset could declare entities.
            if (!xml.entityDeclarations().isEmpty() || xml.text().contains(u'['))
                Fail(xml, QStringLiteral("document type declarations with an internal subset are not accepted"));
            break;
        case QXmlStreamReader::StartElement: {
            ++depth;
            if (depth == 1) {
                inSvg = xml.qualifiedName() == u"svg";
                if (inSvg) {
                    const QXmlStreamAttributes a = xml.attributes();
                    // A missing attribute arrives as an empty text, which ParseLength turns into
                    // 0.
                    AddIntValue(QStringLiteral("ImageWidth"), ParseLength(a.value(QStringLiteral("width")).toString()));
                    AddIntValue(
                        QStringLiteral("ImageHeight"), ParseLength(a.value(QStringLiteral("height")).toString()));
                }
            } else if (depth == 2 && inSvg) {
                const QString key = NormalizeKey(xml.qualifiedName().toString());
                if (key == u"Title" || key == u"Desc") {
                    AddValue(key, ElementText(xml));
                    // ElementText took the end tag, so the EndElement case below will not see it.
                    --depth;
                } else {
                    inMetadata = key == u"Metadata";
                }
            } else if (depth == 3 && inMetadata && NormalizeKey(xml.qualifiedName().toString()) == u"RDF") {
                QDomDocument doc;
                QDomElement rdf;
                // Consumes the end tag whether or not the tree is complete, so depth drops in both
                // cases, and an incomplete block adds no XMP values.
                const bool complete = BuildTree(xml, doc, rdf);
                --depth;
                if (complete) {
                    doc.appendChild(rdf);
                    Children.GetOrAdd<TXmp>(2)->ReadNode(rdf);
                }
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // Depth still counts the element being closed, so 2 means that a child of the root
            // ends here.
            if (depth == 2)
                inMetadata = false;
            --depth;
            break;
        default: break;
        }
    }
}
