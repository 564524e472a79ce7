/*
 * Builds MP4, QuickTime and HEIF files in memory, atom by atom, and checks what TQtffMeta reads
 * from them. The small builders nest: atom adds size and type, fullAtom adds version and flags,
 * and track, movie and heif assemble whole structures from these. Tests pass the bytes to
 * readBytes, or to readOutcome when a truncated or damaged file may end in a read error. A fixture
 * repeats the main checks on files written by ffmpeg, ExifTool and ImageMagick, and skips where a
 * tool is absent. The last tests feed wrong sizes, extreme nesting, cuts and random byte changes.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "metadata/ByteReader.h"
#include "metadata/exif.h"
#include "metadata/qtffmeta.h"
#include "metadata/xmp.h"
#include "support/MetaFixtures.h"

using metafix::BE16;
using metafix::BE32;

namespace {

// ---- atom builders -------------------------------------------------------

QByteArray u8(int v)
{
    return QByteArray(1, char(v));
}

QByteArray BE64(std::uint64_t v)
{
    return BE32(std::uint32_t(v >> 32)) + BE32(std::uint32_t(v));
}

// The size counts its own 8-byte header, so an atom without payload has size 8. The type must be
// exactly four bytes, since nothing here pads or checks it.
QByteArray atom(const QByteArray &type, const QByteArray &payload)
{
    return BE32(std::uint32_t(8 + payload.size())) + type + payload;
}

QByteArray fullAtom(const QByteArray &type, int version, const QByteArray &payload)
{
    return atom(type, u8(version) + QByteArray(3, '\0') + payload);
}

// The brand occupies bytes 8 to 11 of the file; the cut test below relies on that position.
QByteArray ftyp(const QByteArray &brand)
{
    return atom("ftyp", brand + BE32(0x200) + "isomiso2");
}

// Always writes the 32-bit layout; the version argument changes just the version byte. That suits
// the test of an unknown version, while the 64-bit layout of version 1 has its own builder, mvhd1.
QByteArray mvhd(std::uint32_t created, std::uint32_t modified, std::uint32_t scale, std::uint32_t duration,
                int version = 0)
{
    return fullAtom("mvhd", version, BE32(created) + BE32(modified) + BE32(scale) + BE32(duration)
                                         + QByteArray(80, '\0'));
}

// A version-0 track header (84 data bytes); extra bytes make it another layout.
QByteArray tkhd(int width, int height, int extra = 0)
{
    // Width and height are 16.16 fixed point, hence the shift. Version and flags 4, filler 72 and
    // the two sizes 8 make the 84 data bytes.
    return fullAtom("tkhd", 0, QByteArray(72, '\0') + BE32(std::uint32_t(width) << 16)
                                   + BE32(std::uint32_t(height) << 16) + QByteArray(extra, '\0'));
}

QByteArray hdlr(const QByteArray &handler)
{
    return fullAtom("hdlr", 0, BE32(0) + handler + QByteArray(12, '\0') + u8(0));
}

QByteArray stsdSound(const QByteArray &format, int channels, int sampleSize, int rate)
{
    // The entry is 32 bytes long and its size field adds 4 for itself, giving 36. The rate is also
    // 16.16 fixed point, and the cast to unsigned is needed: 48000 << 16 is 3145728000, more than
    // a signed 32-bit int can hold.
    const QByteArray entry = format + QByteArray(6, '\0') + BE16(1) + QByteArray(8, '\0') + BE16(channels)
        + BE16(sampleSize) + BE32(0) + BE32(std::uint32_t(rate) << 16);
    return fullAtom("stsd", 0, BE32(1) + BE32(std::uint32_t(4 + entry.size())) + entry);
}

// The compressor name is a Pascal string in a fixed 32-byte field: "H.264" takes 1 + 5 bytes and
// 26 zeros. Names must not exceed 31 bytes, or the depth after them would move. The resolutions
// are 72 and 96 so that swapped axes would be noticed.
QByteArray stsdVideo(const QByteArray &format, const QByteArray &name, int depth)
{
    QByteArray nameField = u8(int(name.size())) + name;
    nameField.append(QByteArray(32 - nameField.size(), '\0'));
    const QByteArray entry = format + QByteArray(6, '\0') + BE16(1) + QByteArray(16, '\0') + BE16(640)
        + BE16(480) + BE32(72u << 16) + BE32(96u << 16) + BE32(0) + BE16(1) + nameField + BE16(depth)
        + BE16(0xFFFF);
    return fullAtom("stsd", 0, BE32(1) + BE32(std::uint32_t(4 + entry.size())) + entry);
}

// The handler stands before the sample description, so the reader already knows the kind of track
// when it reaches the stsd atom.
QByteArray track(const QByteArray &header, const QByteArray &handler, const QByteArray &stsd)
{
    return atom("trak", header + atom("mdia", hdlr(handler) + atom("minf", atom("stbl", stsd))));
}

QByteArray movie(const QByteArray &children, const QByteArray &brand = "isom")
{
    return ftyp(brand) + atom("moov", children);
}

// A user-data text item: length, language code, text.
QByteArray udtaText(const QByteArray &name, const QByteArray &text, std::uint16_t language = 0)
{
    return atom(name, BE16(std::uint16_t(text.size())) + BE16(language) + text);
}

// The indicator gives the kind of value: 1 is UTF-8 text, 21 an integer and 0 plain binary. The
// zero word after it is the locale.
QByteArray dataAtom(std::uint32_t indicator, const QByteArray &payload)
{
    return atom("data", BE32(indicator) + BE32(0) + payload);
}

// An entry's size includes its own 8 bytes of size and namespace. Item lists refer to these names
// by position, counted from 1.
QByteArray keysAtom(const QList<QByteArray> &names)
{
    QByteArray entries;
    for (const QByteArray &n : names)
        entries += BE32(std::uint32_t(8 + n.size())) + "mdta" + n;
    return fullAtom("keys", 0, BE32(std::uint32_t(names.size())) + entries);
}

// The sign must be the single byte 0xA9. Typed into a UTF-8 source it would become two bytes, and
// the type would no longer be four bytes long.
QByteArray copyrightSign(const char *letters)
{
    return QByteArray(1, char(0xA9)) + letters;
}

// A TIFF structure holding Make.
QByteArray tiffWithMake(const QByteArray &make)
{
    // Tag 271 is Make in TIFF. The XMP packet below carries the same property, so tests can tell
    // which child supplied a value.
    metafix::TiffBuilder t(true);
    t.Ascii(0, 271, make);
    return t.Build();
}

QByteArray xmpPacket(const QByteArray &make)
{
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
           "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Make=\""
        + make + "\"/></rdf:RDF></x:xmpmeta>";
}

// An HEIF file: items with their payloads in "mdat" (or in "idat" for
// construction method 1), located through a version-1 "iloc".
struct HeifItem {
    std::uint16_t id;
    QByteArray type;         // "Exif", "mime", "hvc1"
    QByteArray contentType;  // for "mime"
    QByteArray payload;
    // Lists the item with an extent count of 0 and leaves its payload out of the file.
    bool noExtent = false;
    // Construction method of the location: 0 counts offsets from the start of the file, 1 from the
    // start of the "idat" data, and 2 refers to other items.
    int method = 0;
    std::uint32_t offsetDelta = 0;  // added to the true offset (lying locations)
};

// Item locations are absolute, yet they depend on the length of the atoms that hold them. The
// header is therefore built twice: once with offset 0 to measure it, then with the real start of
// the media data, 8 bytes past the header for the "mdat" size and type. Both passes have equal
// length because the offsets are fixed 32-bit fields.
QByteArray heif(const QList<HeifItem> &items, const QList<std::pair<int, int>> &extents = {})
{
    const auto build = [&](std::uint32_t mdatData) {
        QByteArray infe;
        for (const HeifItem &it : items) {
            // A version-2 entry: id, protection index 0, type and an empty name ended by a zero. A
            // "mime" item adds its content type and an empty encoding, both zero-terminated.
            QByteArray body = BE16(it.id) + BE16(0) + it.type + u8(0);
            if (it.type == "mime")
                body += it.contentType + u8(0) + u8(0);
            infe += fullAtom("infe", 2, body);
        }
        // 0x44 announces 4-byte offsets and 4-byte lengths; the following 0x00 means no base
        // offset and no extent index. Changing these would require changing the fields written in
        // the loop.
        QByteArray iloc = u8(0x44) + u8(0x00) + BE16(std::uint16_t(items.size()));
        std::uint32_t inMdat = 0, inIdat = 0;
        QByteArray idat;
        for (const HeifItem &it : items) {
            iloc += BE16(it.id) + BE16(std::uint16_t(it.method)) + BE16(0);
            if (it.noExtent) {
                iloc += BE16(0);
                continue;
            }
            // The two kinds of storage are counted separately, because an "idat" offset starts at
            // 0 regardless of where the atom ends up in the file.
            const std::uint32_t at = it.method == 1 ? inIdat : mdatData + inMdat;
            iloc += BE16(1) + BE32(at + it.offsetDelta) + BE32(std::uint32_t(it.payload.size()));
            if (it.method == 1) {
                idat += it.payload;
                inIdat += std::uint32_t(it.payload.size());
            } else {
                inMdat += std::uint32_t(it.payload.size());
            }
        }
        QByteArray ipco;
        for (const auto &[w, h] : extents)
            ipco += fullAtom("ispe", 0, BE32(std::uint32_t(w)) + BE32(std::uint32_t(h)));
        QByteArray meta = hdlr("pict") + fullAtom("iinf", 0, BE16(std::uint16_t(items.size())) + infe)
            + fullAtom("iloc", 1, iloc) + atom("iprp", atom("ipco", ipco));
        // The data comes after "iloc" in the meta atom, so the reader meets a location before the
        // bytes it refers to.
        if (!idat.isEmpty())
            meta += atom("idat", idat);
        return ftyp("heic") + fullAtom("meta", 0, meta);
    };
    const QByteArray head = build(0);
    QByteArray mdat;
    for (const HeifItem &it : items)
        if (it.method == 0 && !it.noExtent)
            mdat += it.payload;
    return build(std::uint32_t(head.size() + 8)) + atom("mdat", mdat);
}

// The offset 6 skips the "Exif" mark and its two zeros to reach the TIFF header. The explicit
// length 6 keeps those zeros, which a plain C string would lose.
QByteArray exifItem(const QByteArray &make)
{
    return BE32(6) + QByteArray("Exif\0\0", 6) + tiffWithMake(make);
}

// ---- reading -------------------------------------------------------------

void readBytes(TQtffMeta &meta, const QByteArray &bytes)
{
    TByteReader r = TByteReader::FromBytes(bytes);
    meta.ReadFromStream(r);
}

// Reads and reports how the read ended: "" normally, "read error" for the
// stream's error; any other exception fails the calling test.
QString readOutcome(TQtffMeta &meta, const QByteArray &bytes)
{
    try {
        readBytes(meta, bytes);
    } catch (const EMetaReadError &) {
        return QStringLiteral("read error");
    }
    return {};
}

bool haveTool(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// False covers a program that does not start, a run longer than two minutes, a crash and a nonzero
// exit code.
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// ---- files made by ffmpeg, ExifTool and ImageMagick ----------------------

class QtffFromTools : public ::testing::Test {
protected:
    // Supplies one second of 320x240 test picture and a 48 kHz sine tone. The caller's arguments
    // follow the inputs, so ffmpeg applies them to the output. An empty result means that the run
    // failed.
    QString ffmpeg(const QStringList &args, const QString &name)
    {
        const QString path = dir.filePath(name);
        const QStringList base{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1",
                               "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"};
        return run("ffmpeg", base + args + QStringList{path}) ? path : QString();
    }
    QTemporaryDir dir;
};

TEST_F(QtffFromTools, Mp4AndMovTrackFactsAndTexts)
{
    if (!haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const QStringList tags{"-metadata", "title=Sommer Café", "-metadata", "artist=Tester"};
    const QString mp4 = ffmpeg(QStringList{"-ac", "2", "-c:v", "mpeg4", "-c:a", "aac"} + tags, "a.mp4");
    const QString mov = ffmpeg(QStringList{"-ar", "44100", "-c:v", "mpeg4", "-c:a", "pcm_s16le"} + tags, "a.mov");
    // A missing ffmpeg skips the test, but an ffmpeg that is present and fails to make the file is
    // a failure.
    ASSERT_FALSE(mp4.isEmpty());
    ASSERT_FALSE(mov.isEmpty());

    // The two rows differ in channels, rate and sample format, so a value that came from a fixed
    // default would show. The brand is stored as "qt" although the file pads it with blanks to
    // four characters.
    const struct {
        QString path;
        const char *brand, *audio, *channels, *rate;
    } cases[] = {
        {mp4, "isom", "mp4a", "2", "48000"},  // item list in udta/meta
        {mov, "qt", "sowt", "1", "44100"},    // user-data texts under an ISO language code
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        TQtffMeta meta;
        meta.LoadFromFile(c.path);
        EXPECT_EQ(meta.GetValue("HeaderFileType"), c.brand);
        EXPECT_EQ(meta.GetValue("Duration"), "1");
        EXPECT_EQ(meta.GetValue("ImageWidth"), "320");
        EXPECT_EQ(meta.GetValue("ImageHeight"), "240");
        EXPECT_EQ(meta.GetValue("CompressorID"), "mp4v");
        // Compared by its ending, which leaves room for whatever the encoder writes before the
        // codec name.
        EXPECT_TRUE(meta.GetValue("CompressorName").endsWith("mpeg4")) << meta.GetValue("CompressorName").toStdString();
        EXPECT_EQ(meta.GetValue("XResolution"), "72");
        EXPECT_EQ(meta.GetValue("AudioFormat"), c.audio);
        EXPECT_EQ(meta.GetValue("AudioChannels"), c.channels);
        EXPECT_EQ(meta.GetValue("AudioSampleType"), "16bit");
        EXPECT_EQ(meta.GetValue("AudioSampleRate"), c.rate);
        EXPECT_EQ(meta.GetValue("Title"), QString::fromUtf8("Sommer Café"));
        EXPECT_EQ(meta.GetValue("Artist"), "Tester");
        // ffmpeg writes creation times of 0.
        EXPECT_EQ(meta.GetValue("CreationTime"), "");
    }
}

TEST_F(QtffFromTools, PositionsFromKeysAndUserDataAndXmpAtom)
{
    if (!haveTool("ffmpeg") || !haveTool("exiftool"))
        GTEST_SKIP() << "ffmpeg or exiftool is not installed";
    const QString mp4 = ffmpeg({"-c:v", "mpeg4", "-c:a", "aac"}, "k.mp4");
    const QString mov = ffmpeg({"-c:v", "mpeg4", "-c:a", "pcm_s16le"}, "u.mov");
    ASSERT_FALSE(mp4.isEmpty());
    ASSERT_FALSE(mov.isEmpty());
    ASSERT_TRUE(run("exiftool", {"-q", "-overwrite_original", "-Keys:GPSCoordinates=35.6895, 139.6917, 35",
                                 "-Keys:Make=Nimcam", mp4}));
    ASSERT_TRUE(run("exiftool", {"-q", "-overwrite_original", "-UserData:GPSCoordinates=48.8577, 2.2950, 35",
                                 "-XMP:Creator=Xmp Person", mov}));

    TQtffMeta keys;
    keys.LoadFromFile(mp4);
    EXPECT_EQ(keys.GetValue("Make"), "Nimcam");
    // 35.6895 degrees leaves 0.6895 x 60 = 41.37 minutes, and 0.37 x 60 = 22.20 seconds.
    EXPECT_EQ(keys.GetValue("GPSLatitude"), "35 deg 41' 22.20\" N");
    EXPECT_EQ(keys.GetValue("GPSLongitude"), "139 deg 41' 30.12\" E");
    EXPECT_EQ(keys.GetValue("GPSAltitude"), "35.000");
    // The position text is split into the GPS values and not kept under its own name. Values looks
    // at this object alone, without the children.
    EXPECT_EQ(keys.Values.Value("LocationISO6709"), "");

    TQtffMeta udta;
    udta.LoadFromFile(mov);
    EXPECT_EQ(udta.GetValue("GPSLatitude"), "48 deg 51' 27.72\" N");
    EXPECT_EQ(udta.GetValue("GPSLongitude"), "2 deg 17' 42.00\" E");
    // The user-data position is likewise replaced by its parts.
    EXPECT_EQ(udta.Values.Value("GPSCoordinates"), "");
    ASSERT_NE(udta.Children.FindByClass<TXmp>(), nullptr);
    EXPECT_EQ(udta.GetValue("Creator"), "Xmp Person");
}

TEST_F(QtffFromTools, HeicWithExifAndXmpItems)
{
    const QString path = dir.filePath("h.heic");
    QString error;
    if (!metafix::RunConvert({"-size", "64x48", "xc:red"}, path, &error) || !haveTool("exiftool"))
        GTEST_SKIP() << "ImageMagick with HEIC or exiftool is not available: " << error.toStdString();
    ASSERT_TRUE(run("exiftool", {"-q", "-overwrite_original", "-Exif:Make=Nimcam", "-XMP:Creator=Xmp Person", path}));
    TQtffMeta meta;
    meta.LoadFromFile(path);
    EXPECT_EQ(meta.GetValue("HeaderFileType"), "heic");
    EXPECT_EQ(meta.GetValue("ImageWidth"), "64");
    ASSERT_NE(meta.Children.FindByClass<TExif>(), nullptr);
    ASSERT_NE(meta.Children.FindByClass<TXmp>(), nullptr);
    // ExifTool wrote Make to EXIF alone and Creator to XMP alone, so these two values show that
    // both items were located and read.
    EXPECT_EQ(meta.GetValue("Make"), "Nimcam");
    EXPECT_EQ(meta.GetValue("Creator"), "Xmp Person");
}

TEST_F(QtffFromTools, TruncatedFileKeepsWhatWasRead)
{
    if (!haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    // faststart moves the movie atom in front of the media data. Both cuts below need that order,
    // and the ASSERTs on the positions check it.
    const QString mp4 = ffmpeg({"-c:v", "mpeg4", "-c:a", "aac", "-metadata", "title=Cut", "-movflags", "+faststart"},
                               "t.mp4");
    ASSERT_FALSE(mp4.isEmpty());
    const QByteArray whole = metafix::ReadFileBytes(mp4);
    // indexOf finds the type field; the atom starts 4 bytes earlier, at its size.
    const qsizetype moov = whole.indexOf("moov") - 4;
    const qsizetype mdat = whole.indexOf("mdat") - 4;
    ASSERT_GT(moov, 0);
    ASSERT_GT(mdat, moov);
    // A cut inside the movie atom leaves the brand read before it.
    for (qsizetype cut = moov; cut < mdat; ++cut) {
        TQtffMeta meta;
        // The outcome is ignored on purpose: a cut may end quietly or with a read error, and in
        // both cases the brand must be there.
        readOutcome(meta, whole.left(cut));
        ASSERT_EQ(meta.GetValue("HeaderFileType"), "isom") << cut;
    }
    // A cut in the media data keeps the whole movie atom, also from a file.
    const QString cutPath = dir.filePath("cut.mp4");
    // Keeps the first 100 bytes of the media atom, header included. LoadFromFile must not throw
    // here, because nothing catches it.
    ASSERT_TRUE(metafix::WriteFileBytes(cutPath, whole.left(mdat + 100)));
    TQtffMeta meta;
    meta.LoadFromFile(cutPath);
    EXPECT_EQ(meta.GetValue("Title"), "Cut");
    EXPECT_EQ(meta.GetValue("ImageWidth"), "320");
    EXPECT_EQ(meta.GetValue("AudioFormat"), "mp4a");
}

// ---- headers, movie and tracks -------------------------------------------

TEST(QtffMeta, FirstAtomDecidesWhetherAnythingIsRead)
{
    // 6000 ticks at 600 per second give a duration of 10, so "10" in the table means that the
    // movie atom was reached.
    const QByteArray header = mvhd(0, 0, 600, 6000);
    // Reading starts on a first atom of "moov", "pnot" or "ftyp". With "wide", "free" or "mdat" in
    // front, the valid movie atom behind it is ignored, and three bytes are too few for a size.
    // Blanks around the brand are trimmed.
    const struct {
        QByteArray bytes;
        const char *duration;
        const char *brand;
    } cases[] = {
        {atom("wide", "") + atom("moov", header), "", ""},
        {atom("free", "xx") + atom("moov", header), "", ""},
        {atom("mdat", "data") + atom("moov", header), "", ""},
        {atom("moov", header), "10", ""},
        {atom("pnot", QByteArray(12, '\0')) + atom("moov", header), "10", ""},
        {ftyp("isom") + atom("moov", header), "10", "isom"},
        {ftyp("M4A ") + atom("moov", header), "10", "M4A"},
        {ftyp("    ") + atom("moov", header), "10", ""},
        {QByteArray("\0\0\0", 3), "", ""},
    };
    for (const auto &c : cases) {
        TQtffMeta meta;
        readBytes(meta, c.bytes);
        EXPECT_EQ(meta.GetValue("Duration"), c.duration) << c.bytes.toHex().toStdString();
        EXPECT_EQ(meta.GetValue("HeaderFileType"), c.brand);
    }
    // An all-blank brand is still stored, as an empty value.
    TQtffMeta blank;
    readBytes(blank, ftyp("    "));
    EXPECT_TRUE(blank.Values.Contains("HeaderFileType"));
}

TEST(QtffMeta, MovieHeaderDurationAndDates)
{
    // Times count seconds from the start of 1904, and 0 means no date. 3786912000 / 86400 = 43830
    // days, the 120 years up to 2024 with 30 leap days. The duration 0xFFFFFFFF is treated as an
    // ordinary number: at 1000 ticks per second it becomes 4294967.
    const struct {
        std::uint32_t created, scale, duration;
        int version;
        const char *durationText, *createdText;
    } cases[] = {
        {0, 600, 7499, 0, "12", ""},  // 12.498
        {1, 600, 7500, 0, "12", "1904-01-01 00:00:01"},  // 12.5 goes to the even neighbour
        {0, 600, 8100, 0, "14", ""},  // 13.5 likewise
        {3786912000u, 1000, 0xFFFFFFFFu, 0, "4294967", "2024-01-01 00:00:00"},
        {0xFFFFFFFFu, 0, 5000, 0, "", "2040-02-06 06:28:15"},  // no time scale, no duration
        {100, 600, 7500, 2, "", ""},  // other versions add nothing
    };
    for (const auto &c : cases) {
        TQtffMeta meta;
        readBytes(meta, movie(mvhd(c.created, c.created, c.scale, c.duration, c.version)));
        EXPECT_EQ(meta.GetValue("Duration"), c.durationText) << c.duration;
        EXPECT_EQ(meta.GetValue("CreationTime"), c.createdText) << c.created;
        EXPECT_EQ(meta.GetValue("ModifyTime"), c.createdText);
    }
}

TEST(QtffMeta, VersionOneMovieHeader)
{
    // 64-bit times and duration, a 32-bit time scale between them.
    const auto mvhd1 = [](std::uint64_t created, std::uint64_t modified, std::uint32_t scale, std::uint64_t duration) {
        return fullAtom("mvhd", 1,
                        BE64(created) + BE64(modified) + BE32(scale) + BE64(duration) + QByteArray(80, '\0'));
    };
    // 3 x 2^32 ticks at 1000 per second are 12884901.888, rounded to 12884902. The largest 64-bit
    // duration must come out digit for digit, which a double or a signed type could not deliver,
    // while the same number as a date gives an empty value. The short header holds 20 bytes and
    // ends before its duration.
    const struct {
        const char *name;
        QByteArray header;
        const char *duration, *created, *modified;
    } cases[] = {
        {"long recording", mvhd1(3786912000u, 3786915600u, 90000, 90000ULL * 100000), "100000", "2024-01-01 00:00:00",
         "2024-01-01 01:00:00"},
        {"beyond 32 bits", mvhd1(0x100000000ULL, 0, 1000, 0x1'0000'0000ULL * 3), "12884902", "2040-02-06 06:28:16",
         ""},
        {"image sequence", mvhd1(0, 0, 1000, 4500), "4", "", ""},  // 4.5 to the even neighbour
        {"past the year 9999", mvhd1(~0ULL, 1, 1, ~0ULL), "18446744073709551615", "", "1904-01-01 00:00:01"},
        {"too short for its version", fullAtom("mvhd", 1, BE64(1) + BE64(1) + BE32(1)), "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TQtffMeta meta;
        readBytes(meta, movie(c.header));
        EXPECT_EQ(meta.GetValue("Duration"), c.duration);
        EXPECT_EQ(meta.GetValue("CreationTime"), c.created);
        EXPECT_EQ(meta.GetValue("ModifyTime"), c.modified);
    }
}

TEST(QtffMeta, LargerFrameWinsOverTracksAndImageExtents)
{
    const QByteArray video = stsdVideo("avc1", "", 24);
    const auto vt = [&](int w, int h) { return track(tkhd(w, h), "vide", video); };
    // 1920x1080 and 1080x1920 both have 2073600 pixels, yet the later one replaces the earlier, so
    // area alone does not decide. A smaller later frame does not replace a larger one, and the 0x0
    // of a sound track does not clear a size, whichever track comes first.
    const struct {
        QByteArray tracks;
        const char *w, *h;
    } cases[] = {
        {vt(1280, 720) + vt(1920, 1080), "1920", "1080"},
        {vt(1920, 1080) + vt(1280, 720), "1920", "1080"},
        {vt(1920, 1080) + vt(1080, 1920), "1080", "1920"},  // the second is taller
        {track(tkhd(0, 0), "soun", stsdSound("mp4a", 2, 16, 48000)) + vt(640, 360), "640", "360"},
        {vt(640, 360) + track(tkhd(0, 0), "soun", stsdSound("mp4a", 2, 16, 48000)), "640", "360"},
        {track(tkhd(1920, 1080, 12), "vide", video), "", ""},  // 96 bytes: version 1
    };
    for (const auto &c : cases) {
        TQtffMeta meta;
        readBytes(meta, movie(c.tracks));
        EXPECT_EQ(meta.GetValue("ImageWidth"), c.w);
        EXPECT_EQ(meta.GetValue("ImageHeight"), c.h);
    }
    // HEIF image extents: the largest wins.
    TQtffMeta image;
    // The largest extent stands in the middle, so taking simply the first or the last one would
    // fail.
    readBytes(image, heif({}, {{512, 512}, {4032, 3024}, {320, 240}}));
    EXPECT_EQ(image.GetValue("ImageWidth"), "4032");
    EXPECT_EQ(image.GetValue("ImageHeight"), "3024");
}

TEST(QtffMeta, SampleDescriptionsFollowTheTrackHandler)
{
    TQtffMeta meta;
    // The text track comes last and has a description shaped like a video one. If its handler were
    // ignored, "tx3g" and "Subtitle" would overwrite the values of the video track.
    readBytes(meta, movie(track(tkhd(0, 0), "soun", stsdSound("mp4a", 2, 16, 48000))
                          + track(tkhd(640, 480), "vide", stsdVideo("avc1", "H.264", 24))
                          + track(tkhd(0, 0), "text", stsdVideo("tx3g", "Subtitle", 8))));
    EXPECT_EQ(meta.GetValue("AudioFormat"), "mp4a");
    EXPECT_EQ(meta.GetValue("AudioChannels"), "2");
    EXPECT_EQ(meta.GetValue("AudioSampleType"), "16bit");
    EXPECT_EQ(meta.GetValue("AudioSampleRate"), "48000");
    EXPECT_EQ(meta.GetValue("CompressorID"), "avc1");
    EXPECT_EQ(meta.GetValue("XResolution"), "72");
    EXPECT_EQ(meta.GetValue("YResolution"), "96");
    EXPECT_EQ(meta.GetValue("CompressorName"), "H.264");
    EXPECT_EQ(meta.GetValue("BitDepth"), "24");
    // The handler is cleared after its media atom, so it cannot leak into a description that
    // follows.
    EXPECT_EQ(meta.HandlerType, "");

    // A sample description outside any media atom has no handler: nothing.
    TQtffMeta bare;
    readBytes(bare, movie(atom("trak", atom("minf", atom("stbl", stsdSound("mp4a", 2, 16, 48000))))));
    EXPECT_EQ(bare.GetValue("AudioFormat"), "");
}

// ---- user data, keys and item lists --------------------------------------

TEST(QtffMeta, UserDataTexts)
{
    // The byte 0x8E is é in Mac Roman, which applies because the language code is 0. The recording
    // date is expected to leave no value at all, which the loop at the end checks by its text.
    const QByteArray items = udtaText(copyrightSign("day"), "2024") + udtaText(copyrightSign("nam"), "Caf\x8E")
        + udtaText(copyrightSign("ART"), "K\xC3\xBCnstler", 0x15C7)  // packed ISO code: UTF-8
        + udtaText(copyrightSign("too"), "Enc") + atom("free", "") + udtaText(copyrightSign("cmt"), "lost");
    // Text lengths that lie stay inside their item; the next item still counts.
    const QByteArray lying = atom(copyrightSign("mak"), BE16(500) + BE16(0) + "Maker")
        + udtaText(copyrightSign("mod"), "Model 1");
    TQtffMeta meta;
    readBytes(meta, movie(atom("udta", items) + atom("udta", lying)));
    EXPECT_EQ(meta.GetValue("Title"), QString::fromUtf8("Café"));
    EXPECT_EQ(meta.GetValue("Artist"), QString::fromUtf8("Künstler"));
    EXPECT_EQ(meta.GetValue("Encoder"), "Enc");
    EXPECT_EQ(meta.GetValue("Comment"), "");  // after an item of size 8 the walk stops
    EXPECT_EQ(meta.GetValue("Make"), "Maker");
    EXPECT_EQ(meta.GetValue("Model"), "Model 1");
    for (const auto &pair : meta.Values)
        EXPECT_NE(pair.second, "2024") << pair.first.toStdString();
}

TEST(QtffMeta, KeysAndItemList)
{
    const QByteArray keys = keysAtom({"com.apple.quicktime.make", "com.apple.quicktime.location.ISO6709",
                                      "com.example.camera.serial.no", "com.apple.quicktime.model"});
    const auto indexed = [](std::uint32_t i, const QByteArray &data) { return atom(BE32(i), data); };
    // Numbered items take their names from the keys atom, so index 9 finds none. The track bytes
    // hold 3 and 0x000C, giving "3 of 12"; the disk bytes give "1 of 2". In "aART" the data atom
    // is not the first child, so that item is skipped.
    const QByteArray ilst = atom("ilst", indexed(1, dataAtom(1, "  Nimcam \0"))
                                             + indexed(2, dataAtom(1, "+35.6895+139.6917/"))
                                             + indexed(3, dataAtom(1, "SN-1"))
                                             + indexed(9, dataAtom(1, "no such key"))
                                             + indexed(4, dataAtom(21, BE32(7)))  // not text
                                             + atom("trkn", dataAtom(0, QByteArray::fromHex("00000003000C0000")))
                                             + atom("disk", dataAtom(0, QByteArray::fromHex("000000010002")))
                                             + atom(copyrightSign("alb"), dataAtom(1, "Album \xE2\x82\xAC"))
                                             + atom("aART", atom("free", "") + dataAtom(1, "not first"))
                                             + atom("xxxx", dataAtom(1, "unknown")));
    // A QuickTime meta atom (no version and flags) in the movie.
    TQtffMeta meta;
    readBytes(meta, movie(atom("meta", hdlr("mdta") + keys + ilst)));
    // The surrounding blanks of the stored text are trimmed.
    EXPECT_EQ(meta.GetValue("Make"), "Nimcam");
    EXPECT_EQ(meta.GetValue("GPSLatitude"), "35 deg 41' 22.20\" N");
    EXPECT_EQ(meta.GetValue("GPSLongitude"), "139 deg 41' 30.12\" E");
    EXPECT_EQ(meta.GetValue("GPSAltitude"), "");
    EXPECT_EQ(meta.Values.Value("LocationISO6709"), "");
    // The "com.apple.quicktime." start is dropped from names, as Make shows. Another name keeps
    // all its parts, joined with capitals and without dots.
    EXPECT_EQ(meta.GetValue("ComExampleCameraSerialNo"), "SN-1");
    EXPECT_EQ(meta.GetValue("Model"), "");
    EXPECT_EQ(meta.GetValue("Track"), "3 of 12");
    EXPECT_EQ(meta.GetValue("Disk"), "1 of 2");
    EXPECT_EQ(meta.GetValue("Album"), QString::fromUtf8("Album €"));
    EXPECT_EQ(meta.GetValue("AlbumArtist"), "");
    QStringList stored;
    for (const auto &pair : meta.Values)
        stored << pair.first;
    // Compares the complete list, so an unexpected extra value fails as well. It also fixes that
    // names are kept in lower case and in the order they were read.
    EXPECT_EQ(stored.join(' ').toStdString(), "headerfiletype make gpslatitude gpslongitude comexamplecameraserialno track disk album");

    // An ISO meta atom in the user data (version and flags first).
    TQtffMeta iso;
    // The same list now follows four bytes of version and flags. The reader must recognise both
    // forms of the meta atom, since reading one as the other would misplace all its children.
    readBytes(iso, movie(atom("udta", fullAtom("meta", 0, hdlr("mdir") + ilst))));
    EXPECT_EQ(iso.GetValue("Track"), "3 of 12");
    EXPECT_EQ(iso.GetValue("Make"), "");  // no keys here
}

TEST(QtffMeta, IsoPositionTexts)
{
    // The number of digits before the point selects the form. For latitude, 2 are degrees, 4
    // degrees and minutes, 6 add seconds; longitude has one digit more. So 4851.462 is 48 degrees
    // and 51.462 minutes, that is 51' 27.72". A width that fits no form leaves its field empty,
    // but the text as a whole still matches.
    const struct {
        const char *text;
        bool matches;
        const char *lat, *lon, *alt;
    } cases[] = {
        {"+48.8577+002.2950+035.000/", true, "48 deg 51' 27.72\" N", "2 deg 17' 42.00\" E", "35.000"},
        {"+35.6895+139.6917/", true, "35 deg 41' 22.20\" N", "139 deg 41' 30.12\" E", ""},
        {"+4851.462+00217.7/", true, "48 deg 51' 27.72\" N", "2 deg 17' 42.00\" E", ""},
        {"+485127.72+0021742.00-012.5/CRSWGS_84", true, "48 deg 51' 27.72\" N", "2 deg 17' 42.00\" E", "-12.5"},
        {"-33.8688-151.2093+000/", true, "33 deg 52' 7.68\" S", "151 deg 12' 33.48\" W", ""},
        {"+488.577+002.2950/", true, "", "2 deg 17' 42.00\" E", ""},  // point at 4: no latitude form
        {"+48.8577+000022.2950/", true, "48 deg 51' 27.72\" N", "", ""},
        {"+99999999999999999999999+0/", true, "", "0 deg 0' 0.00\" E", ""},
        {"+1.2.3+4/", true, "0 deg 0' 0.00\" N", "4 deg 0' 0.00\" E", ""},
        {"48.8577+002.2950/", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const auto &c : cases) {
        QString lat, lon, alt;
        // The result tells whether the text has the shape of a position, not whether a field was
        // filled. A missing leading sign makes it false. An altitude of zero is left empty, and
        // leading zeros are removed from others.
        EXPECT_EQ(ParseISO6709(QString::fromLatin1(c.text), lat, lon, alt), c.matches) << c.text;
        EXPECT_EQ(lat, c.lat) << c.text;
        EXPECT_EQ(lon, c.lon) << c.text;
        EXPECT_EQ(alt, c.alt) << c.text;
    }
    // Only the exact key names are positions.
    TQtffMeta meta;
    meta.AddValue("gpscoordinates", "+1+2/");
    // Text that is no position is dropped and not stored as it stands, so the count below stays at
    // 1.
    meta.AddValue("GPSCoordinates", "not a position");
    EXPECT_EQ(meta.Values.Value("gpscoordinates"), "+1+2/");
    EXPECT_EQ(meta.Values.Count(), 1);
}

// ---- HEIF items ----------------------------------------------------------

TEST(QtffMeta, HeifExifAndXmpItems)
{
    TQtffMeta meta;
    // The image item and the text/plain item must not produce children; they also push the later
    // payloads away from the start of the media data.
    readBytes(meta, heif({{1, "hvc1", "", "image data"},
                          {2, "Exif", "", exifItem("ExifCam")},
                          {3, "mime", "application/rdf+xml", xmpPacket("XmpCam")},
                          {4, "mime", "text/plain", "plain"}}));
    EXPECT_EQ(meta.GetValue("HeaderFileType"), "heic");
    auto *exif = meta.Children.FindByClass<TExif>();
    auto *xmp = meta.Children.FindByClass<TXmp>();
    ASSERT_NE(exif, nullptr);
    ASSERT_NE(xmp, nullptr);
    EXPECT_EQ(exif->Priority, 4);
    EXPECT_EQ(xmp->Priority, 2);
    EXPECT_EQ(exif->GetValue("Make"), "ExifCam");
    EXPECT_EQ(xmp->GetValue("Make"), "XmpCam");

    // All six must be passed over without a read error and without leaving an empty child. "Beyond
    // the file" adds 0x7FFFFFF0 to a correct offset, so it checks the location and not the
    // payload.
    const struct {
        const char *what;
        HeifItem item;
    } skipped[] = {
        {"no extent", {2, "Exif", "", exifItem("A"), true}},
        {"no Exif mark", {2, "Exif", "", BE32(0) + QByteArray("Exim\0\0", 6) + tiffWithMake("B")}},
        {"offset past the item", {2, "Exif", "", BE32(0xFFFFFFF0u) + tiffWithMake("B")}},
        {"beyond the file", {2, "Exif", "", exifItem("C"), false, 0, 0x7FFFFFF0u}},
        {"built from other items", {2, "Exif", "", exifItem("D"), false, 2}},
        {"other content type", {2, "mime", "application/xml", xmpPacket("E")}},
    };
    for (const auto &s : skipped) {
        TQtffMeta m;
        EXPECT_EQ(readOutcome(m, heif({s.item})), "") << s.what;
        EXPECT_EQ(m.Children.Count(), 0) << s.what;
    }
    // Data kept in the meta atom's "idat".
    TQtffMeta idat;
    // Method 1 with offset 0: taken as a file offset, it would point at the "ftyp" atom.
    readBytes(idat, heif({{5, "Exif", "", exifItem("IdatCam"), false, 1}}));
    EXPECT_EQ(idat.GetValue("Make"), "IdatCam");
}

TEST(QtffMeta, HeifExifFoundThroughItsOffset)
{
    // The 32-bit field counts from its own end to the TIFF header.
    const QByteArray tiff = tiffWithMake("Cam");
    // The offset is tried first: 3 skips "xyz" to reach the header. If it leads to the "Exif"
    // mark, as 0 does in the fourth row, the mark is stepped over. An offset of 2 into a bare
    // header lands on neither, and nothing is read.
    const struct {
        const char *name;
        QByteArray payload;
        const char *make;
    } cases[] = {
        {"bare header (libheif, libavif)", BE32(0) + tiff, "Cam"},
        {"prefix and offset 6", BE32(6) + QByteArray("Exif\0\0", 6) + tiff, "Cam"},
        {"other bytes before the header", BE32(3) + "xyz" + tiff, "Cam"},
        {"prefix with a wrong offset", BE32(0) + QByteArray("Exif\0\0", 6) + tiff, "Cam"},
        {"offset to no header", BE32(2) + tiff, ""},
        {"nothing after the offset", BE32(0), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TQtffMeta meta;
        EXPECT_EQ(readOutcome(meta, heif({{1, "av01", "", "image data"}, {2, "Exif", "", c.payload}})), "");
        EXPECT_EQ(meta.GetValue("Make"), c.make);
        // *c.make is nonzero for a non-empty text, so an EXIF child must exist exactly when a Make
        // is expected.
        EXPECT_EQ(meta.Children.FindByClass<TExif>() != nullptr, *c.make != 0);
    }
}

// ---- sizes that lie ------------------------------------------------------

TEST(QtffMeta, LyingSizesStopTheWalkWithoutHarm)
{
    // 10 ticks at 1 per second. The title is put before or after the damage to show what must
    // survive.
    const QByteArray header = mvhd(0, 0, 1, 10);
    const QByteArray title = atom("udta", udtaText(copyrightSign("nam"), "Kept"));
    // The 64-bit form adds an 8-byte size after the type, so its header is 16 bytes and a size of
    // 8 cannot be right. A bad size at the top level ends the reading there; inside a container it
    // ends that container, and the next atom is still read. In the short "ftyp" row the walk has
    // to resume after the brand, at byte 12, to find the movie atom.
    const struct {
        const char *what;
        QByteArray bytes;
        const char *duration, *title;
    } cases[] = {
        {"huge 32-bit size", ftyp("isom") + title + BE32(0xFFFFFFF0u) + "moov" + header, "", "Kept"},
        {"huge 64-bit size", ftyp("isom") + title + BE32(1) + "moov" + BE64(~0ull) + header, "", "Kept"},
        {"64-bit size below its header", ftyp("isom") + BE32(1) + "free" + BE64(8) + atom("moov", header), "", ""},
        {"64-bit size", ftyp("isom") + BE32(1) + "moov" + BE64(16 + header.size()) + header, "10", ""},
        {"size 0 runs to the end", ftyp("isom") + BE32(0) + "moov" + header + title, "10", "Kept"},
        {"size below 8", ftyp("isom") + title + BE32(5) + "free" + atom("moov", header), "", "Kept"},
        {"child beyond its parent", ftyp("isom") + atom("trak", BE32(500) + "mdia") + atom("moov", header), "10", ""},
        {"ftyp shorter than its brand", BE32(8) + "ftyp" + "isom" + atom("moov", header), "10", ""},
        {"udta item beyond the atom", movie(header + atom("udta", BE32(4000) + copyrightSign("nam"))), "10", ""},
        {"keys entry beyond the atom", movie(atom("meta", fullAtom("keys", 0, BE32(1) + BE32(0x7FFFFFFF) + "mdta"))),
         "", ""},
        {"data atom beyond its item", movie(atom("meta", atom("ilst", atom(copyrightSign("nam"),
                                                                          BE32(900) + "data" + BE64(1))))
                                            + title),
         "", "Kept"},
    };
    for (const auto &c : cases) {
        TQtffMeta meta;
        // Wrong sizes are expected to end quietly here, without even the read error.
        EXPECT_EQ(readOutcome(meta, c.bytes), "") << c.what;
        EXPECT_EQ(meta.GetValue("Duration"), c.duration) << c.what;
        EXPECT_EQ(meta.GetValue("Title"), c.title) << c.what;
    }
}

TEST(QtffMeta, NestingAndCountsAreBounded)
{
    // Containers nested far deeper than any real file.
    QByteArray nested = track(tkhd(320, 200), "vide", stsdVideo("avc1", "deep", 24));
    for (int i = 0; i < 5000; ++i)
        nested = atom(i % 2 ? "trak" : "stbl", nested);
    TQtffMeta deep;
    // The track lies below 5000 containers, so its name must not be found. The movie header stands
    // beside them, and its duration shows that the walk leaves the nest and continues.
    EXPECT_EQ(readOutcome(deep, movie(nested + mvhd(0, 0, 1, 3))), "");
    EXPECT_EQ(deep.GetValue("CompressorName"), "");
    EXPECT_EQ(deep.GetValue("Duration"), "3");

    // An item-location atom announcing 65535 extents of no bytes for each of
    // 65535 items, and items that all point at the same bytes.
    QByteArray iloc = u8(0x00) + u8(0x00) + BE16(0xFFFF);
    for (int i = 0; i < 200; ++i)
        iloc += BE16(std::uint16_t(i)) + BE16(0) + BE16(0xFFFF);
    QByteArray infe;
    for (int i = 0; i < 200; ++i)
        infe += fullAtom("infe", 2, BE16(std::uint16_t(i)) + BE16(0) + "Exif" + u8(0));
    TQtffMeta flood;
    EXPECT_EQ(readOutcome(flood, ftyp("heic") + fullAtom("meta", 0, fullAtom("iinf", 0, BE16(200) + infe)
                                                                   + fullAtom("iloc", 0, iloc))),
              "");
    EXPECT_EQ(flood.Children.Count(), 0);

    // Very many small atoms are walked, up to the step cap.
    QByteArray many = ftyp("isom");
    // The step cap must stay above this number, or the movie header behind the small atoms would
    // not be reached.
    for (int i = 0; i < 100000; ++i)
        many += atom("free", "");
    TQtffMeta walked;
    readBytes(walked, many + atom("moov", mvhd(0, 0, 1, 4)));
    EXPECT_EQ(walked.GetValue("Duration"), "4");
}

TEST(QtffMeta, DamagedFilesNeverCrash)
{
    const QByteArray keys = keysAtom({"com.apple.quicktime.make", "com.apple.quicktime.location.ISO6709"});
    const QByteArray ilst = atom("ilst", atom(BE32(1), dataAtom(1, "Nimcam")) + atom(BE32(2), dataAtom(1, "+1+2/"))
                                             + atom("trkn", dataAtom(0, QByteArray::fromHex("00000003000C0000"))));
    const QByteArray mov = movie(mvhd(1, 1, 600, 6000) + atom("udta", udtaText(copyrightSign("nam"), "Title"))
                                 + track(tkhd(640, 480), "vide", stsdVideo("avc1", "H.264", 24))
                                 + track(tkhd(0, 0), "soun", stsdSound("mp4a", 2, 16, 48000))
                                 + atom("meta", hdlr("mdta") + keys + ilst));
    // Contains items of both storage methods, so the cuts and byte changes below also hit "idat"
    // and its locations.
    const QByteArray image = heif({{1, "hvc1", "", "image data"},
                                   {2, "Exif", "", exifItem("ExifCam")},
                                   {3, "mime", "application/rdf+xml", xmpPacket("XmpCam")},
                                   {4, "Exif", "", exifItem("IdatCam"), false, 1}},
                                  {{64, 48}});
    for (const QByteArray &whole : {mov, image}) {
        // Every cut ends quietly or with the read error, keeping the brand.
        for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
            TQtffMeta meta;
            readOutcome(meta, whole.left(cut));
            // From 12 bytes on, the four bytes of the brand are complete.
            if (cut >= 12) {
                ASSERT_FALSE(meta.GetValue("HeaderFileType").isEmpty()) << cut;
            }
        }
        // Random byte changes: any outcome but a crash, a hang or another exception.
        QRandomGenerator rng(6709);
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = whole;
            // Makes 1 to 6 changes. n is drawn once, in the loop's initialiser, so the bound does
            // not move while the loop runs.
            for (int k = 0, n = 1 + int(rng.bounded(6)); k < n; ++k)
                bytes[qsizetype(rng.bounded(quint32(bytes.size())))] = char(rng.bounded(256));
            TQtffMeta meta;
            // The outcome is not compared. readOutcome catches the read error alone, so any other
            // exception still fails the test.
            readOutcome(meta, bytes);
        }
    }
    // A cut in the media data after a complete movie atom keeps everything.
    TQtffMeta cut;
    // Keeps 200 of the media atom's 1008 bytes, so the cut lies well behind the complete movie
    // atom.
    readOutcome(cut, (mov + atom("mdat", QByteArray(1000, 'x'))).left(mov.size() + 200));
    EXPECT_EQ(cut.GetValue("Duration"), "10");
    EXPECT_EQ(cut.GetValue("Title"), "Title");
    EXPECT_EQ(cut.GetValue("Make"), "Nimcam");
    EXPECT_EQ(cut.GetValue("CompressorName"), "H.264");
}
