/*
 * Checks how IPTC datasets become named values, first from blocks built byte by byte and then from
 * files written by exiftool. ds builds one dataset, kw a keyword, and resource wraps a block the
 * way Photoshop stores it in a JPEG. readBytes takes the base class TMetaData, so the same blocks
 * can be read bare by TIptc or inside a container by TJpegMeta and TExif. Damaged input is
 * expected to keep what was read before the damage, without an exception.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "metadata/ByteReader.h"
#include "metadata/exif.h"
#include "metadata/iptc.h"
#include "metadata/jpegmeta.h"
#include "metadata/tiffmeta.h"
#include "support/MetaFixtures.h"

using metafix::BE16;
using metafix::BE32;
using metafix::JpegBuilder;
using metafix::TiffBuilder;

namespace {

// The header is five bytes, so kw("a") is 1C 02 19 00 01 61. Data must stay below 32768 bytes,
// because the top bit of the size marks an extended length.
QByteArray ds(int record, int dataset, const QByteArray &data)
{
    return QByteArray(1, '\x1c') + char(record) + char(dataset) + BE16(std::uint16_t(data.size())) + data;
}

QByteArray kw(const QByteArray &word)
{
    return ds(2, 25, word);
}

// The zero after id is an empty name. Data of odd length gets a padding byte that the size field
// does not count.
QByteArray resource(std::uint16_t id, const QByteArray &data)
{
    QByteArray r = "8BIM" + BE16(id) + BE16(0) + BE32(std::uint32_t(data.size())) + data;
    if (data.size() % 2)
        r += '\0';
    return r;
}

void readBytes(TMetaData &meta, const QByteArray &bytes)
{
    TByteReader r = TByteReader::FromBytes(bytes);
    meta.ReadFromStream(r);
}

bool runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // exitStatus is looked at before exitCode because the code means nothing after a crash. A
    // program that is missing or runs over 60 seconds also gives false.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TEST(Iptc, DataSetValues)
{
    // The table keeps only a pointer to these characters, so the array must outlive it. A text of
    // 255 bytes is stored; the one of 300 is passed over and reading goes on behind it.
    const QByteArray longest(255, 'x');
    const struct {
        QByteArray block;
        const char *key;
        const char *value;
    } cases[] = {
        {kw("a") + kw("b") + kw("c"), "Keywords", "a, b, c"},
        {kw("a ") + kw("  ") + kw("b"), "Keywords", "a, b"},
        {ds(2, 55, "20240506"), "DateCreated", "2024-05-06"},
        {ds(2, 55, "240506"), "DateCreated", "240506"},
        {ds(2, 55, "2024-5-6"), "DateCreated", "2024-5-6"},
        {ds(2, 62, "19991231"), "DigitalCreationDate", "1999-12-31"},
        {ds(2, 60, "070809+0200"), "TimeCreated", "07:08:09+02:00"},
        {ds(2, 35, "235959-0530"), "ReleaseTime", "23:59:59-05:30"},
        {ds(2, 60, "070809"), "TimeCreated", "070809"},
        {ds(2, 75, "a"), "ObjectCycle", "morning"},
        {ds(2, 75, "b"), "ObjectCycle", "both"},
        {ds(2, 75, "x"), "ObjectCycle", "x"},
        {ds(2, 131, "L"), "ImageOrientation", "Landscape"},
        {ds(2, 80, "Ann Lee"), "By-line", "Ann Lee"},
        // Number forms; bytes after the number are passed over.
        {ds(2, 0, BE16(4) + "\xff\xff") + kw("k"), "ApplicationRecordVersion", "4"},
        {ds(2, 0, BE16(4) + "\xff\xff") + kw("k"), "Keywords", "k"},
        {ds(3, 20, BE16(640)), "ImageWidth", "640"},
        {ds(3, 55, "\x07"), "SupplementalType", "7"},
        // A number without its bytes gives nothing and reading goes on.
        {ds(3, 20, "\x01") + kw("k"), "ImageWidth", ""},
        {ds(3, 20, "\x01") + kw("k"), "Keywords", "k"},
        {ds(1, 90, "\x1b%B") + kw("k"), "Keywords", "k"},
        {ds(2, 120, QByteArray(300, 'x')) + kw("k"), "Caption-Abstract", ""},
        {ds(2, 120, QByteArray(300, 'x')) + kw("k"), "Keywords", "k"},
        {ds(2, 120, longest), "Caption-Abstract", longest.constData()},
        {ds(2, 200, "unnamed") + ds(9, 25, "other record") + kw("k"), "Keywords", "k"},
        {ds(1, 1, "x"), "Envelope", "x"},
        // Texts are ASCII unless the block declares UTF-8.
        {kw("Z\xc3\xbcrich"), "Keywords", "Z??rich"},
        {ds(1, 90, "\x1b%G") + kw("Z\xc3\xbcrich"), "Keywords", "Z\xc3\xbcrich"},
    };
    for (const auto &c : cases) {
        TIptc iptc;
        EXPECT_NO_THROW(readBytes(iptc, c.block));
        // A key without a value reads as an empty string, which the rows expecting "" rely on.
        // Without the UTF-8 declaration ü gives two question marks, one for each of its bytes C3
        // BC.
        EXPECT_EQ(iptc.GetValue(c.key), QString::fromUtf8(c.value)) << c.block.toHex().constData();
    }
    EXPECT_EQ(TIptc::DataSetName(2, 116), "CopyrightNotice");
    EXPECT_EQ(TIptc::DataSetName(3, 145), "GammaCompensatedValue");
    // This is the dataset that declares the character set in the table above; it has no name to be
    // looked up by.
    EXPECT_EQ(TIptc::DataSetName(1, 90), "");
}

TEST(Iptc, BlockStartAndEnd)
{
    // With resource 0x0404 in front both keywords are read. With 0x0425 in front none are,
    // although 0x0404 follows.
    const QByteArray block = kw("a") + kw("b");
    const struct {
        const char *what;
        QByteArray bytes;
        const char *keywords;
    } cases[] = {
        {"bare", block, "a, b"},
        {"in a Photoshop resource", resource(0x0404, block) + resource(0x0425, QByteArray(16, '\x1c')), "a, b"},
        {"first resource not IPTC", resource(0x0425, QByteArray(16, 'd')) + resource(0x0404, block), ""},
        {"bad marker ends", kw("a") + "\x1d\x02\x19\x00\x01x" + kw("b"), "a"},
        {"extended length ends", kw("a") + "\x1c\x02\x19\x80\x04\x00\x00\x00\x01x" + kw("b"), "a"},
        {"five bytes left are not read", kw("a") + "\x1c\x02\x19\x00\x00", "a"},
        {"empty", QByteArray(), ""},
    };
    for (const auto &c : cases) {
        TIptc iptc;
        EXPECT_NO_THROW(readBytes(iptc, c.bytes)) << c.what;
        EXPECT_EQ(iptc.GetValue("Keywords"), c.keywords) << c.what;
    }
}

TEST(Iptc, TruncatedBlockKeepsWhatWasRead)
{
    const QByteArray block = ds(2, 0, BE16(4)) + ds(2, 80, "Ann Lee") + kw("alpha") + ds(3, 20, BE16(640));
    // The loop ends one byte short of the full block, so ImageWidth never has both bytes of its
    // number. Absent texts pass the checks below, since a string always starts with the empty one.
    for (qsizetype cut = 0; cut < block.size(); ++cut) {
        TIptc iptc;
        ASSERT_NO_THROW(readBytes(iptc, block.left(cut))) << cut;
        // Each value is complete, a shorter text of the cut one, or absent.
        EXPECT_TRUE(QStringLiteral("Ann Lee").startsWith(iptc.GetValue("By-line"))) << cut;
        EXPECT_TRUE(QStringLiteral("alpha").startsWith(iptc.GetValue("Keywords"))) << cut;
        EXPECT_TRUE(iptc.GetValue("ImageWidth").isEmpty()) << cut;
    }
    TIptc iptc;
    // The dataset declares five letters and three are left; a cut text is kept as far as it goes.
    readBytes(iptc, block.left(block.indexOf("alpha") + 3));
    EXPECT_EQ(iptc.GetValue("By-line"), "Ann Lee");
    EXPECT_EQ(iptc.GetValue("Keywords"), "alp");

    // In a JPEG, the segments after a truncated block are still read.
    TJpegMeta meta;
    // left(30) keeps the 12 bytes of resource header and 18 of the block's 36, which ends inside
    // the By-line text after "Ann Le".
    EXPECT_NO_THROW(readBytes(meta, JpegBuilder()
                                        .App(13, "Photoshop 3.0", resource(0x0404, block).left(30))
                                        .App(0, "JFIF", QByteArray::fromHex("0102010048004800000000"))
                                        .Frame(0xC0, 3, 2)
                                        .Sos()
                                        .Bytes()));
    EXPECT_EQ(meta.GetValue("JFIFVersion"), "1.02");
    EXPECT_EQ(meta.GetValue("ImageWidth"), "3");
}

TEST(Iptc, BlocksFeedingOneReaderAccumulate)
{
    TJpegMeta meta;
    readBytes(meta, JpegBuilder()
                        .App(13, "Photoshop 3.0", resource(0x0404, kw("a") + ds(2, 90, "Paris") + kw("b")))
                        .App(13, "Photoshop 3.0", resource(0x0404, ds(2, 90, "Lyon") + kw("c") + ds(2, 5, "Obj")))
                        .Frame(0xC0, 2, 2)
                        .Sos()
                        .Bytes());
    const TIptc *iptc = meta.Children.FindByClass<TIptc>();
    ASSERT_NE(iptc, nullptr);
    EXPECT_EQ(iptc->Priority, 5);
    EXPECT_EQ(meta.GetValue("Keywords"), "a, b, c");
    EXPECT_EQ(meta.GetValue("City"), "Paris, Lyon");
    // A value keeps the place of its first appearance: keywords stays ahead of city although c is
    // joined to it after Lyon. Names are stored in lower case, yet GetValue finds them as Keywords
    // or City.
    QStringList order;
    for (const auto &p : iptc->Values)
        order << p.first + '=' + p.second;
    EXPECT_EQ(order, QStringList({"keywords=a, b, c", "city=Paris, Lyon", "objectname=Obj"}));
}

TEST(Iptc, ExifToolFixtures)
{
    QTemporaryDir dir;
    const QStringList tags = {"-IPTC:Keywords=sea", "-IPTC:Keywords=sand", "-IPTC:By-line=Ann Lee",
                              "-IPTC:Caption-Abstract=A day at the beach", "-IPTC:DateCreated=2024:05:06",
                              "-IPTC:TimeCreated=07:08:09+02:00"};
    const QString jpg = dir.filePath("i.jpg");
    ASSERT_TRUE(metafix::RunConvert({"-size", "8x8", "xc:red"}, jpg));
    // A missing exiftool fails this test and does not skip it. The option -overwrite_original
    // keeps exiftool from leaving a backup copy beside the file.
    ASSERT_TRUE(runTool("exiftool", QStringList{"-q", "-overwrite_original"} + tags + QStringList{jpg}));
    {
        TJpegMeta meta;
        meta.LoadFromFile(jpg);
        EXPECT_EQ(meta.GetValue("Keywords"), "sea, sand");
        EXPECT_EQ(meta.GetValue("By-line"), "Ann Lee");
        EXPECT_EQ(meta.GetValue("Caption-Abstract"), "A day at the beach");
        EXPECT_EQ(meta.GetValue("DateCreated"), "2024-05-06");
        EXPECT_EQ(meta.GetValue("TimeCreated"), "07:08:09+02:00");
        // None of the options in tags sets this value; exiftool writes it along with them.
        EXPECT_EQ(meta.GetValue("ApplicationRecordVersion"), "4");
        EXPECT_NE(meta.GetDateValue("DateCreated"), 0);
    }

    ASSERT_TRUE(runTool("exiftool", {"-q", "-overwrite_original", "-IPTC:CodedCharacterSet=UTF8",
                                     "-IPTC:City=Z\u00fcrich", jpg}));
    {
        TJpegMeta meta;
        meta.LoadFromFile(jpg);
        EXPECT_EQ(meta.GetValue("City"), QString::fromUtf8("Z\u00fcrich"));
    }

    // In a TIFF, IPTC-NAA is written as a count of LONGs: the block is
    // count x 4 bytes, not count bytes.
    const QString tif = dir.filePath("i.tif");
    ASSERT_TRUE(metafix::RunConvert({"-size", "4x4", "xc:blue"}, tif));
    ASSERT_TRUE(runTool("exiftool", QStringList{"-q", "-overwrite_original"} + tags + QStringList{tif}));
    TTiffMeta tiff;
    tiff.LoadFromFile(tif);
    EXPECT_EQ(tiff.GetValue("Keywords"), "sea, sand");
    EXPECT_EQ(tiff.GetValue("Caption-Abstract"), "A day at the beach");
    EXPECT_EQ(tiff.GetValue("TimeCreated"), "07:08:09+02:00");
}

TEST(Iptc, LongCountInExifBlock)
{
    // Declared as LONG[n]: the block is n x 4 bytes, and its last dataset
    // lies beyond the first n bytes.
    QByteArray block = kw("one") + kw("two") + ds(2, 80, "Me");
    // The datasets take 8 + 8 + 7 bytes and are padded to 24, so the count is 6. Reading only six
    // bytes would stop after the first letter of "one". The padding is not the marker 1C, so it
    // adds no dataset.
    while (block.size() % 4)
        block += '\0';
    TiffBuilder t;
    t.Entry(0, 33723, TiffBuilder::LONG, std::uint32_t(block.size() / 4), block);
    TExif exif;
    readBytes(exif, t.Build());
    EXPECT_EQ(exif.GetValue("Keywords"), "one, two");
    EXPECT_EQ(exif.GetValue("By-line"), "Me");
}
