// Covers metadata/xmp and xmp_extended.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDomDocument>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

#include "metadata/ByteReader.h"
#include "metadata/iptc.h"
#include "metadata/jpegmeta.h"
#include "metadata/xmp.h"
#include "metadata/xmp_extended.h"
#include "support/MetaFixtures.h"

using metafix::BE16;
using metafix::BE32;
using metafix::JpegBuilder;

namespace {

const QByteArray kXmpId = "http://ns.adobe.com/xap/1.0/";
const QByteArray kExtId = "http://ns.adobe.com/xmp/extension/";

// Just x and rdf are declared here. Most cases use dc, exif, tiff and other prefixes without a
// declaration, so the reader has to accept undeclared prefixes.
const QByteArray kRdfOpen =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>";
const QByteArray kRdfClose = "</rdf:RDF></x:xmpmeta>";

// An unwrapped packet around the content of rdf:RDF.
QByteArray packet(const QByteArray &rdfContent)
{
    return kRdfOpen + rdfContent + kRdfClose;
}

QByteArray wrapped(const QByteArray &body)
{
    return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n" + body
        + "\n<?xpacket end='w'?>";
}

QByteArray description(const QByteArray &inner, const QByteArray &attrs = {})
{
    // The attrs text lands inside the start tag, so a test can give a property as an attribute
    // there or as an element through inner.
    return "<rdf:Description rdf:about='' " + attrs + ">" + inner + "</rdf:Description>";
}

void readBytes(TMetaData &meta, const QByteArray &bytes)
{
    // The parameter is the base class, so the same call feeds TXmp, TJpegMeta and TXmpExtended.
    // The extended tests call it repeatedly on one object to add chunks.
    TByteReader r = TByteReader::FromBytes(bytes);
    meta.ReadFromStream(r);
}

QByteArray utf16le(const QByteArray &ascii)
{
    QByteArray out;
    // Each byte gets a zero high byte, which is right for ASCII alone; a byte order mark must be
    // added outside.
    for (char c : ascii)
        out += QByteArray(1, c) + '\0';
    return out;
}

bool runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// IPTC in an APP13 resource: one Keywords dataset.
QByteArray photoshopIptc(const QByteArray &keyword)
{
    // The dataset is a 3-byte mark, a big-endian length and the text. For "tree" that makes 9
    // bytes, the size stated in the resource header.
    const QByteArray data = "\x1c\x02\x19" + BE16(std::uint16_t(keyword.size())) + keyword;
    return "8BIM" + BE16(0x0404) + BE16(0) + BE32(std::uint32_t(data.size())) + data;
}

} // namespace

TEST(Xmp, PropertiesOfDescriptions)
{
    // A key is the property name without prefix, dashes and underscores. A field given as an
    // attribute is stored under the property name plus its own, so Flash with exif:Fired gives
    // FlashFired. Array items are joined with a comma and a blank. Blanks at the end of a value
    // are dropped, those at its start are kept.
    const struct {
        QByteArray rdf;
        const char *key;
        const char *value;
    } cases[] = {
        {description("<dc:subject><rdf:Bag><rdf:li>red</rdf:li><rdf:li>green</rdf:li>"
                     "<rdf:li>blue</rdf:li></rdf:Bag></dc:subject>"),
         "Subject", "red, green, blue"},
        {description("<dc:title>\n <rdf:Alt>\n  <rdf:li xml:lang='x-default'>Summer</rdf:li>\n"
                     "  <rdf:li xml:lang='de'>Sommer</rdf:li>\n </rdf:Alt>\n</dc:title>"),
         "Title", "Summer, Sommer"},
        {description("<exif:ExposureTime>1/60</exif:ExposureTime>", "tiff:Make='Canon'"), "Make", "Canon"},
        {description("<exif:ExposureTime>1/60</exif:ExposureTime>", "tiff:Make='Canon'"), "ExposureTime", "1/60"},
        // An empty element carries its fields as attributes.
        {description("<exif:Flash exif:Fired='True' exif:Return='2'/>"), "FlashFired", "True"},
        {description("<exif:Flash exif:Fired='True' exif:Return='2'/>"), "FlashReturn", "2"},
        // With child elements only the text of the last child counts.
        {description("<exif:Flash exif:Mode='1'><exif:Fired>True</exif:Fired>"
                     "<exif:Return>2</exif:Return></exif:Flash>"),
         "Flash", "2"},
        {description("<exif:Flash exif:Mode='1'><exif:Fired>True</exif:Fired></exif:Flash>"), "FlashMode", ""},
        // Leading empty items vanish, later ones leave ", " behind.
        {description("<dc:subject><rdf:Bag><rdf:li/><rdf:li>a</rdf:li><rdf:li></rdf:li><rdf:li>b</rdf:li>"
                     "</rdf:Bag></dc:subject>"),
         "Subject", "a, , b"},
        // An array item's text is all the text inside it.
        {description("<xmpMM:History><rdf:Seq><rdf:li rdf:parseType='Resource'><stEvt:action>saved"
                     "</stEvt:action><stEvt:when>2024</stEvt:when></rdf:li></rdf:Seq></xmpMM:History>"),
         "History", "saved2024"},
        {description("<exif:date-time_taken>x</exif:date-time_taken>"), "DateTimeTaken", "x"},
        {description("<dc:rights>A &amp; B <![CDATA[<c>]]></dc:rights>"), "Rights", "A & B <c>"},
        {description("<xmp:Label>  spaced  </xmp:Label>"), "Label", "  spaced"},
        {"<cc:Work><dc:format>image/jpeg</dc:format></cc:Work>", "Format", "image/jpeg"},
        // The first property of a name wins; a description's attributes
        // come after its elements.
        {description("<tiff:Artist>A</tiff:Artist><dc:Artist>B</dc:Artist>"), "Artist", "A"},
        {description("<xmp:Rating>5</xmp:Rating>", "xmp:Rating='1'"), "Rating", "5"},
        // Only direct children of RDF are descriptions.
        {"<rdf:Bag><rdf:Description><dc:format>x</dc:format></rdf:Description></rdf:Bag>", "Format", ""},
    };
    for (const auto &c : cases) {
        TXmp xmp;
        QString error;
        EXPECT_TRUE(xmp.ParseXmp(QString::fromUtf8(packet(c.rdf)), &error)) << error.toStdString();
        EXPECT_EQ(xmp.GetValue(c.key), QString::fromUtf8(c.value)) << c.rdf.constData();
    }

    // Namespace declarations and an empty rdf:about store nothing.
    TXmp xmp;
    xmp.ParseXmp(QString::fromUtf8(packet(
        description("<dc:format>x</dc:format>", "xmlns:dc='http://purl.org/dc/elements/1.1/'"))));
    // The key is stored as format, in the spelling of the packet, while the cases above find it as
    // Format, so GetValue does not depend on the case of that letter.
    ASSERT_EQ(xmp.Values.Count(), 1);
    EXPECT_EQ(xmp.Values.begin()->first, "format");
}

TEST(Xmp, PacketWrappingAndEncoding)
{
    const QByteArray body = packet(description("<dc:format>image/jpeg</dc:format>"));
    // The two mark bytes are added raw, since utf16le would put a zero after each of them.
    const QByteArray begin16 = utf16le("<?xpacket begin='") + "\xFF\xFE";
    // A packet is taken when the bytes start at once with the xpacket header or the x:xmpmeta
    // element; an XML declaration or a zero byte in front rules it out. A wrapped packet also
    // needs its end mark, and bytes after that mark are ignored.
    const struct {
        const char *what;
        QByteArray bytes;
        bool read;
    } cases[] = {
        {"wrapped", wrapped(body), true},
        {"unwrapped", body, true},
        {"unwrapped, zero padding", body + QByteArray(16, '\0'), true},
        {"wrapped, trailing bytes", wrapped(body) + "garbage", true},
        {"wrapped without end", wrapped(body).replace("<?xpacket end='w'?>", ""), false},
        {"xml declaration first", "<?xml version='1.0'?>" + body, false},
        {"leading zero byte", '\0' + wrapped(body), false},
        {"UTF-16LE", begin16 + utf16le("' id='W5M0MpCehiHzreSzNTczkc9d'?>" + body + "<?xpacket end='w'?>"), true},
        {"UTF-32 mark refused",
         "<?xpacket begin='\x01" + QByteArray::fromHex("0000feff") + "'?>" + body + "<?xpacket end='w'?>", false},
    };
    for (const auto &c : cases) {
        TXmp xmp;
        EXPECT_NO_THROW(readBytes(xmp, c.bytes)) << c.what;
        EXPECT_EQ(xmp.GetValue("Format"), c.read ? "image/jpeg" : "") << c.what;
    }

    // UTF-16 big-endian is not taken for a packet.
    QByteArray be;
    const QString text = QString::fromUtf8(wrapped(body));
    // The high byte goes first, so the mark U+FEFF in the text becomes FE FF, the reverse of the
    // bytes in begin16.
    for (QChar ch : text)
        be += char(ch.unicode() >> 8), be += char(ch.unicode() & 0xFF);
    TXmp xmp;
    readBytes(xmp, be);
    EXPECT_EQ(xmp.Values.Count(), 0);
}

TEST(Xmp, MalformedPacketsEndTheirReadKeepingWhatWasStored)
{
    const QByteArray good = description("<dc:format>image/jpeg</dc:format>");
    {
        // Cut inside the second property: the first is complete and stays.
        const QByteArray full = packet(good + description("<dc:title><rdf:Alt><rdf:li>T</rdf:li></rdf:Alt></dc:title>"));
        TXmp xmp;
        // Parsing adds to the store and does not clear it, even when it fails.
        xmp.Values.AddValue("Earlier", "kept");
        QString error;
        // The opening rdf:li tag is 8 characters, so 9 keep the T as well: the title has its text
        // but no end, and must not be stored.
        EXPECT_FALSE(xmp.ParseXmp(QString::fromUtf8(full.left(full.indexOf("<rdf:li>") + 9)), &error));
        EXPECT_TRUE(error.startsWith("Malformed XMP packet")) << error.toStdString();
        EXPECT_EQ(xmp.GetValue("Format"), "image/jpeg");
        EXPECT_EQ(xmp.GetValue("Title"), "");
        EXPECT_EQ(xmp.GetValue("Earlier"), "kept");
    }
    {
        // Entity declarations are refused before anything expands.
        QByteArray dtd = "<!DOCTYPE x:xmpmeta [<!ENTITY l0 'lol'>";
        // Each level names the one below three times, so a single reference to l9 would expand to
        // 3^9 = 19683 copies of lol.
        for (int i = 1; i <= 9; ++i)
            dtd += QByteArray("<!ENTITY l") + QByteArray::number(i) + " '"
                + QByteArray("&l") + QByteArray::number(i - 1) + ";" + QByteArray("&l") + QByteArray::number(i - 1)
                + ";" + QByteArray("&l") + QByteArray::number(i - 1) + ";'>";
        dtd += "]>";
        const QByteArray bomb = dtd + packet(description("<dc:title>&l9;</dc:title>"));
        TXmp xmp;
        QString error;
        EXPECT_FALSE(xmp.ParseXmp(QString::fromUtf8(bomb), &error));
        // The message must name the document type, which tells this refusal from an ordinary
        // syntax error.
        EXPECT_NE(error.indexOf("document type"), -1) << error.toStdString();
        EXPECT_EQ(xmp.Values.Count(), 0);
    }
    {
        QByteArray deep;
        // None of these 100000 elements is closed. Handling them by unlimited recursion could
        // exhaust the stack; the parse must return false and keep the property read before them.
        for (int i = 0; i < 100000; ++i)
            deep += "<a>";
        TXmp xmp;
        EXPECT_FALSE(xmp.ParseXmp(QString::fromUtf8(packet(good + description(deep)))));
        EXPECT_EQ(xmp.GetValue("Format"), "image/jpeg");
    }
    {
        // Larger than any real packet: not read at all.
        const QByteArray huge = packet(good + "<!--" + QByteArray(TXmp::MaxPacketSize, 'x') + "-->");
        TXmp xmp;
        readBytes(xmp, huge);
        EXPECT_EQ(xmp.Values.Count(), 0);
    }
}

TEST(Xmp, BadPacketInJpegDoesNotStopTheFile)
{
    // Each level repeats the one below ten times: a is 10 characters, b 100, c 1000 and d 10000.
    QByteArray bomb = "<!DOCTYPE x:xmpmeta [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
                      "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>]>";
    for (const QByteArray &bad :
         {wrapped(bomb + packet(description("<dc:title>&d;&d;&d;</dc:title>"))),
          wrapped(kRdfOpen + "<rdf:Description><dc:title>unclosed"), QByteArray("<x:xmpmeta><a></b>")}) {
        TJpegMeta meta;
        // The bad packet comes first, so the keyword and the frame width show that the reader went
        // on to the segments behind it.
        EXPECT_NO_THROW(readBytes(meta, JpegBuilder()
                                            .App(1, kXmpId, bad)
                                            .App(13, "Photoshop 3.0", photoshopIptc("tree"))
                                            .Frame(0xC0, 5, 4)
                                            .Sos()
                                            .Bytes()));
        EXPECT_EQ(meta.GetValue("Title"), "");
        EXPECT_EQ(meta.GetValue("Keywords"), "tree");
        EXPECT_EQ(meta.GetValue("ImageWidth"), "5");
    }
}

TEST(Xmp, GpsFormsAsEditorsWriteThem)
{
    // The default locale is shared by the whole process, so it is restored at the end. The checks
    // in between use EXPECT, because a failed ASSERT would return before that and leave the C
    // locale to later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    // In 48,51.504 the fraction becomes 0.504 * 60 = 30.24 seconds. For -33.8568 the steps are
    // 0.8568 * 60 = 51.408 minutes and 0.408 * 60 = 24.48 seconds, and the sign turns into S. When
    // a value has no letter, the latitude flag decides between N or S and E or W. Input that
    // cannot be read gives an empty text.
    const struct {
        const char *text;
        bool latitude;
        const char *stored;  // empty: not stored
    } cases[] = {
        {"48,51.504N", true, "48 deg 51' 30.24\" N"},       // the XMP standard's two forms
        {"48,51,29.88S", true, "48 deg 51' 29.88\" S"},
        {"2, 18, 1,0441", false, "2 deg 18' 1.0441\" E"},   // decimal comma, separators with a space
        {"2,18,1,0441E", false, "2 deg 18' 1.0441\" E"},
        {"2/1, 18/1, 10441/10000 W", false, "2 deg 18' 1.0441\" W"},  // rationals
        {"-33.8568", true, "33 deg 51' 24.48\" S"},         // signed decimal degrees
        {"151.2153", false, "151 deg 12' 55.08\" E"},
        {"48 deg 51' 29.88\" N", true, "48 deg 51' 29.88\" N"},
        {"48,51.504E", true, ""},                            // a longitude's letter
        {"91,0N", true, ""},                                 // out of range
        {"48,75,0N", true, ""},                              // 75 minutes
        {"1,234.5,6N", true, ""},                            // both decimal marks
        {"north", true, ""},
        {"1/0, 2, 3", false, ""},                            // a zero denominator
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TXmp::GpsCoordinateText(QString::fromUtf8(c.text), c.latitude), c.stored);
    }
    // An altitude may be a fraction, as in 76711 / 1000 = 76.711, or use a comma, a trailing m or
    // a minus sign. A zero denominator, a word or both decimal marks at once give an empty text.
    const struct {
        const char *text, *stored;
    } altitudes[] = {
        {"76711/1000", "76.711"}, {"76,711", "76.711"}, {"35.5 m", "35.5"}, {"-12", "-12"},
        {"12/0", ""},             {"high", ""},         {"1,2.3", ""},
    };
    for (const auto &a : altitudes)
        EXPECT_EQ(TXmp::GpsAltitudeText(QString::fromLatin1(a.text)), a.stored) << a.text;
    QLocale::setDefault(saved);
}

TEST(Xmp, UnreadableGpsLeavesTheExifPositionInForce)
{
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    metafix::TiffBuilder tiff;
    const int gps = tiff.NewIfd();
    // Tag 34853 links the GPS directory. It holds a full position, 10 deg 20' 30" N and 40 deg 50'
    // 0" E with altitude 123, so each XMP value below has an EXIF rival.
    tiff.SubIfd(0, 34853, gps)
        .Ascii(gps, 1, "N")
        .Rational(gps, 2, {{10, 1}, {20, 1}, {30, 1}})
        .Ascii(gps, 3, "E")
        .Rational(gps, 4, {{40, 1}, {50, 1}, {0, 1}})
        .Rational(gps, 6, {{123, 1}});
    // Where both hold a key the XMP value wins. The longitude cannot be read, so it must not be
    // stored at all, and the search then reaches the EXIF one.
    const QByteArray xmp = packet(description("<exif:GPSLatitude>2, 18, 1,0441</exif:GPSLatitude>"
                                              "<exif:GPSLongitude>somewhere</exif:GPSLongitude>"
                                              "<exif:GPSAltitude>76,711</exif:GPSAltitude>"));
    TJpegMeta meta;
    readBytes(meta, JpegBuilder().Exif(tiff.Build()).App(1, kXmpId, xmp).Frame(0xC0, 5, 4).Sos().Bytes());
    // A latitude without a letter is north; the longitude is the EXIF one.
    EXPECT_EQ(meta.GetValue("GPSLatitude"), "2 deg 18' 1.0441\" N");
    EXPECT_EQ(meta.GetValue("GPSLongitude"), "40 deg 50' 0\" E");
    EXPECT_EQ(meta.GetValue("GPSAltitude"), "76.711");
    QLocale::setDefault(saved);
}

TEST(Xmp, ReadNodeOfAParsedDocument)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QByteArray(
        "<svg xmlns='http://www.w3.org/2000/svg'><metadata>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' xmlns:cc='http://creativecommons.org/ns#'"
        " xmlns:dc='http://purl.org/dc/elements/1.1/'>"
        "<cc:Work rdf:about=''><dc:title>Drawing</dc:title>"
        "<dc:creator><cc:Agent><dc:title>Ann</dc:title></cc:Agent></dc:creator></cc:Work>"
        "</rdf:RDF></metadata></svg>")));
    TXmp xmp;
    xmp.ReadNode(doc.documentElement().firstChildElement("metadata").firstChildElement());
    // The inner dc:title belongs to the creator's text and must not replace the title of the
    // drawing.
    EXPECT_EQ(xmp.GetValue("Title"), "Drawing");
    EXPECT_EQ(xmp.GetValue("Creator"), "Ann");
}

TEST(Xmp, ExifToolFixtures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.jpg");
    ASSERT_TRUE(metafix::RunConvert({"-size", "8x8", "xc:red"}, path));
    ASSERT_TRUE(runTool("exiftool",
                        {"-q", "-overwrite_original", "-XMP-dc:Creator=Ann Lee", "-XMP-dc:Title=Summer",
                         "-XMP-dc:Subject=red", "-XMP-dc:Subject=green", "-XMP-xmp:Rating=4",
                         "-XMP-xmp:CreateDate=2024:05:06 07:08:09",
                         "-XMP-exif:DateTimeOriginal=2023:01:02 03:04:05+01:00",
                         "-XMP-exif:GPSLatitude=48.8584 N", "-XMP-exif:GPSLongitude=2.2945 W",
                         "-XMP-exif:GPSAltitude=35", path}));
    {
        TJpegMeta meta;
        meta.LoadFromFile(path);
        ASSERT_NE(meta.Children.FindByClass<TXmp>(), nullptr);
        EXPECT_EQ(meta.Children.FindByClass<TXmp>()->Priority, 2);
        EXPECT_EQ(meta.GetValue("Creator"), "Ann Lee");
        EXPECT_EQ(meta.GetValue("Title"), "Summer");
        EXPECT_EQ(meta.GetValue("Subject"), "red, green");
        EXPECT_EQ(meta.GetValue("Rating"), "4");
        EXPECT_EQ(meta.GetIntValue("Rating"), 4);
        EXPECT_EQ(meta.GetValue("CreateDate"), "2024-05-06T07:08:09");
        EXPECT_EQ(meta.GetValue("DateTimeOriginal"), "2023-01-02T03:04:05+01:00");
        // The XMP forms of a position are stored as the EXIF reader gives them.
        EXPECT_EQ(meta.GetValue("GPSLatitude"), "48 deg 51' 30.24\" N");
        // 2.2945 gives 0.2945 * 60 = 17.67 minutes and 0.67 * 60 = 40.2 seconds; the result
        // carries no trailing zeros.
        EXPECT_EQ(meta.GetValue("GPSLongitude"), "2 deg 17' 40.2\" W");
        EXPECT_EQ(meta.GetValue("GPSAltitude"), "35");
        EXPECT_NE(meta.GetDateValue("CreateDate"), 0);
    }

    // A property too large for one segment goes to extended XMP.
    QByteArray words;
    // Each word carries its own offset, as in word0 word6 word12, so pieces joined in the wrong
    // order would show. The text exceeds the 65535 bytes that the 16-bit length of a JPEG segment
    // can state.
    while (words.size() < 100000)
        words += "word" + QByteArray::number(words.size()) + ' ';
    const QString textFile = dir.filePath("big.txt");
    ASSERT_TRUE(metafix::WriteFileBytes(textFile, words));
    ASSERT_TRUE(runTool("exiftool", {"-q", "-overwrite_original", "-XMP-dc:Description<=" + textFile, path}));
    TJpegMeta meta;
    meta.LoadFromFile(path);
    const TXmpExtended *ext = meta.Children.FindByClass<TXmpExtended>();
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->Priority, 3);
    EXPECT_EQ(meta.GetValue("Description"), QString::fromLatin1(words.trimmed()));
    // The main packet names the extended one by its GUID. The two spellings may differ in case, so
    // both are lowered first.
    EXPECT_EQ(meta.GetValue("HasExtendedXMP").toLatin1().toLower(), ext->Guid.toLower());
    EXPECT_EQ(meta.GetValue("Creator"), "Ann Lee");
}

class ExtendedXmp : public ::testing::Test {
protected:
    // A packet of about 3 kB split into three chunks.
    void SetUp() override
    {
        QByteArray text;
        while (text.size() < 3000)
            text += "long text ";
        // The extended packet holds a format besides the long description, so that one key
        // competes with the main packet.
        full = packet(description("<dc:description><rdf:Alt><rdf:li>" + text + "end</rdf:li></rdf:Alt>"
                                  "</dc:description><dc:format>from-extended</dc:format>"));
        expected = QString::fromLatin1(text + "end");
        // The GUID is the MD5 digest of the whole packet in 32 hex digits, so the reader can check
        // the assembled bytes against it.
        guid = QCryptographicHash::hash(full, QCryptographicHash::Md5).toHex().toUpper();
        // The division rounds down and the last part takes the rest: 3200 bytes would split into
        // 1066, 1066 and 1068.
        const qsizetype third = full.size() / 3;
        parts = {{0, full.left(third)}, {third, full.mid(third, third)}, {2 * third, full.mid(2 * third)}};
    }

    static QByteArray chunk(const QByteArray &guid, std::uint32_t fullLength, std::uint32_t offset,
                            const QByteArray &data)
    {
        // The header is 40 bytes: 32 for the GUID, then 4 each for the full length and the offset
        // of this chunk.
        return guid + BE32(fullLength) + BE32(offset) + data;
    }

    // A JPEG with the main packet and the given chunks (indexes into parts).
    TJpegMeta *read(const std::vector<int> &order, const QByteArray &useGuid)
    {
        // The fixture owns the result, so the returned pointer holds until the next call. The main
        // packet here does not name the GUID, so the chunks must be accepted without it.
        JpegBuilder b;
        b.App(1, kXmpId, wrapped(packet(description("<dc:format>from-main</dc:format>"))));
        for (int i : order)
            b.App(1, kExtId, chunk(useGuid, std::uint32_t(full.size()), std::uint32_t(parts[size_t(i)].first),
                                   parts[size_t(i)].second));
        meta = std::make_unique<TJpegMeta>();
        readBytes(*meta, b.Frame(0xC0, 2, 2).Sos().Bytes());
        return meta.get();
    }

    QByteArray full, guid;
    QString expected;
    std::vector<std::pair<qsizetype, QByteArray>> parts;
    std::unique_ptr<TJpegMeta> meta;
};

TEST_F(ExtendedXmp, ChunksInAnyOrderAreAssembledAndChecked)
{
    // A missing chunk keeps the whole extended packet out, while a repeated one does no harm. The
    // third case also gives the GUID in lower case, which must match the digest all the same.
    const struct {
        std::vector<int> order;
        bool lowerGuid;
        bool read;
    } cases[] = {
        {{0, 1, 2}, false, true},
        {{1, 0, 2}, false, true},
        {{2, 1, 0}, true, true},
        {{1, 2}, false, false},      // a chunk missing
        {{0, 1, 2, 1}, false, true}, // a chunk repeated
    };
    for (const auto &c : cases) {
        TJpegMeta *m = read(c.order, c.lowerGuid ? guid.toLower() : guid);
        EXPECT_EQ(m->GetValue("Description"), c.read ? expected : QString()) << c.order.size();
        // The main packet's value of a key wins over the extended one.
        EXPECT_EQ(m->GetValue("Format"), "from-main");
        if (c.read) {
            EXPECT_TRUE(m->Children.FindByClass<TXmpExtended>()->Buffer.isEmpty());
        }
    }

    // A digest that does not match adds nothing.
    QByteArray wrong = guid;
    // One digit changes, so the chunks still fit together and the digest alone can reject them.
    wrong[5] = wrong[5] == 'A' ? 'B' : 'A';
    EXPECT_EQ(read({1, 0, 2}, wrong)->GetValue("Description"), "");
}

TEST_F(ExtendedXmp, SizesAndCountsAreCapped)
{
    {
        // A declared full length over the cap allocates nothing.
        TXmpExtended ext;
        // The chunk claims 4294967280 bytes in all. Finish on the empty buffer must then add
        // nothing.
        readBytes(ext, chunk(guid, 0xFFFFFFF0u, 0, full));
        EXPECT_TRUE(ext.Buffer.isEmpty());
        ext.Finish();
        EXPECT_EQ(ext.Values.Count(), 0);
    }
    {
        // Bytes beyond the declared length are dropped, not written.
        TXmpExtended ext;
        readBytes(ext, chunk(guid, 10, 4, QByteArray(100, 'x')));
        // From offset 4 there is room for 6 of the 100 bytes, and the gap before them reads as
        // zeros.
        EXPECT_EQ(ext.Buffer, QByteArray(4, '\0') + QByteArray(6, 'x'));
        // Offset plus size would wrap to 0 in 32 bits and could slip through a range check done on
        // that sum; the buffer must keep its 10 bytes.
        readBytes(ext, chunk(guid, 10, 0xFFFFFFFFu, "y"));
        EXPECT_EQ(ext.Buffer.size(), 10);
        // A chunk shorter than its header is passed over.
        EXPECT_NO_THROW(readBytes(ext, guid.left(20)));
    }
    {
        // Past the chunk cap the packet counts as incomplete.
        TXmpExtended ext;
        // The loop runs MaxChunks + 1 times with a chunk that is complete by itself, so the count
        // is what makes the packet fail.
        for (int i = 0; i <= TXmpExtended::MaxChunks; ++i)
            readBytes(ext, chunk(guid, std::uint32_t(full.size()), 0, full));
        ext.Finish();
        EXPECT_EQ(ext.Values.Count(), 0);
    }
    {
        TXmpExtended ext;
        // The same chunk sent once is accepted. A test that feeds TXmpExtended directly has to
        // call Finish itself before it looks for values.
        readBytes(ext, chunk(guid, std::uint32_t(full.size()), 0, full));
        ext.Finish();
        EXPECT_EQ(ext.GetValue("Description"), expected);
    }
}
