// Covers metadata/exif (with its tag names, exiftags) and makernote.

#include "metadata/exif.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "metadata/ByteReader.h"
#include "metadata/makernote.h"

namespace {

// Stored fractions use the locale's decimal separator; the expectations
// here are written with a point.
class CLocaleEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test. The default locale belongs to the whole process, so a test
    // that changes it has to set it back.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
};
// Environments have to be registered before RUN_ALL_TESTS, which the initialisation of this
// constant ensures. GoogleTest takes ownership of the object and deletes it.
const auto *const kLocaleEnvironment = ::testing::AddGlobalTestEnvironment(new CLocaleEnvironment);

// Builds TIFF structures in either byte order. Directory 0 is IFD0; values
// longer than 4 bytes go into a data area right after their directory.
class TiffBuilder {
public:
    explicit TiffBuilder(bool bigEndian) : be_(bigEndian) {}

    // The returned index is what Pointer and Next take as their target. Directories are laid out
    // in the order in which they were added.
    int AddIfd()
    {
        ifds_.emplace_back();
        return int(ifds_.size()) - 1;
    }

    QByteArray U16(uint16_t v) const
    {
        // 0x0102 becomes the bytes 01 02 in big-endian order and 02 01 in little-endian.
        QByteArray b(2, 0);
        b[be_ ? 0 : 1] = char(v >> 8);
        b[be_ ? 1 : 0] = char(v);
        return b;
    }
    QByteArray U32(uint32_t v) const
    {
        // The halves are swapped as well as the bytes within them: 0x01020304 gives 04 03 02 01 in
        // little-endian order.
        return be_ ? U16(uint16_t(v >> 16)) + U16(uint16_t(v)) : U16(uint16_t(v)) + U16(uint16_t(v >> 16));
    }

    // The count is written as given and not checked against the data, so the caller has to keep
    // the two in step. The data must already be in the byte order of the structure.
    void Add(int ifd, uint16_t tag, uint16_t type, uint32_t count, const QByteArray &data)
    {
        ifds_[size_t(ifd)].entries.push_back({tag, type, count, data, -1, std::nullopt});
    }
    void Shorts(int ifd, uint16_t tag, std::vector<uint16_t> values)
    {
        // Up to two values fit into the entry itself. Three, such as the 6 bytes of {8, 8, 8}, go
        // to the data area.
        QByteArray d;
        for (uint16_t v : values)
            d += U16(v);
        Add(ifd, tag, 3, uint32_t(values.size()), d);
    }
    void Long(int ifd, uint16_t tag, uint32_t v) { Add(ifd, tag, 4, 1, U32(v)); }
    // The count includes the closing zero, as TIFF asks for texts: "Canon" is stored with count 6.
    void Ascii(int ifd, uint16_t tag, const QByteArray &s) { Add(ifd, tag, 2, uint32_t(s.size() + 1), s + '\0'); }
    // Type 10 makes the fractions signed. A negative part is then passed as its two's complement,
    // for example uint32_t(-2).
    void Rationals(int ifd, uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> values, uint16_t type = 5)
    {
        QByteArray d;
        for (auto [n, dn] : values)
            d += U32(n) + U32(dn);
        Add(ifd, tag, type, uint32_t(values.size()), d);
    }
    // A LONG entry holding the offset of another directory.
    void Pointer(int ifd, uint16_t tag, int target)
    {
        // Only the index is kept, and Build turns it into an offset. A directory can therefore
        // point to itself or to an earlier one, which the loop test relies on.
        ifds_[size_t(ifd)].entries.push_back({tag, 4, 1, {}, target, std::nullopt});
    }
    // An entry with a value field written as given (offsets included).
    void Raw(int ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t field)
    {
        ifds_[size_t(ifd)].entries.push_back({tag, type, count, {}, -1, field});
    }
    void Next(int ifd, int target) { ifds_[size_t(ifd)].next = target; }
    void NextRaw(int ifd, uint32_t offset) { ifds_[size_t(ifd)].nextRaw = offset; }

    uint32_t IfdOffset(int ifd) const { return offsets_.at(size_t(ifd)); }

    QByteArray Build()
    {
        // Two passes are needed, because an entry can point to a directory that comes later. The
        // first pass works out where each directory starts, the second writes the bytes.
        offsets_.clear();
        uint32_t pos = 8;
        for (const Ifd &d : ifds_) {
            offsets_.push_back(pos);
            // A directory takes 2 bytes for its count, 12 for each entry and 4 for the link to the
            // next one.
            pos += 2 + 12 * uint32_t(d.entries.size()) + 4;
            // This sum has to match what the second pass appends, padding of odd lengths included,
            // or the offsets point beside their directories. "Canon EOS R5" with its zero is 13
            // bytes and takes 14.
            for (const Entry &e : d.entries)
                if (e.data.size() > 4)
                    pos += uint32_t(e.data.size() + (e.data.size() & 1));
        }
        QByteArray out = be_ ? QByteArray("MM") : QByteArray("II");
        out += U16(42) + U32(8);
        for (const Ifd &d : ifds_) {
            QByteArray dir = U16(uint16_t(d.entries.size()));
            QByteArray area;
            // out ends where this directory starts, so the data area begins right behind the link
            // field.
            const uint32_t areaStart = uint32_t(out.size()) + 2 + 12 * uint32_t(d.entries.size()) + 4;
            for (const Entry &e : d.entries) {
                dir += U16(e.tag) + U16(e.type) + U32(e.count);
                // The order of the tests matters: raw fields and pointers carry no data and would
                // otherwise be written as four zeros.
                if (e.rawField)
                    dir += U32(*e.rawField);
                else if (e.subIfd >= 0)
                    dir += U32(offsets_[size_t(e.subIfd)]);
                else if (e.data.size() <= 4)
                    dir += (e.data + QByteArray(4, 0)).left(4);
                else {
                    dir += U32(areaStart + uint32_t(area.size()));
                    area += e.data;
                    if (e.data.size() & 1)
                        area += '\0';
                }
            }
            // An offset of 0 ends the chain of directories.
            dir += d.nextRaw ? U32(*d.nextRaw) : U32(d.next >= 0 ? offsets_[size_t(d.next)] : 0);
            out += dir + area;
        }
        return out;
    }

private:
    struct Entry {
        uint16_t tag, type;
        uint32_t count;
        QByteArray data;
        // Index of the directory this entry points to, or -1 for an entry with a plain value.
        int subIfd;
        std::optional<uint32_t> rawField;
    };
    struct Ifd {
        std::vector<Entry> entries;
        int next = -1;
        std::optional<uint32_t> nextRaw;
    };
    bool be_;
    std::vector<Ifd> ifds_;
    // Filled by Build, one offset for each directory in the order of ifds_.
    std::vector<uint32_t> offsets_;
};

// A camera-like structure: IFD0 with an EXIF and a GPS directory and IFD1.
QByteArray CameraStructure(bool bigEndian)
{
    TiffBuilder b(bigEndian);
    // The order of these calls fixes both the indexes and the layout in the file.
    const int ifd0 = b.AddIfd(), exif = b.AddIfd(), gps = b.AddIfd(), ifd1 = b.AddIfd();
    b.Ascii(ifd0, 271, "Canon");
    b.Ascii(ifd0, 272, "Canon EOS R5");
    b.Shorts(ifd0, 258, {8, 8, 8});
    b.Shorts(ifd0, 274, {6});
    b.Rationals(ifd0, 282, {{300, 1}});
    b.Shorts(ifd0, 296, {2});
    b.Pointer(ifd0, 34665, exif);
    b.Pointer(ifd0, 34853, gps);
    b.Next(ifd0, ifd1);
    b.Rationals(exif, 33434, {{1, 250}});
    b.Rationals(exif, 33437, {{28, 5}});
    // A signed fraction of -2/3, which has to come out as a negative decimal number.
    b.Rationals(exif, 37380, {{uint32_t(-2), 3}}, 10);
    b.Shorts(exif, 34855, {400});
    b.Ascii(exif, 36867, "2023:07:14 10:20:30");
    b.Add(exif, 36864, 7, 4, "0232");
    b.Shorts(exif, 37385, {0x19});
    b.Add(exif, 41728, 7, 1, QByteArray(1, 3));
    // The length is explicit because of the zeros inside the text: 8 bytes of character code and 5
    // of "hello".
    b.Add(exif, 37510, 7, 13, QByteArray("ASCII\0\0\0hello", 13));
    // Type 129 marks UTF-8 text. It is stored here without a closing zero, in 9 bytes. The literal
    // is split so that the "c" isn't read as part of the escape before it.
    b.Add(exif, 42036, 129, 9, "Obj\xC3\xA9" "ctif");
    b.Add(gps, 1, 2, 2, QByteArray("N\0", 2));
    b.Rationals(gps, 2, {{48, 1}, {51, 1}, {2988, 100}});
    b.Add(gps, 3, 2, 2, QByteArray("E\0", 2));
    b.Rationals(gps, 4, {{2, 1}, {17, 1}, {402, 10}});
    b.Rationals(gps, 6, {{1234, 10}});
    b.Rationals(gps, 7, {{9, 1}, {5, 1}, {3, 1}});
    b.Ascii(ifd1, 271, "Thumbnail make");  // IFD1 never overrides IFD0
    // IFD0 has no compression entry, so the value of IFD1 is the one expected in the result.
    b.Shorts(ifd1, 259, {6});
    return b.Build();
}

void Read(TExif &exif, const QByteArray &bytes)
{
    // The stream starts at its first byte, so the TIFF header lies at position 0. Exceptions go on
    // to the caller, as some tests expect them.
    TByteReader stream = TByteReader::FromBytes(bytes);
    exif.ReadFromStream(stream);
}

QStringList StoreLines(const TMetaData &meta)
{
    QStringList lines;
    for (const auto &[key, value] : meta.Values)
        lines << key + QLatin1Char('=') + value;
    // Sorting makes two stores comparable whatever the order in which their values were added.
    lines.sort();
    return lines;
}

TEST(ExifReader, StoresEveryValueFormatInBothByteOrders)
{
    struct Case {
        const char *key;
        QString value;
    };
    // Some forms are easy to mistake for errors. BitsPerSample gives only the first of its three
    // numbers, GPSTimeStamp has no leading zeros, and UserComment keeps the 8 bytes of its
    // character code.
    const std::vector<Case> expected = {
        {"Make", "Canon"},
        {"Model", "Canon EOS R5"},
        {"BitsPerSample", "8"},
        {"Orientation", "Rotate 90 CW"},
        {"XResolution", "300"},
        {"ResolutionUnit", "inches"},
        {"ExposureTime", "0.004"},
        {"FNumber", "5.6"},
        {"ExposureBiasValue", "-0.666666666666667"},
        {"PhotographicSensitivity", "400"},
        {"DateTimeOriginal", "2023:07:14 10:20:30"},
        {"ExifVersion", "0232"},
        {"Flash", "Auto, Fired"},
        {"FileSource", "Digital Camera"},
        {"UserComment", QString::fromLatin1("ASCII\0\0\0hello", 13)},
        {"LensModel", QString::fromUtf8("Obj\xC3\xA9" "ctif")},
        {"GPSLatitude", "48 deg 51' 29.88\" N"},
        {"GPSLongitude", "2 deg 17' 40.2\" E"},
        {"GPSAltitude", "123.4"},
        {"GPSTimeStamp", "9:5:3"},
        {"Compression", "JPEG"},
    };
    TExif little, big;
    Read(little, CameraStructure(false));
    Read(big, CameraStructure(true));
    EXPECT_TRUE(big.BigEndian);
    EXPECT_FALSE(little.BigEndian);
    for (const Case &c : expected)
        EXPECT_EQ(little.GetValue(c.key), c.value) << c.key;
    // The two structures differ only in byte order, so whatever is stored has to be the same, keys
    // outside the list included.
    EXPECT_EQ(StoreLines(little), StoreLines(big));
    // The exact count makes sure that nothing else gets stored, such as the pointers to the EXIF
    // and GPS directories.
    EXPECT_EQ(little.Values.Count(), qsizetype(expected.size()) + 2);  // plus GPSLatitudeRef, GPSLongitudeRef
    EXPECT_GT(little.GetDateValue("DateTimeOriginal"), 0);
}

TEST(ExifReader, AsciiFieldsHoldingUtf8AreReadAsUtf8)
{
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"Zo\xC3\xAB \xC3\x86r\xC3\xB8", QString::fromUtf8("Zo\xC3\xAB \xC3\x86r\xC3\xB8")},  // phones, ExifTool
        {"\xE6\x9D\xB1\xE4\xBA\xAC", QString::fromUtf8("\xE6\x9D\xB1\xE4\xBA\xAC")},
        {"plain", "plain"},
        {"Zo\xEB", "Zo?"},  // Latin-1 is no UTF-8: the ASCII rule
        {"ab\xC3", "ab?"},  // a sequence cut short
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TiffBuilder b(false);
        b.AddIfd();
        b.Ascii(0, 315, c.bytes);                                     // Artist
        b.Add(0, 37510, 7, uint32_t(c.bytes.size() + 8), "ASCII\0\0\0" + c.bytes);  // UNDEFINED stays ASCII
        TExif exif;
        Read(exif, b.Build());
        EXPECT_EQ(exif.GetValue("Artist"), c.text);
        EXPECT_FALSE(exif.GetValue("UserComment").contains(QChar(0xEB)));
    }
}

TEST(ExifReader, NumbersOutsideTheTextListsStoreNothing)
{
    // The reader is expected to turn these numbers into words. A number without a word must leave
    // the key empty and not show up as digits. 65535 lies far from the other colour space numbers
    // but does have a text.
    TiffBuilder b(false);
    const int ifd0 = b.AddIfd();
    b.Shorts(ifd0, 274, {9});        // Orientation
    b.Shorts(ifd0, 37385, {2});      // Flash
    b.Shorts(ifd0, 40961, {65535});  // ColorSpace
    b.Rationals(ifd0, 41992, {{1, 1}});  // Contrast as a fraction has no number to look up
    TExif exif;
    Read(exif, b.Build());
    EXPECT_EQ(exif.GetValue("Orientation"), "");
    EXPECT_EQ(exif.GetValue("Flash"), "");
    EXPECT_EQ(exif.GetValue("ColorSpace"), "Uncalibrated");
    EXPECT_EQ(exif.GetValue("Contrast"), "");
}

TEST(ExifReader, GpsWithoutReferenceEndsAtTheQuote)
{
    // The directory lacks tag 1, the N or S that normally follows the coordinate. The text must
    // then end without a trailing blank.
    TiffBuilder b(true);
    const int ifd0 = b.AddIfd(), gps = b.AddIfd();
    b.Pointer(ifd0, 34853, gps);
    b.Rationals(gps, 2, {{48, 1}, {51, 1}, {2988, 100}});
    TExif exif;
    Read(exif, b.Build());
    EXPECT_EQ(exif.GetValue("GPSLatitude"), "48 deg 51' 29.88\"");
}

TEST(ExifReader, ThumbnailPositionCountsFromTheHeader)
{
    TiffBuilder b(false);
    const int ifd0 = b.AddIfd(), ifd1 = b.AddIfd();
    b.Ascii(ifd0, 271, "Nikon");
    b.Next(ifd0, ifd1);
    b.Long(ifd1, 513, 8);
    b.Long(ifd1, 514, 20);
    // Six bytes in front of the header stand in for a container. The reader has to take the
    // stream's current position as the base of the offsets.
    const QByteArray prefix(6, 'x');
    TByteReader stream = TByteReader::FromBytes(prefix + b.Build());
    stream.Seek(prefix.size());
    TExif exif;
    exif.ReadFromStream(stream);
    EXPECT_EQ(exif.BaseOffset, 6);
    // The stored offset 8 counts from the TIFF header at 6, which gives 14 in the stream. The
    // range from 14 to 34 lies inside the data, so it isn't dropped.
    EXPECT_EQ(exif.ThumbnailOffset, 14);
    EXPECT_EQ(exif.ThumbnailLength, 20);
}

TEST(ExifReader, BadHeadersStoreNothingAndRaiseNothing)
{
    const QByteArray good = CameraStructure(false);
    // Each case breaks one field of a sound structure: the byte order mark, the number 42, which
    // becomes 43, the offset of the first directory, which then points into the header, or the
    // length of the header.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"byte order", "XX" + good.mid(2)},
        {"magic", good.left(2) + QByteArray("\x2b\x00", 2) + good.mid(4)},
        {"first offset below 8", good.left(4) + QByteArray("\x04\0\0\0", 4) + good.mid(8)},
        {"too short", good.left(5)},
    };
    for (const auto &[name, bytes] : cases) {
        TExif exif;
        EXPECT_NO_THROW(Read(exif, bytes)) << name;
        EXPECT_TRUE(exif.Values.IsEmpty()) << name;
        EXPECT_EQ(exif.Children.Count(), 0) << name;
    }
}

TEST(ExifReader, ExpectedMagicIsAcceptedBesides42)
{
    QByteArray bytes = CameraStructure(false);
    // In little-endian order the bytes 'R' and 'O' read as 0x4F52, the value that ExpectedMagic is
    // set to below.
    bytes[2] = 'R';
    bytes[3] = 'O';
    TExif plain;
    Read(plain, bytes);
    EXPECT_TRUE(plain.Values.IsEmpty());
    TExif orf;
    // Has to be set before the read, as the header is checked there. The same bytes gave nothing
    // without it.
    orf.ExpectedMagic = 0x4F52;
    Read(orf, bytes);
    EXPECT_EQ(orf.GetValue("Make"), "Canon");
}

TEST(ExifReader, DirectoryOf255EntriesStoresNothingFromIt)
{
    TiffBuilder b(false);
    const int ifd0 = b.AddIfd();
    // The entries themselves are sound, so it is their number alone that makes the reader pass
    // over the directory, and it has to do so without an error.
    for (int i = 0; i < 255; ++i)
        b.Ascii(ifd0, 271, "Canon");
    TExif exif;
    EXPECT_NO_THROW(Read(exif, b.Build()));
    EXPECT_TRUE(exif.Values.IsEmpty());
}

// Malformed structures: each read ends, keeps the sound values, stores no
// non-number and allocates no more than the data holds.
TEST(ExifReader, LoopsAndSelfPointersEnd)
{
    TiffBuilder b(false);
    const int ifd0 = b.AddIfd(), exif = b.AddIfd();
    b.Ascii(ifd0, 271, "Canon");
    b.Pointer(ifd0, 34665, exif);
    b.Next(ifd0, ifd0);                // IFD1 is IFD0 again
    b.Shorts(exif, 274, {3});
    b.Pointer(exif, 34665, exif);      // the EXIF directory points to itself
    b.Pointer(exif, 34853, ifd0);      // and back to IFD0, read as GPS
    TExif reader;
    EXPECT_NO_THROW(Read(reader, b.Build()));
    EXPECT_EQ(reader.GetValue("Make"), "Canon");
    // This value stands only in the EXIF directory, so it shows that the directory was read in
    // spite of its pointer to itself.
    EXPECT_EQ(reader.GetValue("Orientation"), "Rotate 180");
}

TEST(ExifReader, LongChainsOfDistinctSubDirectoriesEnd)
{
    // Every directory points to the next through the EXIF pointer.
    TiffBuilder b(true);
    std::vector<int> ifds;
    for (int i = 0; i < 200; ++i)
        ifds.push_back(b.AddIfd());
    // The last directory gets no pointer, so the chain has an end and no directory occurs twice.
    for (int i = 0; i + 1 < 200; ++i)
        b.Pointer(ifds[size_t(i)], 34665, ifds[size_t(i + 1)]);
    b.Ascii(ifds.back(), 271, "Deep");
    b.Ascii(ifds[0], 272, "Top");
    TExif exif;
    EXPECT_NO_THROW(Read(exif, b.Build()));
    EXPECT_EQ(exif.GetValue("Model"), "Top");
    // The name in the 200th directory must not be found. Noticing repeated offsets would not stop
    // here, as each one is new, so this needs a limit on the depth.
    EXPECT_EQ(exif.GetValue("Make"), "");
}

TEST(ExifReader, HugeCountsAndOffsetsReadOnlyWhatIsThere)
{
    TiffBuilder b(false);
    const int ifd0 = b.AddIfd();
    b.Ascii(ifd0, 272, "Model");
    // Offset 8 is the start of IFD0 itself. The first byte there is the low byte of its entry
    // count, 7, so the text isn't empty.
    b.Raw(ifd0, 271, 2, 0xFFFFFFFF, 8);           // Make: a text "as long as" 4 GiB, from IFD0 on
    b.Raw(ifd0, 305, 2, 0x40000000, 0xFFFFFFF0);  // Software: past the end
    b.Raw(ifd0, 258, 3, 0xFFFFFFFF, 0x7FFFFFFF);  // BitsPerSample: SHORTs past the end
    b.Raw(ifd0, 282, 5, 0xFFFFFFFF, 0xFFFFFFFF);  // XResolution: fraction past the end
    b.Raw(ifd0, 33723, 4, 0xFFFFFFFF, 8);         // IPTC as 16 GiB of LONGs
    b.Raw(ifd0, 700, 1, 0xFFFFFFFF, 8);           // XMP as 4 GiB
    const QByteArray bytes = b.Build();
    TExif exif;
    EXPECT_NO_THROW(Read(exif, bytes));
    EXPECT_EQ(exif.GetValue("Model"), "Model");
    EXPECT_FALSE(exif.GetValue("Make").isEmpty());
    // The text may be no longer than the stream, whatever the count claims.
    EXPECT_LE(exif.GetValue("Make").size(), bytes.size());
    EXPECT_EQ(exif.GetValue("Software"), "");
    EXPECT_EQ(exif.GetValue("BitsPerSample"), "");
    EXPECT_EQ(exif.GetValue("XResolution"), "");
}

TEST(ExifReader, ZeroDenominatorsGiveNoValue)
{
    TiffBuilder b(false);
    const int ifd0 = b.AddIfd(), gps = b.AddIfd();
    b.Pointer(ifd0, 34853, gps);
    b.Rationals(ifd0, 282, {{72, 0}});                    // XResolution
    b.Rationals(ifd0, 33434, {{0, 0}});                   // ExposureTime
    b.Rationals(ifd0, 37380, {{uint32_t(-1), 0}}, 10);    // ExposureBiasValue
    b.Add(gps, 1, 2, 2, QByteArray("N\0", 2));
    // Only the minutes have a zero denominator, but that leaves the whole latitude without a
    // value.
    b.Rationals(gps, 2, {{48, 1}, {51, 0}, {2988, 100}});
    b.Add(gps, 3, 2, 2, QByteArray("E\0", 2));
    b.Rationals(gps, 4, {{0, 0}, {0, 0}, {0, 0}});
    b.Rationals(gps, 6, {{100, 0}});
    TExif exif;
    Read(exif, b.Build());
    for (const char *key : {"XResolution", "ExposureTime", "ExposureBiasValue", "GPSLatitude", "GPSLongitude",
                            "GPSAltitude"})
        EXPECT_EQ(exif.GetValue(key), "") << key;
    // The reference is an entry of its own and is stored even though its coordinate is not.
    EXPECT_EQ(exif.GetValue("GPSLatitudeRef"), "N");
}

TEST(ExifReader, TruncatedDirectoryRaisesTheStreamErrorKeepingEarlierValues)
{
    TiffBuilder b(false);
    const int ifd0 = b.AddIfd();
    b.Shorts(ifd0, 274, {1});
    b.Shorts(ifd0, 296, {3});
    b.Shorts(ifd0, 259, {1});
    const QByteArray bytes = b.Build();
    TExif exif;
    // Cut inside the third entry.
    EXPECT_THROW(Read(exif, bytes.left(8 + 2 + 12 * 2 + 5)), EMetaReadError);
    EXPECT_EQ(exif.GetValue("Orientation"), "Horizontal (normal)");
    EXPECT_EQ(exif.GetValue("ResolutionUnit"), "cm");
    EXPECT_EQ(exif.GetValue("Compression"), "");
}

TEST(ExifReader, ThumbnailOutsideTheStreamIsDropped)
{
    TiffBuilder b(false);
    const int ifd0 = b.AddIfd();
    // Offset 16 lies inside the stream, but the length runs far past its end. Both fields then
    // have to go back to 0, not the length alone.
    b.Long(ifd0, 513, 16);
    b.Long(ifd0, 514, 0x7FFFFFFF);
    TExif exif;
    Read(exif, b.Build());
    EXPECT_EQ(exif.ThumbnailOffset, 0);
    EXPECT_EQ(exif.ThumbnailLength, 0);
}

TEST(ExifReader, FloatTexts)
{
    // The list marks the borders of the format: 15 significant digits without closing zeros, plain
    // notation down to 0.00001 and up to 15 digits before the point, and an exponent outside that
    // range.
    const std::vector<std::pair<double, const char *>> cases = {
        {0, "0"},         {0.004, "0.004"},   {5.6, "5.6"},           {29.88, "29.88"},
        {100, "100"},     {-0.5, "-0.5"},     {1.0 / 3, "0.333333333333333"},
        {0.00001, "0.00001"}, {0.000001, "1E-6"}, {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"}, {2.0 / 3 * 1e-7, "6.66666666666667E-8"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(TExif::FormatFloat(value), text) << value;
}

// The float text built from printf's "%.14e", as these texts have always
// been made.
QString PrintfFloatText(double Value)
{
    // Negative zero also compares equal to 0 and so gives "0" without a sign.
    if (Value == 0)
        return QStringLiteral("0");
    char buf[64];
    // One digit before the point and 14 after it make 15 significant digits. 29.88 is printed as
    // 2.98800000000000e+01.
    std::snprintf(buf, sizeof buf, "%.14e", Value);
    QString text = QString::fromLatin1(buf);
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    const qsizetype e = text.indexOf(u'e');
    const int exp = text.mid(e + 1).toInt();
    QString digits = text.left(e).remove(u'.');
    // Stops at one digit so that the text can't become empty. For 29.88 the digits 298800000000000
    // shrink to 2988.
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    QString out;
    // The exponent places the point. With exponent 1, 2988 becomes 29.88. With -5, the digit 1
    // gets four zeros after "0." and becomes 0.00001. With 2, the digit 1 is filled up to 100.
    if (exp >= 15 || exp < -5)
        out = digits.left(1) + (digits.size() > 1 ? "." + digits.mid(1) : QString()) + "E" + QString::number(exp);
    else if (exp < 0)
        out = "0." + QString(-exp - 1, u'0') + digits;
    else if (digits.size() <= exp + 1)
        out = digits + QString(exp + 1 - digits.size(), u'0');
    else
        out = digits.left(exp + 1) + "." + digits.mid(exp + 1);
    return negative ? "-" + out : out;
}

TEST(ExifReader, FloatTextsRoundAsPrintfDoes)
{
    // Fractions as EXIF stores them, powers of two (exact binary values whose
    // decimal digits tie at the cut), and bit patterns of every magnitude.
    std::vector<double> values;
    for (int num = 0; num < 3000; num += 7)
        for (int den = 1; den < 200; den += 3)
            values.push_back(double(num) / den);
    for (int exp = -1074; exp < 1024; exp += 3)
        for (int mantissa : {1, 3, 5, 999, 12345})
            if (const double v = std::ldexp(double(mantissa), exp); std::isfinite(v))
                values.push_back(v);
    // A fixed start value gives the same numbers in each run, so a mismatch can be repeated. It
    // must not be zero, since the shifts and XORs below would then give zero for ever.
    std::uint64_t bits = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 8000; ++i) {
        bits ^= bits << 13;
        bits ^= bits >> 7;
        bits ^= bits << 17;
        double v;
        // Copying the bits makes doubles of very different sizes. Some patterns are infinity or no
        // number at all, and the check below drops them.
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            values.push_back(v);
    }
    int wrong = 0;
    for (double v : values)
        for (double signedValue : {v, -v})
            if (TExif::FormatFloat(signedValue) != PrintfFloatText(signedValue) && ++wrong <= 5)
                ADD_FAILURE() << signedValue << ": " << TExif::FormatFloat(signedValue).toStdString() << " vs "
                              << PrintfFloatText(signedValue).toStdString();
    EXPECT_EQ(wrong, 0);
}

TEST(ExifReader, FractionsUseTheLocaleDecimalSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TExif exif;
    Read(exif, CameraStructure(false));
    // Set back before the checks, as later tests expect a decimal point. The values must still
    // show the comma, so their text is made during the read and not when they are asked for.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(exif.GetValue("FNumber"), "5,6");
    EXPECT_EQ(exif.GetValue("GPSLatitude"), "48 deg 51' 29,88\" N");
}

// Nikon maker note, built as a camera writes it: the Nikon header and a TIFF
// structure of its own whose offsets count from its own header.
QByteArray NikonNote(bool bigEndian)
{
    TiffBuilder note(bigEndian);
    const int ifd = note.AddIfd();
    // The blanks at the end are expected to be gone when the value is read, leaving "FINE".
    note.Ascii(ifd, 4, "FINE   ");
    note.Add(ifd, 5, 2, 4, "AUTO");
    note.Long(ifd, 167, 12345);
    note.Long(ifd, 2, 7);  // ISO: no name in the table
    // The note's own TIFF header starts after these 10 bytes, and the offsets inside the note
    // count from there.
    return QByteArray("Nikon\0\x02\x10\0\0", 10) + note.Build();
}

QByteArray StructureWithNote(const QByteArray &make, const QByteArray &note)
{
    // The outer structure is little-endian whatever the note uses, so the reader can't take the
    // note's byte order from it.
    TiffBuilder b(false);
    const int ifd0 = b.AddIfd(), exif = b.AddIfd();
    b.Ascii(ifd0, 271, make);
    b.Pointer(ifd0, 34665, exif);
    b.Add(exif, 37500, 7, uint32_t(note.size()), note);
    return b.Build();
}

TEST(ExifMakerNote, NikonNoteBecomesAChildOfPriority6)
{
    for (bool be : {false, true}) {
        TExif exif;
        Read(exif, StructureWithNote("NIKON CORPORATION", NikonNote(be)));
        auto *note = exif.Children.FindByClass<TMakerNote>();
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->Priority, 6);
        EXPECT_EQ(note->BigEndian, be);
        // The note's values are asked for on the parent, so its lookup has to reach into the
        // children.
        EXPECT_EQ(exif.GetValue("Quality"), "FINE");
        EXPECT_EQ(exif.GetValue("WhiteBalance"), "AUTO");
        EXPECT_EQ(exif.GetValue("ShutterCount"), "12345");
        // Three of the four entries are stored, as tag 2 has no name.
        EXPECT_EQ(note->Values.Count(), 3);
    }
}

TEST(ExifMakerNote, OtherMakesAndBrokenNotesGiveNothing)
{
    TExif canon;
    // The note is a valid Nikon note. Only the make differs, so it is the make that decides
    // whether the note is read.
    Read(canon, StructureWithNote("Canon", NikonNote(false)));
    EXPECT_EQ(canon.Children.Count(), 0);
    EXPECT_EQ(canon.GetValue("Quality"), "");

    // An old-style note without the TIFF header.
    TExif old;
    // The 16 bytes hold the Nikon mark but no byte order mark behind it. The broken note must not
    // disturb the values around it.
    Read(old, StructureWithNote("NIKON", QByteArray("Nikon\0\x01\0\0\0\0\0\0\0\0\0", 16)));
    EXPECT_EQ(old.GetValue("Make"), "NIKON");
    EXPECT_EQ(old.GetValue("Quality"), "");
}

// A JPEG as a camera writes it, made with ImageMagick and ExifTool; the EXIF
// block is read straight from its APP1 segment.
class ExifFromTools : public ::testing::Test {
protected:
    static bool Run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        // False also when the program can't be started or takes over a minute. The callers assert
        // on this, so without the tools these tests fail and are not skipped.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir dir;
};

TEST_F(ExifFromTools, CameraJpegGivesTheStoredForms)
{
    ASSERT_TRUE(dir.isValid());
    const QString jpg = dir.filePath("camera.jpg");
    const QString note = dir.filePath("note.bin");
    {
        // The inner block closes the file before exiftool runs, so that the whole note is on disk
        // by then.
        QFile f(note);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(NikonNote(true));
    }
    ASSERT_TRUE(Run("convert", {"-size", "16x16", "xc:red", jpg}));
    // The # after a tag name makes ExifTool store the number as given instead of looking it up as
    // text. The <= form fills the tag from the file.
    ASSERT_TRUE(Run("exiftool", {"-q", "-overwrite_original", "-Make=NIKON CORPORATION", "-Model=NIKON D750",
                                 "-DateTimeOriginal=2023:07:14 10:20:30", "-GPSLatitude=48 51 29.88",
                                 "-GPSLatitudeRef=N", "-GPSLongitude=2 17 40.2", "-GPSLongitudeRef=W",
                                 "-GPSAltitude=35", "-GPSTimeStamp=09:05:03", "-EXIF:Flash#=25", "-Orientation#=8",
                                 "-ExposureTime=1/250", "-FNumber=5.6", "-ISO=800", "-UserComment=hello",
                                 "-MakerNotes<=" + note, jpg}));
    QFile f(jpg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The mark is 6 bytes long with its two zeros, and the TIFF header follows it directly. The
    // explicit length keeps those zeros in the search.
    const qsizetype app1 = bytes.indexOf(QByteArray("Exif\0\0", 6));
    ASSERT_GT(app1, 0);

    TByteReader stream = TByteReader::FromBytes(bytes);
    stream.Seek(app1 + 6);
    TExif exif;
    exif.ReadFromStream(stream);
    // The times and fractions come back in the reader's own forms: 09:05:03 as 9:5:3 and 1/250 as
    // 0.004. Quality and ShutterCount come from the maker note that ExifTool embedded.
    const std::vector<std::pair<const char *, QString>> expected = {
        {"Make", "NIKON CORPORATION"},
        {"Model", "NIKON D750"},
        {"DateTimeOriginal", "2023:07:14 10:20:30"},
        {"GPSLatitude", "48 deg 51' 29.88\" N"},
        {"GPSLongitude", "2 deg 17' 40.2\" W"},
        {"GPSAltitude", "35"},
        {"GPSTimeStamp", "9:5:3"},
        {"Flash", "Auto, Fired"},
        {"Orientation", "Rotate 270 CW"},
        {"ExposureTime", "0.004"},
        {"FNumber", "5.6"},
        {"PhotographicSensitivity", "800"},
        {"UserComment", QString::fromLatin1("ASCII\0\0\0hello", 13)},
        {"Quality", "FINE"},
        {"ShutterCount", "12345"},
    };
    for (const auto &[key, value] : expected)
        EXPECT_EQ(exif.GetValue(key), value) << key;
    // The base is the header's position in the whole JPEG, not in its segment.
    EXPECT_EQ(exif.BaseOffset, app1 + 6);
}

TEST_F(ExifFromTools, Utf8TextsWrittenByExifTool)
{
    const QString jpg = dir.filePath("texts.jpg");
    ASSERT_TRUE(Run("convert", {"-size", "8x8", "xc:blue", jpg}));
    // These three tags are plain ASCII fields in EXIF, and ExifTool puts the UTF-8 bytes into them
    // unchanged. The texts must come back whole, so the reader can't go by the field type alone.
    ASSERT_TRUE(Run("exiftool", {"-q", "-overwrite_original", "-EXIF:Artist=Zoë Ærø", "-EXIF:Copyright=© 2024 Zoë",
                                 "-EXIF:ImageDescription=Straße in Köln", jpg}));
    QFile f(jpg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const qsizetype app1 = bytes.indexOf(QByteArray("Exif\0\0", 6));
    ASSERT_GT(app1, 0);
    TByteReader stream = TByteReader::FromBytes(bytes);
    stream.Seek(app1 + 6);
    TExif exif;
    exif.ReadFromStream(stream);
    EXPECT_EQ(exif.GetValue("Artist"), QString::fromUtf8("Zoë Ærø"));
    EXPECT_EQ(exif.GetValue("Copyright"), QString::fromUtf8("© 2024 Zoë"));
    EXPECT_EQ(exif.GetValue("ImageDescription"), QString::fromUtf8("Straße in Köln"));
}

} // namespace
