// Covers metadata/id3 and mp3meta.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/id3.h"
#include "metadata/mp3meta.h"
#include "support/MetaFixtures.h"

using metafix::BE32;

namespace {

// Splits v into four groups of seven bits, lowest group in the last byte, so the top bit of each
// byte stays clear. 300 is 2 x 128 + 44 and becomes 00 00 02 2C. Bits above the 28th are dropped.
QByteArray syncSafe(std::uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i, v >>= 7)
        b[i] = char(v & 0x7F);
    return b;
}

QByteArray be24(std::uint32_t v)
{
    return BE32(v).mid(1);
}

// One frame of a tag of the given version: identifier, size, flags, content.
QByteArray frame(int version, const QByteArray &id, const QByteArray &content, std::uint8_t format = 0)
{
    // These versions have a six-byte frame header with no flag bytes, so format has no effect
    // here.
    if (version <= 2)
        return id + be24(std::uint32_t(content.size())) + content;
    // Plain and syncsafe sizes are the same bytes below 128, so mixing them up shows only with
    // longer content.
    const QByteArray size = version == 4 ? syncSafe(std::uint32_t(content.size())) : BE32(std::uint32_t(content.size()));
    return id + size + QByteArray(1, '\0') + QByteArray(1, char(format)) + content;
}

// The size is syncsafe whatever the version and leaves out the ten header bytes. In flags, the
// tests pass 0x80 for an unsynchronised tag and 0x40 for an extended header.
QByteArray tag(int version, const QByteArray &body, std::uint8_t flags = 0)
{
    return QByteArray("ID3") + char(version) + '\0' + char(flags) + syncSafe(std::uint32_t(body.size())) + body;
}

// A text frame's content: encoding byte then the text bytes.
QByteArray text(int encoding, const QByteArray &bytes)
{
    return QByteArray(1, char(encoding)) + bytes;
}

QByteArray utf16(const QString &s, bool bigEndian)
{
    QByteArray out;
    for (QChar c : s) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        // Starting from an empty QByteArray appends hi and lo as bytes; adding the two chars
        // directly would sum them as integers. Callers add a byte order mark themselves.
        out += bigEndian ? QByteArray() + hi + lo : QByteArray() + lo + hi;
    }
    return out;
}

void readId3(TID3 &id3, const QByteArray &bytes)
{
    TByteReader r = TByteReader::FromBytes(bytes);
    id3.ReadFromStream(r);
}

void readMp3(TMp3Meta &mp3, const QByteArray &bytes)
{
    TByteReader r = TByteReader::FromBytes(bytes);
    mp3.ReadFromStream(r);
}

// Text with encoding 0 depends on the system code page. Fixing it to cp1252 gives the same result
// on each machine, such as € for 0x80.
class Id3Test : public ::testing::Test {
protected:
    void SetUp() override { SetSysCodePage(QStringLiteral("cp1252")); }
    void TearDown() override { ReaderHelpersInit(); }
};

} // namespace

// The key can differ by version: TPE1 in 2.4 is found under Lead performer, TP1 in 2.2 under
// Artist. Literals with zeros inside need an explicit length, or they would end at the first zero.
TEST_F(Id3Test, TextFramesByVersionAndEncoding)
{
    // The USLT row uses this twice: left(4) is the mark plus Z as the descriptor, two zero bytes
    // end it, and the lyric then starts with its own mark.
    const QByteArray bomLE = QByteArray("\xFF\xFE", 2) + utf16(QStringLiteral("Zoë"), false);
    const QByteArray bomBE = QByteArray("\xFE\xFF", 2) + utf16(QStringLiteral("AB"), true);
    const struct {
        int version;
        QByteArray id, content;
        const char *key;
        QString value;
    } cases[] = {
        {3, "TIT2", text(0, QByteArray("Song\0", 5)), "Title", "Song"},
        {3, "TALB", text(0, "Caf\xE9 \x80"), "Album", QStringLiteral("Café €")},
        {4, "TPE1", text(3, "Ren\xC3\xA9"), "Lead performer", QStringLiteral("René")},
        {2, "TP1", text(0, "Band"), "Artist", "Band"},
        {1, "TT2", text(0, "Old"), "Title", "Old"},  // version 1 headers read like 2
        {3, "TCOM", text(1, bomLE + QByteArray(2, '\0')), "Composer", QStringLiteral("Zoë")},
        {3, "TCOM", text(1, bomBE), "Composer", "AB"},
        {3, "TCOM", text(1, utf16("LE", false)), "Composer", "LE"},  // no mark: little-endian
        {4, "TPE2", text(2, utf16(QStringLiteral("Ünd"), true)), "Band", QStringLiteral("Ünd")},
        {3, "WOAR", "http://x.example/\xE9", "Official artist", QStringLiteral("http://x.example/é")},
        {3, "COMM", text(0, QByteArray("eng\0Nice", 8)), "Comments", "Nice"},
        {3, "COMM", text(0, QByteArray("engdesc\0Text", 12)), "Comments", "Text"},
        {4, "USLT", text(1, "eng" + bomLE.left(4) + QByteArray(2, '\0') + bomLE), "Unsynchronised lyric", QStringLiteral("Zoë")},
        {3, "USER", text(0, "engTerms"), "Terms of use", "Terms"},
        {2, "COM", text(0, QByteArray("eng\0Hi", 6)), "Comment", "Hi"},
        {4, "TIT2", text(3, QByteArray("A\0B", 3)), "Title", QString("A") + QChar(0) + "B"},  // multi-value kept
    };
    for (const auto &c : cases) {
        TID3 id3;
        readId3(id3, tag(c.version, frame(c.version, c.id, c.content)));
        EXPECT_EQ(id3.GetValue(c.key), c.value) << c.id.constData() << " v" << c.version;
        EXPECT_EQ(id3.Values.Count(), 1) << c.id.constData();
        EXPECT_EQ(id3.MajorVersion, c.version == 1 ? 2 : c.version);
    }
}

// Each row puts an unusable frame before a good TALB. Album must still arrive, so the reader has
// to step over the bad frame by its size and not end the walk. In the last row 0x41 calls for a
// grouping byte and a four-byte length, five bytes where the content has two.
TEST_F(Id3Test, FramesThatStoreNothing)
{
    const struct {
        int version;
        QByteArray id, content;
        std::uint8_t format;
    } cases[] = {
        {3, "TXXX", text(0, QByteArray("d\0v", 3)), 0},
        {3, "TIT2", text(5, "bad encoding"), 0},
        {3, "TIT2", text(0, "zipped"), 0x80},          // compressed
        {3, "TIT2", text(0, "secret"), 0x40},          // encrypted
        {4, "TIT2", text(3, "zipped"), 0x08},
        {4, "TIT2", text(3, "secret"), 0x04},
        {4, "TIT2", text(3, "   "), 0},                // trimmed to empty
        {3, "COMM", text(0, "en"), 0},                 // shorter than its language code
        {3, "COMM", text(0, "engno terminator"), 0},
        {4, "TIT2", QByteArray("\x03\x01", 2), 0x41},  // flag bytes take more than the frame
    };
    for (const auto &c : cases) {
        TID3 id3;
        readId3(id3, tag(c.version, frame(c.version, c.id, c.content, c.format) + frame(c.version, "TALB", text(0, "After"))));
        EXPECT_EQ(id3.Values.Count(), 1) << c.id.constData();
        EXPECT_EQ(id3.GetValue("Album"), "After") << c.id.constData();
    }
}

// Year comes from TYER or TYE, or from the start of TDRC, so 2004-05-06T07:08 gives 2004. With
// TYER ahead of TDRC in one tag, TYER's 1999 is used.
TEST_F(Id3Test, YearFromTyerOrRecordingTime)
{
    const struct {
        const char *name;
        QByteArray tag;
        const char *year;
    } built[] = {
        {"2.3 TYER", tag(3, frame(3, "TYER", text(0, "1999"))), "1999"},
        {"2.4 TDRC date", tag(4, frame(4, "TDRC", text(3, "2004-05-06T07:08"))), "2004"},
        {"2.4 TDRC year", tag(4, frame(4, "TDRC", text(3, "2011"))), "2011"},
        {"2.2 TYE", tag(2, frame(2, "TYE", text(0, "1987"))), "1987"},
        {"TYER before TDRC", tag(3, frame(3, "TYER", text(0, "1999")) + frame(3, "TDRC", text(0, "2001"))), "1999"},
        {"TDRC without a year", tag(4, frame(4, "TDRC", text(3, "05-06"))), ""},
    };
    for (const auto &c : built) {
        SCOPED_TRACE(c.name);
        TMp3Meta mp3;
        // No audio follows the tag, so this also checks that a sync search without a result
        // neither throws nor loses the tag's values.
        readMp3(mp3, c.tag);
        EXPECT_EQ(mp3.GetValue("Year"), c.year);
    }
    // The recording time keeps its own key.
    TID3 v4;
    readId3(v4, tag(4, frame(4, "TDRC", text(3, "2004-05-06"))));
    EXPECT_EQ(v4.GetValue("Recording time"), "2004-05-06");

    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const struct {
        const char *version, *date, *year;
    } made[] = {{"3", "1999", "1999"}, {"4", "2004-05-06", "2004"}};
    for (const auto &m : made) {
        SCOPED_TRACE(m.version);
        const QString out = dir.filePath(QStringLiteral("y%1.mp3").arg(m.version));
        QProcess p;
        p.start(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "sine=sample_rate=22050:duration=1", "-c:a", "libmp3lame",
                         "-id3v2_version", m.version, "-metadata", QStringLiteral("date=%1").arg(m.date), out});
        // A timeout of 60 seconds or a process that never started fails the test. A nonzero exit
        // code, as from an ffmpeg without libmp3lame, only skips the rest.
        ASSERT_TRUE(p.waitForFinished(60000));
        if (p.exitCode() != 0)
            GTEST_SKIP() << "ffmpeg cannot encode MP3: " << p.readAllStandardError().constData();
        TMp3Meta mp3;
        mp3.LoadFromFile(out);
        EXPECT_EQ(mp3.GetValue("Year"), m.year);
    }
}

TEST_F(Id3Test, FrameFlagPrefixesAreSkipped)
{
    // 2.3 grouping byte; 2.4 grouping byte and data-length indicator.
    TID3 v3;
    // Unless the 07 is skipped, it would be taken for the encoding byte that follows it.
    readId3(v3, tag(3, frame(3, "TIT2", QByteArray(1, '\x07') + text(0, "Grouped"), 0x20)));
    EXPECT_EQ(v3.GetValue("Title"), "Grouped");

    TID3 v4;
    // The grouping byte comes first, then the data length as four syncsafe bytes: 6 for the
    // encoding byte and the five letters of Group.
    readId3(v4, tag(4, frame(4, "TIT2", QByteArray("\x07", 1) + syncSafe(6) + text(3, "Group"), 0x41)));
    EXPECT_EQ(v4.GetValue("Title"), "Group");
}

// A leading number in parentheses becomes its genre name, and in (17)(9) the second number is
// passed over. A bare 17, an empty (), letters and numbers without a name stay as written: 191
// still has a name, 192 does not. Names are compared letter for letter, so Psychadelic must be
// spelled as the reader spells it.
TEST_F(Id3Test, GenreRule)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"(13)", "Pop"}, {"Pop", "Pop"}, {"(255)", "(255)"}, {"(17)Rock", "Rock"}, {"(0)", "Blues"},
        {"(RX)", "(RX)"}, {"17", "17"}, {"(17)(9)", "Rock"}, {"()", "()"}, {"(67)", "Psychadelic"},
        {"(79)", "Hard Rock"}, {"(80)", "Folk"}, {"(147)", "Synthpop"}, {"(148)", "Abstract"},
        {"(189)", "Dubstep"}, {"(191)", "Psybient"}, {"(192)", "(192)"}, {"(-1)", "(-1)"},
    };
    for (const auto &c : cases) {
        TID3 id3;
        readId3(id3, tag(3, frame(3, "TCON", text(0, c.in))));
        EXPECT_EQ(id3.GetValue("Genre"), c.out) << c.in;
    }
    TID3 v2;
    readId3(v2, tag(2, frame(2, "TCO", text(0, "(2)"))));
    EXPECT_EQ(v2.GetValue("Genre"), "Country");
}

TEST_F(Id3Test, WalkEndsAtPaddingAndKeepsFirstValue)
{
    // The ten zero bytes are as long as one 2.3 frame header. A reader taking them for an empty
    // frame would step straight onto TALB and store Hidden, so the empty Album shows that the walk
    // really ended.
    const QByteArray body = frame(3, "TIT2", text(0, "First")) + frame(3, "TIT2", text(0, "Second"))
        + QByteArray(4, '\0') + QByteArray(6, '\0') + frame(3, "TALB", text(0, "Hidden"));
    TID3 id3;
    readId3(id3, tag(3, body));
    EXPECT_EQ(id3.GetValue("Title"), "First");
    EXPECT_TRUE(id3.GetValue("Album").isEmpty());
}

TEST_F(Id3Test, SyncsafeSizesAndExtendedHeaders)
{
    // A 2.4 frame of 300 bytes: its syncsafe size differs from the plain one.
    const QByteArray longTitle(299, 'x');
    TID3 v4;
    readId3(v4, tag(4, frame(4, "TIT2", text(3, longTitle)) + frame(4, "TALB", text(3, "Next"))));
    EXPECT_EQ(v4.GetValue("Title"), QString(longTitle));
    EXPECT_EQ(v4.GetValue("Album"), "Next");

    // Extended headers count inside the tag: 2.3 size after the size field,
    // 2.4 syncsafe size of the whole header.
    TID3 e3;
    // The 6 leaves out its own four bytes, so ten bytes lie before TIT2.
    readId3(e3, tag(3, BE32(6) + QByteArray(6, '\0') + frame(3, "TIT2", text(0, "Ext3")), 0x40));
    EXPECT_EQ(e3.GetValue("Title"), "Ext3");
    TID3 e4;
    // The 6 includes the four size bytes, so only two follow. Counting as in 2.3 would skip ten
    // bytes and land inside the TIT2 header.
    readId3(e4, tag(4, syncSafe(6) + QByteArray("\x01\x00", 2) + frame(4, "TIT2", text(3, "Ext4")), 0x40));
    EXPECT_EQ(e4.GetValue("Title"), "Ext4");
    TID3 lying;
    // The claimed size runs far past the tag, so no frame is read. Taken as a signed 32-bit number
    // it would be -16 and pass a simple upper limit.
    readId3(lying, tag(3, BE32(0xFFFFFFF0) + frame(3, "TIT2", text(0, "x")), 0x40));
    EXPECT_EQ(lying.Values.Count(), 0);
}

TEST_F(Id3Test, UnsynchronisedTagsAreResynced)
{
    // 2.3: the whole tag is unsynchronised, frame sizes count the real bytes.
    // "ÿ" is FF in Latin-1, and the UTF-16 mark FF FE becomes FF 00 FE.
    const QByteArray real = frame(3, "TIT2", text(0, "\xFF\xFF")) + frame(3, "TALB", text(1, QByteArray("\xFF\xFE", 2) + utf16("Ab", false)));
    QByteArray stored;
    // The title content 00 FF FF grows from three bytes to five while its frame header still says
    // 3, because the frames were built before the zeros went in. tag() then counts the stored
    // bytes.
    for (char c : real) {
        stored += c;
        if (std::uint8_t(c) == 0xFF)
            stored += '\0';
    }
    TID3 v3;
    readId3(v3, tag(3, stored, 0x80));
    EXPECT_EQ(v3.GetValue("Title"), QStringLiteral("ÿÿ"));
    EXPECT_EQ(v3.GetValue("Album"), "Ab");

    // 2.4: per frame (format flag 0x02), the size counting the stored bytes.
    TID3 v4;
    // The tag-level flag is clear, so only TIT2 is resynced: its four stored bytes become 00 FF
    // E9. TALB has no flag, and its FF at the very end of the tag must come through unchanged.
    readId3(v4, tag(4, frame(4, "TIT2", text(0, QByteArray("\xFF\x00\xE9", 3)), 0x02) + frame(4, "TALB", text(0, "\xFF"))));
    EXPECT_EQ(v4.GetValue("Title"), QStringLiteral("ÿé"));
    EXPECT_EQ(v4.GetValue("Album"), QStringLiteral("ÿ"));
}

TEST_F(Id3Test, NoTagLeavesStreamAndStoresNothing)
{
    const QByteArray cases[] = {
        QByteArray("ID3\x03\x00\x00\x00\x00", 8),  // fewer than 10 bytes
        QByteArray("ID3\x00\x00\x00\x00\x00\x00\x10", 10) + frame(3, "TIT2", text(0, "v0")),
        QByteArray("ID3\x05\x00\x00\x00\x00\x00\x10", 10) + frame(3, "TIT2", text(0, "v5")),
        QByteArray("ID4\x03\x00\x00\x00\x00\x00\x10", 10) + frame(3, "TIT2", text(0, "magic")),
    };
    for (const QByteArray &c : cases) {
        TID3 id3;
        TByteReader r = TByteReader::FromBytes(c);
        id3.ReadFromStream(r);
        EXPECT_EQ(id3.Values.Count(), 0);
        // The bytes must not be consumed, because a reader such as TMp3Meta still has to search
        // the same stream for audio.
        EXPECT_EQ(r.Position(), 0);
    }
}

TEST_F(Id3Test, LyingSizesStayInsideTheTag)
{
    const QByteArray good = frame(3, "TIT2", text(0, "Kept"));
    // A frame claiming more than the tag holds ends the walk.
    const QByteArray big = QByteArray("TALB") + BE32(0x7FFFFFFF) + QByteArray(2, '\0') + text(0, "x");
    TID3 a;
    readId3(a, tag(3, good + big + frame(3, "TPE1", text(0, "never"))));
    EXPECT_EQ(a.GetValue("Title"), "Kept");
    EXPECT_EQ(a.Values.Count(), 1);

    // A tag claiming 256 MiB in a short file reads what is there and leaves
    // the stream at its end.
    QByteArray hugeTag = QByteArray("ID3\x03\x00\x00", 6) + syncSafe(0x0FFFFFFF) + good;
    TID3 b;
    TByteReader r = TByteReader::FromBytes(hugeTag);
    b.ReadFromStream(r);
    EXPECT_EQ(b.GetValue("Title"), "Kept");
    EXPECT_TRUE(r.AtEnd());

    // A truncated frame header and a zero-size frame are harmless.
    TID3 c;
    // The empty TALB stores nothing, and the three bytes of TPE are too few for a frame header, so
    // the walk ends there.
    readId3(c, tag(3, good + frame(3, "TALB", QByteArray()) + QByteArray("TPE")));
    EXPECT_EQ(c.Values.Count(), 1);
}

TEST_F(Id3Test, StreamIsLeftAfterTheTag)
{
    // The 20 zero bytes count as part of the tag. The frame walk stops at them, yet the stream
    // must end up behind them, at the A of AUDIO.
    const QByteArray t = tag(3, frame(3, "TIT2", text(0, "T")) + QByteArray(20, '\0'));
    TID3 id3;
    TByteReader r = TByteReader::FromBytes(t + "AUDIO");
    id3.ReadFromStream(r);
    EXPECT_EQ(r.Position(), t.size());
}

// In FF FB 90 64 the version bits of FB mean MPEG 1, the rate bits of 90 (mask 0x0C) are 0 and
// give 44100, and the top two bits of 64 are 01, Joint Stereo. A reserved rate index loses the
// rate but keeps the mode; a reserved version gives neither.
TEST_F(Id3Test, Mp3FrameHeaders)
{
    const struct {
        QByteArray header;
        const char *rate, *mode;
    } cases[] = {
        {QByteArray("\xFF\xFB\x90\x64", 4), "44100", "Joint Stereo"},
        {QByteArray("\xFF\xF3\x94\xC4", 4), "24000", "Mono"},     // MPEG 2, index 1
        {QByteArray("\xFF\xE3\x88\x80", 4), "8000", "Dual Channel"},  // MPEG 2.5, index 2
        {QByteArray("\xFF\xFB\x9C\x00", 4), "", "Stereo"},         // rate index 3
        {QByteArray("\xFF\xEB\x90\x64", 4), "", ""},               // reserved version
    };
    for (const auto &c : cases) {
        TMp3Meta mp3;
        // FF 12 is a false start: a sync needs the top three bits of the second byte set, and 12
        // has them clear. The search must go on past it.
        readMp3(mp3, QByteArray(5, '\0') + QByteArray("\xFF\x12", 2) + c.header + QByteArray(10, '\0'));
        EXPECT_EQ(mp3.GetValue("AudioSampleRate"), c.rate) << c.header.toHex().constData();
        EXPECT_EQ(mp3.GetValue("ChannelMode"), c.mode) << c.header.toHex().constData();
    }
}

TEST_F(Id3Test, Mp3SyncSearch)
{
    // A sync split across the search's read chunks is still found.
    QByteArray split(65536, '\0');
    split += QByteArray("\xFF\xFB\x90\xC4", 4);
    TMp3Meta a;
    readMp3(a, split);
    EXPECT_EQ(a.GetValue("ChannelMode"), "Mono");

    // A file of zero bytes yields nothing; so does a sync beyond the search bound.
    TMp3Meta zeros;
    readMp3(zeros, QByteArray(200000, '\0'));
    EXPECT_EQ(zeros.Values.Count(), 0);
    TMp3Meta far;
    // The same header gives 44100 and Joint Stereo in Mp3FrameHeaders; here it starts ten bytes
    // past the bound.
    readMp3(far, QByteArray(TMp3Meta::MaxSyncSearch + 10, '\0') + QByteArray("\xFF\xFB\x90\x64", 4));
    EXPECT_EQ(far.Values.Count(), 0);

    // A file ending right after the sync ends with the stream's error.
    TMp3Meta cut;
    // Finding no sync is not an error, but a sync without the two header bytes after it is. Those
    // bytes hold the rate and the mode, so nothing has been stored by then.
    EXPECT_THROW(readMp3(cut, QByteArray("\0\xFF\xFB", 3)), EMetaReadError);
    EXPECT_EQ(cut.Values.Count(), 0);
}

TEST_F(Id3Test, Mp3WithTagAttachesChild)
{
    // The frame search starts after the tag: the FF FB inside the tag's text is not taken.
    const QByteArray t = tag(3, frame(3, "TIT2", text(0, "\xFF\xFBX")));
    TMp3Meta mp3;
    readMp3(mp3, t + QByteArray("\xFF\xF3\x94\x44", 4));
    const TID3 *id3 = mp3.Children.FindByClass<TID3>();
    ASSERT_NE(id3, nullptr);
    EXPECT_EQ(id3->Priority, 1);
    EXPECT_EQ(mp3.GetValue("Title"), QStringLiteral("ÿûX"));
    EXPECT_EQ(mp3.GetValue("AudioSampleRate"), "24000");
    EXPECT_EQ(mp3.GetValue("ChannelMode"), "Joint Stereo");
}

TEST_F(Id3Test, TruncatedMp3KeepsTagValues)
{
    QByteArray t = tag(4, frame(4, "TIT2", text(3, "Whole")) + frame(4, "TALB", text(3, "Cut off here")));
    // The sizes in the headers stay as they were. TALB declares 13 bytes and 8 are left, so it is
    // dropped whole and not stored as a shorter text; TIT2 before it is kept.
    t.chop(5);
    TMp3Meta mp3;
    readMp3(mp3, t);
    EXPECT_EQ(mp3.GetValue("Title"), "Whole");
    EXPECT_TRUE(mp3.GetValue("Album").isEmpty());
}

// These tags come from ffmpeg and not from the helpers above, so a mistake shared by helpers and
// reader would show here.
TEST_F(Id3Test, FfmpegMp3)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const struct {
        const char *version;
        const char *major;
    } cases[] = {{"3", "3"}, {"4", "4"}};
    for (const auto &c : cases) {
        const QString out = dir.filePath(QStringLiteral("v%1.mp3").arg(c.version));
        QProcess p;
        p.start(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=1",
                         "-ac", "1", "-c:a", "libmp3lame", "-id3v2_version", c.version,
                         "-metadata", "title=Tëst Song", "-metadata", "artist=Nim Band",
                         "-metadata", "genre=Pop", "-metadata", "track=3/9", out});
        ASSERT_TRUE(p.waitForFinished(60000));
        if (p.exitCode() != 0)
            GTEST_SKIP() << "ffmpeg cannot encode MP3: " << p.readAllStandardError().constData();
        TMp3Meta mp3;
        mp3.LoadFromFile(out);
        const TID3 *id3 = mp3.Children.FindByClass<TID3>();
        ASSERT_NE(id3, nullptr);
        EXPECT_EQ(QString::number(id3->MajorVersion), c.major);
        EXPECT_EQ(mp3.GetValue("Title"), QStringLiteral("Tëst Song"));
        EXPECT_EQ(mp3.GetValue("Lead performer"), "Nim Band");
        EXPECT_EQ(mp3.GetValue("Genre"), "Pop");
        EXPECT_EQ(mp3.GetValue("Track number"), "3/9");
        EXPECT_EQ(mp3.GetValue("AudioSampleRate"), "22050");
        EXPECT_EQ(mp3.GetValue("ChannelMode"), "Mono");
    }
}
