// Covers metadata/psdmeta, xcfmeta and svgmeta.

#include <gtest/gtest.h>

#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "metadata/ByteReader.h"
#include "metadata/exif.h"
#include "metadata/iptc.h"
#include "metadata/psdmeta.h"
#include "metadata/svgmeta.h"
#include "metadata/xcfmeta.h"
#include "metadata/xmp.h"
#include "support/MetaFixtures.h"

using metafix::BE16;
using metafix::BE32;

namespace {

// Feeds the bytes through an in-memory reader, so ReadFromStream is exercised without LoadFromFile
// and whatever it throws reaches the caller. EXPECT_THROW and readError both depend on that.
template <class T> void readBytes(T &meta, const QByteArray &bytes)
{
    TByteReader r = TByteReader::FromBytes(bytes);
    meta.ReadFromStream(r);
}

// The message of the EMetaDataError the read ends with; empty when none.
template <class T> QString readError(T &meta, const QByteArray &bytes)
{
    try {
        readBytes(meta, bytes);
    } catch (const EMetaDataError &e) {
        // Callers only test the result for emptiness, so an exception without a message is
        // reported as "?"; otherwise it would look like a clean read.
        return e.Message().isEmpty() ? QStringLiteral("?") : e.Message();
    }
    return {};
}

// The dc:format value image/test is the probe: a test that reads "Format" as image/test knows that
// this block reached an XMP reader. SVG embeds the bare block, while the XCF and PSD tests use the
// wrapped forms below.
const QByteArray kRdf =
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/test</dc:format>"
    "</rdf:Description></rdf:RDF>";
// Built from kRdf, as kPacket is built from this one. Globals in one source file are initialised
// in order of definition, so these three must stay in this order.
const QByteArray kXmpMeta = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>" + kRdf + "</x:xmpmeta>";
const QByteArray kPacket =
    "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>" + kXmpMeta + "<?xpacket end='w'?>";

// One IPTC dataset: marker 0x1C, record 2, dataset 0x19 (25, Keywords), a 16-bit big-endian
// length, then the text. For "tree" that makes 5 + 4 = 9 bytes, an odd size, so psdResource has to
// pad it.
QByteArray iptcKeyword(const QByteArray &word)
{
    return QByteArray("\x1C\x02\x19", 3) + BE16(std::uint16_t(word.size())) + word;
}

// Tag 315 is Artist in TIFF, so the text comes back as "Artist" from whichever container holds
// this block.
QByteArray tiffArtist(const QByteArray &artist)
{
    metafix::TiffBuilder tiff(true);
    tiff.Ascii(0, 315, artist);
    return tiff.Build();
}

// ---- PSD ----

QByteArray psdResource(std::uint16_t id, const QByteArray &data, const QByteArray &name = {})
{
    // The name is a Pascal string padded so that length byte plus text is even. "Alpha 1" takes 1
    // + 7 = 8 bytes and needs no padding; an empty name takes one length byte plus one pad byte,
    // which is why the hand-built resources further down write it as BE16(0).
    QByteArray b = "8BIM" + BE16(id);
    b += char(name.size());
    b += name;
    if ((1 + name.size()) % 2)
        b += '\0';
    // The size field holds the unpadded length. "odd" is announced as 3 bytes but occupies 4, so a
    // reader must round up to land on the next signature.
    b += BE32(std::uint32_t(data.size())) + data;
    if (data.size() % 2)
        b += '\0';
    return b;
}

// The arguments follow the file's order, rows before columns: psd(300, 400, 3) is 400 wide and 300
// high. The header takes 4 + 2 + 6 + 2 + 4 + 4 + 2 + 2 = 26 bytes, which the truncation test
// relies on when it cuts at 26.
QByteArray psd(std::uint32_t rows, std::uint32_t cols, std::uint16_t mode, const QByteArray &resources = {},
               std::uint16_t version = 1)
{
    QByteArray b = "8BPS" + BE16(version) + QByteArray(6, '\0') + BE16(3) + BE32(rows) + BE32(cols) + BE16(8)
        + BE16(mode);
    // This section is deliberately not empty: the resources are found only if the reader skips it
    // by its length.
    b += BE32(6) + "colors";  // colour mode data
    b += BE32(std::uint32_t(resources.size())) + resources;
    b += BE32(0) + BE16(0) + QByteArray(32, '\0');  // layers, image data
    return b;
}

class ToolFixture : public ::testing::Test {
protected:
    // The existence of the output decides, not the result of RunConvert. An empty string tells the
    // test to skip. The file lives in the fixture's temporary directory and goes away with it.
    QString make(const QStringList &args, const QString &name)
    {
        const QString file = dir.filePath(name);
        metafix::RunConvert(args, file);
        return QFile::exists(file) ? file : QString();
    }
    // False covers a missing tool, a run longer than 60 seconds, a crash and a nonzero exit code
    // alike; the caller skips in all of these cases.
    static bool exifTool(const QStringList &args)
    {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
        if (exe.isEmpty())
            return false;
        QProcess p;
        p.start(exe, args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QTemporaryDir dir;
};

} // namespace

class PsdFromTools : public ToolFixture {};

// Runs in two stages so that the header checks still count where only convert is installed. The
// second stage rewrites the same file with one value for each of IPTC, XMP and EXIF, and checks
// the width again to show that the header still reads after the rewrite.
TEST_F(PsdFromTools, SizeModeAndBlocksWrittenByExifTool)
{
    const QString file = make({"-size", "400x300", "xc:red"}, "a.psd");
    if (file.isEmpty())
        GTEST_SKIP() << "ImageMagick convert is not available";
    TPsdMeta plain;
    plain.LoadFromFile(file);
    EXPECT_EQ(plain.GetValue("ImageWidth"), "400");
    EXPECT_EQ(plain.GetValue("ImageHeight"), "300");
    EXPECT_EQ(plain.GetValue("ColorMode"), "RGB");

    if (!exifTool({"-q", "-overwrite_original", "-IPTC:Keywords=leaf", "-XMP-dc:Format=image/psd-test",
                   "-EXIF:Artist=Ann Example", file}))
        GTEST_SKIP() << "exiftool is not available";
    TPsdMeta meta;
    meta.LoadFromFile(file);
    EXPECT_EQ(meta.GetValue("ImageWidth"), "400");
    EXPECT_EQ(meta.GetValue("Keywords"), "leaf");
    EXPECT_EQ(meta.GetValue("Format"), "image/psd-test");
    EXPECT_EQ(meta.GetValue("Artist"), "Ann Example");
}

TEST(PsdMeta, HeaderAndColorModes)
{
    // Modes 5 and 10 have no name and must give an empty value instead of an error or a number.
    const struct {
        std::uint16_t mode;
        const char *text;
    } cases[] = {{0, "Bitmap"}, {1, "Grayscale"}, {2, "Indexed"}, {3, "RGB"}, {4, "CMYK"}, {5, ""},
                 {7, "Multichannel"}, {8, "Duotone"}, {9, "Lab"}, {10, ""}};
    for (const auto &c : cases) {
        TPsdMeta meta;
        readBytes(meta, psd(300, 400, c.mode));
        EXPECT_EQ(meta.GetValue("ImageWidth"), "400");
        EXPECT_EQ(meta.GetValue("ImageHeight"), "300");
        EXPECT_EQ(meta.GetValue("ColorMode"), c.text) << c.mode;
    }
    // Version 2, a wrong signature and a two-byte file are all passed over: no exception and no
    // values. mid(4) swaps only the signature and keeps the rest of the header valid. A cut after
    // a good signature is treated differently, as TruncatedAndLyingSizes shows.
    for (const QByteArray &bytes : {psd(300, 400, 3, {}, 2), QByteArray("8BPX") + psd(1, 1, 3).mid(4), QByteArray("8B")}) {
        TPsdMeta meta;
        EXPECT_NO_THROW(readBytes(meta, bytes));
        EXPECT_TRUE(meta.Values.IsEmpty());
    }
}

TEST(PsdMeta, ResourcesFeedTheirChildren)
{
    // An odd-sized resource, a named one and an unknown one before the
    // blocks: each must be followed to the next signature.
    const QByteArray resources = psdResource(1005, "odd") + psdResource(1006, "abcd", "Alpha 1")
        + psdResource(1028, iptcKeyword("tree")) + psdResource(1058, tiffArtist("Bo"))
        + psdResource(1060, kPacket);
    TPsdMeta meta;
    readBytes(meta, psd(3, 4, 3, resources));
    // ASSERT instead of EXPECT, because the next line dereferences the child.
    ASSERT_NE(meta.Children.FindByClass<TIptc>(), nullptr);
    EXPECT_EQ(meta.Children.FindByClass<TIptc>()->Priority, 5);
    EXPECT_EQ(meta.GetValue("Keywords"), "tree");
    EXPECT_EQ(meta.GetValue("Artist"), "Bo");
    EXPECT_EQ(meta.GetValue("Format"), "image/test");

    // EXIF data 3 goes to the same EXIF child.
    TPsdMeta exif3;
    readBytes(exif3, psd(3, 4, 3, psdResource(1059, tiffArtist("Cy"))));
    EXPECT_EQ(exif3.GetValue("Artist"), "Cy");
    EXPECT_EQ(exif3.Children.Count(), 1);

    // The walk stops at a signature that is not 8BIM.
    TPsdMeta stopped;
    // mid(4) removes just the signature, so id, name and size are still correct and the wrong
    // signature alone can end the walk.
    readBytes(stopped, psd(3, 4, 3, "8BXM" + psdResource(1028, iptcKeyword("no")).mid(4)));
    EXPECT_EQ(stopped.GetValue("Keywords"), "");
}

TEST(PsdMeta, TruncatedAndLyingSizes)
{
    const QByteArray whole = psd(3, 4, 3, psdResource(1028, iptcKeyword("tree")));
    // The 20-byte cut falls inside the column count, which occupies bytes 18 to 21. The other
    // cases have a complete header and then a length larger than the remaining data. 0xFFFFFFF0
    // would be -16 as a signed 32-bit number, so it also checks that lengths are taken as
    // unsigned.
    const QByteArray cases[] = {
        whole.left(20),                                                     // inside the header
        psd(3, 4, 3).left(26) + BE32(0x7FFFFFF0u) + QByteArray(40, '\0'),   // colour data larger than the file
        psd(3, 4, 3, "8BIM" + BE16(1028) + BE16(0) + BE32(0xFFFFFFF0u) + QByteArray(20, '\x1C')),
        psd(3, 4, 3, "8BIM" + BE16(1000) + BE16(0) + BE32(0x7FFFFFFFu) + QByteArray(20, '\0')),
    };
    int i = 0;
    for (const QByteArray &bytes : cases) {
        TPsdMeta meta;
        EXPECT_THROW(readBytes(meta, bytes), EMetaReadError) << i;
        // Case 0 ends before the width is complete, so the width is checked from case 1 on: values
        // read before the error must remain. The increment happens here, so the message below
        // prints the case index plus one.
        if (i++ > 0) {
            EXPECT_EQ(meta.GetValue("ImageWidth"), "4") << i;
        }
    }
}

// ---- XCF ----

namespace {

QByteArray xcfProp(std::uint32_t type, const QByteArray &payload)
{
    return BE32(type) + BE32(std::uint32_t(payload.size())) + payload;
}

// The name length counts the terminating zero, so "x" is announced as 2. A flags word of 1 and the
// data size come next, and nothing is padded.
QByteArray parasite(const QByteArray &name, const QByteArray &data)
{
    return BE32(std::uint32_t(name.size() + 1)) + name + '\0' + BE32(1) + BE32(std::uint32_t(data.size())) + data;
}

// Signature, tag and zero byte make 14 bytes, followed by width, height and base type. mid(2) of
// "v011" is "11", so the precision word is added; "v003" gives 3 and does not get one. Leaving it
// out or adding it wrongly would shift the property list by 4 bytes.
QByteArray xcf(const QByteArray &tag, std::uint32_t base, const QByteArray &props)
{
    QByteArray b = "gimp xcf " + tag + '\0' + BE32(640) + BE32(480) + BE32(base);
    if (tag != "file" && tag.mid(2).toInt() >= 4)
        b += BE32(150);  // precision
    // A property of type 0 and size 0 closes the list.
    return b + props + BE32(0) + BE32(0) + QByteArray(16, '\0');
}

// The trailing zero byte belongs to the parasite's data, so the reader has to cope with it after
// the root element closes.
QByteArray imageMetadata(const QByteArray &tags)
{
    return "<?xml version='1.0' encoding='UTF-8'?>\n<metadata>\n" + tags + "</metadata>\n" + QByteArray(1, '\0');
}

} // namespace

TEST(XcfMeta, HeaderAndCompression)
{
    const struct {
        QByteArray tag;
        std::uint32_t base;
        int compression;
        const char *version, *mode, *comp;
    } cases[] = {
        {"file", 0, 1, "0", "RGB", "RLE"},
        {"v003", 1, 0, "3", "Grayscale", "None"},
        {"v011", 2, 2, "11", "Indexed", "Zlib"},  // version 4 on: precision before the properties
        {"v012", 3, 9, "12", "", ""},
    };
    for (const auto &c : cases) {
        TXcfMeta meta;
        // Property 19 stands before the compression property 17, so its 7 bytes must be skipped by
        // their size. Base type 3 and compression 9 have no names and give empty values, while the
        // version is still stored.
        readBytes(meta, xcf(c.tag, c.base, xcfProp(19, "ignored") + xcfProp(17, QByteArray(1, char(c.compression)))));
        EXPECT_EQ(meta.GetValue("XCFVersion"), c.version) << c.tag.constData();
        EXPECT_EQ(meta.GetValue("ImageWidth"), "640");
        EXPECT_EQ(meta.GetValue("ImageHeight"), "480");
        EXPECT_EQ(meta.GetValue("ColorMode"), c.mode) << c.tag.constData();
        EXPECT_EQ(meta.GetValue("Compression"), c.comp) << c.tag.constData();
    }

    // These four do not count as XCF and are passed over quietly: non-digits after "v1", a
    // three-letter tag that shifts everything behind it, a signature in the wrong case, and a tag
    // without its zero byte.
    for (const QByteArray &bytes : {xcf("v1xx", 0, {}), xcf("fil", 0, {}), "gimp xcF file" + QByteArray(20, '\0'),
                                    "gimp xcf fileX" + QByteArray(20, '\0')}) {
        TXcfMeta meta;
        EXPECT_NO_THROW(readBytes(meta, bytes));
        EXPECT_TRUE(meta.Values.IsEmpty());
    }
    TXcfMeta badDigits;
    // Here the "v0" start is accepted and the remaining "ab" fails to convert, so the read ends
    // with an error, unlike "v1xx" above.
    EXPECT_EQ(readError(badDigits, xcf("v0ab", 0, {})), "'ab' is not a valid integer value");
}

TEST(XcfMeta, ParasitesFeedTheirChildren)
{
    // The comment parasite comes first and must be stepped over by its sizes. The EXIF one carries
    // "Exif" and two zero bytes before the TIFF data.
    const QByteArray parasites = parasite("gimp-comment", "hello")
        + parasite("exif-data", "Exif" + QByteArray(2, '\0') + tiffArtist("Di"))
        + parasite("gimp-metadata", kPacket);
    TXcfMeta meta;
    readBytes(meta, xcf("v011", 0, xcfProp(21, parasites) + xcfProp(17, QByteArray(1, '\2'))));
    EXPECT_EQ(meta.GetValue("Artist"), "Di");
    EXPECT_EQ(meta.GetValue("Format"), "image/test");
    EXPECT_EQ(meta.GetValue("Compression"), "Zlib");  // the walk went on after the parasites

    // "GIMP_XMP_1" and "SOMETHING_" are both 10 characters long, so a reader that dropped 10 bytes
    // without comparing them would wrongly find XMP in the last case.
    const struct {
        const char *what;
        QByteArray data;
        const char *format;
    } xmpCases[] = {
        {"GIMP prefix", "GIMP_XMP_1" + kXmpMeta, "image/test"},
        {"unwrapped", kXmpMeta, "image/test"},
        {"other prefix", "SOMETHING_" + kXmpMeta, ""},
    };
    for (const auto &c : xmpCases) {
        TXcfMeta m;
        readBytes(m, xcf("file", 0, xcfProp(21, parasite("gimp-metadata", c.data))));
        EXPECT_EQ(m.GetValue("Format"), c.format) << c.what;
    }

    TXcfMeta notExif;
    // The byte after "Exif" is 1 instead of 0, so the mark does not match and the TIFF data behind
    // it is ignored.
    readBytes(notExif, xcf("file", 0, xcfProp(21, parasite("exif-data", "Exif\1\0" + tiffArtist("No")))));
    EXPECT_EQ(notExif.GetValue("Artist"), "");
}

TEST(XcfMeta, ImageMetadataTags)
{
    // The first part of a dotted name picks the EXIF, XMP or IPTC child and the last part becomes
    // the key. A name without dots or with another first part goes to the XCF object's own values.
    // The structured History path, the empty value and the element that is not "tag" must leave
    // nothing behind.
    const QByteArray doc = imageMetadata(
        "<tag name='Exif.Photo.DateTimeOriginal'>2020:01:02 03:04:05</tag>"
        "<tag name='Xmp.dc.creator'>Eve</tag>"
        "<tag name='Iptc.Application2.city'>Oslo</tag>"
        "<tag name='Xmp.xmpMM.History[1]/stEvt:action'>saved</tag>"
        "<tag name='plain'>own</tag>"
        "<tag name='Other.group.lens'>L1</tag>"
        "<tag name='Xmp.dc.empty'></tag>"
        "<other name='Xmp.dc.rights'>no</other>");
    TXcfMeta meta;
    readBytes(meta, xcf("v011", 0, xcfProp(21, parasite("gimp-image-metadata", doc))));
    ASSERT_NE(meta.Children.FindByClass<TExif>(), nullptr);
    EXPECT_EQ(meta.Children.FindByClass<TExif>()->Values.Value("DateTimeOriginal"), "2020:01:02 03:04:05");
    ASSERT_NE(meta.Children.FindByClass<TXmp>(), nullptr);
    EXPECT_EQ(meta.Children.FindByClass<TXmp>()->Values.Value("Creator"), "Eve");
    ASSERT_NE(meta.Children.FindByClass<TIptc>(), nullptr);
    EXPECT_EQ(meta.Children.FindByClass<TIptc>()->Values.Value("City"), "Oslo");
    EXPECT_EQ(meta.Values.Value("Plain"), "own");
    EXPECT_EQ(meta.Values.Value("Lens"), "L1");
    // Asked through GetValue, which also answers from the children, so neither the short nor the
    // raw form of the History name may turn up anywhere.
    EXPECT_EQ(meta.GetValue("Action"), "");
    EXPECT_EQ(meta.GetValue("History[1]/stEvt:action"), "");
    EXPECT_FALSE(meta.Children.FindByClass<TXmp>()->Values.Contains("Empty"));
    EXPECT_EQ(meta.GetValue("Rights"), "");

    TXcfMeta otherRoot;
    // A root other than "metadata" is ignored without an error, even though its tag element is
    // well formed.
    readBytes(otherRoot, xcf("file", 0, xcfProp(21, parasite("gimp-image-metadata",
                                                             "<meta><tag name='plain'>x</tag></meta>" + QByteArray(1, '\0')))));
    EXPECT_EQ(otherRoot.GetValue("Plain"), "");
}

TEST(XcfMeta, MalformedFiles)
{
    // Expanding &b; would give 10 x 10 = 100 characters. The read must end with an error instead,
    // and no part of the value may be stored.
    const QByteArray entityBomb =
        "<!DOCTYPE m [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>]>"
        "<metadata><tag name='plain'>&b;</tag></metadata>" + QByteArray(1, '\0');
    const QByteArray broken = imageMetadata("<tag name='plain'>x</tg>");
    for (const QByteArray &doc : {entityBomb, broken}) {
        TXcfMeta meta;
        EXPECT_FALSE(readError(meta, xcf("file", 0, xcfProp(21, parasite("gimp-image-metadata", doc)))).isEmpty());
        EXPECT_EQ(meta.GetValue("Plain"), "");
        EXPECT_EQ(meta.GetValue("XCFVersion"), "0");  // stored before the fault stays
    }

    const QByteArray whole = xcf("v011", 0, xcfProp(21, parasite("gimp-metadata", kPacket)));
    // The second cut lies 30 bytes after the start of the name: 13 for the name, 1 zero, 4 flags
    // and 4 size make 22, so it falls 8 bytes into the packet. The last case has a correct name
    // length of 5 but announces 2147483647 bytes for 4 bytes of data.
    const QByteArray cases[] = {
        whole.left(20),                                                             // inside the header
        whole.left(whole.indexOf("gimp-metadata") + 30),                           // inside a parasite
        xcf("file", 0, BE32(19) + BE32(0xFFFFFFF0u)),                              // property larger than the file
        xcf("file", 0, xcfProp(21, BE32(0xFFFFFFF0u) + "name")),                   // name larger than the payload
        xcf("file", 0, xcfProp(21, BE32(5) + "abcd" + '\0' + BE32(0) + BE32(0x7FFFFFFF) + "data")),
    };
    int i = 0;
    for (const QByteArray &bytes : cases) {
        TXcfMeta meta;
        EXPECT_THROW(readBytes(meta, bytes), EMetaReadError) << i;
        // Case 0 is cut inside the height field, so the width is checked from case 1 on. As in the
        // PSD test, the printed index is one higher than the case.
        if (i++ > 0) {
            EXPECT_EQ(meta.GetValue("ImageWidth"), "640") << i;
        }
    }

    // A file of nothing but empty parasites ends; it does not circle.
    QByteArray empties;
    // Each one is 4 + 2 + 4 + 4 = 14 bytes with no data, so progress has to come from the headers
    // and name alone.
    for (int k = 0; k < 1000; ++k)
        empties += parasite("x", {});
    TXcfMeta meta;
    readBytes(meta, xcf("file", 0, xcfProp(21, empties)));
    EXPECT_EQ(meta.GetValue("XCFVersion"), "0");
}

// ---- SVG ----

TEST(SvgMeta, LengthsInPixels)
{
    // Halves go to the even neighbour: 100.5 gives 100, 101.5 gives 102 and -3.5 gives -4. "px" is
    // accepted in lower case after a whole number, so 12.5px gives 0. Other units, non-finite
    // numbers and values beyond int also give 0, which the size reader treats as no size.
    const struct {
        const char *value;
        int px;
    } cases[] = {
        {"100.5", 100}, {"101.5", 102}, {"200px", 200}, {"  42 ", 42}, {"1e3", 1000}, {"-3.5", -4},
        {"12.5px", 0}, {"20PX", 0}, {"50%", 0}, {"10mm", 0}, {"", 0}, {"inf", 0}, {"nan", 0}, {"1e20", 0},
    };
    // Captures the current default locale so that it can be put back. The default is shared by the
    // whole process, and later tests would otherwise run with German settings.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // decimal comma must not matter
    for (const auto &c : cases)
        EXPECT_EQ(TSvgMeta::ParseLength(QString::fromLatin1(c.value)), c.px) << c.value;
    QLocale::setDefault(saved);
}

TEST(SvgMeta, SizeTitleDescAndRdf)
{
    // The title must collect text across the nested tspan, giving "A red box", and the title
    // inside the group must not replace it because it is not a direct child of the root.
    const QByteArray svg =
        "<?xml version='1.0' encoding='UTF-8'?>\n"
        "<!-- drawn by hand -->\n"
        "<svg xmlns='http://www.w3.org/2000/svg' width='100.5' height='200px'>"
        "<title>A <tspan>red</tspan> box</title>"
        "<desc>Plain desc</desc>"
        "<g><title>inner title is not the document's</title></g>"
        "<metadata>" + kRdf + "</metadata>"
        "<rect width='10' height='10'/></svg>";
    TSvgMeta meta;
    readBytes(meta, svg);
    EXPECT_EQ(meta.GetValue("ImageWidth"), "100");
    EXPECT_EQ(meta.GetValue("ImageHeight"), "200");
    EXPECT_EQ(meta.Values.Value("Title"), "A red box");
    EXPECT_EQ(meta.GetValue("Desc"), "Plain desc");
    ASSERT_NE(meta.Children.FindByClass<TXmp>(), nullptr);
    EXPECT_EQ(meta.Children.FindByClass<TXmp>()->Priority, 2);
    EXPECT_EQ(meta.GetValue("Format"), "image/test");

    TSvgMeta percent;
    // Both lengths parse to 0, so no size is stored, but the title is still read.
    readBytes(percent, "<svg width='100%' height='10mm'><title>t</title></svg>");
    EXPECT_EQ(percent.GetValue("ImageWidth"), "");
    EXPECT_EQ(percent.GetValue("ImageHeight"), "");
    EXPECT_EQ(percent.GetValue("Title"), "t");

    TSvgMeta prefixed;  // only a root named exactly "svg" counts
    readBytes(prefixed, "<svg:svg xmlns:svg='http://www.w3.org/2000/svg' width='5' height='5'/>");
    EXPECT_TRUE(prefixed.Values.IsEmpty());
}

TEST(SvgMeta, LargeDocumentFromFile)
{
    // Read from disk in pieces: the metadata after megabytes of drawing
    // is still found, and the document is never held whole.
    QTemporaryDir dir;
    QByteArray svg = "<svg width='640' height='480'>";
    const QByteArray rect = "<rect x='1' y='2' width='3' height='4' fill='#123456'/>\n";
    while (svg.size() < 3 * 1024 * 1024)
        svg += rect;
    // The desc after the metadata shows that reading goes on once the RDF block has been handed to
    // the XMP child.
    svg += "<metadata>" + kRdf + "</metadata><desc>last</desc></svg>\n";
    const QString file = dir.filePath("big.svg");
    ASSERT_TRUE(metafix::WriteFileBytes(file, svg));
    TSvgMeta meta;
    meta.LoadFromFile(file);
    EXPECT_EQ(meta.GetValue("ImageWidth"), "640");
    EXPECT_EQ(meta.GetValue("Format"), "image/test");
    EXPECT_EQ(meta.GetValue("Desc"), "last");
}

TEST(SvgMeta, MalformedAndRefusedDocuments)
{
    // Later code picks rows by index: 0 for the partial read, 2 and 3 for the entity declarations.
    // New rows belong at the end.
    const struct {
        const char *what;
        QByteArray svg;
    } cases[] = {
        {"not closed", "<svg width='7' height='8'><title>x</title>"},
        {"mismatched tag", "<svg width='7' height='8'><title>x</titel></svg>"},
        {"entity declarations",
         "<!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>]>"
         "<svg width='7' height='8'><title>&b;</title></svg>"},
        {"external entity", "<!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><svg><desc>&x;</desc></svg>"},
        {"not XML", "\x89PNG\r\n\x1A\n"},
        {"broken RDF", "<svg width='7' height='8'><metadata><rdf:RDF><rdf:Description></rdf:RDF></metadata></svg>"},
    };
    for (const auto &c : cases) {
        TSvgMeta meta;
        EXPECT_FALSE(readError(meta, c.svg).isEmpty()) << c.what;
        EXPECT_EQ(meta.GetValue("Format"), "") << c.what;
    }
    // A declaration is refused before anything of the document is used.
    for (const auto &c : {cases[2], cases[3]}) {
        TSvgMeta meta;
        readError(meta, c.svg);
        EXPECT_TRUE(meta.Values.IsEmpty()) << c.what;
    }
    // The external identifier line that many exports carry is read as usual.
    TSvgMeta exported;
    // A DOCTYPE with just a public identifier is accepted; it is the entity declarations in cases
    // 2 and 3 that cause the refusal.
    EXPECT_TRUE(readError(exported, "<?xml version='1.0'?><!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
                                    "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd'>"
                                    "<svg width='7' height='8'></svg>")
                    .isEmpty());
    EXPECT_EQ(exported.GetValue("ImageWidth"), "7");

    // Values stored before the fault stay.
    TSvgMeta partial;
    readError(partial, cases[0].svg);
    EXPECT_EQ(partial.GetValue("ImageWidth"), "7");

    // An RDF block nested past the XMP reader's depth is passed over whole;
    // the rest of the document is still read.
    QByteArray deep = "<svg width='7' height='8'><metadata>" + kRdf.chopped(QByteArray("</rdf:RDF>").size());
    for (int i = 0; i < TXmp::MaxDepth + 10; ++i)
        deep += "<a>";
    for (int i = 0; i < TXmp::MaxDepth + 10; ++i)
        deep += "</a>";
    deep += "</rdf:RDF></metadata><desc>after</desc></svg>";
    TSvgMeta nested;
    readBytes(nested, deep);
    EXPECT_EQ(nested.GetValue("Format"), "");
    EXPECT_EQ(nested.GetValue("Desc"), "after");
}
