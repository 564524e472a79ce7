#include "metadata/xmp.h"

#include <QDomNamedNodeMap>
#include <QDomNode>
#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <cmath>
#include <vector>

#include "metadata/ByteReader.h"
#include "metadata/exif.h"

namespace {

struct Attr {
    QString name;
    QString value;
};

bool isXmlSpace(QStringView s)
{
    for (QChar c : s)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    return true;
}

// Array items are joined with ", "; an empty text so far is replaced by the
// next item, so leading empty items vanish and later ones leave ", " behind.
void joinItem(QString &joined, const QString &item)
{
    if (joined.isEmpty())
        joined = item;
    else
        joined += QStringLiteral(", ") + item;
}

// Stores the properties of an XMP document fed to it element by element.
// Only what a property needs is kept while its element is open (its
// attributes and the text of its last child), so memory stays proportional
// to the nesting depth and the texts, not to the number of nodes.
//
// Levels: x:xmpmeta > rdf:RDF > rdf:Description > property > value (text
// or a Bag/Seq/Alt) > array item > anything deeper (text only).
class XmpWalker {
public:
    // startAtRdf: the first element is the RDF element itself.
    XmpWalker(TXmp &owner, bool startAtRdf) : owner_(owner), startAtRdf_(startAtRdf) {}

    void StartElement(const QString &name, QList<Attr> attrs)
    {
        Frame f;
        f.kind = childKind(name);
        if (!stack_.empty()) {
            Frame &parent = stack_.back();
            parent.hasChildren = true;
            parent.lastWasText = false;
        }
        if (f.kind == Property || f.kind == Description) {
            f.name = name;
            f.attrs = std::move(attrs);
        }
        stack_.push_back(std::move(f));
    }

    void Text(QStringView text)
    {
        if (stack_.empty() || isXmlSpace(text))
            return;
        Frame &top = stack_.back();
        switch (top.kind) {
        case Property:
            // The text of the last child; adjacent text runs are one node.
            if (top.lastWasText)
                top.text += text;
            else
                top.text = text.toString();
            break;
        case Value:
            if (top.lastWasText)
                top.text += text;
            else
                joinItem(top.text, text.toString());
            break;
        case Item:
            top.text += text;
            break;
        case Deep:
            for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
                if (it->kind == Item) {
                    it->text += text;
                    break;
                }
            return;
        default:
            return;
        }
        top.hasChildren = true;
        top.lastWasText = true;
    }

    void EndElement()
    {
        if (stack_.empty())
            return;
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        Frame *parent = stack_.empty() ? nullptr : &stack_.back();
        switch (f.kind) {
        case Item:
            if (parent)
                joinItem(parent->text, f.text);
            break;
        case Value:
            if (parent)
                parent->text = f.hasChildren ? f.text : QString();
            break;
        case Property: {
            const QString key = owner_.NormalizeKey(f.name);
            if (f.hasChildren) {
                owner_.AddValue(key, f.text);
            } else {
                // An empty element carries its fields as attributes
                // (exif:Flash with Fired and Return gives FlashFired, FlashReturn).
                for (const Attr &a : f.attrs)
                    if (!a.name.startsWith(u"xmlns:"))
                        owner_.AddValue(key + owner_.NormalizeKey(a.name), a.value);
            }
            break;
        }
        case Description:
            for (const Attr &a : f.attrs)
                if (!a.name.startsWith(u"xmlns:"))
                    owner_.AddValue(owner_.NormalizeKey(a.name), a.value);
            break;
        default:
            break;
        }
    }

private:
    enum Kind { Ignored, XmpMeta, Rdf, Description, Property, Value, Item, Deep };

    struct Frame {
        Kind kind = Ignored;
        QString name;
        QList<Attr> attrs;
        QString text;
        bool hasChildren = false;
        bool lastWasText = false;
    };

    Kind childKind(const QString &name) const
    {
        if (stack_.empty()) {
            if (startAtRdf_)
                return Rdf;
            return name.contains(u"xmpmeta") || name.contains(u"xapmeta") ? XmpMeta : Ignored;
        }
        switch (stack_.back().kind) {
        case XmpMeta:
            return name.contains(u"RDF") ? Rdf : Ignored;
        case Rdf: {
            const QString n = owner_.NormalizeKey(name);
            return n == u"Description" || n == u"Work" ? Description : Ignored;
        }
        case Description:
            return Property;
        case Property:
            return Value;
        case Value:
            return Item;
        case Item:
        case Deep:
            return Deep;
        default:
            return Ignored;
        }
    }

    TXmp &owner_;
    bool startAtRdf_;
    std::vector<Frame> stack_;
};

void walkDom(const QDomNode &node, XmpWalker &walker, int depth)
{
    if (node.isElement()) {
        if (depth > TXmp::MaxDepth)
            return;
        QList<Attr> attrs;
        const QDomNamedNodeMap map = node.attributes();
        for (int i = 0; i < map.count(); ++i) {
            const QDomNode a = map.item(i);
            attrs.append({a.nodeName(), a.nodeValue()});
        }
        walker.StartElement(node.nodeName(), std::move(attrs));
        for (QDomNode c = node.firstChild(); !c.isNull(); c = c.nextSibling())
            walkDom(c, walker, depth + 1);
        walker.EndElement();
    } else if (node.isText() || node.isCDATASection()) {
        walker.Text(node.nodeValue());
    }
}

QByteArray utf16le(const char *ascii)
{
    QByteArray out;
    for (const char *p = ascii; *p; ++p) {
        out += *p;
        out += '\0';
    }
    return out;
}

// One number of a GPS text: a decimal with either decimal mark, or a
// rational. Negative, infinite and undefined values are refused.
bool gpsNumber(QString text, double &value)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    const qsizetype slash = text.indexOf(u'/');
    if (slash >= 0) {
        const double num = text.left(slash).trimmed().toDouble(&ok);
        if (!ok)
            return false;
        const double den = text.mid(slash + 1).trimmed().toDouble(&ok);
        if (!ok || den == 0)
            return false;
        value = num / den;
    } else {
        if (text.contains(u',') && text.contains(u'.'))
            return false;
        text.replace(u',', u'.');
        value = text.toDouble(&ok);
        if (!ok)
            return false;
    }
    return std::isfinite(value) && value >= 0;
}

} // namespace

QString TXmp::GpsCoordinateText(const QString &text, bool latitude)
{
    QString t = text.trimmed();
    QChar ref;
    if (!t.isEmpty() && QStringLiteral("NSEWnsew").contains(t.back())) {
        ref = t.back().toUpper();
        t.chop(1);
        t = t.trimmed();
    }
    if (!ref.isNull() && (ref == u'N' || ref == u'S') != latitude)
        return {};
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }

    QStringList parts;
    static const QRegularExpression degreeMarks(QStringLiteral("deg|\\x{00B0}|'|\""));
    static const QRegularExpression commaAndSpace(QStringLiteral(",\\s+"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    if (t.contains(degreeMarks)) {
        t.replace(degreeMarks, QStringLiteral(" "));
        parts = t.split(spaces, Qt::SkipEmptyParts);
    } else if (t.contains(commaAndSpace)) {
        // "2, 18, 1,0441": the separators carry a space, the decimal mark not.
        parts = t.split(commaAndSpace);
    } else if (t.contains(u',')) {
        parts = t.split(u',');
        // "2,18,1,0441": the last comma is the decimal mark of the seconds.
        if (parts.size() == 4)
            parts = {parts[0], parts[1], parts[2] + u'.' + parts[3]};
    } else {
        parts = t.split(spaces, Qt::SkipEmptyParts);
    }
    if (parts.isEmpty() || parts.size() > 3)
        return {};
    double v[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!gpsNumber(parts[i], v[i]))
            return {};
    // Minutes and seconds below 60; a fraction of a unit carries into the next.
    if ((parts.size() > 1 && v[1] >= 60) || (parts.size() > 2 && v[2] >= 60))
        return {};
    const double total = v[0] + v[1] / 60 + v[2] / 3600;
    if (total > (latitude ? 90 : 180))
        return {};
    double degrees = std::trunc(v[0]);
    const double minutesAll = (v[0] - degrees) * 60 + v[1];
    double minutes = std::trunc(minutesAll);
    double seconds = std::round(((minutesAll - minutes) * 60 + v[2]) * 10000) / 10000;
    if (seconds >= 60) {
        seconds -= 60;
        minutes += 1;
    }
    if (minutes >= 60) {
        minutes -= 60;
        degrees += 1;
    }
    if (ref.isNull())
        ref = latitude ? QChar(u'N') : QChar(u'E');
    if (negative)
        ref = ref == u'N' ? u'S' : ref == u'S' ? u'N' : ref == u'E' ? u'W' : u'E';
    return TExif::FormatFloat(degrees) + QStringLiteral(" deg ") + TExif::FormatFloat(minutes) + QStringLiteral("' ")
        + TExif::FormatFloat(seconds) + QStringLiteral("\" ") + ref;
}

QString TXmp::GpsAltitudeText(const QString &text)
{
    QString t = text.trimmed();
    if (t.endsWith(u'm'))
        t = t.chopped(1).trimmed();
    bool negative = false;
    if (t.startsWith(u'-')) {
        negative = true;
        t.remove(0, 1);
    }
    double v = 0;
    if (!gpsNumber(t, v))
        return {};
    return TExif::FormatFloat(negative ? -v : v);
}

void TXmp::AddValue(const QString &key, const QString &value)
{
    if (key.compare(u"GPSLatitude", Qt::CaseInsensitive) == 0)
        TMetaData::AddValue(key, GpsCoordinateText(value, true));
    else if (key.compare(u"GPSLongitude", Qt::CaseInsensitive) == 0)
        TMetaData::AddValue(key, GpsCoordinateText(value, false));
    else if (key.compare(u"GPSAltitude", Qt::CaseInsensitive) == 0)
        TMetaData::AddValue(key, GpsAltitudeText(value));
    else
        TMetaData::AddValue(key, value);
}

TXmp::TXmpEncoding TXmp::DetectEncoding(TByteReader &stream)
{
    static const QByteArray begin8 = "<?xpacket begin=";
    static const QByteArray begin16 = utf16le("<?xpacket begin=");
    const QByteArray head = stream.Peek(64).toByteArray();

    qsizetype at = 0;
    // A single leading zero byte is passed over for the test only.
    if (!head.isEmpty() && head[0] == '\0')
        at = 1;
    const QByteArray marker = head.mid(at, begin16.size());
    if (marker.startsWith(begin8))
        at += begin8.size();
    else if (marker == begin16)
        at += begin16.size();
    else
        return TXmpEncoding::Utf8;

    // The opening quote (and in the 8-bit case the byte after it), then the
    // byte-order mark of the begin attribute.
    const QByteArray b = head.mid(at + 2, 4);
    if (b == QByteArray::fromHex("0000feff") || b == QByteArray::fromHex("feff0000"))
        return TXmpEncoding::Refused;
    if (b.startsWith("\xEF\xBB\xBF"))
        return TXmpEncoding::Utf8;
    if (b.startsWith("\xFE\xFF"))
        return TXmpEncoding::Utf16BE;
    if (b.startsWith("\xFF\xFE"))
        return TXmpEncoding::Utf16LE;
    return TXmpEncoding::Utf8;
}

void TXmp::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    const TXmpEncoding encoding = DetectEncoding(stream);
    if (encoding == TXmpEncoding::Refused)
        return;
    if (stream.Remaining() > MaxPacketSize)
        return;
    const QByteArray bytes = stream.ReadBytes(stream.Remaining());

    QString t;
    switch (encoding) {
    case TXmpEncoding::Utf16LE:
        t = QStringDecoder(QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom)(bytes);
        break;
    case TXmpEncoding::Utf16BE:
        t = QStringDecoder(QStringConverter::Utf16BE, QStringConverter::Flag::ConvertInitialBom)(bytes);
        break;
    default:
        t = QString::fromUtf8(bytes);
        break;
    }
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    // Blocks are often padded with zero bytes after the packet.
    while (!t.isEmpty() && t.back() == QChar(0))
        t.chop(1);
    if (t.isEmpty())
        return;

    bool wrapped = false;
    if (t.startsWith(u"<?xpacket begin=")) {
        const qsizetype close = t.indexOf(u'>');
        if (close < 0)
            return;
        t.remove(0, close + 1);
        wrapped = true;
    } else if (!t.startsWith(u"<x:xmpmeta")) {
        return;
    }
    const qsizetype end = t.indexOf(u"<?xpacket end=");
    if (end >= 0)
        t.truncate(end);
    else if (wrapped)
        return;
    if (!t.isEmpty())
        ParseXmp(t);
}

bool TXmp::ParseXmp(const QString &text, QString *error)
{
    QXmlStreamReader xml(text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text);
    // Names are taken as written ("dc:creator"); a packet that forgets to
    // declare a prefix is still read.
    xml.setNamespaceProcessing(false);
    XmpWalker walker(*this, false);
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Malformed XMP packet (line %1): %2").arg(xml.lineNumber()).arg(why);
        return false;
    };

    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (++depth > MaxDepth)
                return fail(QStringLiteral("elements nested too deeply"));
            QList<Attr> attrs;
            const QXmlStreamAttributes xa = xml.attributes();
            attrs.reserve(xa.size());
            for (const QXmlStreamAttribute &a : xa)
                attrs.append({a.qualifiedName().toString(), a.value().toString()});
            walker.StartElement(xml.qualifiedName().toString(), std::move(attrs));
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            walker.EndElement();
            break;
        case QXmlStreamReader::Characters:
            walker.Text(xml.text());
            break;
        case QXmlStreamReader::DTD:
            // Entity declarations are how a small packet expands to gigabytes.
            return fail(QStringLiteral("document type declarations are not accepted"));
        default:
            break;
        }
    }
    if (xml.hasError())
        return fail(xml.errorString());
    return true;
}

void TXmp::ReadNode(const QDomNode &rdf)
{
    if (!rdf.isElement())
        return;
    XmpWalker walker(*this, true);
    walkDom(rdf, walker, 1);
}
