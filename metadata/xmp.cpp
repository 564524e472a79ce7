/*
 * Turns XMP into key and value pairs. A packet from a stream is decoded, stripped of its xpacket
 * wrapper and parsed by ParseXmp; an RDF element from a DOM tree comes in through ReadNode. Both
 * routes feed the same start, text and end events to XmpWalker, which keeps a stack of open
 * elements and stores a property when its element closes. Values pass through TXmp::AddValue,
 * where GPS texts are brought into one form. Storing happens during the walk, so values found
 * ahead of an XML error have already been added.
 */
#include "metadata/xmp.h"

#include "metadata/ByteReader.h"
#include "metadata/exif.h"

#include <QDomNamedNodeMap>
#include <QDomNode>
#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>
#include <vector>

namespace {

// Common form of an attribute, so the walker need not know whether it came from the stream reader
// or a DOM node.
struct Attr
{
    QString Name;
    QString Value;
};

bool IsXmlSpace(QStringView S)
{
    // An empty text passes as white space too.
    for (QChar c : S)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    return true;
}

// Array items are joined with ", "; an empty text so far is replaced by the
// next item, so leading empty items vanish and later ones leave ", " behind.
void JoinItem(QString &Joined, const QString &Item)
{
    if (Joined.isEmpty())
        Joined = Item;
    else
        Joined += QStringLiteral(", ") + Item;
}

// Stores the properties of an XMP document fed to it element by element.
// Only what a property needs is kept while its element is open (its
// attributes and the text of its last child), so memory stays proportional
// to the nesting depth and the texts, not to the number of nodes.
//
// Levels: x:xmpmeta > rdf:RDF > rdf:Description > property > value (text
// or a Bag/Seq/Alt) > array item > anything deeper (text only).
class XmpWalker
{
public:
    // startAtRdf: the first element is the RDF element itself.
    XmpWalker(TXmp &Owner, bool StartAtRdf)
        : FOwner(Owner)
        , FStartAtRdf(StartAtRdf)
    {
    }

    void StartElement(const QString &Name, QList<Attr> Attrs)
    {
        Frame f;
        // Worked out before the push, because the kind follows from the element now on top of the
        // stack.
        f.Kind = ChildKind(Name);
        if (!FStack.empty()) {
            Frame &parent = FStack.back();
            // Tells the parent it is not empty, and breaks its text run, so text after this child
            // starts a new node.
            parent.HasChildren = true;
            parent.LastWasText = false;
        }
        // EndElement needs names and attributes for these two kinds alone; for the rest they are
        // dropped at once.
        if (f.Kind == Property || f.Kind == Description) {
            f.Name = Name;
            f.Attrs = std::move(Attrs);
        }
        FStack.push_back(std::move(f));
    }

    void Text(QStringView Text)
    {
        // Indentation between tags must not count as content; otherwise an element with fields in
        // its attributes and a line break inside would look filled.
        if (FStack.empty() || IsXmlSpace(Text))
            return;
        Frame &top = FStack.back();
        switch (top.Kind) {
        case Property:
            // The text of the last child; adjacent text runs are one node.
            if (top.LastWasText)
                top.Text += Text;
            else
                top.Text = Text.toString();
            break;
        case Value:
            if (top.LastWasText)
                top.Text += Text;
            else
                JoinItem(top.Text, Text.toString());
            break;
        case Item: top.Text += Text; break;
        case Deep:
            // Text below an array item belongs to that item, however deep it sits, so the stack is
            // searched from the top down to it. The flags of a Deep frame are not read, hence the
            // return.
            for (auto it = FStack.rbegin(); it != FStack.rend(); ++it)
                if (it->Kind == Item) {
                    it->Text += Text;
                    break;
                }
            return;
        default: return;
        }
        // Reached for Property, Value and Item, where text counts as a child node.
        top.HasChildren = true;
        top.LastWasText = true;
    }

    void EndElement()
    {
        if (FStack.empty())
            return;
        // Moved out before the pop destroys it. The parent pointer is taken after the pop and
        // stays valid because nothing is pushed here.
        Frame f = std::move(FStack.back());
        FStack.pop_back();
        Frame *parent = FStack.empty() ? nullptr : &FStack.back();
        switch (f.Kind) {
        case Item:
            // Items flow upwards: a Bag with the items "a" and "b" builds "a, b" in the Value
            // frame, which hands it to the Property, which stores it under its key.
            if (parent)
                JoinItem(parent->Text, f.Text);
            break;
        case Value:
            // Replaces what the property held, so with several children the last one counts.
            if (parent)
                parent->Text = f.HasChildren ? f.Text : QString();
            break;
        case Property: {
            const QString key = FOwner.NormalizeKey(f.Name);
            if (f.HasChildren) {
                FOwner.AddValue(key, f.Text);
            } else {
                // An empty element carries its fields as attributes
                // (exif:Flash with Fired and Return gives FlashFired, FlashReturn).
                for (const Attr &a : f.Attrs)
                    if (!a.Name.startsWith(u"xmlns:"))
                        FOwner.AddValue(key + FOwner.NormalizeKey(a.Name), a.Value);
            }
            break;
        }
        case Description:
            // Simple properties may be written as attributes of the Description. They are stored
            // at its end, after the properties given as child elements. Namespace declarations
            // arrive as ordinary attributes here and are left out.
            for (const Attr &a : f.Attrs)
                if (!a.Name.startsWith(u"xmlns:"))
                    FOwner.AddValue(FOwner.NormalizeKey(a.Name), a.Value);
            break;
        default: break;
        }
    }

private:
    // Level of an element, decided by ChildKind from its parent's level and, near the top, its
    // name.
    enum TKind
    {
        // Children of an ignored element are ignored as well, so a whole foreign subtree stores
        // nothing.
        Ignored,
        XmpMeta,
        Rdf,
        Description,
        Property,
        Value,
        Item,
        Deep
    };

    struct Frame
    {
        TKind Kind = Ignored;
        QString Name;
        QList<Attr> Attrs;
        QString Text;
        // For a Property, decides at its end between storing the text and storing the attributes.
        bool HasChildren = false;
        // True while the last child was text, so that a further run joins it instead of starting
        // anew.
        bool LastWasText = false;
    };

    TKind ChildKind(const QString &Name) const
    {
        if (FStack.empty()) {
            // Taken as RDF whatever its name is; the caller vouches for it.
            if (FStartAtRdf)
                return Rdf;
            // Tests for a part of the name, so the prefix does not matter.
            return Name.contains(u"xmpmeta") || Name.contains(u"xapmeta") ? XmpMeta : Ignored;
        }
        switch (FStack.back().Kind) {
        case XmpMeta: return Name.contains(u"RDF") ? Rdf : Ignored;
        case Rdf: {
            const QString n = FOwner.NormalizeKey(Name);
            // Work is handled like Description: its children are properties.
            return n == u"Description" || n == u"Work" ? Description : Ignored;
        }
        case Description: return Property;
        case Property: return Value;
        // The container's name is not checked, so children of Bag, Seq, Alt or any other value
        // element all become items.
        case Value: return Item;
        case Item:
        case Deep: return Deep;
        default: return Ignored;
        }
    }

    TXmp &FOwner;
    bool FStartAtRdf;
    std::vector<Frame> FStack;
};

void WalkDom(const QDomNode &Node, XmpWalker &Walker, int Depth)
{
    if (Node.isElement()) {
        // Returns before StartElement, so the subtree is skipped whole and starts and ends stay
        // paired.
        if (Depth > TXmp::MaxDepth)
            return;
        QList<Attr> attrs;
        const QDomNamedNodeMap map = Node.attributes();
        for (int i = 0; i < map.count(); ++i) {
            const QDomNode a = map.item(i);
            attrs.append({a.nodeName(), a.nodeValue()});
        }
        Walker.StartElement(Node.nodeName(), std::move(attrs));
        for (QDomNode c = Node.firstChild(); !c.isNull(); c = c.nextSibling())
            WalkDom(c, Walker, Depth + 1);
        Walker.EndElement();
    } else if (Node.isText() || Node.isCDATASection()) {
        Walker.Text(Node.nodeValue());
    }
}

QByteArray Utf16le(const char *Ascii)
{
    // Puts a zero behind each character, the little-endian order: "<?" becomes 3C 00 3F 00.
    QByteArray out;
    for (const char *p = Ascii; *p; ++p) {
        out += *p;
        out += '\0';
    }
    return out;
}

// One number of a GPS text: a decimal with either decimal mark, or a
// rational. Negative, infinite and undefined values are refused.
bool GpsNumber(QString Text, double &Value)
{
    Text = Text.trimmed();
    if (Text.isEmpty())
        return false;
    bool ok = false;
    const qsizetype slash = Text.indexOf(u'/');
    if (slash >= 0) {
        // "1044/100" gives 10.44.
        const double num = Text.left(slash).trimmed().toDouble(&ok);
        if (!ok)
            return false;
        const double den = Text.mid(slash + 1).trimmed().toDouble(&ok);
        if (!ok || den == 0)
            return false;
        Value = num / den;
    } else {
        // With both marks present one would have to be a thousands separator, so "1,234.5" is
        // refused. A lone comma is a decimal mark: "1,5" gives 1.5.
        if (Text.contains(u',') && Text.contains(u'.'))
            return false;
        Text.replace(u',', u'.');
        Value = Text.toDouble(&ok);
        if (!ok)
            return false;
    }
    return std::isfinite(Value) && Value >= 0;
}

}  // namespace

// Splits a coordinate into up to three numbers and writes it as degrees, minutes and seconds with
// a direction letter; whatever cannot be read gives an empty text. "51,30.5N" as a latitude splits
// into 51 and 30.5 and comes out as 51 degrees, 30 minutes, 30 seconds N.
QString TXmp::GpsCoordinateText(const QString &Text, bool Latitude)
{
    QString t = Text.trimmed();
    QChar ref;
    if (!t.isEmpty() && QStringLiteral("NSEWnsew").contains(t.back())) {
        ref = t.back().toUpper();
        t.chop(1);
        t = t.trimmed();
    }
    // The letter must suit the axis: an E or W in a latitude is refused, and so is an N or S in a
    // longitude.
    if (!ref.isNull() && (ref == u'N' || ref == u'S') != Latitude)
        return {};
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        // The sign is taken off because GpsNumber refuses negatives; it turns the letter round at
        // the end.
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }

    QStringList parts;
    static const QRegularExpression degreeMarks(QStringLiteral("deg|\\x{00B0}|'|\""));
    static const QRegularExpression commaAndSpace(QStringLiteral(",\\s+"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // The order of the tests matters: a comma may be a separator or a decimal mark, so the clearer
    // separators are tried first.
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
    // Parts that are not given stay 0, so plain degrees work in the sums below.
    double v[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!GpsNumber(parts[i], v[i]))
            return {};
    // Minutes and seconds below 60; a fraction of a unit carries into the next.
    if ((parts.size() > 1 && v[1] >= 60) || (parts.size() > 2 && v[2] >= 60))
        return {};
    // The limit applies to the sum, so a latitude of 90 degrees and 1 second is refused although
    // each part is in range.
    const double total = v[0] + v[1] / 60 + v[2] / 3600;
    if (total > (Latitude ? 90 : 180))
        return {};
    // Fractions move down a unit: 51.5 degrees gives 51, minutesAll 30 and 0 seconds.
    double degrees = std::trunc(v[0]);
    const double minutesAll = (v[0] - degrees) * 60 + v[1];
    double minutes = std::trunc(minutesAll);
    double seconds = std::round(((minutesAll - minutes) * 60 + v[2]) * 10000) / 10000;
    // Rounding to four decimals can reach 60: 10, 59, 59.99999 gives 60 seconds, which become 0
    // with 60 minutes, and then 11 degrees, 0 minutes.
    if (seconds >= 60) {
        seconds -= 60;
        minutes += 1;
    }
    if (minutes >= 60) {
        minutes -= 60;
        degrees += 1;
    }
    if (ref.isNull())
        ref = Latitude ? QChar(u'N') : QChar(u'E');
    // "-33.5" without a letter starts as N in a latitude and ends as S.
    if (negative)
        ref = ref == u'N' ? u'S' : ref == u'S' ? u'N' : ref == u'E' ? u'W' : u'E';
    return TExif::FormatFloat(degrees) + QStringLiteral(" deg ") + TExif::FormatFloat(minutes) + QStringLiteral("' ")
        + TExif::FormatFloat(seconds) + QStringLiteral("\" ") + ref;
}

// Takes an altitude with or without a trailing "m": "-5/2 m" loses the unit and the sign, is read
// as 2.5 and comes out as -2.5. Unreadable text gives an empty result.
QString TXmp::GpsAltitudeText(const QString &Text)
{
    QString t = Text.trimmed();
    if (t.endsWith(u'm'))
        t = t.chopped(1).trimmed();
    bool negative = false;
    if (t.startsWith(u'-')) {
        negative = true;
        t.remove(0, 1);
    }
    double v = 0;
    if (!GpsNumber(t, v))
        return {};
    return TExif::FormatFloat(negative ? -v : v);
}

void TXmp::AddValue(const QString &Key, const QString &Value)
{
    // The base method is named explicitly, since a plain AddValue would call this one again. A
    // coordinate that cannot be read is passed on as an empty text.
    if (Key.compare(u"GPSLatitude", Qt::CaseInsensitive) == 0)
        TMetaData::AddValue(Key, GpsCoordinateText(Value, true));
    else if (Key.compare(u"GPSLongitude", Qt::CaseInsensitive) == 0)
        TMetaData::AddValue(Key, GpsCoordinateText(Value, false));
    else if (Key.compare(u"GPSAltitude", Qt::CaseInsensitive) == 0)
        TMetaData::AddValue(Key, GpsAltitudeText(Value));
    else
        TMetaData::AddValue(Key, Value);
}

TXmp::TXmpEncoding TXmp::DetectEncoding(TByteReader &Stream)
{
    static const QByteArray begin8 = "<?xpacket begin=";
    static const QByteArray begin16 = Utf16le("<?xpacket begin=");
    // Peeks, so the stream stays at the start and ReadFromStream later decodes the whole packet.
    const QByteArray head = Stream.Peek(64).toByteArray();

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

void TXmp::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    const TXmpEncoding encoding = DetectEncoding(Stream);
    if (encoding == TXmpEncoding::Refused)
        return;
    // Tested before the bytes are read, so an oversized block costs no memory.
    if (Stream.Remaining() > MaxPacketSize)
        return;
    const QByteArray bytes = Stream.ReadBytes(Stream.Remaining());

    QString t;
    switch (encoding) {
    case TXmpEncoding::Utf16LE:
        // The flag keeps a leading byte-order mark as U+FEFF in the text; the test after the
        // switch removes it.
        t = QStringDecoder(QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom)(bytes);
        break;
    case TXmpEncoding::Utf16BE:
        t = QStringDecoder(QStringConverter::Utf16BE, QStringConverter::Flag::ConvertInitialBom)(bytes);
        break;
    default: t = QString::fromUtf8(bytes); break;
    }
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    // Blocks are often padded with zero bytes after the packet.
    while (!t.isEmpty() && t.back() == QChar(0))
        t.chop(1);
    if (t.isEmpty())
        return;

    // Remembers that the packet had an opening xpacket instruction, in which case the closing one
    // is required below.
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
    // The trailer is cut off before parsing. A bare x:xmpmeta may come without one, but a wrapped
    // packet lacking it is passed over.
    const qsizetype end = t.indexOf(u"<?xpacket end=");
    if (end >= 0)
        t.truncate(end);
    else if (wrapped)
        return;
    // The result is not used: a malformed packet raises no error here, and values read before the
    // fault remain.
    if (!t.isEmpty())
        ParseXmp(t);
}

bool TXmp::ParseXmp(const QString &Text, QString *Error)
{
    QXmlStreamReader xml(Text.startsWith(QChar(0xFEFF)) ? Text.mid(1) : Text);
    // Names are taken as written ("dc:creator"); a packet that forgets to
    // declare a prefix is still read.
    xml.setNamespaceProcessing(false);
    // The walk starts above the RDF element, so a root that is not an xmpmeta or xapmeta element
    // stores nothing.
    XmpWalker walker(*this, false);
    const auto fail = [&](const QString &Why) {
        if (Error)
            *Error = QStringLiteral("Malformed XMP packet (line %1): %2").arg(xml.lineNumber()).arg(Why);
        return false;
    };

    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            // Ends the parse with an error, whereas WalkDom just leaves out the part that is too
            // deep.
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
        // Properties are stored from here, as the walker closes their elements.
        case QXmlStreamReader::EndElement:
            --depth;
            walker.EndElement();
            break;
        case QXmlStreamReader::Characters: walker.Text(xml.text()); break;
        case QXmlStreamReader::DTD:
            // Entity declarations are how a small packet expands to gigabytes.
            return fail(QStringLiteral("document type declarations are not accepted"));
        default: break;
        }
    }
    // The loop also ends on an error, so success has to be checked separately.
    if (xml.hasError())
        return fail(xml.errorString());
    return true;
}

void TXmp::ReadNode(const QDomNode &Rdf)
{
    if (!Rdf.isElement())
        return;
    // The node is the RDF element itself, with no xmpmeta around it, which the true tells the
    // walker. The depth passed on counts that element as 1.
    XmpWalker walker(*this, true);
    WalkDom(Rdf, walker, 1);
}
