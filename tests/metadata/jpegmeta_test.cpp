// Covers metadata/jpegmeta, jfif and jps.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/iptc.h"
#include "metadata/jfif.h"
#include "metadata/jpegmeta.h"
#include "metadata/jps.h"
#include "metadata/xmp.h"
#include "support/MetaFixtures.h"

using metafix::BE32;
using metafix::JpegBuilder;
using metafix::LE16;

namespace {

// Lets errors through to the caller, which can still check the values that meta held when the read
// broke off.
void readBytes(TJpegMeta &meta, const QByteArray &bytes)
{
    TByteReader r = TByteReader::FromBytes(bytes);
    meta.ReadFromStream(r);
}

// Offset of the first FF xx marker with xx in the range, walking segments.
qsizetype findSegment(const QByteArray &jpeg, std::uint8_t lo, std::uint8_t hi)
{
    // Skips the two bytes of the start marker, which has no length field.
    qsizetype pos = 2;
    // Marker and length take four bytes; with fewer left the walk ends.
    while (pos + 4 <= jpeg.size()) {
        const auto m = std::uint8_t(jpeg[pos + 1]);
        if (m >= lo && m <= hi)
            return pos;
        // The big-endian length counts its own two bytes but not the marker. A segment at 2 with
        // length 16 therefore leads to 2 + 2 + 16 = 20. The walk relies on lengths, so it suits
        // only markers ahead of the scan data.
        pos += 2 + ((std::uint8_t(jpeg[pos + 2]) << 8) | std::uint8_t(jpeg[pos + 3]));
    }
    return -1;
}

} // namespace

// GoogleTest builds a new fixture for each test, so each one works in its own temporary directory.
class JpegFromConvert : public ::testing::Test {
protected:
    // Returns the path of the written image, or an empty string if the conversion failed, which
    // the tests take as the sign to skip.
    QString make(const QStringList &args, const QString &name)
    {
        const QString path = dir.filePath(name);
        QString error;
        if (!metafix::RunConvert(args, path, &error))
            return {};
        return path;
    }
    // Deletes the directory and the images in it when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(JpegFromConvert, FrameFactsAndJfif)
{
    const struct {
        QStringList args;
        const char *w, *h, *process, *components;
    } cases[] = {
        {{"-size", "37x21", "xc:red"}, "37", "21", "Baseline DCT, Huffman coding", "3"},
        {{"-size", "640x3", "xc:blue", "-interlace", "Plane"}, "640", "3", "Progressive DCT, Huffman coding", "3"},
        {{"-size", "5x300", "xc:gray", "-colorspace", "Gray"}, "5", "300", "Baseline DCT, Huffman coding", "1"},
    };
    // Numbers the output files, c0.jpg to c2.jpg, so that no case overwrites another.
    int i = 0;
    for (const auto &c : cases) {
        // The density options end up in the JFIF block, where the resolution checks below find
        // them.
        const QString path = make(c.args + QStringList{"-density", "300", "-units", "PixelsPerInch"},
                                  QString("c%1.jpg").arg(i++));
        if (path.isEmpty())
            GTEST_SKIP() << "ImageMagick convert is not available";
        TJpegMeta meta;
        meta.LoadFromFile(path);
        EXPECT_EQ(meta.GetValue("ImageWidth"), c.w);
        // The key is in small letters on purpose: the lookup must ignore case.
        EXPECT_EQ(meta.GetValue("imageheight"), c.h);
        EXPECT_EQ(meta.GetValue("EncodingProcess"), c.process);
        EXPECT_EQ(meta.GetValue("BitsPerSample"), "8");
        EXPECT_EQ(meta.GetValue("ColorComponents"), c.components);
        // The version and resolution values checked next come from this child, so its absence ends
        // the test here.
        ASSERT_NE(meta.Children.FindByClass<TJFIF>(), nullptr);
        EXPECT_EQ(meta.GetValue("JFIFVersion"), "1.01");
        EXPECT_EQ(meta.GetValue("ResolutionUnit"), "inches");
        EXPECT_EQ(meta.GetIntValue("XResolution"), 300);
        EXPECT_EQ(meta.GetIntValue("YResolution"), 300);
        EXPECT_EQ(meta.GetValue("ThumbnailWidth"), "");
    }
}

TEST_F(JpegFromConvert, TruncatedFileEndsWithReadErrorKeepingWhatWasRead)
{
    const QString path = make({"-size", "40x30", "xc:green"}, "whole.jpg");
    if (path.isEmpty())
        GTEST_SKIP() << "ImageMagick convert is not available";
    const QByteArray whole = metafix::ReadFileBytes(path);
    const qsizetype dqt = findSegment(whole, 0xDB, 0xDB);
    const qsizetype sof = findSegment(whole, 0xC0, 0xC0);
    // findSegment gives -1 for a missing marker, and the cuts below need the quantisation table to
    // come before the frame header.
    ASSERT_GT(dqt, 0);
    ASSERT_GT(sof, dqt);

    // Inside the quantisation table: the JFIF values stay.
    {
        TJpegMeta meta;
        // Ten bytes keep the marker, the length and six bytes of the segment's content, so the
        // read breaks off before any frame header.
        EXPECT_THROW(readBytes(meta, whole.left(dqt + 10)), EMetaReadError);
        EXPECT_EQ(meta.GetValue("JFIFVersion"), "1.01");
        EXPECT_EQ(meta.GetValue("ImageWidth"), "");
    }
    // Inside the JFIF segment, and inside a segment header.
    for (qsizetype cut : {qsizetype(9), qsizetype(4), dqt + 3}) {
        // A cut at 9 leaves three characters of the identifier, a cut at 4 a marker without its
        // length, and a cut at dqt + 3 one of the two length bytes.
        TJpegMeta meta;
        EXPECT_THROW(readBytes(meta, whole.left(cut)), EMetaReadError) << cut;
    }
    // Right after the frame header, from a file: the frame facts stay.
    {
        const QString cutPath = dir.filePath("cut.jpg");
        // Ten bytes from the marker reach up to the component count; two more belong to the
        // component list. Size and process are thus known before the data ends.
        ASSERT_TRUE(metafix::WriteFileBytes(cutPath, whole.left(sof + 12)));
        TJpegMeta meta;
        EXPECT_THROW(meta.LoadFromFile(cutPath), EMetaReadError);
        EXPECT_EQ(meta.GetValue("ImageWidth"), "40");
        EXPECT_EQ(meta.GetValue("ImageHeight"), "30");
    }
}

TEST(JpegMeta, FrameMarkersFromBytes)
{
    const struct { std::uint8_t marker; const char *process; } cases[] = {
        {0xC1, "Extended sequential DCT, Huffman coding"},
        {0xC3, "Lossless, Huffman coding"},
        {0xC7, "Lossless, Differential Huffman coding"},
        {0xC9, "Extended sequential DCT, arithmetic coding"},
        {0xCF, "Lossless, differential arithmetic coding"},
    };
    for (const auto &c : cases) {
        TJpegMeta meta;
        // The frame arguments are marker, width, height, component count and bits per sample.
        readBytes(meta, JpegBuilder().Dqt().Frame(c.marker, 4000, 3000, 4, 12).Sos().Eoi().Bytes());
        EXPECT_EQ(meta.GetValue("EncodingProcess"), c.process) << int(c.marker);
        EXPECT_EQ(meta.GetValue("ImageWidth"), "4000");
        EXPECT_EQ(meta.GetValue("ImageHeight"), "3000");
        EXPECT_EQ(meta.GetValue("BitsPerSample"), "12");
        EXPECT_EQ(meta.GetValue("ColorComponents"), "4");
    }

    // A Huffman table (C4) is no frame header; only the first frame counts;
    // a zero height is stored as it stands.
    TJpegMeta meta;
    // C4 lies among the frame marker numbers. Were its filler of 01 bytes read as a frame header,
    // the width would come out as 0x0101 = 257 instead of 16.
    readBytes(meta, JpegBuilder()
                        .Segment(0xC4, QByteArray(30, '\x01'))
                        .Frame(0xC0, 16, 0, 3)
                        .Frame(0xC2, 99, 99, 1)
                        .Sos()
                        .Bytes());
    EXPECT_EQ(meta.GetValue("ImageWidth"), "16");
    // "0" differs from the empty string that a missing key gives, so the zero was really stored.
    EXPECT_EQ(meta.GetValue("ImageHeight"), "0");
    // The second frame would have made this progressive.
    EXPECT_EQ(meta.GetValue("EncodingProcess"), "Baseline DCT, Huffman coding");
}

TEST(JpegMeta, JfifBlock)
{
    // The minor version is padded to two digits, so 1 and 2 give "1.02". Major version 0 gives no
    // version, and unit 7 gives no unit name.
    const struct { int major, minor, units; const char *version, *unit; } cases[] = {
        {1, 2, 0, "1.02", "None"},
        {2, 10, 2, "2.10", "cm"},
        {0, 1, 7, "", ""},
    };
    for (const auto &c : cases) {
        TJpegMeta meta;
        // After the unit come the horizontal density 96, the vertical density 0 and a thumbnail
        // size of 2 by 1.
        readBytes(meta, JpegBuilder().Jfif(c.major, c.minor, c.units, 96, 0, 2, 1).Frame(0xC0, 1, 1).Sos().Bytes());
        EXPECT_EQ(meta.GetValue("JFIFVersion"), c.version);
        EXPECT_EQ(meta.GetValue("ResolutionUnit"), c.unit);
        EXPECT_EQ(meta.GetValue("XResolution"), "96");
        // GetValue returns an empty string for a missing key and for an empty value alike;
        // Contains shows that a zero density adds no key, neither here nor in the child.
        EXPECT_FALSE(meta.Values.Contains("YResolution"));
        EXPECT_FALSE(meta.Children.At(0)->Values.Contains("YResolution"));
        EXPECT_EQ(meta.GetValue("ThumbnailWidth"), "2");
        EXPECT_EQ(meta.GetValue("ThumbnailHeight"), "1");
    }

    // A JFIF block cut short raises the read error.
    TJpegMeta meta;
    // Only the two version bytes follow the identifier; unit, densities and thumbnail size are
    // missing.
    EXPECT_THROW(readBytes(meta, JpegBuilder().App(0, "JFIF", QByteArray::fromHex("0102")).Bytes()), EMetaReadError);
}

TEST(JpegMeta, JpsDescriptor)
{
    // The reads start one byte after the identifier: the 16-bit count, then
    // the four descriptor bytes, the skipped rest, and the comment.
    const auto jps = [](std::uint16_t count, QByteArray desc, QByteArray rest, QByteArray comment) {
        // The count is little-endian, unlike the segment lengths of JPEG, and covers desc and rest
        // together: 4 + 2 = 6 in the second case.
        QByteArray body = LE16(count) + desc + rest;
        // One byte holds the comment's length, so a comment has to stay below 256 bytes.
        body.append(char(comment.size())).append(comment);
        return JpegBuilder().App(3, "_JPSJPS_", body).Frame(0xC0, 8, 8).Sos().Bytes();
    };
    // The rows show which byte drives which value. In the first byte, bit 0 halves the height and
    // bit 1 the width: 02 gives full height and half width. The second byte selects the layout and
    // the third the type; values without a name, such as layout 09 and type 05, read as empty.
    const struct {
        QByteArray bytes;
        const char *type, *layout, *height, *width, *comment;
    } cases[] = {
        {jps(4, QByteArray::fromHex("00020100"), {}, "hi \xe9"), "Stereo", "Side By Side", "Full height", "Full width", "hi \xc3\xa9"},
        {jps(6, QByteArray::fromHex("03010000"), "xx", {}), "Mono", "Left Eye", "Half height", "Half width", ""},
        {jps(4, QByteArray::fromHex("02090100"), {}, {}), "Stereo", "", "Full height", "Half width", ""},
        {jps(4, QByteArray::fromHex("01000500"), {}, {}), "", "", "Half height", "Full width", ""},
    };
    // The comment is decoded with the system code page: byte E9 is é in cp1252, which the table
    // expects as UTF-8 C3 A9. The setting is not handed to the reader but shared by the whole
    // process.
    SetSysCodePage("cp1252");
    for (const auto &c : cases) {
        TJpegMeta meta;
        readBytes(meta, c.bytes);
        ASSERT_NE(meta.Children.FindByClass<TJPS>(), nullptr);
        EXPECT_EQ(meta.Children.FindByClass<TJPS>()->Priority, 6);
        EXPECT_EQ(meta.GetValue("JPSType"), c.type);
        EXPECT_EQ(meta.GetValue("JPSLayout"), c.layout);
        EXPECT_EQ(meta.GetValue("JPSHeightFlag"), c.height);
        EXPECT_EQ(meta.GetValue("JPSWidthFlag"), c.width);
        EXPECT_EQ(meta.GetValue("JPSComment"), QString::fromUtf8(c.comment));
        EXPECT_EQ(meta.GetValue("ImageWidth"), "8");
    }
    ReaderHelpersInit();

    // A skip count beyond the block ends with the read error.
    TJpegMeta meta;
    // A count of 400 leaves 396 bytes to skip after the descriptor, far more than the block has.
    EXPECT_THROW(readBytes(meta, jps(400, QByteArray::fromHex("00020100"), {}, {})), EMetaReadError);
}

TEST(JpegMeta, ApplicationSegmentsFeedOneChildPerKind)
{
    // Both XMP segments carry this identifier and must end up in the same child.
    const QByteArray xmpId = "http://ns.adobe.com/xap/1.0/";
    TJpegMeta meta;
    readBytes(meta, JpegBuilder()
                        .App(1, xmpId, "<x:xmpmeta/>")
                        .App(13, "Photoshop 3.0", "8BIM")
                        .App(1, xmpId, "<x:xmpmeta/>")
                        .App(2, "ICC_PROFILE", QByteArray(20, '\0'))
                        .App(0, "JFIF", QByteArray::fromHex("0101000001000100000000"))
                        .App(1, "jfif", "not matched: case differs")
                        .Segment(0xFE, "a comment")
                        .Frame(0xC0, 2, 2)
                        .Sos()
                        .Bytes());
    // Seven segments ahead of the frame give three children. The two XMP blocks share one, while
    // the ICC profile, the APP1 block named "jfif" and the comment get none.
    ASSERT_EQ(meta.Children.Count(), 3);
    // typeid compares the exact class, so a derived one would not pass. JFIF comes first although
    // its segment is the last of the three kinds in the file: the children do not follow file
    // order.
    EXPECT_EQ(typeid(*meta.Children.At(0)), typeid(TJFIF));
    EXPECT_EQ(typeid(*meta.Children.At(1)), typeid(TXmp));
    EXPECT_EQ(meta.Children.At(1)->Priority, 2);
    EXPECT_EQ(typeid(*meta.Children.At(2)), typeid(TIptc));
    EXPECT_EQ(meta.Children.At(2)->Priority, 5);
    EXPECT_EQ(meta.GetValue("ImageWidth"), "2");
}

TEST(JpegMeta, TrailerIptcOnlyWithoutChildren)
{
    // "AXS!" and the trailer start V sit in the last 12 bytes; the block
    // runs from V + 12 to those 12 bytes.
    const auto withTrailer = [](JpegBuilder b, std::uint32_t startDelta = 0) {
        // The builder is taken by value, so the frame and end markers go onto a copy.
        QByteArray file = b.Frame(0xC0, 3, 3).Sos().Eoi().Bytes();
        // The start is stored 12 bytes too low because the reader adds 12. With a JPEG of 100
        // bytes V is 88, the block of 18 bytes runs from 100 to 117, "AXS!" sits at 118 and the
        // file ends at 130.
        const auto v = std::uint32_t(file.size() - 12);
        file += "IPTC" + QByteArray(8, '\0') + QByteArray::fromHex("1c0278000161");
        file += "AXS!" + BE32(v + startDelta) + QByteArray(4, '\0');
        return file;
    };
    {
        TJpegMeta meta;
        // An APP4 segment of unknown kind creates no child, so the trailer is still read.
        readBytes(meta, withTrailer(JpegBuilder().App(4, "Other", "x")));
        ASSERT_NE(meta.Children.FindByClass<TIptc>(), nullptr);
        EXPECT_EQ(meta.Children.FindByClass<TIptc>()->Priority, 5);
    }
    {
        TJpegMeta meta;
        // The JFIF block creates a child, which is enough to leave the trailer unread.
        readBytes(meta, withTrailer(JpegBuilder().Jfif(1, 1, 0, 1, 1)));
        EXPECT_EQ(meta.Children.FindByClass<TIptc>(), nullptr);
    }
    // Added to V as 32-bit numbers: the first wraps around and moves the start back by 16, 1000
    // puts it beyond the file, and 8 puts it inside the block. None may throw or create a child.
    for (std::uint32_t bad : {0xFFFFFFF0u, 1000u, 8u}) {
        TJpegMeta meta;
        EXPECT_NO_THROW(readBytes(meta, withTrailer(JpegBuilder(), bad))) << bad;
        EXPECT_EQ(meta.Children.FindByClass<TIptc>(), nullptr) << bad;
    }
}

TEST(JpegMeta, MalformedInput)
{
    // Not a JPEG: nothing stored, no error.
    for (const char *hex : {"", "ff", "ffd9ffd8", "89504e470d0a1a0a"}) {
        // Covers no bytes at all, half a marker, JPEG markers in the wrong order and the PNG
        // signature.
        TJpegMeta meta;
        EXPECT_NO_THROW(readBytes(meta, QByteArray::fromHex(hex))) << hex;
        EXPECT_EQ(meta.Values.Count(), 0);
    }

    // A marker without its FF.
    {
        TJpegMeta meta;
        // EMetaReadError must be caught first: it is a kind of EMetaDataError, and the general
        // handler would otherwise take it and blur the two failures.
        try {
            readBytes(meta, JpegBuilder().Frame(0xC0, 5, 6).Raw("\x12\x34").Bytes());
            ADD_FAILURE() << "no error";
        } catch (const EMetaReadError &) {
            ADD_FAILURE() << "read error instead of the marker error";
        } catch (const EMetaDataError &e) {
            EXPECT_STREQ(e.what(), "Invalid marker");
        }
        // The frame was read before the bad bytes, and its values outlive the error.
        EXPECT_EQ(meta.GetValue("ImageWidth"), "5");
    }

    // Segment lengths below 2 would walk backwards for ever.
    for (const char *len : {"0000", "0001"}) {
        TJpegMeta meta;
        // The length counts its own two bytes, so 2 is the smallest valid value and stands for an
        // empty segment.
        EXPECT_THROW(readBytes(meta, QByteArray::fromHex("ffd8ffdb") + QByteArray::fromHex(len) + QByteArray(8, '\0')),
                     EMetaDataError);
    }

    // A segment length beyond the file.
    TJpegMeta meta;
    // The segment claims 65535 bytes but has only 8, its length field included.
    EXPECT_THROW(readBytes(meta, QByteArray::fromHex("ffd8ffe1ffff457869660000")), EMetaReadError);
}

TEST(JpegMeta, ExifThumbnailGetsItsFilePosition)
{
    // The thumbnail is a small JPEG of its own, with its own frame header of 2 by 2.
    const QByteArray thumb = JpegBuilder().Frame(0xC0, 2, 2).Sos().Eoi().Bytes();
    metafix::TiffBuilder tiff(true);
    tiff.Ascii(0, 271, "JpegMake");
    // The thumbnail hangs on a second directory, which the next line links behind directory 0.
    const int ifd1 = tiff.NewIfd();
    tiff.Next(0, ifd1).Thumbnail(ifd1, thumb);
    const QByteArray block = tiff.Build();

    JpegBuilder b;
    // Moves the EXIF block away from its usual place, so that a fixed offset could not pass.
    b.App(4, "Other", "padding");
    // Must be taken before the EXIF segment is added: its marker and length take the four bytes
    // after the present end.
    const qsizetype payloadStart = b.Bytes().size() + 4;
    const QByteArray file = b.Exif(block).Frame(0xC0, 640, 480).Sos().Eoi().Bytes();

    TJpegMeta meta;
    readBytes(meta, file);
    EXPECT_EQ(meta.GetValue("Make"), "JpegMake");
    EXPECT_EQ(meta.GetValue("ImageWidth"), "640");
    // Offsets inside the TIFF block count from its own start. The file position adds the start of
    // the payload and the six bytes of "Exif" with its two zeros.
    EXPECT_EQ(meta.ThumbnailOffset, payloadStart + 6 + tiff.ThumbnailOffset());
    EXPECT_EQ(meta.ThumbnailLength, thumb.size());
    // Cutting the file at the reported position must give back the thumbnail byte for byte.
    EXPECT_EQ(file.mid(meta.ThumbnailOffset, meta.ThumbnailLength), thumb);

    // A second EXIF block without a thumbnail keeps the first one's position.
    metafix::TiffBuilder plain;
    plain.Ascii(0, 272, "Model");
    TJpegMeta twice;
    // Copies the segments between the start marker, which the builder writes itself, and the frame
    // header, so everything keeps its position. The C0 of the thumbnail is not found by mistake,
    // because findSegment jumps over the EXIF payload as a whole.
    readBytes(twice, JpegBuilder().Raw(file.mid(2, findSegment(file, 0xC0, 0xC0) - 2)).Exif(plain.Build())
                         .Frame(0xC0, 1, 1).Sos().Bytes());
    EXPECT_EQ(twice.ThumbnailOffset, meta.ThumbnailOffset);
    // The second block still adds its own new values; only the thumbnail position stays with the
    // first.
    EXPECT_EQ(twice.GetValue("Model"), "Model");
}
