// Covers metadata/flacmeta, aiffmeta and oggmeta.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/aiffmeta.h"
#include "metadata/flacmeta.h"
#include "metadata/id3.h"
#include "metadata/oggmeta.h"
#include "support/MetaFixtures.h"

using metafix::BE16;
using metafix::BE32;
using metafix::LE16;
using metafix::LE32;

namespace {

// Drops the top byte of the four that BE32 writes, leaving the low 24 bits with the most
// significant byte first. 320 becomes 00 01 40; a value above 0xFFFFFF would lose its top byte
// silently.
QByteArray be24(std::uint32_t v)
{
    return BE32(v).mid(1);
}

// A template, so that one helper drives each of the three readers. It catches nothing: an error
// raised by ReadFromStream reaches the caller, which is what the EXPECT_THROW and EXPECT_NO_THROW
// checks depend on.
template <class Reader> void readBytes(Reader &meta, const QByteArray &bytes)
{
    TByteReader r = TByteReader::FromBytes(bytes);
    meta.ReadFromStream(r);
}

// Runs a tool and skips the test when it is missing or fails.
#define RUN_TOOL_OR_SKIP(tool, args)                                                            \
    do {                                                                                        \
        const QString exe = QStandardPaths::findExecutable(QStringLiteral(tool));               \
        if (exe.isEmpty())                                                                      \
            GTEST_SKIP() << tool " is not installed";                                           \
        QProcess p;                                                                             \
        p.start(exe, args);                                                                     \
        ASSERT_TRUE(p.waitForFinished(60000));                                                  \
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)                        \
            GTEST_SKIP() << tool " failed: " << p.readAllStandardError().constData();           \
    } while (0)

// ---- FLAC -------------------------------------------------------------

QByteArray flacBlock(int type, const QByteArray &data, bool last)
{
    // The header is one byte with the last-block flag in bit 7 and the type in the low seven bits,
    // then a 24-bit length that does not count the header. A final comment block (type 4)
    // therefore starts with 0x84.
    return QByteArray(1, char((last ? 0x80 : 0) | type)) + be24(std::uint32_t(data.size())) + data;
}

// Builds the 34-byte STREAMINFO body: 10 bytes of block and frame sizes left zero, 8 packed bytes,
// and a zero MD5 of 16 bytes. The rate must fit 20 bits and the total 36, or they would spill into
// neighbouring fields.
QByteArray streamInfo(std::uint32_t rate, int channels, int bits, std::uint64_t total)
{
    // Packs 20 bits of rate, 3 of channels minus one, 5 of sample size minus one and the top 4 of
    // the total. For 44100 Hz, 2 channels, 16 bits and a small total this gives 0x0AC442F0.
    const std::uint32_t word = rate << 12 | std::uint32_t(channels - 1) << 9 | std::uint32_t(bits - 1) << 4
        | std::uint32_t(total >> 32);
    return QByteArray(10, '\0') + BE32(word) + BE32(std::uint32_t(total)) + QByteArray(16, '\0');
}

// The default count is a marker for "use the real number of entries". It is 0xFFFFFFFE rather than
// 0xFFFFFFFF because a test passes the latter as a deliberately false count.
QByteArray commentList(const QList<QByteArray> &comments, std::uint32_t count = 0xFFFFFFFE)
{
    // The length 6 must match the text "vendor"; otherwise a reader would look for the comment
    // count at the wrong offset.
    QByteArray b = LE32(6) + "vendor" + LE32(count == 0xFFFFFFFE ? std::uint32_t(comments.size()) : count);
    for (const QByteArray &c : comments)
        b += LE32(std::uint32_t(c.size())) + c;
    return b;
}

// ---- AIFF -------------------------------------------------------------

QByteArray chunk(const char *id, const QByteArray &data)
{
    // The size field holds the data length without the pad byte. Five bytes of text give a size of
    // 5 but occupy 14 bytes in all: 8 of header, 5 of data and 1 of padding. The id must supply
    // four characters.
    QByteArray b = QByteArray(id, 4) + BE32(std::uint32_t(data.size())) + data;
    if (data.size() & 1)
        b += '\0';
    return b;
}

// The form's size counts the four-byte type as well as the chunks, hence the 4 added. It excludes
// the "FORM" id and the size field itself.
QByteArray form(const QByteArray &chunks, const char *type = "AIFF")
{
    return QByteArray("FORM") + BE32(std::uint32_t(chunks.size() + 4)) + type + chunks;
}

// The 80-bit extended form of a positive finite double.
QByteArray ext80(double v)
{
    // Zero has no leading one bit to normalise. Without this branch the exponent below would come
    // out as 16382 instead of zero.
    if (v == 0)
        return QByteArray(10, '\0');
    int e = 0;
    const double m = std::frexp(v, &e);  // v = m * 2^e, 0.5 <= m < 1
    // Since m is at least 0.5 and below 1, scaling by 2^64 sets the top bit and still fits 64
    // bits. The extended format stores that leading one explicitly, unlike a double.
    const auto mantissa = std::uint64_t(std::ldexp(m, 64));
    // The format reads its mantissa as 1.x while frexp returns 0.5 to 1, so the exponent is one
    // lower before the bias of 16383. For 44100, e is 16, giving 15 + 16383 = 0x400E, and the
    // mantissa starts with AC 44.
    const int exponent = e - 1 + 16383;
    QByteArray b = BE16(std::uint16_t(exponent));
    for (int i = 7; i >= 0; --i)
        b += char((mantissa >> (8 * i)) & 0xFF);
    return b;
}

// The rate comes as raw bytes so that tests can pass NaN, negative or missing rates. With ten
// bytes of rate the body is 18 bytes long; the sample size is fixed at 16.
QByteArray comm(int channels, std::uint32_t frames, const QByteArray &rate)
{
    return BE16(std::uint16_t(channels)) + BE32(frames) + BE16(16) + rate;
}

// Builds an ID3v2.3 tag with one text frame. The frame size counts the encoding byte, hence the 1
// added to the text length.
QByteArray id3v3(const QByteArray &id, const QByteArray &text)
{
    const QByteArray frame = id + BE32(std::uint32_t(text.size() + 1)) + QByteArray(2, '\0') + '\0' + text;
    // The tag size uses seven bits per byte. Its upper two bytes are fixed at zero here, so the
    // frame may be at most 16383 bytes. TIT2 with "Tagged" takes 17 bytes, stored as 00 00 00 11.
    return QByteArray("ID3\x03\x00\x00\x00\x00", 8) + char(frame.size() >> 7) + char(frame.size() & 0x7F) + frame;
}

// ---- Ogg --------------------------------------------------------------

QByteArray oggPage(std::uint8_t flags, const QByteArray &body)
{
    // A body is split into segments of 255 bytes, and a shorter segment marks the end of a packet.
    // 300 bytes give the values 255 and 45; exactly 255 bytes give 255 and 0.
    QByteArray lacing;
    qsizetype left = body.size();
    while (left >= 255) {
        lacing += char(0xFF);
        left -= 255;
    }
    // A body of 65025 bytes (255 * 255) already fills the table, so no closing value is added and
    // the packet stays open for the next page. The large-packet test relies on this. A longer body
    // trips the assertion below.
    if (lacing.size() < 255)
        lacing += char(left);
    Q_ASSERT(lacing.size() <= 255);
    // In the flags, 0x01 marks a continued packet, 0x02 the first page and 0x04 the last. The 20
    // zero bytes cover position, serial, sequence number and checksum, so the tests expect pages
    // to be read without a valid checksum.
    return QByteArray("OggS") + '\0' + char(flags) + QByteArray(20, '\0') + char(lacing.size()) + lacing + body;
}

// The zero after the packet name is the version; the three values after the rate are the maximum,
// nominal and minimum bitrate. The last two bytes hold the block sizes and the framing bit.
QByteArray vorbisId(int channels, std::uint32_t rate)
{
    return QByteArray("\x01vorbis") + LE32(0) + char(channels) + LE32(rate) + LE32(0) + LE32(128000) + LE32(0)
        + "\xB8\x01";
}

// The coded frame size is stored in blocks of 16 pixels, rounded up, and the picture size
// separately in pixels. 320 by 240 gives 20 by 15 blocks. The frame rate is a fraction, frn over
// frd.
QByteArray theoraId(std::uint32_t w, std::uint32_t h, std::uint32_t frn, std::uint32_t frd)
{
    return QByteArray("\x80theora") + "\x03\x02\x01" + BE16(std::uint16_t((w + 15) / 16))
        + BE16(std::uint16_t((h + 15) / 16)) + be24(w) + be24(h) + QByteArray(2, '\0') + BE32(frn) + BE32(frd)
        + QByteArray(10, '\0');
}

// The fields after the channel count are the pre-skip of 312 samples, the input rate, a zero gain
// and channel mapping 0.
QByteArray opusHead(int channels, std::uint32_t rate)
{
    return QByteArray("OpusHead") + '\x01' + char(channels) + LE16(312) + LE32(rate) + LE16(0) + '\0';
}

} // namespace

// ======================================================================

TEST(FlacMeta, StreamInfoAndComments)
{
    // The type 2 block contains a TITLE text ahead of the real one, so a reader that searched it
    // would report "Wrong". The bytes after the last block are there to show that audio data does
    // not disturb the result.
    const QByteArray file = QByteArray("fLaC") + flacBlock(0, streamInfo(44100, 2, 16, 441000), false)
        + flacBlock(2, "APPLxxxxTITLE=Wrong", false)  // skipped block type
        + flacBlock(4, commentList({"TITLE=Song", "ALBUM_ARTIST=Band", "ALBUM ARTIST=Other", "NOEQUALS",
                                    "tracknumber=7", "title=Second", "EMPTY=", "X=a=b"}),
                    true)
        + QByteArray("\xFF\xF8 audio frames...");
    TFlacMeta meta;
    readBytes(meta, file);
    EXPECT_EQ(meta.GetValue("AudioSampleRate"), "44100");
    EXPECT_EQ(meta.GetValue("AudioChannels"), "2");
    EXPECT_EQ(meta.GetValue("BitsPerSample"), "16");
    EXPECT_EQ(meta.GetValue("TotalSamples"), "441000");
    EXPECT_EQ(meta.GetValue("Duration"), "10");
    // The first of two equal names wins: "title=Second" normalises to the same name and must not
    // replace "Song".
    EXPECT_EQ(meta.GetValue("Title"), "Song");
    EXPECT_EQ(meta.GetValue("AlbumArtist"), "Band");
    EXPECT_EQ(meta.GetValue("Album artist"), "Other");
    EXPECT_EQ(meta.GetValue("Tracknumber"), "7");
    // Only the first equals sign separates name from text.
    EXPECT_EQ(meta.GetValue("X"), "a=b");
    EXPECT_FALSE(meta.Values.Contains("Noequals"));
    EXPECT_FALSE(meta.Values.Contains("Empty"));
    // Five stream values plus Title, AlbumArtist, Album artist, Tracknumber and X. The exact count
    // catches stray entries that the checks by name would miss.
    EXPECT_EQ(meta.Values.Count(), 10);
}

TEST(FlacMeta, DurationAndTotals)
{
    // An empty text stands for a value that is not expected. Halves go to the even neighbour, so
    // 2.5 gives 2 while 3.5 gives 4. The 36-bit row at 1 Hz needs both total and duration to be
    // kept in more than 32 bits.
    const struct {
        std::uint32_t rate;
        std::uint64_t total;
        const char *totalText, *duration;
    } cases[] = {
        {44100, 110250, "110250", "2"},  // 2.5 s: to the even neighbour
        {44100, 154350, "154350", "4"},  // 3.5 s
        {44100, 66150, "66150", "2"},    // 1.5 s
        {48000, 1, "1", ""},             // rounds to 0: not stored
        {0, 5000, "5000", ""},           // no rate: no duration
        {1, 0xFFFFFFFFFull, "68719476735", "68719476735"},  // the whole 36-bit count
        {96000, 0, "", ""},
    };
    for (const auto &c : cases) {
        TFlacMeta meta;
        readBytes(meta, QByteArray("fLaC") + flacBlock(0, streamInfo(c.rate, 1, 24, c.total), true));
        EXPECT_EQ(meta.GetValue("TotalSamples"), c.totalText) << c.total;
        EXPECT_EQ(meta.GetValue("Duration"), c.duration) << c.total;
    }
}

TEST(FlacMeta, MalformedFiles)
{
    // Not flagged as last, so the reader has to go on to whatever damaged block a case appends.
    const QByteArray info = flacBlock(0, streamInfo(8000, 1, 8, 16000), false);
    struct Case {
        const char *what;
        QByteArray file;
        const char *title;
        bool hasRate;
    };
    // With a bad signature nothing may be read, not even the rate. In the other rows the damage
    // comes after STREAMINFO, so the rate must survive, as must the comments that precede a false
    // length. The count of 0xFFFFFFFF must not keep the reader going past the one entry present.
    const Case cases[] = {
        {"wrong signature", QByteArray("fLaX") + info, "", false},
        {"starts with ID3", QByteArray("ID3\x03") + info, "", false},
        {"block beyond the file", QByteArray("fLaC") + info + QByteArray("\x04\xFF\xFF\xFF", 4) + "TITLE=x", "", true},
        {"no last-block flag", QByteArray("fLaC") + info + flacBlock(4, commentList({"TITLE=T"}), false), "T", true},
        {"count far above the entries", QByteArray("fLaC") + info + flacBlock(4, commentList({"TITLE=T"}, 0xFFFFFFFF), true), "T", true},
        {"comment length beyond the block",
         QByteArray("fLaC") + info + flacBlock(4, commentList({"TITLE=T"}, 2) + LE32(0x7FFFFFFF) + "ARTIST=A", true), "T", true},
        {"vendor length beyond the block", QByteArray("fLaC") + info + flacBlock(4, LE32(0xFFFFFFF0) + "TITLE=T", true), "", true},
    };
    for (const Case &c : cases) {
        TFlacMeta meta;
        EXPECT_NO_THROW(readBytes(meta, c.file)) << c.what;
        EXPECT_EQ(meta.GetValue("Title"), c.title) << c.what;
        EXPECT_EQ(meta.Values.Contains("AudioSampleRate"), c.hasRate) << c.what;
    }
    // A STREAMINFO cut short ends the read with the stream's error.
    TFlacMeta cut;
    // The block's own length is consistent, but 12 bytes leave only two of the four bytes of the
    // packed rate word. Unlike the cases above, this one is expected to throw.
    EXPECT_THROW(readBytes(cut, QByteArray("fLaC") + flacBlock(0, QByteArray(12, '\0'), true)), EMetaReadError);
}

TEST(FlacMeta, FfmpegFile)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("t.flac");
    // The list is wrapped in parentheses because the preprocessor does not treat braces as
    // grouping and would split the macro argument at each comma.
    RUN_TOOL_OR_SKIP("ffmpeg", (QStringList{"-v", "error", "-f", "lavfi", "-i", "sine=sample_rate=44100:duration=10",
                                            "-ac", "2", "-sample_fmt", "s16", "-metadata", "title=Sóng",
                                            "-metadata", "album_artist=Band", out}));
    TFlacMeta meta;
    meta.LoadFromFile(out);
    EXPECT_EQ(meta.GetValue("AudioSampleRate"), "44100");
    EXPECT_EQ(meta.GetValue("AudioChannels"), "2");
    EXPECT_EQ(meta.GetValue("BitsPerSample"), "16");
    EXPECT_EQ(meta.GetValue("TotalSamples"), "441000");
    EXPECT_EQ(meta.GetValue("Duration"), "10");
    EXPECT_EQ(meta.GetValue("Title"), QStringLiteral("Sóng"));
    // ffmpeg writes this field as ALBUMARTIST. With no separator in it, only the first letter is
    // capitalised, unlike the AlbumArtist made from ALBUM_ARTIST.
    EXPECT_EQ(meta.GetValue("Albumartist"), "Band");
}

// ======================================================================

TEST(AiffMeta, ExtendedSampleRates)
{
    // The first two bytes are sign and exponent, the other eight the mantissa. 0x400E means 2^15
    // after the bias, so the mantissa's top 16 bits read directly as the integer: 0xAC44 is 44100.
    // Values that a double cannot hold must come back as 0.
    const struct {
        QByteArray bytes;
        double value;
    } cases[] = {
        {QByteArray("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10), 44100},
        {QByteArray("\x40\x0E\xBB\x80\x00\x00\x00\x00\x00\x00", 10), 48000},
        {QByteArray("\x40\x0B\xFA\x00\x00\x00\x00\x00\x00\x00", 10), 8000},
        {QByteArray("\x3F\xFF\xC0\x00\x00\x00\x00\x00\x00\x00", 10), 1.5},
        {QByteArray("\xC0\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10), -44100},
        {QByteArray(10, '\0'), 0},
        {QByteArray("\x7F\xFF\x80\x00\x00\x00\x00\x00\x00\x00", 10), 0},  // infinity
        {QByteArray("\x7F\xFF\xC0\x00\x00\x00\x00\x00\x00\x01", 10), 0},  // NaN
        {QByteArray("\x7F\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10), 0},  // beyond a double
        {QByteArray("\x40\x0E\x00\x00\x00\x00\x00\x00\x00\x00", 10), 0},  // zero mantissa
    };
    for (const auto &c : cases) {
        const double v = AiffExtendedToDouble(reinterpret_cast<const unsigned char *>(c.bytes.constData()));
        EXPECT_TRUE(std::isfinite(v)) << c.bytes.toHex().constData();
        EXPECT_DOUBLE_EQ(v, c.value) << c.bytes.toHex().constData();
    }
}

TEST(AiffMeta, CommTextsAndId3)
{
    const QByteArray file = form(chunk("COMM", comm(2, 441000, QByteArray("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10)))
                                 + chunk("NAME", "Caf\x8Es")  // odd size: a pad byte follows
                                 + chunk("AUTH", "Me")
                                 + chunk("(c) ", "\xA9 1999")
                                 + chunk("ID3 ", id3v3("TIT2", "Tagged"))
                                 + chunk("SSND", QByteArray(64, '\x11')));
    TAiffMeta meta;
    readBytes(meta, file);
    EXPECT_EQ(meta.GetValue("AudioChannels"), "2");
    EXPECT_EQ(meta.GetValue("AudioSampleRate"), "44100");
    EXPECT_EQ(meta.GetValue("Duration"), "10");
    // The chunk text is expected to be decoded as Mac Roman, where 0x8E is é and 0xA9 is ©. A
    // Latin-1 reading would get the second right but not the first.
    EXPECT_EQ(meta.GetValue("Name"), QStringLiteral("Cafés"));
    EXPECT_EQ(meta.GetValue("Author"), "Me");
    EXPECT_EQ(meta.GetValue("Copyright"), QStringLiteral("© 1999"));
    const TID3 *id3 = meta.Children.FindByClass<TID3>();
    // An assertion rather than an expectation, since the next check dereferences the pointer.
    ASSERT_NE(id3, nullptr);
    EXPECT_EQ(id3->Priority, 1);
    // "Tagged" occurs only in the ID3 chunk, so this shows that the outer reader's GetValue also
    // answers with values from the tag.
    EXPECT_EQ(meta.GetValue("Title"), "Tagged");
}

TEST(AiffMeta, RateRoundingAndNonFiniteRates)
{
    // The stored rate is rounded, but the duration must come from the unrounded one: at 0.25 Hz
    // the stored rate vanishes while 1000 / 0.25 still gives 4000. With 1e-300 the quotient
    // exceeds the range of a double. At 1e12 the duration rounds to 0, so neither value is
    // expected.
    const struct {
        QByteArray rate;
        std::uint32_t frames;
        const char *storedRate, *duration;
    } cases[] = {
        {ext80(22050.5), 22050, "22050", "1"},  // a half goes to the even neighbour
        {ext80(22051.5), 0, "22052", ""},
        {ext80(2), 5, "2", "2"},                // 2.5 s
        {ext80(2), 7, "2", "4"},                // 3.5 s
        {ext80(0.25), 1000, "", "4000"},        // rate rounds to 0, duration from the real rate
        {ext80(1e-300), 4000000000u, "", ""},   // duration beyond any stored number
        {QByteArray("\x7F\xFF\xC0\x00\x00\x00\x00\x00\x00\x01", 10), 100, "", ""},
        {QByteArray("\xC0\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10), 100, "", ""},
        {ext80(1e12), 100, "", ""},             // rate beyond a 32-bit number
    };
    for (const auto &c : cases) {
        TAiffMeta meta;
        // Using the form type AIFC here also checks that it is accepted alongside AIFF.
        readBytes(meta, form(chunk("COMM", comm(1, c.frames, c.rate)), "AIFC"));
        // The channel count must be kept even when the rate is unusable.
        EXPECT_EQ(meta.GetValue("AudioChannels"), "1");
        EXPECT_EQ(meta.GetValue("AudioSampleRate"), c.storedRate) << c.rate.toHex().constData();
        EXPECT_EQ(meta.GetValue("Duration"), c.duration) << c.rate.toHex().constData();
    }
}

TEST(AiffMeta, MalformedFiles)
{
    const QByteArray commChunk = chunk("COMM", comm(2, 8000, ext80(8000)));
    struct Case {
        const char *what;
        QByteArray file;
        bool hasChannels;
        const char *name;
    };
    // The hasChannels field tells whether COMM was reached. Damage after it must not lose it, and
    // an oversized form is still read as far as the file goes. An empty NAME must not block a
    // later one. In the "two forms" row the name comes from the first form and the channels from
    // the second.
    const Case cases[] = {
        {"RIFF instead of FORM", QByteArray("RIFF") + form(commChunk).mid(4), false, ""},
        {"form type WAVE", form(commChunk, "WAVE"), false, ""},
        {"negative chunk size", form(commChunk + QByteArray("NAME\xFF\xFF\xFF\xF0", 8) + "x" + chunk("AUTH", "a")), true, ""},
        {"chunk beyond its form", form(commChunk) + chunk("NAME", "outside"), true, ""},
        {"chunk beyond the file", QByteArray("FORM\x7F\xFF\xFF\xFF", 8) + "AIFF" + commChunk + QByteArray("NAME\x00\x10\x00\x00", 8) + "short", true, ""},
        {"form size beyond the file", QByteArray("FORM\x7F\xFF\xFF\xFF", 8) + "AIFF" + commChunk + chunk("NAME", "Nm"), true, "Nm"},
        {"zero-size chunks", form(chunk("NAME", "") + chunk("AUTH", "") + commChunk + chunk("NAME", "Z")), true, "Z"},
        {"two forms", form(chunk("NAME", "One")) + form(commChunk), true, "One"},
        {"trailing junk", form(commChunk) + "JUNKJUNKJUNK", true, ""},
    };
    for (const Case &c : cases) {
        TAiffMeta meta;
        EXPECT_NO_THROW(readBytes(meta, c.file)) << c.what;
        EXPECT_EQ(meta.Values.Contains("AudioChannels"), c.hasChannels) << c.what;
        EXPECT_EQ(meta.GetValue("Name"), c.name) << c.what;
    }
    TAiffMeta cut;
    // With no rate given, the COMM body is 8 bytes and stops just before the rate. Nothing follows
    // it in the file, so the read runs out and throws.
    EXPECT_THROW(readBytes(cut, form(chunk("COMM", comm(2, 8000, QByteArray()).left(8)))), EMetaReadError);
}

TEST(AiffMeta, ToolFiles)
{
    QTemporaryDir dir;
    const QString soxOut = dir.filePath("s.aiff");
    // A skip returns from the whole test, so without sox the ffmpeg half below is not run either.
    RUN_TOOL_OR_SKIP("sox", (QStringList{"-n", "-r", "22050", "-c", "1", "-b", "16", soxOut, "synth", "3", "sine", "440"}));
    TAiffMeta s;
    s.LoadFromFile(soxOut);
    EXPECT_EQ(s.GetValue("AudioChannels"), "1");
    EXPECT_EQ(s.GetValue("AudioSampleRate"), "22050");
    EXPECT_EQ(s.GetValue("Duration"), "3");

    const QString ffOut = dir.filePath("f.aiff");
    // The write_id3v2 option makes ffmpeg add an ID3 chunk; it is off by default for AIFF. The
    // album check below needs it, as AIFF has no text chunk for an album.
    RUN_TOOL_OR_SKIP("ffmpeg", (QStringList{"-v", "error", "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=2",
                                            "-ac", "2", "-metadata", "title=Named", "-metadata", "album=In ID3",
                                            "-write_id3v2", "1", ffOut}));
    TAiffMeta f;
    f.LoadFromFile(ffOut);
    EXPECT_EQ(f.GetValue("AudioChannels"), "2");
    EXPECT_EQ(f.GetValue("AudioSampleRate"), "48000");
    EXPECT_EQ(f.GetValue("Duration"), "2");
    EXPECT_EQ(f.GetValue("Name"), "Named");
    ASSERT_NE(f.Children.FindByClass<TID3>(), nullptr);
    EXPECT_EQ(f.GetValue("Album"), "In ID3");
}

// ======================================================================

TEST(OggMeta, FieldNameRules)
{
    // The Ogg rule drops spaces, underscores and colons and capitalises the next letter, but keeps
    // a separator at the end. The FLAC rule treats only the underscore this way and drops it at
    // the end too. Both lower the remaining letters.
    const struct {
        const char *in, *ogg, *flac;
    } cases[] = {
        {"ARTIST", "Artist", "Artist"},
        {"ALBUM ARTIST", "AlbumArtist", "Album artist"},
        {"ALBUM_ARTIST", "AlbumArtist", "AlbumArtist"},
        {"REPLAYGAIN_TRACK_GAIN", "ReplaygainTrackGain", "ReplaygainTrackGain"},
        {"itunes:cdb", "ItunesCdb", "Itunes:cdb"},
        {"ENDS_", "Ends_", "Ends"},
        {"TRACKNUMBER", "Tracknumber", "Tracknumber"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OggNormalizeFieldName(c.in), c.ogg) << c.in;
        EXPECT_EQ(FlacNormalizeFieldName(c.in), c.flac) << c.in;
    }
}

TEST(OggMeta, VorbisStreamWithCommentsAcrossPages)
{
    const QByteArray comments = QByteArray("\x03vorbis")
        + commentList({"ALBUM ARTIST=Band", "COVERART=AAAA", "coverArt=BBBB", "REPLAYGAIN_TRACK_GAIN=-1.5 dB",
                       "noequals", QByteArray("TITLE=") + QByteArray(600, 't')})
        + '\x01';
    // The title's 600 letters start at byte 131 of the packet, so the cut at 300 falls inside
    // them. The full title comes out only if the second page, flagged as continued, is joined to
    // the first.
    const QByteArray file = oggPage(0x02, vorbisId(2, 44100))
        + oggPage(0x00, comments.left(300)) + oggPage(0x01, comments.mid(300))  // continued
        + oggPage(0x00, QByteArray("\x05vorbis setup")) + oggPage(0x00, QByteArray(200, '\x42'))
        + oggPage(0x04, QByteArray(100, '\x43'));
    TOggMeta meta;
    readBytes(meta, file);
    EXPECT_EQ(meta.GetValue("AudioChannels"), "2");
    EXPECT_EQ(meta.GetValue("AudioSampleRate"), "44100");
    EXPECT_EQ(meta.GetValue("AlbumArtist"), "Band");
    EXPECT_EQ(meta.GetValue("ReplaygainTrackGain"), "-1.5 dB");
    EXPECT_EQ(meta.GetValue("Title"), QString(600, 't'));
    EXPECT_FALSE(meta.Values.Contains("Coverart"));
    // Channels, rate, AlbumArtist, ReplaygainTrackGain and Title. Both spellings of the cover art
    // field and the entry without an equals sign add nothing.
    EXPECT_EQ(meta.Values.Count(), 5);
}

TEST(OggMeta, OpusAndTheoraHeaders)
{
    TOggMeta opus;
    readBytes(opus, oggPage(0x02, opusHead(2, 48000)) + oggPage(0, QByteArray("OpusTags") + commentList({"ARTIST=Op"})));
    EXPECT_EQ(opus.GetValue("AudioChannels"), "2");
    EXPECT_EQ(opus.GetValue("AudioSampleRate"), "48000");
    EXPECT_EQ(opus.GetValue("Artist"), "Op");

    // The rate is rounded to a whole number: 30000 / 1001 is about 29.97 and gives 30. A zero
    // denominator must not be divided by, and a rate of 4294967295 is expected to be left out.
    const struct {
        std::uint32_t frn, frd;
        const char *rate;
    } cases[] = {{30000, 1001, "30"}, {25, 1, "25"}, {24000, 1001, "24"}, {30, 0, ""}, {0xFFFFFFFF, 1, ""}};
    for (const auto &c : cases) {
        TOggMeta theora;
        readBytes(theora, oggPage(0x02, theoraId(320, 240, c.frn, c.frd))
                              + oggPage(0, QByteArray("\x81theora") + commentList({"TITLE=Clip"})));
        EXPECT_EQ(theora.GetValue("ImageWidth"), "320");
        EXPECT_EQ(theora.GetValue("ImageHeight"), "240");
        EXPECT_EQ(theora.GetValue("FrameRate"), c.rate) << c.frn << "/" << c.frd;
        EXPECT_EQ(theora.GetValue("Title"), "Clip");
    }
}

TEST(OggMeta, EmptyCommentListAndLaterPages)
{
    TOggMeta meta;
    // An empty comment list must not end the search for comments, and an identification header
    // must still be read when it comes after them.
    readBytes(meta, oggPage(0x02, QByteArray("OpusTags") + commentList({}))
                        + oggPage(0, QByteArray("\x03vorbis") + commentList({"TITLE=Later"}))
                        + oggPage(0, opusHead(1, 16000)));
    EXPECT_EQ(meta.GetValue("Title"), "Later");
    EXPECT_EQ(meta.GetValue("AudioSampleRate"), "16000");
}

TEST(OggMeta, PacketAboveLimitIsDropped)
{
    // 17 pages of 65025 bytes: above 1 MiB while the comments are in its first page.
    QByteArray big = QByteArray("\x03vorbis") + commentList({"TITLE=Big"});
    // Padding to 65025 bytes fills the page's segment table with 255s, so the packet does not end
    // on this page.
    big += QByteArray(65025 - big.size(), 'p');
    QByteArray file = oggPage(0x02, vorbisId(1, 8000)) + oggPage(0, big);
    // Together with the first page this makes 17 * 65025 = 1105425 bytes, above the limit of
    // 1048576.
    for (int i = 0; i < 16; ++i)
        file += oggPage(0x01, QByteArray(65025, 'p'));
    // A continuation after the drop is ignored; the next new packet is read.
    file += oggPage(0x01, QByteArray("OpusTags") + commentList({"ARTIST=Ignored"}));
    file += oggPage(0, QByteArray("OpusTags") + commentList({"ALBUM=After"}));
    TOggMeta meta;
    readBytes(meta, file);
    EXPECT_EQ(meta.GetValue("AudioSampleRate"), "8000");
    EXPECT_TRUE(meta.GetValue("Title").isEmpty());
    EXPECT_TRUE(meta.GetValue("Artist").isEmpty());
    EXPECT_EQ(meta.GetValue("Album"), "After");

    // Just below the limit it is read.
    QByteArray fits = QByteArray("\x03vorbis") + commentList({"TITLE=Fits"});
    QByteArray file2 = oggPage(0, fits + QByteArray(65025 - fits.size(), 'p'));
    // One page fewer gives 16 * 65025 = 1040400 bytes, just under the limit. No short segment
    // closes the packet and no new one follows, so it must still be handled when the data ends.
    for (int i = 0; i < 15; ++i)
        file2 += oggPage(0x01, QByteArray(65025, 'p'));
    TOggMeta meta2;
    readBytes(meta2, file2);
    EXPECT_EQ(meta2.GetValue("Title"), "Fits");
}

TEST(OggMeta, JunkAndTruncation)
{
    const QByteArray id = oggPage(0x02, vorbisId(2, 22050));
    const QByteArray tags = oggPage(0, QByteArray("\x03vorbis") + commentList({"TITLE=T"}));
    struct Case {
        const char *what;
        QByteArray file;
        const char *rate, *title;
    };
    // The junk comes in multiples of four bytes, so pages at other offsets are not covered. The
    // cut pages follow complete ones, whose values must be kept. The "lying comment lengths" row
    // claims five entries and gives the second a length of 0xFFFFFFFF; the first must still be
    // read.
    const Case cases[] = {
        {"junk steps of four", QByteArray("JUNK") + id + "JUNKJUNK" + tags, "22050", "T"},
        {"no capture pattern", QByteArray(4096, 'x'), "", ""},
        {"header cut short", id + tags + QByteArray("OggS\x00\x00\x00", 7), "22050", "T"},
        {"body cut short", id + tags + tags.left(tags.size() - 3), "22050", "T"},
        {"lying comment lengths", id + oggPage(0, QByteArray("\x03vorbis") + commentList({"TITLE=T"}, 5) + LE32(0xFFFFFFFF)), "22050", "T"},
        {"empty file", QByteArray(), "", ""},
    };
    for (const Case &c : cases) {
        TOggMeta meta;
        EXPECT_NO_THROW(readBytes(meta, c.file)) << c.what;
        EXPECT_EQ(meta.GetValue("AudioSampleRate"), c.rate) << c.what;
        EXPECT_EQ(meta.GetValue("Title"), c.title) << c.what;
    }
}

TEST(OggMeta, FfmpegFiles)
{
    QTemporaryDir dir;
    const QString vorbis = dir.filePath("v.ogg");
    RUN_TOOL_OR_SKIP("ffmpeg", (QStringList{"-v", "error", "-f", "lavfi", "-i", "sine=sample_rate=44100:duration=1",
                                            "-ac", "2", "-c:a", "libvorbis", "-metadata", "artist=Vörbis",
                                            "-metadata", "album_artist=Band", vorbis}));
    TOggMeta v;
    v.LoadFromFile(vorbis);
    EXPECT_EQ(v.GetValue("AudioChannels"), "2");
    EXPECT_EQ(v.GetValue("AudioSampleRate"), "44100");
    EXPECT_EQ(v.GetValue("Artist"), QStringLiteral("Vörbis"));

    const QString opus = dir.filePath("o.opus");
    RUN_TOOL_OR_SKIP("ffmpeg", (QStringList{"-v", "error", "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=1",
                                            "-c:a", "libopus", "-metadata", "title=Opus Song", opus}));
    TOggMeta o;
    o.LoadFromFile(opus);
    // The sine source yields a single channel, and no -ac option is passed here as there is for
    // the Vorbis file.
    EXPECT_EQ(o.GetValue("AudioChannels"), "1");
    EXPECT_EQ(o.GetValue("AudioSampleRate"), "48000");
    EXPECT_EQ(o.GetValue("Title"), "Opus Song");

    const QString theora = dir.filePath("t.ogv");
    RUN_TOOL_OR_SKIP("ffmpeg", (QStringList{"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=30000/1001:duration=1",
                                            "-c:v", "libtheora", theora}));
    TOggMeta t;
    t.LoadFromFile(theora);
    EXPECT_EQ(t.GetValue("ImageWidth"), "64");
    EXPECT_EQ(t.GetValue("ImageHeight"), "48");
    // The source runs at 30000/1001 frames per second, which is rounded to 30.
    EXPECT_EQ(t.GetValue("FrameRate"), "30");
}
