// Covers metadata/tiffmeta, orfmeta and rw2meta.

#include "metadata/tiffmeta.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "metadata/ByteReader.h"
#include "metadata/exif.h"
#include "metadata/makernote.h"
#include "metadata/orfmeta.h"
#include "metadata/rw2meta.h"

namespace {

// False covers a program that cannot start, a run over 60 seconds and a non-zero exit code. The
// tests check for it, so they fail without convert and exiftool.
bool RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as failure. The file is closed on return, so the bytes are written out
    // before a tool opens it.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A Nikon maker note as the camera writes it: the Nikon header, then a
// big-endian TIFF structure with Quality, WhiteBalance and ShutterCount.
QByteArray NikonNote()
{
    // Offsets count from the MM mark: 8 bytes of header, 2 for the entry count, 36 for three
    // entries and 4 for the next-directory link put the first free byte at 50, the 0x32 in the
    // Quality entry. The explicit lengths keep the zero bytes inside the literals.
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff += QByteArray("\0\x03", 2);
    tiff += QByteArray("\0\x04\0\x02\0\0\0\x06\0\0\0\x32", 12);  // Quality, 6 bytes at 50
    // The literal is split before AUTO because a hex escape runs on over hex digits and would
    // swallow the A.
    tiff += QByteArray("\0\x05\0\x02\0\0\0\x04" "AUTO", 12);     // WhiteBalance, in place
    tiff += QByteArray("\0\xa7\0\x04\0\0\0\x01\0\0\x30\x39", 12);  // ShutterCount 12345
    tiff += QByteArray(4, 0);
    tiff += QByteArray("NORMAL", 6);
    // These 10 bytes come before the inner TIFF structure and do not count in its offsets.
    return QByteArray("Nikon\0\x02\x10\0\0", 10) + tiff;
}

class TiffFromTools : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // An 8x6 TIFF in the given byte order with camera tags.
    QString MakeTiff(const QString &name, const char *endian, const QStringList &tags)
    {
        const QString path = dir.filePath(name);
        // EXPECT is used because ASSERT needs a function that returns void. The path comes back
        // even when a tool failed, so the caller goes on after the recorded failure.
        EXPECT_TRUE(RunTool("convert", {"-size", "8x6", "xc:blue", "-define", QString("tiff:endian=") + endian, path}));
        EXPECT_TRUE(RunTool("exiftool", QStringList{"-q", "-overwrite_original"} + tags + QStringList{path}));
        return path;
    }

    QTemporaryDir dir;
};

// The # suffix makes exiftool take the raw number, so orientation 3 is written as such and reads
// back as Rotate 180.
const QStringList kCameraTags = {"-Make=Canon", "-Model=Canon EOS R5", "-DateTimeOriginal=2024:01:02 03:04:05",
                                 "-Orientation#=3", "-GPSLatitude=35 39 36", "-GPSLatitudeRef=S",
                                 "-EXIF:Flash#=16"};

TEST_F(TiffFromTools, BothByteOrdersGiveTheSameStore)
{
    const QString msb = MakeTiff("msb.tif", "msb", kCameraTags);
    const QString lsb = MakeTiff("lsb.tif", "lsb", kCameraTags);
    // Without these two checks the comparison below could pass on two files of the same byte
    // order.
    ASSERT_TRUE(ReadAll(msb).startsWith("MM"));
    ASSERT_TRUE(ReadAll(lsb).startsWith("II"));

    TTiffMeta big, little;
    big.LoadFromFile(msb);
    little.LoadFromFile(lsb);
    auto *bigExif = big.Children.FindByClass<TExif>();
    auto *littleExif = little.Children.FindByClass<TExif>();
    ASSERT_NE(bigExif, nullptr);
    ASSERT_NE(littleExif, nullptr);
    EXPECT_EQ(bigExif->Priority, 4);
    EXPECT_TRUE(bigExif->BigEndian);
    EXPECT_FALSE(littleExif->BigEndian);

    const std::vector<std::pair<const char *, const char *>> expected = {
        {"Make", "Canon"},
        {"Model", "Canon EOS R5"},
        {"ImageWidth", "8"},
        {"ImageLength", "6"},
        {"DateTimeOriginal", "2024:01:02 03:04:05"},
        {"Orientation", "Rotate 180"},
        {"GPSLatitude", "35 deg 39' 36\" S"},
        {"Flash", "Off, Did not fire"},
    };
    for (const auto &[key, value] : expected) {
        EXPECT_EQ(big.GetValue(key), value) << key;
        EXPECT_EQ(little.GetValue(key), value) << key;
    }
    // Comparing the whole stores also catches keys that the table above lacks. The lines are
    // sorted, so the order of the entries does not matter here.
    QStringList bigLines, littleLines;
    for (const auto &[k, v] : bigExif->Values)
        bigLines << k + '=' + v;
    for (const auto &[k, v] : littleExif->Values)
        littleLines << k + '=' + v;
    bigLines.sort();
    littleLines.sort();
    EXPECT_EQ(bigLines, littleLines);
}

TEST_F(TiffFromTools, EachRawReaderAcceptsItsOwnMagicOnly)
{
    const QByteArray tiff = ReadAll(MakeTiff("raw.tif", "lsb", {"-Make=Camera"}));
    ASSERT_TRUE(tiff.startsWith("II*\0"));
    QByteArray orf = tiff, rw2 = tiff;
    // Just the two magic bytes change, so the directories behind them stay readable.
    orf[2] = 'R';
    orf[3] = 'O';
    rw2[2] = 0x55;
    rw2[3] = 0;

    struct Case {
        const char *name;
        // A lambda converts to this pointer type when its return type is exactly the same, hence
        // the explicit base pointer in the two derived cases.
        std::unique_ptr<TTiffMeta> (*make)();
        bool readsTiff, readsOrf, readsRw2;
    };
    const std::vector<Case> cases = {
        {"TTiffMeta", [] { return std::make_unique<TTiffMeta>(); }, true, false, false},
        {"TOrfMeta", [] { return std::unique_ptr<TTiffMeta>(new TOrfMeta); }, true, true, false},
        {"TRW2Meta", [] { return std::unique_ptr<TTiffMeta>(new TRW2Meta); }, true, false, true},
    };
    for (const Case &c : cases) {
        for (const auto &[bytes, reads] : {std::pair{tiff, c.readsTiff}, {orf, c.readsOrf}, {rw2, c.readsRw2}}) {
            auto reader = c.make();
            TByteReader stream = TByteReader::FromBytes(bytes);
            // A foreign magic must be passed over without an exception, and the empty Make shows
            // that nothing was read from it.
            EXPECT_NO_THROW(reader->ReadFromStream(stream)) << c.name;
            EXPECT_EQ(reader->GetValue("Make"), reads ? "Camera" : "") << c.name << " " << bytes.mid(2, 2).toHex().data();
        }
    }
}

TEST_F(TiffFromTools, NikonNoteReadsTheSameInJpegAndTiff)
{
    const QString note = dir.filePath("note.bin");
    ASSERT_TRUE(WriteAll(note, NikonNote()));
    const QStringList tags = {"-Make=NIKON CORPORATION", "-Model=NIKON D850", "-MakerNotes<=" + note};
    const QString tif = MakeTiff("nikon.tif", "msb", tags);
    const QString jpg = dir.filePath("nikon.jpg");
    ASSERT_TRUE(RunTool("convert", {"-size", "8x6", "xc:green", jpg}));
    ASSERT_TRUE(RunTool("exiftool", QStringList{"-q", "-overwrite_original"} + tags + QStringList{jpg}));

    TTiffMeta raw;
    raw.LoadFromFile(tif);
    const QByteArray jpeg = ReadAll(jpg);
    const qsizetype app1 = jpeg.indexOf(QByteArray("Exif\0\0", 6));
    ASSERT_GT(app1, 0);
    TByteReader stream = TByteReader::FromBytes(jpeg);
    // The TIFF structure starts right after the 6 identifier bytes and its offsets count from
    // there, so the stream must stand at this place before TExif reads.
    stream.Seek(app1 + 6);
    TExif embedded;
    embedded.ReadFromStream(stream);

    auto *rawExif = raw.Children.FindByClass<TExif>();
    ASSERT_NE(rawExif, nullptr);
    auto *rawNote = rawExif->Children.FindByClass<TMakerNote>();
    auto *jpegNote = embedded.Children.FindByClass<TMakerNote>();
    ASSERT_NE(rawNote, nullptr);
    ASSERT_NE(jpegNote, nullptr);
    EXPECT_EQ(raw.GetValue("Quality"), "NORMAL");
    EXPECT_EQ(raw.GetValue("WhiteBalance"), "AUTO");
    EXPECT_EQ(raw.GetValue("ShutterCount"), "12345");
    // These lines are not sorted, so both notes must agree in the order of their values as well.
    QStringList rawLines, jpegLines;
    for (const auto &[k, v] : rawNote->Values)
        rawLines << k + '=' + v;
    for (const auto &[k, v] : jpegNote->Values)
        jpegLines << k + '=' + v;
    EXPECT_EQ(rawLines, jpegLines);
}

TEST(TiffMeta, TruncatedFileKeepsWhatWasReadAndRaises)
{
    // IFD0 claims three entries, the file ends inside the second.
    QByteArray bytes("II\x2a\0\x08\0\0\0", 8);
    bytes += QByteArray("\x03\0", 2);
    bytes += QByteArray("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12);  // Orientation 6
    bytes += QByteArray("\x0f\x01\x02\0", 4);
    // The first entry fills bytes 10 to 21. The second needs 12 bytes from 22 on and finds 4, so
    // the orientation must be stored before the exception leaves the reader.
    TTiffMeta tiff;
    TByteReader stream = TByteReader::FromBytes(bytes);
    EXPECT_THROW(tiff.ReadFromStream(stream), EMetaReadError);
    EXPECT_EQ(tiff.GetValue("Orientation"), "Rotate 90 CW");
}

} // namespace
