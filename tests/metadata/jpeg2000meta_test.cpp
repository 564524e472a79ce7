/*
 * Feeds hand-built JPEG 2000 and JPEG XL bytes to TJpeg2000Meta and checks the values it stores.
 * The builders nest: box() puts length and type before a content, the helpers after it make boxes
 * or XML texts from that, and a test joins the results behind one of the two signatures.
 * readBytes() runs the reader and turns a thrown EMetaDataError into a text, so that a test can
 * check the failure and still look at the values left in the object. A new TJpeg2000Meta is made
 * for each input read, because values stay in it afterwards. One test reads a file written by
 * ImageMagick instead.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "metadata/ByteReader.h"
#include "metadata/jpeg2000meta.h"
#include "support/MetaFixtures.h"

using metafix::BE32;

namespace {

// The type must have four characters, counting trailing blanks as in "xml ", because exactly four
// bytes are copied.
QByteArray box(const char *type, const QByteArray &content)
{
    // The length counts its own four bytes and the type, so a content of 2 bytes gives 10.
    return BE32(std::uint32_t(8 + content.size())) + QByteArray(type, 4) + content;
}

// The signature is itself a box: 4 length bytes, 4 type bytes and 4 content bytes make the 12 it
// states.
const QByteArray kJp2Sig = BE32(12) + "jP  " + BE32(0x0D0A870A);
const QByteArray kJxlSig = BE32(12) + "JXL " + BE32(0x0D0A870A);

// Major brand, a zero version and the same brand once more as the only compatible one, 20 bytes
// with the box header.
QByteArray ftyp(const char *brand) { return box("ftyp", QByteArray(brand, 4) + BE32(0) + QByteArray(brand, 4)); }

// Height comes before width in the box, and the parameters keep that order.
QByteArray ihdr(std::uint32_t height, std::uint32_t width)
{
    return box("ihdr", BE32(height) + BE32(width) + QByteArray::fromHex("0003070700"));
}

QByteArray xmpTitle(const char *title)
{
    return QByteArray("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                      "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                      "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">")
        + title
        + "</rdf:li></rdf:Alt></dc:title>\n"
          "   <dc:subject><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag></dc:subject>\n"
          "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// Reads the bytes; returns the error text of a read that failed, else empty.
QString readBytes(TJpeg2000Meta &meta, const QByteArray &bytes)
{
    TByteReader r = TByteReader::FromBytes(bytes);
    try {
        meta.ReadFromStream(r);
    } catch (const EMetaDataError &e) {
        // An empty message is replaced, since an empty result means that the read succeeded.
        return e.Message().isEmpty() ? QStringLiteral("error") : e.Message();
    }
    return {};
}

} // namespace

TEST(Jpeg2000Meta, BrandAndSizeFromHeaderBox)
{
    const struct {
        QByteArray sig;
        const char *brand;
        const char *name;
        // Whether a jp2h box is written; without one the size keys must read as empty.
        bool withHeader;
    } cases[] = {
        {kJp2Sig, "jp2 ", "JPEG 2000 Image", true},
        {kJp2Sig, "jpx ", "JPEG 2000 with extensions", true},
        {kJp2Sig, "jpm ", "JPEG 2000 Compound Image", true},
        {kJp2Sig, "jph ", "High-throughput JPEG 2000", true},
        {kJp2Sig, "mjp2", "Motion JPEG 2000", false},
        {kJxlSig, "jxl ", "JPEG XL Image", false},
        {kJp2Sig, "abcd", "abcd", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.brand);
        QByteArray file = c.sig + ftyp(c.brand);
        // The image header lies one level down, so the reader has to descend into jp2h to find the
        // size.
        if (c.withHeader)
            file += box("jp2h", ihdr(1080, 1920) + box("colr", QByteArray::fromHex("01000000000010")));
        // The codestream box comes last and must be passed over without an error.
        file += box("jp2c", QByteArray::fromHex("ff4fff51"));
        TJpeg2000Meta meta;
        EXPECT_EQ(readBytes(meta, file), QString());
        // A known brand gives its descriptive name, while the unknown "abcd" is stored as it
        // stands.
        EXPECT_EQ(meta.GetValue("MajorBrand"), c.name);
        EXPECT_EQ(meta.GetValue("ImageWidth"), c.withHeader ? "1920" : "");
        EXPECT_EQ(meta.GetValue("ImageHeight"), c.withHeader ? "1080" : "");
    }
}

TEST(Jpeg2000Meta, RealEncoderOutput)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("red.jp2");
    QString error;
    // Needs an ImageMagick that can write JPEG 2000; otherwise the test is skipped, not failed.
    if (!metafix::RunConvert({"-size", "64x48", "xc:red"}, path, &error))
        GTEST_SKIP() << "ImageMagick cannot write JPEG 2000: " << error.toStdString();
    TJpeg2000Meta meta;
    meta.LoadFromFile(path);
    EXPECT_EQ(meta.GetValue("MajorBrand"), "JPEG 2000 Image");
    EXPECT_EQ(meta.GetValue("ImageWidth"), "64");
    EXPECT_EQ(meta.GetValue("ImageHeight"), "48");
}

TEST(Jpeg2000Meta, XmlBoxTextsByElementPath)
{
    TJpeg2000Meta meta;
    EXPECT_EQ(readBytes(meta, kJxlSig + ftyp("jxl ") + box("xml ", xmpTitle("Harbour")) + box("jxlc", "\xff\x0a")),
              QString());
    EXPECT_EQ(meta.GetValue("MajorBrand"), "JPEG XL Image");
    // The key joins the names on the path below the root element, without their prefixes;
    // x:xmpmeta itself adds nothing.
    EXPECT_EQ(meta.GetValue("Rdf Description Title Alt Li"), "Harbour");
    // Texts of repeated elements with the same path are joined with a comma and a blank.
    EXPECT_EQ(meta.GetValue("Rdf Description Subject Bag Li"), "a, b");
    // Attributes, and elements without children, give no keys.
    EXPECT_EQ(meta.GetValue("Rdf Description About"), "");
    EXPECT_EQ(meta.GetValue("Rdf Description"), "");
    // A second XML box keeps the first box's values and adds new keys.
    TJpeg2000Meta two;
    // There is no ftyp box here: the XML boxes are read straight after the signature.
    readBytes(two, kJp2Sig + box("xml ", xmpTitle("First")) + box("xml ", "<r><k><v>x</v></k><t>y</t></r>")
                       + box("xml ", xmpTitle("Second")));
    EXPECT_EQ(two.GetValue("Rdf Description Title Alt Li"), "First");
    // The root r is left out of the path, so r/k/v becomes "K V" and r/t becomes "T".
    EXPECT_EQ(two.GetValue("K V"), "x");
    EXPECT_EQ(two.GetValue("T"), "y");
}

TEST(Jpeg2000Meta, MotionJpeg2000MovieBoxGoesToQuickTimeChild)
{
    // mvhd version 0: creation, modification, time scale 600, duration 7499.
    const QByteArray mvhd = box("mvhd", BE32(0) + BE32(0) + BE32(0) + BE32(600) + BE32(7499) + QByteArray(80, '\0'));
    // tkhd version 0 (84 bytes): width and height as 16.16 at its end.
    const QByteArray tkhd = box("tkhd", QByteArray(76, '\0') + BE32(640u << 16) + BE32(480u << 16));
    const QByteArray moov = box("moov", mvhd + box("trak", tkhd));
    TJpeg2000Meta meta;
    EXPECT_EQ(readBytes(meta, kJp2Sig + ftyp("mjp2") + box("mdat", "xx") + moov), QString());
    EXPECT_EQ(meta.GetValue("MajorBrand"), "Motion JPEG 2000");
    // The movie values lie in one child object, and GetValue on the parent finds them there.
    EXPECT_EQ(meta.Children.Count(), 1);
    // 7499 / 600 is 12.498 seconds, reported in whole seconds.
    EXPECT_EQ(meta.GetValue("Duration"), "12");
    EXPECT_EQ(meta.GetValue("ImageWidth"), "640");
    EXPECT_EQ(meta.GetValue("ImageHeight"), "480");
}

TEST(Jpeg2000Meta, NormalizeKey)
{
    // The prefix up to the colon, dashes and underscores go; the first letter becomes a capital
    // and the rest small. A comment node's name gives an empty key.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"dc:title", "Title"}, {"exif:PixelXDimension", "Pixelxdimension"}, {"rdf:RDF", "Rdf"},
        {"a-b_c", "Abc"},      {"xmp:#comment", ""},
    };
    TJpeg2000Meta meta;
    for (const auto &c : cases)
        EXPECT_EQ(meta.NormalizeKey(c.in), c.out) << c.in;
}

TEST(Jpeg2000Meta, NoSignatureStoresNothing)
{
    const QByteArray cases[] = {
        QByteArray::fromHex("ff4fff51000000"),                  // bare codestream
        QByteArray::fromHex("ff0a"),                            // bare JPEG XL codestream
        BE32(13) + "jP  " + BE32(0x0D0A870A) + ftyp("jp2 "),    // wrong length
        BE32(12) + "jP  " + BE32(0x0D0A8700) + ftyp("jp2 "),    // wrong content
        kJp2Sig.left(11),
    };
    for (const QByteArray &c : cases) {
        TJpeg2000Meta meta;
        // A missing signature is no error: the read ends quietly and leaves the object empty, even
        // where a good ftyp box follows.
        EXPECT_EQ(readBytes(meta, c), QString());
        EXPECT_TRUE(meta.Values.IsEmpty()) << c.toHex().constData();
    }
}

TEST(Jpeg2000Meta, MalformedFilesKeepWhatWasRead)
{
    const QByteArray head = kJp2Sig + ftyp("jp2 ");
    // The innermost header is valid, 20 by 10, yet the test expects no width: the reader must give
    // up on the nesting before it gets there.
    QByteArray deep = ihdr(10, 20);
    for (int i = 0; i < 200; ++i)
        deep = box("jp2h", deep);
    QByteArray empties;
    // Had a length of 0 been taken as "up to the end of the file", the XML box behind these
    // headers would never be reached.
    for (int i = 0; i < 1000; ++i)
        empties += BE32(i % 2) + "free";  // lengths 0 and 1 are passed over header by header
    const struct {
        const char *name;
        QByteArray tail;
        // Whether the read ends with an error; in both outcomes the brand read earlier must
        // remain.
        bool fails;
    } cases[] = {
        {"box longer than the file", BE32(0x7FFFFFF0) + "xml " + "<a><b>c</b></a>", false},
        {"header box longer than the file", BE32(0xFFFFFFFF) + "jp2h" + ihdr(1, 2), false},
        {"truncated box header", QByteArray::fromHex("000000"), true},
        {"truncated image header", box("jp2h", box("ihdr", BE32(5))), true},
        {"malformed XML", box("xml ", "<a><b>c</a>"), true},
        {"entity declarations", box("xml ", "<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\">]><a><b>&x;&x;</b></a>"), true},
        {"header boxes nested 200 deep", deep, false},
        {"XML box over the cap", box("xml ", "<a><b>" + QByteArray(17 * 1024 * 1024, ' ') + "c</b></a>"), false},
        {"empty and 64-bit boxes", empties + box("xml ", "<a><b>c</b></a>"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TJpeg2000Meta meta;
        EXPECT_EQ(readBytes(meta, head + c.tail).isEmpty(), !c.fails);
        EXPECT_EQ(meta.GetValue("MajorBrand"), "JPEG 2000 Image");
        EXPECT_EQ(meta.GetValue("ImageWidth"), "");
        // Only the last case, picked by the start of its name, gets as far as storing the text of
        // b. The oversized XML box is skipped without an error, and broken XML or XML with entity
        // declarations stores nothing for b.
        EXPECT_EQ(meta.GetValue("B"), QString::fromLatin1(c.name).startsWith("empty") ? "c" : "");
    }
}
