/*
 * Checks what TAsfMeta extracts from ASF files: dates, durations, stream kinds, picture size and
 * named attributes. Helpers build a file from the inside out: payload helpers fill an object,
 * asfFile puts the objects behind a header, and read feeds the bytes to the parser from memory,
 * after which the tests look at the stored values. Other tests have ffmpeg produce real files and
 * are skipped when it cannot. The last group feeds damaged headers, objects and lengths and tells
 * apart input that ends the parse quietly from input that throws EMetaReadError.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "metadata/ByteReader.h"
#include "metadata/asfmeta.h"
#include "support/MetaFixtures.h"

using metafix::LE16;
using metafix::LE32;

namespace {

QByteArray LE64(std::uint64_t v)
{
    // The low half comes first, as little-endian order asks.
    return LE32(std::uint32_t(v)) + LE32(std::uint32_t(v >> 32));
}

QByteArray guid(const char *text)
{
    return TAsfMeta::GuidBytes(text);
}

const char *const kHeader = "75B22630-668E-11CF-A6D9-00AA0062CE6C";
const char *const kFileProperties = "8CABDCA1-A947-11CF-8EE4-00C00C205365";
const char *const kStreamProperties = "B7DC0791-A9B7-11CF-8EE6-00C00C205365";
const char *const kExtendedContent = "D2D0A440-E307-11D2-97F0-00A0C95EA850";
const char *const kAudioMedia = "F8699E40-5B4D-11CF-A8FD-00805F5C442B";
const char *const kVideoMedia = "BC19EFC0-5B4D-11CF-A8FD-00805F5C442B";
const char *const kContentDescription = "75B22633-668E-11CF-A6D9-00AA0062CE6C";

QByteArray object(const char *id, const QByteArray &payload)
{
    // The size field counts the object's own 24 bytes (16 for the id, 8 for the size) as well as
    // the payload. An 80-byte payload therefore gives 104.
    return guid(id) + LE64(std::uint64_t(payload.size()) + 24) + payload;
}

// The header takes 30 bytes itself: id 16, size 8, count 4 and two more. Its size covers the
// objects but not the trailing D bytes. Several tests pass more objects than the default count of
// 1 and expect all of them to be read, so the parser has to walk by size and not by count.
QByteArray asfFile(const QByteArray &objects, int count = 1)
{
    return guid(kHeader) + LE64(std::uint64_t(objects.size()) + 30) + LE32(std::uint32_t(count)) + "\x01\x02"
           + objects + QByteArray(50, 'D');  // a data object follows the header
}

// Preroll in milliseconds.
QByteArray fileProperties(std::uint64_t created, std::uint64_t playDuration, std::uint64_t preroll = 0)
{
    // Creation date and play duration are in units of 100 ns, unlike the preroll. The payload is
    // 80 bytes long; a field added or dropped here shifts those behind it.
    return object(kFileProperties, QByteArray(24, '\0') + LE64(created) + LE64(7) + LE64(playDuration)
                                       + LE64(playDuration) + LE64(preroll) + QByteArray(16, '\0'));
}

// No terminator is added; callers append LE16(0) where the text needs one.
QByteArray utf16(const QString &s)
{
    QByteArray b;
    for (QChar c : s)
        b += LE16(c.unicode());
    return b;
}

QByteArray descriptor(const QString &name, std::uint16_t type, const QByteArray &value)
{
    // The name's length is in bytes and includes its two-byte terminator, so "Big" is stored with
    // length 8.
    const QByteArray n = utf16(name) + LE16(0);
    return LE16(std::uint16_t(n.size())) + n + LE16(type) + LE16(std::uint16_t(value.size())) + value;
}

QByteArray extendedContent(std::initializer_list<QByteArray> descriptors)
{
    QByteArray p = LE16(std::uint16_t(descriptors.size()));
    for (const QByteArray &d : descriptors)
        p += d;
    return object(kExtendedContent, p);
}

QByteArray streamProperties(const char *type, const QByteArray &typeData, const QByteArray &errorData = {})
{
    // Both lengths stand before the data they describe: 54 fixed bytes, then the type data, then
    // the error data.
    return object(kStreamProperties, guid(type) + QByteArray(24, '\0') + LE32(std::uint32_t(typeData.size()))
                                         + LE32(std::uint32_t(errorData.size())) + QByteArray(6, '\0') + typeData
                                         + errorData);
}

QByteArray videoTypeData(std::uint32_t w, std::uint32_t h)
{
    return LE32(w) + LE32(h) + QByteArray(3, '\0') + QByteArray(40, 'B');
}

// When the parser throws, the exception passes through but meta stays with the caller, so tests
// can still look at the values read before the fault.
void read(TAsfMeta &meta, const QByteArray &bytes)
{
    TByteReader r = TByteReader::FromBytes(bytes);
    meta.ReadFromStream(r);
}

// False covers a missing program, a failed or crashed run and one that takes over two minutes; the
// callers then skip their test.
bool runTool(const QString &program, const QStringList &args)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        return false;
    QProcess p;
    p.start(exe, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TEST(AsfGuid, MixedEndianForm)
{
    // The first three groups of the text are stored with their bytes reversed (75B22630 becomes
    // 3026b275), the last eight bytes in the order they are written.
    EXPECT_EQ(guid(kHeader).toHex(), "3026b2758e66cf11a6d900aa0062ce6c");
}

TEST(AsfFileProperties, DurationAndCreationDate)
{
    // Dates count from 1601. The 13,353,683,696 seconds below, less the 11,644,473,600 between
    // 1601 and 1970, give the Unix time 1,709,210,096, which is 2024-02-29 12:34:56. A duration of
    // zero stores no value.
    const struct {
        std::uint64_t created, duration;
        const char *date, *seconds;
    } cases[] = {
        {0, 1'234'567'890, "1601-01-01 00:00:00", "123"},
        {0, 1'235'000'000, "1601-01-01 00:00:00", "124"},  // 123.5 to the even neighbour
        {0, 1'225'000'000, "1601-01-01 00:00:00", "122"},  // 122.5 too
        {0, 0, "1601-01-01 00:00:00", ""},
        // 2024-02-29 12:34:56 plus 0.6 s, which rounds up a second.
        {(13'353'683'696ULL) * 10'000'000 + 6'000'000, 10'000'000, "2024-02-29 12:34:57", "1"},
        // Past the year 9999 no date is stored.
        {~0ULL, 10'000'000, "", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date);
        TAsfMeta meta;
        read(meta, asfFile(fileProperties(c.created, c.duration)));
        EXPECT_EQ(meta.GetValue("CreationDate"), c.date);
        EXPECT_EQ(meta.GetValue("Duration"), c.seconds);
    }
}

TEST(AsfExtendedContent, AttributesByType)
{
    TAsfMeta meta;
    // The content description in front is an object this test expects no values from; the parser
    // has to step over it to reach the attributes.
    read(meta, asfFile(object(kContentDescription, QByteArray(10, '\0'))
                       + extendedContent({
                           descriptor("WM/AlbumArtist", 0, utf16(" Band ") + LE16(0)),
                           descriptor("IsVBR", 2, LE32(1)),
                           descriptor("WM/Picture", 1, "\x89PNG...."),
                           descriptor("WM/TrackNumber", 3, LE32(7)),
                           descriptor("Big", 4, LE64(5'000'000'000ULL)),
                           descriptor("WM/Short", 5, LE16(65535)),
                           descriptor("Odd", 9, "abcd"),
                           descriptor("Empty", 0, LE16(0)),
                           descriptor("WM/AlbumArtist", 0, utf16("Second") + LE16(0)),
                       })));
    // The WM/ prefix is dropped and blanks around the text are trimmed. Of two attributes with the
    // same name the first one stays, so "Second" does not appear.
    EXPECT_EQ(meta.GetValue("AlbumArtist"), "Band");
    EXPECT_EQ(meta.GetValue("IsVBR"), "1");
    EXPECT_EQ(meta.GetValue("TrackNumber"), "7");
    EXPECT_EQ(meta.GetValue("Big"), "5000000000");
    EXPECT_EQ(meta.GetValue("Short"), "65535");
    // Binary data, the unknown type 9 and an empty text leave no entry at all. WM/AlbumArtist is
    // absent because it is stored under its short name only.
    for (const char *absent : {"Picture", "WM/Picture", "Odd", "Empty", "WM/AlbumArtist"})
        EXPECT_FALSE(meta.Values.Contains(absent)) << absent;
}

TEST(AsfStreamProperties, VideoAndAudio)
{
    TAsfMeta video;
    // The audio stream carries 8 bytes of error data behind its type data, so the video after it
    // is found only if the walk goes by the object's size.
    read(video, asfFile(streamProperties(kAudioMedia, QByteArray(18, 'a'), QByteArray(8, 'e'))
                        + streamProperties(kVideoMedia, videoTypeData(1280, 720))
                        + streamProperties(kVideoMedia, videoTypeData(640, 480))));
    EXPECT_EQ(video.GetValue("HasVideo"), "1");
    EXPECT_EQ(video.GetValue("HasAudio"), "1");
    // The first video stream sets the picture size; the 640x480 one after it changes nothing.
    EXPECT_EQ(video.GetValue("ImageWidth"), "1280");
    EXPECT_EQ(video.GetValue("ImageHeight"), "720");

    TAsfMeta audio;
    read(audio, asfFile(streamProperties(kAudioMedia, QByteArray(18, 'a'))));
    // A count of 1 shows that HasVideo is not stored for a file without video, not even as 0.
    EXPECT_EQ(audio.Values.Count(), 1);
    EXPECT_EQ(audio.GetValue("HasAudio"), "1");
}

TEST(AsfRealFiles, FromFfmpeg)
{
    QTemporaryDir dir;
    const QString wmv = dir.filePath("clip.wmv"), wma = dir.filePath("tone.wma");
    if (!runTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=1280x720:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                            "-t", "1", "-c:v", "wmv2", "-c:a", "wmav2", "-metadata", "album_artist=Band",
                            "-metadata", "album=Holiday", "-metadata", "creation_time=2024-02-29T12:34:56Z", wmv})
        || !runTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                               "sine=sample_rate=44100", "-t", "3", "-c:a", "wmav2", wma}))
        GTEST_SKIP() << "ffmpeg is not available";
    TAsfMeta video;
    video.LoadFromFile(wmv);
    EXPECT_EQ(video.GetValue("HasVideo"), "1");
    EXPECT_EQ(video.GetValue("HasAudio"), "1");
    EXPECT_EQ(video.GetValue("ImageWidth"), "1280");
    EXPECT_EQ(video.GetValue("ImageHeight"), "720");
    EXPECT_EQ(video.GetValue("AlbumArtist"), "Band");
    EXPECT_EQ(video.GetValue("AlbumTitle"), "Holiday");
    EXPECT_EQ(video.GetValue("CreationDate"), "2024-02-29 12:34:56");
    EXPECT_EQ(video.GetValue("Duration"), "1");

    TAsfMeta audio;
    audio.LoadFromFile(wma);
    EXPECT_EQ(audio.GetValue("HasAudio"), "1");
    EXPECT_EQ(audio.GetValue("HasVideo"), "");
    EXPECT_EQ(audio.GetValue("Duration"), "3");
}

TEST(AsfFileProperties, PrerollIsNotPartOfTheDuration)
{
    // The preroll is taken off before rounding: 10.53 s less 3.1 s is 7.43 s, which gives 7. In
    // the last case the preroll times 10,000 would wrap to just below the largest 64-bit number
    // and leave a small false remainder instead of none.
    const struct {
        std::uint64_t duration, preroll;
        const char *seconds;
    } built[] = {
        {105'300'000, 3100, "7"},        // 10.53 s played, 7.43 s heard
        {100'000'000, 0, "10"},
        {45'000'000, 2000, "2"},         // 2.5 s to the even neighbour
        {10'000'000, 3100, ""},          // a preroll longer than the file
        {~0ULL, ~0ULL, ""},              // no overflow
    };
    for (const auto &c : built) {
        SCOPED_TRACE(c.duration);
        TAsfMeta meta;
        read(meta, asfFile(fileProperties(0, c.duration, c.preroll)));
        EXPECT_EQ(meta.GetValue("Duration"), c.seconds);
    }

    // ffmpeg writes a preroll of 3.1 s into every file.
    QTemporaryDir dir;
    // The lengths are chosen so that a preroll left in would show: 7.4 s would become 10.5 and
    // 12.6 s would become 15.7, and neither rounds to the expected value.
    const struct {
        const char *name, *length, *seconds;
        QStringList codec;
    } made[] = {
        {"tone.wma", "7.4", "7", {"-c:a", "wmav2"}},
        {"long.wma", "12.6", "13", {"-c:a", "wmav1"}},
    };
    for (const auto &m : made) {
        SCOPED_TRACE(m.name);
        const QString path = dir.filePath(m.name);
        if (!runTool("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           "sine=sample_rate=44100", "-t", m.length}
                                   + m.codec + QStringList{path}))
            GTEST_SKIP() << "ffmpeg is not available";
        TAsfMeta meta;
        meta.LoadFromFile(path);
        EXPECT_EQ(meta.GetValue("Duration"), m.seconds);
    }
}

TEST(AsfMalformed, WrongSignatureAndLyingSizes)
{
    {
        QByteArray bytes = asfFile(fileProperties(0, 1'234'567'890));
        // One flipped bit makes the signature wrong. That is not an error: the parser stores
        // nothing and does not throw, and a file shorter than the signature is treated the same
        // way.
        bytes[0] = char(bytes[0] ^ 1);
        TAsfMeta meta;
        read(meta, bytes);
        EXPECT_TRUE(meta.Values.IsEmpty());
        TAsfMeta shortFile;
        read(shortFile, guid(kHeader).left(10));
        EXPECT_TRUE(shortFile.Values.IsEmpty());
    }
    // Objects whose size is below 24 or beyond the header end the walk; earlier ones stay.
    for (std::uint64_t size : {std::uint64_t(0), std::uint64_t(23), std::uint64_t(1) << 63, ~std::uint64_t(0)}) {
        // Sizes 0 and 23 could keep the walk in place or send it back into the same object; the
        // two huge ones turn negative as signed numbers or overflow when added to a position. The
        // valid file properties behind the bad object must stay unread, hence the empty duration.
        const QByteArray bad = guid(kFileProperties) + LE64(size) + QByteArray(80, '\0');
        TAsfMeta meta;
        read(meta, asfFile(streamProperties(kAudioMedia, {}) + bad + fileProperties(0, 1'234'567'890)));
        EXPECT_EQ(meta.GetValue("HasAudio"), "1");
        EXPECT_EQ(meta.GetValue("Duration"), "") << size;
    }
    // A header that claims more than the file holds, or less than its own fields.
    for (std::uint64_t size : {std::uint64_t(1) << 40, ~std::uint64_t(0), std::uint64_t(10)}) {
        // The true size would be 134 (30 plus an object of 104). With a false one the error comes
        // before the objects are read, so no value is stored.
        const QByteArray bytes = guid(kHeader) + LE64(size) + LE32(1) + "\x01\x02" + fileProperties(0, 10'000'000);
        TAsfMeta meta;
        EXPECT_THROW(read(meta, bytes), EMetaReadError);
        EXPECT_TRUE(meta.Values.IsEmpty());
    }
    // Descriptor lengths that pass their object raise the read error; earlier values stay.
    {
        // The count promises two descriptors. The first is whole; the second claims a name of
        // 60,000 bytes where two are left.
        QByteArray p = LE16(2) + descriptor("First", 0, utf16("kept") + LE16(0)) + LE16(60000) + utf16("x");
        TAsfMeta meta;
        EXPECT_THROW(read(meta, asfFile(object(kExtendedContent, p))), EMetaReadError);
        EXPECT_EQ(meta.GetValue("First"), "kept");
    }
    {
        // Here the name is sound and the value's length is the false one, so the error comes from
        // the other length check.
        QByteArray p = LE16(1) + LE16(4) + utf16("ab") + LE16(0) + LE16(60000) + utf16("x");
        TAsfMeta meta;
        EXPECT_THROW(read(meta, asfFile(object(kExtendedContent, p))), EMetaReadError);
    }
    // Stream properties whose type data passes the object.
    {
        // The type data claims 0xFFFFFFFF bytes and none follow.
        QByteArray p = guid(kVideoMedia) + QByteArray(24, '\0') + LE32(0xFFFFFFFF) + LE32(0) + QByteArray(6, '\0');
        TAsfMeta meta;
        EXPECT_THROW(read(meta, asfFile(object(kStreamProperties, p))), EMetaReadError);
    }
}

TEST(AsfMalformed, TruncatedFileKeepsWhatWasRead)
{
    const QByteArray full = asfFile(fileProperties(0, 1'234'567'890) + streamProperties(kAudioMedia, {}));
    // Cuts the 262-byte file at each shorter length, so the end falls inside every field once. The
    // parser may return or throw EMetaReadError; an exception of another type is not caught here
    // and fails the test.
    for (qsizetype cut = 0; cut < full.size(); ++cut) {
        TAsfMeta meta;
        try {
            read(meta, full.left(cut));
        } catch (const EMetaReadError &) {
        }
    }
    // The uncut bytes parse fully, which shows that the loop worked on a valid file.
    TAsfMeta whole;
    read(whole, full);
    EXPECT_EQ(whole.GetValue("Duration"), "123");
    EXPECT_EQ(whole.GetValue("HasAudio"), "1");
}
