/*
 * Builds small RIFF files in memory, feeds them to TRiffMeta and compares the stored texts for the
 * WAVE, AVI and WebP forms. Payload bytes go through chunk or list, the results are joined, and
 * riff puts the outer header around them before read passes the bytes to ReadFromStream. Other
 * tests let sox, ffmpeg or exiftool write a real file and load it with LoadFromFile; they skip
 * when the tool run fails. The last group uses false sizes, deep nesting and cut files, and checks
 * that values read earlier stay.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "metadata/ByteReader.h"
#include "metadata/exif.h"
#include "metadata/riffmeta.h"
#include "metadata/xmp.h"
#include "support/MetaFixtures.h"

using metafix::LE16;
using metafix::LE32;
using namespace Qt::Literals::StringLiterals;

namespace {

// A chunk with its pad byte after an odd size.
QByteArray chunk(const QByteArray &id, const QByteArray &payload)
{
    // The size field leaves out the pad byte: a payload of 3 bytes gives size 3 but takes 12 bytes
    // in all, 4 for the id, 4 for the size, 3 of data and 1 pad.
    QByteArray c = id + LE32(std::uint32_t(payload.size())) + payload;
    if (payload.size() % 2)
        c += '\0';
    return c;
}

QByteArray list(const QByteArray &type, const QByteArray &content)
{
    return chunk("LIST", type + content);
}

QByteArray riff(const QByteArray &form, const QByteArray &content)
{
    // The outer size counts the form name and the content, but not the 8 bytes of signature and
    // size field.
    return "RIFF" + LE32(std::uint32_t(content.size() + 4)) + form + content;
}

QByteArray waveFormat(std::uint16_t code, std::uint16_t channels, std::uint32_t rate,
                      std::uint16_t blockAlign, std::uint16_t bits)
{
    // The payload is 16 bytes. Its byte rate is derived from the arguments: 44100 with a block
    // align of 4 gives 176400.
    return chunk("fmt ", LE16(code) + LE16(channels) + LE32(rate) + LE32(rate * blockAlign)
                             + LE16(blockAlign) + LE16(bits));
}

QByteArray dataChunk(std::uint32_t size)
{
    return chunk("data", QByteArray(qsizetype(size), '\0'));
}

// "vids" stream header: handler, scale, rate, length.
QByteArray videoStreamHeader(const QByteArray &handler, std::uint32_t scale, std::uint32_t rate,
                             std::uint32_t length)
{
    // The payload is 56 bytes, with scale at offset 20, rate at 24 and length at 32. Frames per
    // second are rate / scale, and the running time is length * scale / rate.
    return chunk("strh", "vids" + handler + QByteArray(12, '\0') + LE32(scale) + LE32(rate)
                             + LE32(0) + LE32(length) + QByteArray(20, '\0'));
}

QByteArray aviMainHeader(std::uint32_t width, std::uint32_t height)
{
    return chunk("avih", QByteArray(32, '\0') + LE32(width) + LE32(height) + QByteArray(16, '\0'));
}

void read(TRiffMeta &meta, const QByteArray &bytes)
{
    TByteReader r = TByteReader::FromBytes(bytes);
    meta.ReadFromStream(r);
}

bool runTool(const QString &program, const QStringList &args)
{
    const QString exe = QStandardPaths::findExecutable(program);
    // An absent program gives false at once, which lets the callers skip instead of fail.
    if (exe.isEmpty())
        return false;
    QProcess p;
    p.start(exe, args);
    // waitForFinished is also false when the program could not start, so one result covers a
    // failed start, a timeout after 120 seconds, a crash and an error code.
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TEST(RiffWave, FormatAndDurationFromBuiltFiles)
{
    // For PCM the duration is data size / block align / sample rate: 1764000 / 4 / 44100 = 10. For
    // the other codes here it is the fact count / sample rate, 441000 / 44100 = 10, and without a
    // fact chunk ahead of the data it stays empty, since a compressed size does not give the time.
    // A zero divisor leaves it empty too, while the format name is still stored.
    const struct {
        const char *name;
        QByteArray content;
        const char *format, *duration;
    } cases[] = {
        {"pcm", waveFormat(1, 2, 44100, 4, 16) + dataChunk(1764000), "PCM", "10"},
        {"mp3 with fact", waveFormat(0x55, 2, 44100, 1, 0) + chunk("fact", LE32(441000)) + dataChunk(1000),
         "MP3", "10"},
        {"mp3 without fact", waveFormat(0x55, 2, 44100, 1, 0) + dataChunk(1000), "MP3", ""},
        {"fact after data", waveFormat(0x55, 2, 44100, 1, 0) + dataChunk(0) + chunk("fact", LE32(441000)),
         "MP3", ""},
        {"wma", waveFormat(0x160, 2, 44100, 1, 0) + chunk("fact", LE32(44100 * 3)) + dataChunk(10), "WMA", "3"},
        {"unnamed code", waveFormat(0x0002, 1, 8000, 1, 4) + chunk("fact", LE32(16000)) + dataChunk(10), "", "2"},
        // 2.5 s goes to the even neighbour.
        {"half second", waveFormat(1, 1, 8000, 1, 8) + dataChunk(20000), "PCM", "2"},
        {"zero block align", waveFormat(1, 1, 8000, 0, 8) + dataChunk(20000), "PCM", ""},
        {"zero sample rate", waveFormat(1, 1, 0, 1, 8) + dataChunk(20000), "PCM", ""},
        {"data before fmt", dataChunk(0) + waveFormat(1, 1, 8000, 1, 8), "PCM", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TRiffMeta meta;
        read(meta, riff("WAVE", c.content));
        EXPECT_EQ(meta.GetValue("AudioFormat"), c.format);
        EXPECT_EQ(meta.GetValue("Duration"), c.duration);
    }
}

TEST(RiffWave, ExtensibleFormatGetsItsDuration)
{
    // WAVE_FORMAT_EXTENSIBLE: the usual fields, then 22 bytes of extension
    // ending in the sub-format GUID, whose first two bytes are the code.
    const auto extensible = [](std::uint16_t sub, std::uint16_t channels, std::uint32_t rate,
                               std::uint16_t blockAlign, std::uint16_t bits) {
        // The sub-format code lands at payload offset 24 of 40 bytes. The _ba suffix keeps all 14
        // bytes of the literal; a plain C string would end at its first zero byte.
        return chunk("fmt ", LE16(0xFFFE) + LE16(channels) + LE32(rate) + LE32(rate * blockAlign) + LE16(blockAlign)
                                 + LE16(bits) + LE16(22) + LE16(bits) + LE32(3) + LE16(sub)
                                 + "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71"_ba);
    };
    // The name stays Extensible for each case, while the sub-format decides how the duration is
    // found. 24-bit stereo gives 864000 / 6 / 48000 = 3. The short chunk has no sub-format field
    // and still gets 32000 / 1 / 8000 = 4.
    const struct {
        const char *name;
        QByteArray content;
        const char *duration;
    } built[] = {
        {"24-bit stereo PCM", extensible(1, 2, 48000, 6, 24) + dataChunk(48000 * 6 * 3), "3"},
        {"float", extensible(3, 2, 44100, 8, 32) + dataChunk(44100 * 8 * 2), "2"},
        {"short format chunk", chunk("fmt ", LE16(0xFFFE) + LE16(1) + LE32(8000) + LE32(8000) + LE16(1) + LE16(8))
             + dataChunk(8000 * 4),
         "4"},
        // A compressed sub-format has no fixed bytes per sample: its fact counts.
        {"compressed with fact", extensible(0x55, 2, 44100, 1, 0) + chunk("fact", LE32(44100 * 5)) + dataChunk(100),
         "5"},
        {"compressed without fact", extensible(0x55, 2, 44100, 1, 0) + dataChunk(100), ""},
    };
    for (const auto &c : built) {
        SCOPED_TRACE(c.name);
        TRiffMeta meta;
        read(meta, riff("WAVE", c.content));
        EXPECT_EQ(meta.GetValue("AudioFormat"), "Extensible");
        EXPECT_EQ(meta.GetValue("Duration"), c.duration);
    }

    // What ffmpeg and sox write for 24-bit and for more than two channels.
    QTemporaryDir dir;
    // The 3 seconds of the sox entry come from the synth effect that the loop adds after the
    // output path, not from its args.
    const struct {
        const char *name;
        const char *program;
        QStringList args;
        const char *duration, *channels, *bits;
    } made[] = {
        {"ffmpeg 24-bit", "ffmpeg",
         {"-f", "lavfi", "-i", "sine=sample_rate=48000", "-t", "5", "-ac", "2", "-c:a", "pcm_s24le"}, "5", "2", "24"},
        {"ffmpeg 5.1", "ffmpeg",
         {"-f", "lavfi", "-i", "sine=sample_rate=44100", "-t", "4", "-ac", "6", "-c:a", "pcm_s16le"}, "4", "6", "16"},
        {"sox 24-bit", "sox", {"-n", "-r", "44100", "-c", "1", "-b", "24"}, "3", "1", "24"},
    };
    for (const auto &m : made) {
        SCOPED_TRACE(m.name);
        const QString path = dir.filePath(QString::fromLatin1(m.name).replace(' ', '_') + ".wav");
        const bool ok = QString::fromLatin1(m.program) == "sox"
            ? runTool("sox", m.args + QStringList{path, "synth", "3", "sine", "440"})
            : runTool("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + m.args + QStringList{path});
        // GTEST_SKIP returns from the whole test, so when ffmpeg fails the later sox entry is not
        // tried either.
        if (!ok)
            GTEST_SKIP() << m.program << " is not available";
        TRiffMeta meta;
        meta.LoadFromFile(path);
        EXPECT_EQ(meta.GetValue("AudioFormat"), "Extensible");
        EXPECT_EQ(meta.GetValue("Duration"), m.duration);
        EXPECT_EQ(meta.GetValue("AudioChannels"), m.channels);
        EXPECT_EQ(meta.GetValue("BitsPerSample"), m.bits);
    }
}

TEST(RiffWave, RealFileFromSox)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tone.wav");
    if (!runTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "10", "sine", "440"}))
        GTEST_SKIP() << "sox is not available";
    TRiffMeta meta;
    meta.LoadFromFile(path);
    EXPECT_EQ(meta.GetValue("Duration"), "10");
    EXPECT_EQ(meta.GetValue("AudioFormat"), "PCM");
    EXPECT_EQ(meta.GetValue("AudioChannels"), "2");
    EXPECT_EQ(meta.GetValue("AudioSampleRate"), "44100");
    EXPECT_EQ(meta.GetValue("BitsPerSample"), "16");
}

TEST(RiffWave, InfoTextsAndPadBytes)
{
    // INAM of odd size is followed by a pad byte; the text after it is still
    // found, the first of INAM and TITL wins, and an INFO chunk outside a
    // list counts too.
    const QByteArray info = list("INFO", chunk("INAM", "Holiday") + chunk("IART", "  Band\0"_ba)
                                             + chunk("TITL", "Other") + chunk("ICRD", "2024-05-01"));
    TRiffMeta meta;
    // The blanks before Band and the zero after it are stripped. The data chunk gives 8000 / 1 /
    // 8000 = 1 second, which shows that the walk is still aligned after the padded texts.
    read(meta, riff("WAVE", waveFormat(1, 1, 8000, 1, 8) + info + chunk("ISFT", "Rec 1")
                                + dataChunk(8000)));
    EXPECT_EQ(meta.GetValue("Title"), "Holiday");
    EXPECT_EQ(meta.GetValue("Artist"), "Band");
    EXPECT_EQ(meta.GetValue("DateCreated"), "2024-05-01");
    EXPECT_EQ(meta.GetValue("Software"), "Rec 1");
    EXPECT_EQ(meta.GetValue("Duration"), "1");
}

TEST(RiffWave, WrongSignatureStoresNothing)
{
    const QByteArray body = waveFormat(1, 2, 44100, 4, 16);
    // The inputs are a right signature with another form, a wrong signature before an otherwise
    // whole WAVE file, and four bytes that end before the size field. An exception would fail the
    // test, as nothing catches it here.
    for (const QByteArray &bytes : {riff("CDXA", body), "RIFX" + riff("WAVE", body).mid(4), QByteArray("RIFF")}) {
        TRiffMeta meta;
        read(meta, bytes);
        EXPECT_TRUE(meta.Values.IsEmpty());
    }
}

TEST(RiffAvi, StreamHeadersFromBuiltFile)
{
    // This format chunk has just 12 bytes. The values checked below lie in its first 8, so the
    // reader must not insist on the usual 16.
    const QByteArray audio = list("strl", chunk("strh", "auds" + QByteArray(52, '\0'))
                                              + chunk("strf", LE16(0x2000) + LE16(6) + LE32(96000) + LE32(0)));
    // 30000 / 1001 is 29.97 and is stored rounded as 30; 1800 * 1001 / 30000 is 60.06 seconds and
    // becomes 60.
    const QByteArray video = list("strl", videoStreamHeader("H264", 1001, 30000, 1800)
                                              + chunk("strf", QByteArray(40, '\0')));
    const QByteArray avi = riff("AVI ", list("hdrl", aviMainHeader(1920, 1080) + video + audio)
                                            + list("movi", chunk("00dc", QByteArray(100, 'x'))));
    TRiffMeta meta;
    read(meta, avi);
    EXPECT_EQ(meta.GetValue("ImageWidth"), "1920");
    EXPECT_EQ(meta.GetValue("ImageHeight"), "1080");
    EXPECT_EQ(meta.GetValue("Codec"), "H264");
    EXPECT_EQ(meta.GetValue("FrameRate"), "30");
    EXPECT_EQ(meta.GetValue("Duration"), "60");
    EXPECT_EQ(meta.GetValue("AudioFormat"), "AC-3");
    EXPECT_EQ(meta.GetValue("AudioChannels"), "6");
    EXPECT_EQ(meta.GetValue("AudioSampleRate"), "96000");
}

TEST(RiffAvi, ZeroScaleOrRateStoresNoRate)
{
    // Scale is the divisor of the frame rate and rate that of the duration, yet a zero in either
    // one drops both values. The codec does not depend on them and stays.
    for (auto [scale, rate] : {std::pair{0u, 25u}, std::pair{1u, 0u}}) {
        TRiffMeta meta;
        read(meta, riff("AVI ", list("hdrl", list("strl", videoStreamHeader("MJPG", scale, rate, 100)))));
        EXPECT_EQ(meta.GetValue("Codec"), "MJPG");
        EXPECT_EQ(meta.GetValue("FrameRate"), "");
        EXPECT_EQ(meta.GetValue("Duration"), "");
    }
}

TEST(RiffAvi, RealFileFromFfmpeg)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.avi");
    if (!runTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=64x48:rate=30000/1001", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=96000", "-t", "4", "-c:v", "mjpeg", "-c:a",
                            "pcm_s16le", "-metadata", "title=Holiday", path}))
        GTEST_SKIP() << "ffmpeg is not available";
    TRiffMeta meta;
    meta.LoadFromFile(path);
    EXPECT_EQ(meta.GetValue("ImageWidth"), "64");
    EXPECT_EQ(meta.GetValue("ImageHeight"), "48");
    EXPECT_EQ(meta.GetValue("FrameRate"), "30");
    EXPECT_EQ(meta.GetValue("Duration"), "4");
    EXPECT_EQ(meta.GetValue("Codec"), "MJPG");
    // Above 48 kHz the muxer writes the extensible format.
    EXPECT_EQ(meta.GetValue("AudioFormat"), "Extensible");
    EXPECT_EQ(meta.GetValue("AudioSampleRate"), "96000");
    EXPECT_EQ(meta.GetValue("Title"), "Holiday");
    // The rest of this text is the version of the library that wrote the file, so just its start
    // is compared.
    EXPECT_TRUE(meta.GetValue("Software").startsWith("Lavf"));
}

TEST(RiffWebP, ImageSizesFromBuiltFiles)
{
    // The canvas fields hold the size minus one in three little-endian bytes: 0x000EFF is 3839 for
    // width 3840, and 0x000837 is 2103 for height 2104.
    const QByteArray vp8x = chunk("VP8X", QByteArray(4, '\0') + "\xFF\x0E\x00\x37\x08\x00"_ba);
    // The start code 9D 01 2A follows three other bytes. Each size uses the low 14 bits of its
    // word and the top two are scale, so 0x4000 | 640 must still read as 640.
    const QByteArray vp8 = chunk("VP8 ", "\x00\x00\x00\x9D\x01\x2A"_ba + LE16(0x4000 | 640) + LE16(0xC000 | 480));
    const QByteArray vp8BadStart = chunk("VP8 ", "\x00\x00\x00\x9D\x01\x2B"_ba + LE16(640) + LE16(480));
    // A lossless header packs both sizes minus one into 14 bits each: 99 | 49 << 14 = 802915. The
    // signature byte 0x2F comes before them.
    const std::uint32_t bits = (100 - 1) | ((50 - 1) << 14);
    const QByteArray vp8l = chunk("VP8L", "\x2F"_ba + LE32(bits));
    const QByteArray vp8lBad = chunk("VP8L", "\x2E"_ba + LE32(bits));
    // The first case also holds a 640 x 480 frame, so its result shows that a later chunk does not
    // replace the canvas size. The short chunks have an odd size, so their pad bytes must be
    // passed as well to reach the lossless one.
    const struct {
        const char *name;
        QByteArray content;
        const char *w, *h;
    } cases[] = {
        {"extended keeps the canvas", vp8x + vp8, "3840", "2104"},
        {"lossy, scale bits dropped", vp8, "640", "480"},
        {"lossy without start code", vp8BadStart, "", ""},
        {"lossless", vp8l, "100", "50"},
        {"lossless without signature", vp8lBad, "", ""},
        {"short chunks skipped", chunk("VP8X", "abc") + chunk("VP8 ", "abc") + vp8l, "100", "50"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TRiffMeta meta;
        read(meta, riff("WEBP", c.content));
        EXPECT_EQ(meta.GetValue("ImageWidth"), c.w);
        EXPECT_EQ(meta.GetValue("ImageHeight"), c.h);
    }
}

TEST(RiffWebP, RealFilesWithXmpAndExif)
{
    QTemporaryDir dir;
    const QString lossy = dir.filePath("lossy.webp"), lossless = dir.filePath("lossless.webp");
    const QStringList src = {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=33x17", "-frames:v", "1"};
    if (!runTool("ffmpeg", src + QStringList{lossy}) || !runTool("ffmpeg", src + QStringList{"-lossless", "1", lossless}))
        GTEST_SKIP() << "ffmpeg with WebP is not available";
    for (const QString &path : {lossy, lossless}) {
        TRiffMeta meta;
        meta.LoadFromFile(path);
        EXPECT_EQ(meta.GetValue("ImageWidth"), "33") << path.toStdString();
        EXPECT_EQ(meta.GetValue("ImageHeight"), "17");
    }
    if (!runTool("exiftool", {"-q", "-overwrite_original", "-XMP-dc:Title=Holiday", "-EXIF:Artist=Band", lossy}))
        GTEST_SKIP() << "exiftool is not available";
    TRiffMeta meta;
    meta.LoadFromFile(lossy);
    EXPECT_EQ(meta.GetValue("ImageWidth"), "33");
    ASSERT_NE(meta.Children.FindByClass<TXmp>(), nullptr);
    ASSERT_NE(meta.Children.FindByClass<TExif>(), nullptr);
    EXPECT_EQ(meta.Children.FindByClass<TXmp>()->Priority, 2);
    EXPECT_EQ(meta.Children.FindByClass<TExif>()->Priority, 4);
    // The title was written to XMP and the artist to EXIF, so GetValue on the outer object has to
    // search its children.
    EXPECT_EQ(meta.GetValue("Title"), "Holiday");
    EXPECT_EQ(meta.GetValue("Artist"), "Band");
}

TEST(RiffMalformed, LyingSizesEndTheWalkAndKeepValues)
{
    // A list that claims more than the file holds ends the walk; what came before stays.
    {
        TRiffMeta meta;
        // The data chunk behind the list would have given 10 seconds, so the empty duration shows
        // that the walk really stopped.
        read(meta, riff("WAVE", waveFormat(1, 2, 44100, 4, 16) + "LIST" + LE32(0xFFFFFFF0) + "INFO"
                                    + chunk("INAM", "Lost") + dataChunk(1764000)));
        EXPECT_EQ(meta.GetValue("AudioSampleRate"), "44100");
        EXPECT_EQ(meta.GetValue("Title"), "");
        EXPECT_EQ(meta.GetValue("Duration"), "");
    }
    // A chunk running past its list ends that list only; the walk goes on after it.
    {
        // INAM claims 100 bytes where one is left. The list's own size of 13 is right, so the
        // reader can still find the list's end and the format chunk after it.
        const QByteArray inner = "INFO"_ba + "INAM" + LE32(100) + "x";
        const QByteArray broken = "LIST" + LE32(std::uint32_t(inner.size())) + inner + "\0"_ba;
        TRiffMeta meta;
        read(meta, riff("WAVE", broken + waveFormat(1, 1, 8000, 1, 8)));
        EXPECT_EQ(meta.GetValue("Title"), "");
        EXPECT_EQ(meta.GetValue("AudioSampleRate"), "8000");
    }
    // XMP and EXIF chunks whose size passes the end are neither copied nor read.
    {
        TRiffMeta meta;
        read(meta, riff("WEBP", "XMP " + LE32(0x7FFFFFFF) + "<x:xmpmeta/>"));
        EXPECT_EQ(meta.Children.Count(), 0);
    }
}

TEST(RiffMalformed, DeepNestingAndTruncationAreBounded)
{
    QByteArray nested = chunk("INAM", "Deep");
    // Each round adds a 12-byte list header, which makes about 60 kB nested 5000 deep. Recursion
    // without a limit could exhaust the stack.
    for (int i = 0; i < 5000; ++i)
        nested = list("abcd", nested);
    TRiffMeta deep;
    // The avih chunk follows the nested lists, so its width shows that the part beyond the limit
    // is passed over and the walk goes on.
    read(deep, riff("AVI ", nested + aviMainHeader(10, 20)));
    EXPECT_EQ(deep.GetValue("Title"), "");  // beyond the depth limit
    EXPECT_EQ(deep.GetValue("ImageWidth"), "10");

    const QByteArray wave = riff("WAVE", waveFormat(1, 2, 44100, 4, 16) + chunk("data", QByteArray(400, '\0')));
    for (qsizetype cut = 0; cut < wave.size(); ++cut) {
        TRiffMeta meta;
        // A cut may end the read quietly or with EMetaReadError; another type of exception would
        // fail the test.
        try {
            read(meta, wave.left(cut));
        } catch (const EMetaReadError &) {
        }
        // The outer header takes 12 bytes, the format chunk 24 and the data header 8. Below these
        // 44 bytes there is no complete data size to compute a duration from; for longer cuts the
        // result is left open.
        if (cut < 44) {
            EXPECT_EQ(meta.GetValue("Duration"), "") << cut;
        }
    }
    TRiffMeta cutInData;
    read(cutInData, wave.left(100));
    EXPECT_EQ(cutInData.GetValue("AudioChannels"), "2");
}
