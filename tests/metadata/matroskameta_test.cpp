// Covers metadata/matroskameta, ivfmeta and mpegmeta.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>
#include <limits>

#include "metadata/ByteReader.h"
#include "metadata/ivfmeta.h"
#include "metadata/matroskameta.h"
#include "metadata/mpegmeta.h"
#include "support/MetaFixtures.h"

using metafix::LE16;
using metafix::LE32;

namespace {

// The ID's bytes as written (its marker is part of the number).
QByteArray idBytes(std::uint64_t id)
{
    QByteArray b;
    // Puts the lowest byte in last place, so 0x4286 becomes 42 86. The loop runs at least once,
    // which gives an ID of 0 one byte.
    do {
        b.prepend(char(id & 0xFF));
        id >>= 8;
    } while (id != 0);
    return b;
}

QByteArray sizeBytes(std::uint64_t size)
{
    // One byte can hold sizes up to 126. 127 would make it FF, and a size with all value bits set
    // means "unknown".
    if (size < 127)
        return QByteArray(1, char(0x80 | size));
    // Longer sizes use the eight-byte form: 01, then seven bytes from high to low. 1 << 40 becomes
    // 01 00 01 00 00 00 00 00. The size must fit into 56 bits.
    QByteArray b(1, '\x01');
    for (int i = 6; i >= 0; --i)
        b += char((size >> (8 * i)) & 0xFF);
    return b;
}

QByteArray el(std::uint64_t id, const QByteArray &payload)
{
    return idBytes(id) + sizeBytes(std::uint64_t(payload.size())) + payload;
}

// A master element of unknown size, as a live stream writes it.
QByteArray openEl(std::uint64_t id)
{
    // Eight-byte form with all 56 value bits set, the mark for an unknown size.
    return idBytes(id) + "\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
}

// Writes the number in as few big-endian bytes as it needs, 720 as 02 D0, and a zero as one zero
// byte.
QByteArray uintEl(std::uint64_t id, std::uint64_t v)
{
    QByteArray b;
    do {
        b.prepend(char(v & 0xFF));
        v >>= 8;
    } while (v != 0);
    return el(id, b);
}

QByteArray doubleEl(std::uint64_t id, double v)
{
    // Copies the bit pattern, then writes the high half before the low half, since the file stores
    // floats big-endian.
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return el(id, metafix::BE32(std::uint32_t(bits >> 32)) + metafix::BE32(std::uint32_t(bits)));
}

// The four-byte form; only the element size tells the reader whether a float or a double follows.
QByteArray floatEl(std::uint64_t id, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return el(id, metafix::BE32(bits));
}

// Holds a version number and the document type, which the tests expect back as DocType.
QByteArray ebmlHeader(const QByteArray &docType)
{
    return el(0x1A45DFA3, uintEl(0x4286, 1) + el(0x4282, docType));
}

QByteArray segment(const QByteArray &content)
{
    return el(0x18538067, content);
}

// extra goes between name and value, so that a nested tag stands in front of the outer tag's own
// value.
QByteArray simpleTag(const QByteArray &name, const QByteArray &value, const QByteArray &extra = {})
{
    return el(0x67C8, el(0x45A3, name) + extra + el(0x4487, value));
}

// Wraps the simple tags in one tag with a target of level 50, inside the tags master.
QByteArray tags(const QByteArray &simpleTags)
{
    return el(0x1254C367, el(0x7373, el(0x63C0, uintEl(0x68CA, 50)) + simpleTags));
}

// A time of 0 and a block of 20 filler bytes: enough to mark where the media data begins.
QByteArray cluster()
{
    return el(0x1F43B675, uintEl(0xE7, 0) + el(0xA3, QByteArray(20, 'x')));
}

// Shared by the three reader classes tested here; errors pass through to the caller.
template <class T> void read(T &meta, const QByteArray &bytes)
{
    TByteReader r = TByteReader::FromBytes(bytes);
    meta.ReadFromStream(r);
}

// False covers a program that is not installed, does not start, runs longer than two minutes,
// crashes or ends with an exit code other than 0.
bool runTool(const QString &program, const QStringList &args)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        return false;
    QProcess p;
    p.start(exe, args);
    // The exit status is checked first, because the exit code means nothing after a crash.
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString ffmpegFile(const QTemporaryDir &dir, const QString &name, const QStringList &args)
{
    const QString path = dir.filePath(name);
    // The output path has to follow the options that apply to it, and -y keeps ffmpeg from asking
    // before it overwrites.
    const QStringList all = QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args + QStringList{path};
    return runTool("ffmpeg", all) ? path : QString();
}

// Returns the message of a failed read, or an empty string if the read went through.
std::string errorOf(const QByteArray &bytes)
{
    TMatroskaMeta meta;
    try {
        read(meta, bytes);
    } catch (const EMetaDataError &e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(MatroskaFiles, WebmAndMkaFromFfmpeg)
{
    QTemporaryDir dir;
    const QString webm = ffmpegFile(dir, "clip.webm",
                                    {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-f", "lavfi", "-i",
                                     "sine=sample_rate=48000", "-t", "2", "-ac", "2", "-c:v", "libvpx-vp9",
                                     "-deadline", "realtime", "-cpu-used", "8", "-b:v", "100k", "-c:a", "libopus",
                                     "-metadata", "title=Holiday", "-metadata", "ARTIST=Band"});
    if (webm.isEmpty())
        GTEST_SKIP() << "ffmpeg with VP9 and Opus is not available";
    TMatroskaMeta meta;
    meta.LoadFromFile(webm);
    EXPECT_EQ(meta.GetValue("DocType"), "webm");
    EXPECT_EQ(meta.GetValue("ImageWidth"), "1280");
    EXPECT_EQ(meta.GetValue("ImageHeight"), "720");
    EXPECT_EQ(meta.GetValue("AudioSampleRate"), "48000");
    EXPECT_EQ(meta.GetValue("AudioChannels"), "2");
    EXPECT_EQ(meta.GetValue("CodecID"), "V_VP9");
    EXPECT_EQ(meta.GetValue("TrackType"), "Video");
    EXPECT_EQ(meta.GetValue("Title"), "Holiday");
    EXPECT_EQ(meta.GetValue("Duration"), "2");
    // Only the prefix is compared, since the rest depends on the installed ffmpeg.
    EXPECT_TRUE(meta.GetValue("MuxingApp").startsWith("Lavf"));
    EXPECT_EQ(meta.GetValue("Artist"), "Band");

    const QString mka = ffmpegFile(dir, "tone.mka",
                                   {"-f", "lavfi", "-i", "sine=sample_rate=22050", "-t", "3", "-c:a", "pcm_s16le",
                                    "-metadata:s:a:0", "language=ger"});
    // No skip here: ffmpeg has already written the first file, so a failure now is a real one.
    ASSERT_FALSE(mka.isEmpty());
    TMatroskaMeta audio;
    audio.LoadFromFile(mka);
    EXPECT_EQ(audio.GetValue("DocType"), "matroska");
    EXPECT_EQ(audio.GetValue("TrackType"), "Audio");
    EXPECT_EQ(audio.GetValue("AudioSampleRate"), "22050");
    EXPECT_EQ(audio.GetValue("AudioBitDepth"), "16");
    EXPECT_EQ(audio.GetValue("Language"), "ger");
    EXPECT_EQ(audio.GetValue("CodecID"), "A_PCM/INT/LIT");
    EXPECT_EQ(audio.GetValue("Duration"), "3");
}

TEST(MatroskaInfo, DurationAndDate)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Duration times scale gives nanoseconds: 60000 * 1000000 or 600000 * 100000 both make 60
    // seconds, and 2500 makes 2.5, rounded to the even 2. Infinite, NaN, huge and negative values
    // store nothing. Dates are signed nanoseconds from the start of 2001: 757382400 seconds are
    // 8766 days and lead to 2025, while minus 1.5 seconds gives 23:59:58 on the day before.
    const struct {
        const char *name;
        QByteArray info;
        const char *duration, *date;
    } cases[] = {
        {"default scale", doubleEl(0x4489, 60000.0), "60", ""},
        {"own scale", uintEl(0x2AD7B1, 100000) + doubleEl(0x4489, 600000.0), "60", ""},
        {"single float, half to even", floatEl(0x4489, 2500.0f), "2", ""},
        {"infinite", doubleEl(0x4489, inf), "", ""},
        {"not a number", doubleEl(0x4489, std::numeric_limits<double>::quiet_NaN()), "", ""},
        {"huge", uintEl(0x2AD7B1, ~0ULL) + doubleEl(0x4489, 1e300), "", ""},
        {"negative", doubleEl(0x4489, -5000.0), "", ""},
        {"date zero", el(0x4461, QByteArray(8, '\0')), "", "2001-01-01 00:00:00"},
        {"date 2025", uintEl(0x4461, 757'382'400'000'000'000ULL), "", "2025-01-01 00:00:00"},
        {"date before 2001", el(0x4461, metafix::BE32(0xFFFFFFFF) + metafix::BE32(std::uint32_t(-1'500'000'000))), "",
         "2000-12-31 23:59:58"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TMatroskaMeta meta;
        // Application and title come after the tested elements, so finding them shows that a
        // rejected duration does not stop the read.
        read(meta, ebmlHeader("matroska") + segment(el(0x1549A966, c.info + el(0x4D80, "Mux") + el(0x7BA9, "T"))));
        EXPECT_EQ(meta.GetValue("Duration"), c.duration);
        EXPECT_EQ(meta.GetValue("DateUTC"), c.date);
        EXPECT_EQ(meta.GetValue("MuxingApp"), "Mux");
        EXPECT_EQ(meta.GetValue("Title"), "T");
    }
}

TEST(MatroskaTracks, FirstTrackKeepsEachKey)
{
    const QByteArray video = el(0xAE, uintEl(0x83, 1) + el(0x86, "V_VP9") + el(0x22B59C, "und")
                                          + el(0xE0, uintEl(0xB0, 1280) + uintEl(0xBA, 720) + uintEl(0x54B0, 16)
                                                         + uintEl(0x54BA, 9) + uintEl(0x54B2, 3)));
    // The only track with a CodecName, which is why that key comes from here although CodecID
    // stays with the video track.
    const QByteArray audio = el(0xAE, uintEl(0x83, 2) + el(0x86, "A_OPUS") + el(0x258688, "Opus")
                                          + el(0xE1, doubleEl(0xB5, 22050.5) + uintEl(0x9F, 2) + uintEl(0x6264, 24)));
    // Its language "eng" must not replace the "und" of the first track.
    const QByteArray subtitle = el(0xAE, uintEl(0x83, 17) + el(0x22B59C, "eng"));
    TMatroskaMeta meta;
    // The seek element holds nothing but filler and must be skipped without being parsed.
    read(meta, ebmlHeader("webm") + segment(el(0x114D9B74, QByteArray(30, 'S')) + el(0x1654AE6B, video + audio + subtitle)));
    EXPECT_EQ(meta.GetValue("TrackType"), "Video");
    EXPECT_EQ(meta.GetValue("CodecID"), "V_VP9");
    EXPECT_EQ(meta.GetValue("CodecName"), "Opus");
    EXPECT_EQ(meta.GetValue("Language"), "und");
    EXPECT_EQ(meta.GetValue("DisplayWidth"), "16");
    EXPECT_EQ(meta.GetValue("DisplayHeight"), "9");
    EXPECT_EQ(meta.GetValue("DisplayUnit"), "Display aspect ratio");
    // The sample rate keeps its fraction, unlike the duration.
    EXPECT_EQ(meta.GetValue("AudioSampleRate"), "22050.5");
    EXPECT_EQ(meta.GetValue("AudioChannels"), "2");
    EXPECT_EQ(meta.GetValue("AudioBitDepth"), "24");

    // A track type without a name is stored as its number.
    for (auto [type, name] : {std::pair{17, "Subtitle"}, std::pair{33, "Metadata"}, std::pair{99, "99"}}) {
        TMatroskaMeta one;
        // No EBML header comes first: the reader also accepts a file that starts with the segment.
        read(one, segment(el(0x1654AE6B, el(0xAE, uintEl(0x83, std::uint64_t(type))))));
        EXPECT_EQ(one.GetValue("TrackType"), name);
    }
}

TEST(MatroskaTags, SimpleTagsUpToTheFirstCluster)
{
    // A segment of unknown size (a live stream); a sized cluster still ends the walk.
    TMatroskaMeta meta;
    read(meta, ebmlHeader("matroska") + openEl(0x18538067)
                   + tags(simpleTag("ARTIST", "Band") + simpleTag("DATE_RELEASED", "2024")
                          + simpleTag("COMMENT", "outer", simpleTag("INNER", "skipped")) + simpleTag("", "no name"))
                   + cluster() + tags(simpleTag("LATER", "not read")) + el(0x4282, "late"));
    EXPECT_EQ(meta.GetValue("Artist"), "Band");
    // Tag names get a capital first letter and small letters after it; the underscore stays.
    EXPECT_EQ(meta.GetValue("Date_released"), "2024");
    // The nested tag is stepped over and the outer value behind it is still found.
    EXPECT_EQ(meta.GetValue("Comment"), "outer");
    EXPECT_EQ(meta.GetValue("Inner"), "");
    EXPECT_EQ(meta.GetValue("Later"), "");
    EXPECT_EQ(meta.GetValue("DocType"), "matroska");
}

TEST(MatroskaMalformed, ErrorsEndTheReadAndKeepValues)
{
    // A float element may have 4 or 8 bytes. The length is passed to QByteArray because the text
    // contains a zero byte.
    EXPECT_EQ(errorOf(segment(el(0x1549A966, el(0x4489, QByteArray("\x40\x00", 2))))), "Invalid ElementSize: 2");
    EXPECT_EQ(errorOf(segment(el(0x1654AE6B, el(0xAE, el(0xE1, el(0xB5, "abc")))))), "Invalid ElementSize: 3");
    // The number of leading zero bits in the first byte gives the length of an EBML number; a
    // first byte of 00 would mean more than eight bytes. The first input has it in an ID, the
    // second in the size after a valid ID.
    EXPECT_EQ(errorOf(ebmlHeader("webm") + QByteArray("\x00\x81\x00", 3)), "EBML variable-length integer too long");
    EXPECT_EQ(errorOf(ebmlHeader("webm") + QByteArray("\x42\x82\x00", 3)), "EBML variable-length integer too long");

    // Each tail breaks a different bound: the end of the file, the eight bytes of an integer, or
    // the end of the enclosing element.
    const struct {
        const char *name;
        QByteArray tail;
    } lies[] = {
        {"text past the end", idBytes(0x86) + sizeBytes(1ULL << 40) + "V_VP9"},
        {"integer of 9 bytes", el(0xB0, QByteArray(9, '\x01'))},
        {"info child past the info", el(0x1549A966, idBytes(0x7BA9) + sizeBytes(100) + "short")},
        {"tag string past the tag", el(0x67C8, idBytes(0x4487) + sizeBytes(50) + "short")},
        {"cut inside an ID", QByteArray("\x1A\x45", 2)},
    };
    for (const auto &c : lies) {
        SCOPED_TRACE(c.name);
        TMatroskaMeta meta;
        // A valid track entry stands before the tail, so the values checked below were stored
        // before the error.
        EXPECT_THROW(read(meta, ebmlHeader("webm") + segment(el(0xAE, uintEl(0x83, 1)) + c.tail)), EMetaDataError);
        EXPECT_EQ(meta.GetValue("DocType"), "webm");
        EXPECT_EQ(meta.GetValue("TrackType"), "Video");
    }

    // Skipped elements that claim more than the file holds end the walk quietly.
    TMatroskaMeta skipped;
    // The claimed 2^50 bytes are not needed for any value, so this is no error, unlike the text
    // above that runs past the end.
    read(skipped, ebmlHeader("webm") + idBytes(0x1C53BB6B) + sizeBytes(1ULL << 50) + el(0x4282, "no"));
    EXPECT_EQ(skipped.GetValue("DocType"), "webm");
}

TEST(MatroskaMalformed, TruncatedRealFile)
{
    QTemporaryDir dir;
    const QString webm = ffmpegFile(dir, "clip.webm",
                                    {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "1", "-c:v",
                                     "libvpx", "-deadline", "realtime", "-metadata", "ARTIST=Band"});
    if (webm.isEmpty())
        GTEST_SKIP() << "ffmpeg with VP8 is not available";
    const QByteArray bytes = metafix::ReadFileBytes(webm);
    int errors = 0;
    // Tries each length from 0 up to 1999 or the file's end. Any exception other than
    // EMetaDataError escapes the handler and fails the test.
    for (qsizetype cut = 0; cut < std::min<qsizetype>(bytes.size(), 2000); ++cut) {
        TMatroskaMeta meta;
        try {
            read(meta, bytes.left(cut));
        } catch (const EMetaDataError &) {
            ++errors;
        }
    }
    // Not each cut has to fail, since one between elements or in skipped data ends quietly, but
    // some must.
    EXPECT_GT(errors, 0);
    TMatroskaMeta whole;
    // The uncut file shows that the errors above came from the cuts.
    read(whole, bytes);
    EXPECT_EQ(whole.GetValue("ImageWidth"), "64");
    EXPECT_EQ(whole.GetValue("CodecID"), "V_VP8");
}

TEST(MpegVideo, SequenceHeader)
{
    // After the start code come 12 bits of width, 12 of height, 4 of aspect ratio and 4 of frame
    // rate code. 2D 02 40 13 splits into 2D0 = 720, 240 = 576 and code 3, which is 25 frames. The
    // lengths are spelled out because of the zero bytes.
    const struct {
        QByteArray bytes;
        const char *w, *h, *rate;
    } cases[] = {
        {QByteArray("\x00\x00\x01\xB3\x2D\x02\x40\x13", 8), "720", "576", "25"},
        {QByteArray("\x00\x00\x01\xB3\x55\x61\xE0\x14", 8), "1366", "480", "29.97"},
        {QByteArray("\x00\x00\x01\xB3\x14\x00\xF0\x11", 8), "320", "240", "23.976"},
        {QByteArray("\x00\x00\x01\xB3\x14\x00\xF0\x1F", 8), "320", "240", ""},   // reserved code
        {QByteArray("\x00\x00\x01\xBA\x44\x00\x04\x00", 8), "", "", ""},         // program stream
        {QByteArray("\x00\x00\x01", 3), "", "", ""},
    };
    for (const auto &c : cases) {
        TMpegMeta meta;
        read(meta, c.bytes);
        EXPECT_EQ(meta.GetValue("ImageWidth"), c.w);
        EXPECT_EQ(meta.GetValue("ImageHeight"), c.h);
        EXPECT_EQ(meta.GetValue("FrameRate"), c.rate);
    }
    TMpegMeta cut;
    // The data ends inside the height; the width is already complete, yet nothing may be stored.
    EXPECT_THROW(read(cut, QByteArray("\x00\x00\x01\xB3\x2D\x02", 6)), EMetaReadError);
    EXPECT_TRUE(cut.Values.IsEmpty());

    QTemporaryDir dir;
    // Written as a bare video stream, so that the file begins with the sequence header and not
    // with a container.
    const QString m2v = ffmpegFile(dir, "clip.m2v", {"-f", "lavfi", "-i", "testsrc=size=352x288:rate=25", "-t",
                                                     "1", "-c:v", "mpeg2video", "-f", "mpeg2video"});
    if (m2v.isEmpty())
        GTEST_SKIP() << "ffmpeg is not available";
    TMpegMeta real;
    real.LoadFromFile(m2v);
    EXPECT_EQ(real.GetValue("ImageWidth"), "352");
    EXPECT_EQ(real.GetValue("ImageHeight"), "288");
    EXPECT_EQ(real.GetValue("FrameRate"), "25");
}

namespace {

// Builds the 32-byte header, little-endian throughout. headerLength is only written into its field
// and does not change the real size, so a test can state a wrong one.
QByteArray ivfHeader(std::uint16_t headerLength, std::uint16_t w, std::uint16_t h, std::uint32_t rate,
                     std::uint32_t scale, const QByteArray &sig = "DKIF")
{
    return sig + LE16(0) + LE16(headerLength) + "VP80" + LE16(w) + LE16(h) + LE32(rate) + LE32(scale) + LE32(10)
           + LE32(0);
}

} // namespace

TEST(IvfVideo, Header)
{
    // The frame rate is rate / scale rounded to a whole number, halves to even: 30000 / 1001 gives
    // 30 and 5 / 2 gives 2. A zero scale drops only the rate, while a wrong signature, a stated
    // length of 16 or a file of seven bytes stores nothing and raises no error.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *w, *h, *rate;
    } cases[] = {
        {"29.97", ivfHeader(32, 640, 360, 30000, 1001), "640", "360", "30"},
        {"half to even", ivfHeader(32, 640, 360, 5, 2), "640", "360", "2"},
        {"zero scale", ivfHeader(32, 640, 360, 30, 0), "640", "360", ""},
        {"short header length", ivfHeader(16, 640, 360, 30, 1), "", "", ""},
        {"wrong signature", ivfHeader(32, 640, 360, 30, 1, "DKIX"), "", "", ""},
        {"seven bytes", QByteArray("DKIF\0\0\x20", 7), "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TIvfMeta meta;
        read(meta, c.bytes);
        EXPECT_EQ(meta.GetValue("ImageWidth"), c.w);
        EXPECT_EQ(meta.GetValue("ImageHeight"), c.h);
        EXPECT_EQ(meta.GetValue("FrameRate"), c.rate);
    }
    TIvfMeta cut;
    // The size ends at byte 16 and the rate needs four more, so 18 bytes stop in the middle of it.
    EXPECT_THROW(read(cut, ivfHeader(32, 640, 360, 30, 1).left(18)), EMetaReadError);

    QTemporaryDir dir;
    const QString ivf = ffmpegFile(dir, "clip.ivf", {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=30000/1001",
                                                     "-t", "1", "-c:v", "libvpx", "-deadline", "realtime"});
    if (ivf.isEmpty())
        GTEST_SKIP() << "ffmpeg with VP8 is not available";
    TIvfMeta real;
    real.LoadFromFile(ivf);
    EXPECT_EQ(real.GetValue("ImageWidth"), "176");
    EXPECT_EQ(real.GetValue("ImageHeight"), "144");
    EXPECT_EQ(real.GetValue("FrameRate"), "30");
}
