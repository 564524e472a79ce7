// Covers metadata/pngmeta, gifmeta, bmpmeta and icometa.

#include <gtest/gtest.h>

#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "metadata/ByteReader.h"
#include "metadata/bmpmeta.h"
#include "metadata/exif.h"
#include "metadata/gifmeta.h"
#include "metadata/icometa.h"
#include "metadata/pngmeta.h"
#include "metadata/xmp.h"
#include "support/MetaFixtures.h"

using metafix::BE16;
using metafix::BE32;
using metafix::LE16;
using metafix::LE32;

namespace {

// Parses from memory without a file, so a test can hand over damaged bytes. Exceptions pass
// through to the caller, and meta keeps what was stored before them.
template <class T> void readBytes(T &meta, const QByteArray &bytes)
{
    TByteReader r = TByteReader::FromBytes(bytes);
    meta.ReadFromStream(r);
}

// Expects the read to end with the stream's read error.
template <class T> void expectReadError(T &meta, const QByteArray &bytes)
{
    EXPECT_THROW(readBytes(meta, bytes), EMetaReadError);
}

// A complete XMP packet with one property, dc:format. The readers store it without its prefix, so
// the tests look for "Format".
const QByteArray kPacket =
    "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/test</dc:format>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";

// False if the tool is missing, fails to start, runs past 60 seconds, crashes or returns an error
// code. The exit status is checked before the exit code because the code means nothing after a
// crash.
bool runExifTool(const QStringList &args)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (exe.isEmpty())
        return false;
    QProcess p;
    p.start(exe, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// GoogleTest builds a new fixture for each test, so each has a folder of its own that is removed
// along with it.
class ToolFixture : public ::testing::Test {
protected:
    // name may carry an encoder prefix ("PNG24:a.png"); returns the file's
    // path, empty when convert is missing or failed.
    QString make(const QStringList &args, const QString &name)
    {
        // "PNG24:a.png" splits into the file "a.png" and the prefix "PNG24:". The prefix has to go
        // in front of the full path, since convert reads it as the output format.
        const QString file = dir.filePath(name.section(':', -1));
        const QString prefix = name.contains(':') ? name.section(':', 0, 0) + ":" : QString();
        metafix::RunConvert(args, prefix + file);
        // Success is judged by the file being there, which covers a missing tool and a failed run
        // alike.
        return QFile::exists(file) ? file : QString();
    }
    QTemporaryDir dir;
};

// ---- PNG ----

QByteArray chunk(const char *type, const QByteArray &data)
{
    // The length counts the data alone, without the type and the checksum. The checksum is left at
    // 0, so these tests rely on a reader that does not verify it.
    return BE32(std::uint32_t(data.size())) + QByteArray(type, 4) + data + BE32(0);
}

// Thirteen data bytes: two 32-bit sizes, then depth, colour type, compression, filter and
// interlace. The defaults describe 8-bit RGB without interlacing.
QByteArray ihdr(std::uint32_t w, std::uint32_t h, int depth = 8, int color = 2, int interlace = 0)
{
    QByteArray d = BE32(w) + BE32(h);
    d += char(depth);
    d += char(color);
    d += char(0);
    d += char(0);
    d += char(interlace);
    return chunk("IHDR", d);
}

// The 20 zero bytes stand for the sequence number and the frame's size and position; the delay
// fraction follows at offset 20. The last two bytes are the dispose and blend modes.
QByteArray fctl(std::uint16_t num, std::uint16_t den)
{
    return chunk("fcTL", QByteArray(20, '\0') + BE16(num) + BE16(den) + QByteArray(2, '\0'));
}

const QByteArray kPngSig = "\x89PNG\r\n\x1A\n";

// Places the chunks under test between a 10x20 header and the image data. That data is filler,
// which works because nothing here decodes pixels.
QByteArray png(const QByteArray &chunks)
{
    return kPngSig + ihdr(10, 20) + chunks + chunk("IDAT", QByteArray(40, 'x')) + chunk("IEND", {});
}

// After the keyword and its NUL come the compression flag, the method and two empty strings for
// language and translated keyword, each just its NUL.
QByteArray itxtXmp(bool compressed)
{
    QByteArray d = "XML:com.adobe.xmp";
    d += '\0';
    d += char(compressed ? 1 : 0);
    d += '\0';
    d += '\0';
    d += '\0';
    // qCompress puts a 4-byte length in front of the zlib stream; PNG has no such field, so it is
    // cut off.
    d += compressed ? qCompress(kPacket).mid(4) : kPacket;
    return chunk("iTXt", d);
}

} // namespace

// Also the fixture for the GIF, BMP and ICO tests that need convert.
class PngFromConvert : public ToolFixture {};

TEST_F(PngFromConvert, HeaderFacts)
{
    // The PNG24, PNG32 and PNG8 prefixes force the colour type, which convert would otherwise
    // choose from the pixels.
    const struct {
        QStringList args;
        QString name;
        const char *w, *h, *depth, *color, *interlace;
    } cases[] = {
        {{"-size", "37x21", "xc:red"}, "PNG24:a.png", "37", "21", "8", "RGB", "Noninterlaced"},
        {{"-size", "5x3", "xc:red", "-alpha", "on"}, "PNG32:b.png", "5", "3", "8", "RGB with Alpha", "Noninterlaced"},
        {{"-size", "4x4", "xc:red"}, "PNG8:c.png", "4", "4", "1", "Palette", "Noninterlaced"},
        {{"-size", "9x2", "xc:gray", "-define", "png:color-type=0", "-define", "png:bit-depth=8"}, "d.png", "9", "2", "8", "Grayscale", "Noninterlaced"},
        {{"-size", "64x64", "xc:blue", "-interlace", "PNG"}, "PNG24:e.png", "64", "64", "8", "RGB", "Adam7 Interlace"},
    };
    for (const auto &c : cases) {
        const QString file = make(c.args, c.name);
        // Skipping returns from the test body, so a missing tool ends the whole test and not just
        // this row.
        if (file.isEmpty())
            GTEST_SKIP() << "ImageMagick convert is not available";
        TPngMeta meta;
        meta.LoadFromFile(file);
        EXPECT_EQ(meta.GetValue("ImageWidth"), c.w) << qPrintable(c.name);
        EXPECT_EQ(meta.GetValue("ImageHeight"), c.h) << qPrintable(c.name);
        EXPECT_EQ(meta.GetValue("ColorType"), c.color) << qPrintable(c.name);
        EXPECT_EQ(meta.GetValue("Interlace"), c.interlace) << qPrintable(c.name);
        EXPECT_EQ(meta.GetValue("Compression"), "Deflate/Inflate");
        EXPECT_EQ(meta.GetValue("Filter"), "Adaptive");
        if (QByteArray(c.color) != "Palette") {  // the encoder picks the palette depth
            EXPECT_EQ(meta.GetValue("BitDepth"), c.depth) << qPrintable(c.name);
        }
        // A still image has no Duration at all, rather than a zero.
        EXPECT_TRUE(meta.GetValue("Duration").isEmpty());
    }
}

TEST_F(PngFromConvert, XmpAndExifWrittenByExifTool)
{
    const QString file = make({"-size", "8x8", "xc:green"}, "PNG24:m.png");
    if (file.isEmpty())
        GTEST_SKIP() << "ImageMagick convert is not available";
    // The file is changed in place, without the backup copy that exiftool would otherwise leave
    // beside it.
    if (!runExifTool({"-q", "-overwrite_original", "-XMP-dc:Format=image/tool", "-EXIF:Artist=Ann Example", file}))
        GTEST_SKIP() << "exiftool is not available";
    TPngMeta meta;
    meta.LoadFromFile(file);
    EXPECT_EQ(meta.GetValue("ImageWidth"), "8");
    ASSERT_NE(meta.Children.FindByClass<TXmp>(), nullptr);
    // XMP at 2 comes before Exif at 4, so a key present in both would be answered from XMP.
    EXPECT_EQ(meta.Children.FindByClass<TXmp>()->Priority, 2);
    EXPECT_EQ(meta.GetValue("Format"), "image/tool");
    ASSERT_NE(meta.Children.FindByClass<TExif>(), nullptr);
    EXPECT_EQ(meta.Children.FindByClass<TExif>()->Priority, 4);
    EXPECT_EQ(meta.GetValue("Artist"), "Ann Example");
}

TEST(PngMeta, AnimationDuration)
{
    // Each delay is a fraction of a second, turned into whole milliseconds and then summed: ten
    // times 1/10 is 1000 ms, shown as "1". Rounding happens per frame, which is why 1/2000 and
    // 3/2000 give 0 + 2 ms.
    const struct {
        std::vector<std::pair<int, int>> delays;
        const char *duration;  // "" = none stored
    } cases[] = {
        {std::vector<std::pair<int, int>>(10, {1, 10}), "1"},
        {std::vector<std::pair<int, int>>(10, {1, 1000}), ""},   // 1 ms each is not counted
        {{{5, 0}}, "0.05"},                                       // denominator 0 counts as 100
        {{{1, 2000}, {3, 2000}}, "0.002"},                        // 0.5 -> 0, 1.5 -> 2 (halves to even)
        {{{0, 10}, {1, 4}}, "0.25"},                              // numerator 0 adds nothing
    };
    for (const auto &c : cases) {
        // The second acTL field is the number of plays, where 0 means endless and is shown as
        // "infinite".
        QByteArray chunks = chunk("acTL", BE32(std::uint32_t(c.delays.size())) + BE32(0));
        for (const auto &[n, d] : c.delays)
            chunks += fctl(std::uint16_t(n), std::uint16_t(d));
        TPngMeta meta;
        readBytes(meta, png(chunks));
        EXPECT_EQ(meta.GetValue("Duration"), c.duration) << c.duration;
        EXPECT_EQ(meta.GetValue("FrameCount"), QString::number(c.delays.size()));
        EXPECT_EQ(meta.GetValue("Plays"), "infinite");
    }
}

TEST(PngMeta, DurationUsesTheUsersDecimalSeparatorAndSaturates)
{
    // Holds the current default locale. It has to be put back, or later tests that expect "0.15"
    // would get a comma. The checks in between use EXPECT because a failing ASSERT would return
    // before the restore.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TPngMeta meta;
    // 3/2 of a second is 1500 ms, written "1,5" in German.
    readBytes(meta, png(chunk("acTL", BE32(1) + BE32(3)) + fctl(3, 2)));
    EXPECT_EQ(meta.GetValue("Duration"), "1,5");
    EXPECT_EQ(meta.GetValue("Plays"), "3");
    QLocale::setDefault(saved);

    // 70 frames of 65535 s would wrap a 32-bit millisecond count to a short
    // duration; the sum stops at its largest value instead.
    QByteArray chunks;
    // 70 x 65,535,000 ms is 4,587,450,000, above the 32-bit limit of 4,294,967,295. Wrapped, it
    // would read as 292,482,704 ms, about 81 hours.
    for (int i = 0; i < 70; ++i)
        chunks += fctl(65535, 1);
    TPngMeta big;
    readBytes(big, png(chunks));
    EXPECT_EQ(big.AnimationTime, 0xFFFFFFFFu);
}

TEST(PngMeta, ItxtXmpOnlyWhenUncompressed)
{
    TPngMeta plain;
    readBytes(plain, png(itxtXmp(false)));
    EXPECT_EQ(plain.GetValue("Format"), "image/test");

    TPngMeta compressed;
    readBytes(compressed, png(itxtXmp(true)));
    EXPECT_EQ(compressed.GetValue("Format"), "");
    EXPECT_EQ(compressed.GetValue("ImageWidth"), "10");  // the walk went on past it

    // Another keyword is passed over, and the chunks after it are read.
    QByteArray other = "Comment";
    // No NUL follows the keyword, so a search for its terminator would not stop inside this chunk.
    other += QByteArray(30, 'x');
    TPngMeta meta;
    readBytes(meta, png(chunk("iTXt", other) + chunk("acTL", BE32(4) + BE32(1))));
    // There is no fcTL chunk here, so the frame count comes from acTL and not from counting
    // frames.
    EXPECT_EQ(meta.GetValue("FrameCount"), "4");
}

TEST(PngMeta, EmbeddedExifStartsAtTiffHeader)
{
    metafix::TiffBuilder tiff;
    // Tag 315 is the TIFF Artist tag. An eXIf chunk begins directly with the TIFF header, without
    // the "Exif" marker that precedes it in a JPEG.
    tiff.Ascii(0, 315, "Someone");
    TPngMeta meta;
    readBytes(meta, png(chunk("eXIf", tiff.Build())));
    EXPECT_EQ(meta.GetValue("Artist"), "Someone");
}

TEST(PngMeta, WrongSignatureOrTooShortStoresNothing)
{
    // Too short, a foreign signature before a well-formed IHDR, and empty: each means "not a PNG"
    // and is passed over quietly. An error is raised only once the signature has matched.
    for (const QByteArray &bytes : {QByteArray("\x89PN"), QByteArray("GIF89a") + ihdr(1, 1), QByteArray()}) {
        TPngMeta meta;
        EXPECT_NO_THROW(readBytes(meta, bytes));
        EXPECT_TRUE(meta.Values.IsEmpty());
    }
}

TEST(PngMeta, TruncatedAndLyingFilesKeepWhatWasRead)
{
    // Two frames of one second each. The second case below still contains both, yet Duration must
    // stay empty, because it is stored only when the walk over the chunks has finished.
    const QByteArray whole = png(chunk("acTL", BE32(2) + BE32(0)) + fctl(1, 1) + fctl(1, 1));
    // The oversized lengths sit at the edges of 32-bit arithmetic: 0xFFFFFFF0 is negative when
    // read as signed, and 0x7FFFFFFF overflows a signed integer as soon as the 4 checksum bytes
    // are added.
    const QByteArray cases[] = {
        whole.left(kPngSig.size() + 20),                                  // inside IHDR
        whole.left(whole.indexOf("IDAT") + 10),                           // inside the image data
        kPngSig + ihdr(3, 4) + BE32(0xFFFFFFF0u) + "tEXt" + QByteArray(64, 'x'),  // a chunk far larger than the file
        kPngSig + ihdr(3, 4) + BE32(0x7FFFFFFFu) + "eXIf" + QByteArray(64, 'x'),
        kPngSig + ihdr(3, 4) + BE32(0x7FFFFFFFu) + "iTXt" + "XML:com.adobe.xmp" + QByteArray(64, '\0'),
    };
    int i = 0;
    for (const QByteArray &bytes : cases) {
        TPngMeta meta;
        expectReadError(meta, bytes);
        EXPECT_EQ(meta.GetValue("Duration"), "") << i;
        // The first case ends after 12 of the 13 header bytes, so no width is promised for it.
        if (i++ != 0) {
            EXPECT_FALSE(meta.GetValue("ImageWidth").isEmpty()) << i;
        }
    }

    // A chunk that claims fewer bytes than its fields still moves the walk
    // forward, so the read ends instead of circling.
    TPngMeta shortChunk;
    // IHDR claims no data, so its fields are read from the bytes that follow: the checksum and the
    // IEND chunk. The zeros at the end leave enough bytes for that.
    readBytes(shortChunk, kPngSig + BE32(0) + "IHDR" + BE32(0) + chunk("IEND", {}) + QByteArray(20, '\0'));
    EXPECT_FALSE(shortChunk.GetValue("ImageWidth").isEmpty());
}

// ---- GIF ----

namespace {

// Bit 7 of flags announces a global colour table and the low three bits give its size: 0x80 means
// 2 colours or 6 bytes, 0x87 means 256 colours or 768 bytes.
QByteArray gifHeader(const char *version, int w, int h, std::uint8_t flags)
{
    QByteArray b = QByteArray("GIF") + version + LE16(std::uint16_t(w)) + LE16(std::uint16_t(h));
    b += char(flags);
    b += QByteArray(2, '\0');
    if (flags & 0x80)
        b += QByteArray(3 * (1 << ((flags & 7) + 1)), '\x11');
    return b;
}

// The delay is in hundredths of a second. size is normally 4; another value builds a block that
// the reader has to refuse.
QByteArray gce(std::uint16_t delay, int size = 4)
{
    QByteArray b("\x21\xF9", 2);
    b += char(size);
    b += char(0);
    b += LE16(delay);
    b += char(0);
    b += char(0);
    return b;
}

QByteArray imageBlock(bool localTable)
{
    QByteArray b("\x2C", 1);
    b += QByteArray(8, '\0');
    // 0x81 announces a local table of 1 << (1 + 1) = 4 colours, which makes the 12 bytes added
    // below.
    b += char(localTable ? 0x81 : 0);
    if (localTable)
        b += QByteArray(12, '\x22');
    b += char(2);                    // LZW minimum code size
    // A length of 3, its three data bytes, and after them the zero length that ends the list of
    // sub-blocks.
    b += QByteArray("\x03\x01\x02\x03", 4);  // one sub-block
    b += char(0);
    return b;
}

// The packet is written raw, not cut into sub-blocks with length bytes, so its end can't be found
// by following lengths from its start.
QByteArray xmpExtension(const QByteArray &packet)
{
    QByteArray b("\x21\xFF\x0B", 3);
    b += "XMP DataXMP";
    b += packet;
    b += char(1);
    // Counting down lets a sub-block walk that lands anywhere in this run leave it at the same
    // place. The byte with value v is at offset 255 - v, and skipping v bytes after it leads to
    // offset 256, the final zero.
    for (int i = 255; i >= 0; --i)
        b += char(i);
    b += char(0);
    return b;
}

} // namespace

TEST_F(PngFromConvert, GifAnimationFromConvert)
{
    const QString file = make({"-delay", "5", "-size", "6x4", "xc:red", "xc:blue", "xc:green"}, "a.gif");
    if (file.isEmpty())
        GTEST_SKIP() << "ImageMagick convert is not available";
    TGifMeta meta;
    meta.LoadFromFile(file);
    EXPECT_EQ(meta.GetValue("GIFVersion"), "89a");
    EXPECT_EQ(meta.GetValue("ImageWidth"), "6");
    EXPECT_EQ(meta.GetValue("ImageHeight"), "4");
    EXPECT_EQ(meta.GetValue("FrameCount"), "3");
    // Three frames of 5 hundredths each make 0.15 seconds.
    EXPECT_EQ(meta.GetValue("Duration"), "0.15");

    // A plain return keeps the test counted as passed, since the checks on the animation have
    // already run.
    if (!runExifTool({"-q", "-overwrite_original", "-XMP-dc:Format=image/gif-test", file}))
        return;
    TGifMeta withXmp;
    withXmp.LoadFromFile(file);
    EXPECT_EQ(withXmp.GetValue("Format"), "image/gif-test");
    EXPECT_EQ(withXmp.GetValue("FrameCount"), "3");
}

TEST(GifMeta, BlockWalk)
{
    const QByteArray trailer(";");
    // Frames are counted by their graphic control extensions, not by image blocks: the still image
    // has a picture but none of these, and gets "0". Unlike PNG, GIF stores a zero duration. With
    // 87a the blocks are not walked, so both values stay absent, and without a trailer the end of
    // the data ends the walk.
    const struct {
        const char *what;
        QByteArray bytes;
        const char *frames, *duration, *hasMap;
    } cases[] = {
        {"87a reads no blocks", gifHeader("87a", 3, 2, 0x80) + gce(9) + imageBlock(false) + trailer, "", "", "1"},
        {"local colour tables", gifHeader("89a", 3, 2, 0) + gce(5) + imageBlock(true) + gce(5) + imageBlock(true)
             + gce(5) + imageBlock(false) + trailer, "3", "0.15", "0"},
        {"still image, other extensions", gifHeader("89a", 3, 2, 0x81) + QByteArray("\x21\xFE\x02hi\x00", 6)
             + imageBlock(false) + trailer, "0", "0", "1"},
        {"no trailer", gifHeader("89a", 3, 2, 0) + gce(100) + imageBlock(false), "1", "1", "0"},
    };
    for (const auto &c : cases) {
        TGifMeta meta;
        readBytes(meta, c.bytes);
        EXPECT_EQ(meta.GetValue("ImageWidth"), "3") << c.what;
        EXPECT_EQ(meta.GetValue("ImageHeight"), "2") << c.what;
        EXPECT_EQ(meta.GetValue("HasColorMap"), c.hasMap) << c.what;
        EXPECT_EQ(meta.GetValue("FrameCount"), c.frames) << c.what;
        EXPECT_EQ(meta.GetValue("Duration"), c.duration) << c.what;
    }
}

TEST(GifMeta, XmpApplicationExtension)
{
    TGifMeta meta;
    // The frame comes after the packet, so it is counted only if the walk finds the right place
    // after the XMP trailer.
    readBytes(meta, gifHeader("89a", 3, 2, 0) + xmpExtension(kPacket) + gce(4) + imageBlock(false) + ";");
    EXPECT_EQ(meta.GetValue("Format"), "image/test");
    EXPECT_EQ(meta.GetValue("FrameCount"), "1");  // the walk resumed after the packet
}

TEST(GifMeta, MalformedBlocks)
{
    // The exact message text is compared. "z" is 0x7A and no block type; a graphic control
    // extension must announce 4 bytes and an application extension 11.
    const struct {
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {gifHeader("89a", 3, 2, 0) + "z", "Unknown BlockIdentifier: 0x7A"},
        {gifHeader("89a", 3, 2, 0) + gce(1, 5), "Error reading extension size. Expected 4 but got 5"},
        {gifHeader("89a", 3, 2, 0) + QByteArray("\x21\xFF\x0A", 3) + QByteArray(20, 'x'),
         "Error reading extension size. Expected 11 but got 10"},
    };
    for (const auto &c : cases) {
        TGifMeta meta;
        try {
            readBytes(meta, c.bytes);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EMetaDataError &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
        EXPECT_EQ(meta.GetValue("GIFVersion"), "89a");  // stored before the fault stays
        // The frame count is stored after the walk, so a fault on the way leaves it absent rather
        // than partly counted.
        EXPECT_EQ(meta.GetValue("FrameCount"), "");
    }

    // The cuts fall 3 bytes into the 7-byte screen descriptor and 27 bytes into a 768-byte colour
    // table. In the third case 0xC8 announces 200 bytes where 3 follow; in the last, the XMP
    // packet never reaches its trailer.
    for (const QByteArray &bytes : {
             gifHeader("89a", 3, 2, 0).left(9),                               // inside the screen descriptor
             gifHeader("89a", 3, 2, 0x87).left(40),                           // inside the colour table
             gifHeader("89a", 3, 2, 0) + gce(5).chopped(1) + QByteArray("\xC8", 1) + "few",  // sub-block longer than the file
             gifHeader("89a", 3, 2, 0) + QByteArray("\x21\xFF\x0B", 3) + "XMP DataXMP" + "\x7F" + "short",
         }) {
        TGifMeta meta;
        expectReadError(meta, bytes);
        EXPECT_EQ(meta.GetValue("GIFVersion"), "89a");
    }

    // The padding makes the data long enough, so it is the signature or version that turns these
    // away, without an error.
    for (const QByteArray &bytes : {QByteArray("GIF88a"), QByteArray("GIF"), QByteArray("PNG89a")}) {
        TGifMeta meta;
        EXPECT_NO_THROW(readBytes(meta, bytes + QByteArray(20, '\0')));
        EXPECT_TRUE(meta.Values.IsEmpty());
    }
}

// ---- BMP ----

TEST_F(PngFromConvert, BmpFromConvert)
{
    const QString file = make({"-size", "33x17", "xc:red"}, "BMP3:a.bmp");
    if (file.isEmpty())
        GTEST_SKIP() << "ImageMagick convert is not available";
    TBmpMeta meta;
    meta.LoadFromFile(file);
    EXPECT_EQ(meta.GetValue("ImageWidth"), "33");
    EXPECT_EQ(meta.GetValue("ImageHeight"), "17");
}

TEST(BmpMeta, InfoHeaderForms)
{
    // "BM" and 12 bytes make up the 14-byte file header. The size of the next header comes right
    // after it and decides how wide the width and height fields are.
    const auto bmp = [](std::uint32_t headerSize, const QByteArray &sizes) {
        return QByteArray("BM") + QByteArray(12, '\0') + LE32(headerSize) + sizes + QByteArray(16, '\0');
    };
    // A header of 12 bytes has 16-bit sizes, the others here have 32-bit ones; 70000 would not fit
    // in 16. A negative height marks rows stored from the top down and keeps its sign, so
    // 0xFFFFFE20 is reported as -480.
    const struct {
        const char *what;
        QByteArray bytes;
        const char *w, *h;
    } cases[] = {
        {"Windows, bottom-up", bmp(40, LE32(640) + LE32(480)), "640", "480"},
        {"Windows, top-down", bmp(124, LE32(640) + LE32(std::uint32_t(-480))), "640", "-480"},
        {"OS/2 1.x core header", bmp(12, LE16(300) + LE16(200)), "300", "200"},
        {"OS/2 2.x header", bmp(64, LE32(70000) + LE32(5)), "70000", "5"},
        {"OS/2 2.x short header", bmp(16, LE32(800) + LE32(600)), "800", "600"},
    };
    for (const auto &c : cases) {
        TBmpMeta meta;
        readBytes(meta, c.bytes);
        EXPECT_EQ(meta.GetValue("ImageWidth"), c.w) << c.what;
        EXPECT_EQ(meta.GetValue("ImageHeight"), c.h) << c.what;
    }

    TBmpMeta wrong;
    readBytes(wrong, QByteArray("MB") + QByteArray(40, '\x01'));
    EXPECT_TRUE(wrong.Values.IsEmpty());
    TBmpMeta truncated;
    // The width ends at byte 22, so the cut at 24 leaves half of the height field.
    expectReadError(truncated, bmp(40, LE32(640)).left(24));
}

// ---- ICO and CUR ----

namespace {

// Each entry takes 16 bytes, of which the width and height are the first two. A count of -1 writes
// the true number of entries; another value makes the header disagree with the data.
QByteArray ico(int type, const std::vector<std::pair<int, int>> &entries, int count = -1)
{
    QByteArray b = LE16(0) + LE16(std::uint16_t(type)) + LE16(std::uint16_t(count < 0 ? entries.size() : count));
    for (const auto &[w, h] : entries) {
        b += char(w);
        b += char(h);
        b += QByteArray(14, '\0');
    }
    return b;
}

} // namespace

TEST_F(PngFromConvert, IcoFromConvert)
{
    // The sizes are listed out of order, so neither the first nor the last can pass for the
    // largest or smallest by position. 256 does not fit in a byte and is stored as 0.
    const QString file = make({"-size", "256x256", "xc:red", "-define", "icon:auto-resize=48,16,256,32"}, "a.ico");
    if (file.isEmpty())
        GTEST_SKIP() << "ImageMagick convert is not available";
    TIcoMeta meta;
    meta.LoadFromFile(file);
    EXPECT_EQ(meta.GetValue("ImageCount"), "4");
    EXPECT_EQ(meta.GetValue("ImageWidth"), "256");
    EXPECT_EQ(meta.GetValue("ImageHeight"), "256");
    EXPECT_EQ(meta.GetValue("SmallestImageWidth"), "16");
    EXPECT_EQ(meta.GetValue("SmallestImageHeight"), "16");
}

TEST(IcoMeta, LargestAndSmallest)
{
    // In the mixed case 32x32 replaces 16x64 as the largest because it is wider, and 24x8 exceeds
    // it in neither direction. For the smallest, 32x32 replaces 16x64 because it is lower, then
    // 24x8 replaces that. The order of the entries therefore matters. An empty directory stores no
    // count, not even 0.
    const struct {
        const char *what;
        QByteArray bytes;
        const char *count, *w, *h, *sw, *sh;
    } cases[] = {
        {"icon, 0 is 256", ico(1, {{16, 16}, {32, 32}, {48, 48}, {0, 0}}), "4", "256", "256", "16", "16"},
        {"cursor", ico(2, {{32, 32}}), "1", "32", "32", "32", "32"},
        // Both sizes come from the entry that is wider or taller.
        {"mixed shapes", ico(1, {{16, 64}, {32, 32}, {24, 8}}), "3", "32", "32", "24", "8"},
        {"no entries", ico(1, {}), "", "", "", "", ""},
    };
    for (const auto &c : cases) {
        TIcoMeta meta;
        readBytes(meta, c.bytes);
        EXPECT_EQ(meta.GetValue("ImageCount"), c.count) << c.what;
        EXPECT_EQ(meta.GetValue("ImageWidth"), c.w) << c.what;
        EXPECT_EQ(meta.GetValue("ImageHeight"), c.h) << c.what;
        EXPECT_EQ(meta.GetValue("SmallestImageWidth"), c.sw) << c.what;
        EXPECT_EQ(meta.GetValue("SmallestImageHeight"), c.sh) << c.what;
    }

    // An unknown type, a first word other than 0 and a header cut short are all taken as "not an
    // icon" and ignored without an error.
    for (const QByteArray &bytes : {ico(3, {{16, 16}}), QByteArray("\x01\x00\x01\x00", 4) + ico(1, {{16, 16}}).mid(4),
                                    QByteArray("\x00\x00", 2)}) {
        TIcoMeta meta;
        EXPECT_NO_THROW(readBytes(meta, bytes));
        EXPECT_TRUE(meta.Values.IsEmpty());
    }
    // A count the file does not hold ends with the read error.
    TIcoMeta lying;
    // The header has been accepted by then, so running out of entries, 1 of 65535, counts as a
    // damaged file.
    expectReadError(lying, ico(1, {{16, 16}}, 65535));
}
