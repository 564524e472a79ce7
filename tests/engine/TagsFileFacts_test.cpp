/*
 * Checks what tag patterns turn into for an item on disk: names, folders, counts, dates and sizes.
 * The fixture tests share one path: SetUp resets the configuration and the run context and makes a
 * small file, a test adjusts the item or the run, and Run normalizes a pattern and expands it
 * against that item. Offsets that leave the date range are seen through the item's status code as
 * well as the returned text. The last two tests skip the parser and call the formatting helpers
 * directly.
 */
#include "engine/TagsFileFacts.h"

#include "core/PascalDate.h"
#include "core/RenInfo.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "engine/RunContext.h"
#include "engine/TagFormatHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Run started Monday 2024-01-15 07:05:09.
const TDateTime RunStart = EncodeDateTime(2024, 1, 15, 7, 5, 9, 0);

class FileFactTagsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its directory.
        ASSERT_TRUE(Dir.isValid());
        Config().RenameReplaceChar = QStringLiteral("-");
        // Clearing comes before the assignments below, so that the start time and the item count
        // set here are what the test sees.
        RunContext().Clear();
        RunContext().StartTime = RunStart;
        RunContext().ItemCount = 150;
        // MakeFile opens a file but makes no folders, so the path has to exist first.
        ASSERT_TRUE(QDir(Dir.path()).mkpath("photos/2024"));
        // 1025 is one byte more than 1024, which lets the size tests tell rounding up (2 kb) from
        // rounding to the nearest (1 kb).
        File = MakeFile("photos/2024/a.jpg", 1025);
    }

    // Writes Size bytes and gives the item the same size. RelPath is taken from the temporary
    // directory, and its folder must exist already. The caller owns the item.
    std::unique_ptr<TRenInfo> MakeFile(const QString &RelPath, qint64 Size)
    {
        const QString Path = Dir.filePath(RelPath);
        QFile F(Path);
        // The ASSERT forms need a function that returns void, so a failed open is reported here
        // without stopping.
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(QByteArray(Size, 'x'));
        F.close();
        auto Item = std::make_unique<TRenInfo>(Path, true);
        Item->SetSize(Size);
        // A known starting status: tests compare against 100 to learn whether an expansion changed
        // it.
        Item->SetErrorCode(100);
        return Item;
    }

    // A null Item stands for the fixture's own File. Normalizing comes first because the patterns
    // arrive in mixed spellings, such as <dir name:2> and <dirname:2>.
    QString Run(const QString &Pattern, TRenInfo *Item = nullptr)
    {
        TTagParser &Parser = TagParser();
        return Parser.Expand(Parser.Normalize(Pattern), 0, Item ? *Item : *File);
    }

    // The catalogue name in the letter case a format asks for.
    static QString Capitalised(const char *Entry)
    {
        const QString Name = LangText(Entry);
        return Name.left(1).toUpper() + Name.mid(1).toLower();
    }

    // GoogleTest builds a new fixture object for every test, so each one gets its own directory,
    // removed again with its files when this member is destroyed.
    QTemporaryDir Dir;
    std::unique_ptr<TRenInfo> File;
};

} // namespace

// ---- names and folders ------------------------------------------------------

TEST_F(FileFactTagsTest, ExtensionIsTheTextAfterTheLastDot)
{
    struct Case { const char *File, *Ext; };
    const Case Cases[] = {
        {"a.tar.gz", "gz"},
        {"noext", ""},
        {".profile", ""},    // only dot is the first character
        {"v1.2.JPG", "JPG"},
        {"d.x/noext", ""},   // a dot in the folder
        {"d.x/.rc", ""},
        {"d.x/end.", ""},
    };
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("d.x")));
    for (const Case &C : Cases) {
        auto Item = MakeFile(C.File, 1);
        EXPECT_EQ(Run("<Ext>", Item.get()), C.Ext) << C.File;
    }
    EXPECT_EQ(Run("<Name>.<Ext>"), "a.jpg");
}

// Positive levels climb from the item's folder, negative ones descend from the root. With a
// temporary path of /tmp/t, Depth is 4: level 2 is photos, 5 is the root and 6 lies beyond it,
// both empty. Downwards, -1 is the root, -2 is tmp and -5 is 2024; -6 goes past the item's folder
// and still gives 2024.
TEST_F(FileFactTagsTest, FolderNameCountsFromTheItemOrFromTheRoot)
{
    // Path: /<temp...>/photos/2024/a.jpg. The root "/" is the first component
    // and comes out as the replacement character.
    const QStringList Parts = QDir(Dir.path()).absolutePath().split(u'/', Qt::SkipEmptyParts);
    const int Depth = int(Parts.size()) + 2; // folders below the root, photos and 2024 included
    struct Case { QString Level; QString Out; };
    const Case Cases[] = {
        {"", "2024"},
        {"1", "2024"},
        {"2", "photos"},
        {QString::number(Depth + 1), ""},      // the root has no name
        {QString::number(Depth + 2), ""},      // past the root there is no folder
        {"0", "2024"},
        {"x", "2024"},                         // not a number
        {"-1", ""},
        {"-2", Parts.first()},
        {QString::number(-(Depth + 1)), "2024"},
        {QString::number(-(Depth + 2)), "2024"},
    };
    for (const Case &C : Cases) {
        // The case without a level uses the spelling with a space, the others the one without, so
        // both are exercised.
        const QString Tag = C.Level.isEmpty() ? "<Folder Name>" : "<FolderName:" + C.Level + ">";
        EXPECT_EQ(Run(Tag), C.Out) << Tag.toStdString();
    }
    EXPECT_EQ(Run("<dir name:2>"), "photos");
    EXPECT_EQ(Run("<dirname:2>"), "photos");
}

TEST_F(FileFactTagsTest, FolderNameLosesItsFirstColon)
{
    ASSERT_TRUE(QDir(Dir.path()).mkpath("a:b:c"));
    auto Item = MakeFile("a:b:c/x.txt", 1);
    // The first colon is dropped and the second becomes the replacement character that SetUp
    // chose.
    EXPECT_EQ(Run("<Folder Name>", Item.get()), "ab-c");
}

// ---- counts -----------------------------------------------------------------

TEST_F(FileFactTagsTest, CountsPadToTheFirstParameter)
{
    // The folder on disk holds a single file, so a result of 7 can come from nowhere but the value
    // set here.
    File->SetFilesInDir(7);
    File->SetDirsInDir(12);
    // The width is a minimum: 12 stays whole when one digit is asked for. A 3 asks for three
    // digits by its value, while 0000 asks for four by its length.
    EXPECT_EQ(Run("<Num Files>"), "7");
    EXPECT_EQ(Run("<num files:3>"), "007");
    EXPECT_EQ(Run("<NumFiles:ab>"), "07");     // as many digits as the parameter has characters
    EXPECT_EQ(Run("<num dirs:1>"), "12");
    EXPECT_EQ(Run("<numdirs:0000>"), "0012");
    EXPECT_EQ(Run("<Num Items>"), "150");
    EXPECT_EQ(Run("<numitems:00000>"), "00150");
}

// ---- the run's date and time ------------------------------------------------

TEST_F(FileFactTagsTest, RunDateAndTimeForms)
{
    struct Case { const char *Pattern, *Out; };
    // An offset without a unit letter moves a single part in that part's own unit, but leaves a
    // whole date alone. So <min:+70> takes 07:05 to 08:15 and gives 15. In date formats nn is the
    // minute, which keeps it apart from mm, the month.
    const Case Cases[] = {
        {"<Date>", "2024-01-15"},
        {"<Date:yyyy-mm-dd>", "2024-01-15"},
        {"<Date:yyyy-MM-dd>", "2024-01-15"},       // lower-cased: mm after a date part is the month
        {"<date:yyyy-mm-dd:+1d>", "2024-01-16"},
        {"<date:yyyy-mm-dd:+1>", "2024-01-15"},    // no unit letter: no move
        {"<date:yyyymmdd hhnn:+1d+2h>", "20240116 0905"},
        {"<date:yyyymmdd hhnn:+1d2h>", "20240116 0705"}, // the sign was used up by the day
        {"<date:yyyymmdd:-1m>", "20231215"},
        {"<date:: +1d>", "2024-01-15"},            // the offset must begin with its sign
        {"<Time>", "07-05-09"},
        {"<time:hh.nn>", "07.05"},
        {"<Hour>", "07"},
        {"<hour:+2>", "09"},
        {"<hour:0>", "7"},
        {"<hour:4>", "0007"},
        {"<min>", "05"},
        {"<min:+70>", "15"},
        {"<sec:+1>", "10"},
        {"<year>", "2024"},
        {"<year:yy>", "24"},
        {"<year:2>", "2024"},
        {"<year:+1>", "2025"},
        {"<month>", "01"},
        {"<month:0>", "1"},
        {"<month:00>", "01"},
        {"<month:mm>", ""},
        {"<month:+1>", "02"},
        {"<day>", "15"},
        {"<day:+1>", "16"},
        {"<day:0>", "15"},
        {"<day:3>", ""},
        {"<UnixTimestamp>", "1705302309"},         // the local time read as UTC
        {"<unixtimestamp:+1>", "1705302310"},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(Run(C.Pattern), C.Out) << C.Pattern;
    // No offset in the table leaves the date range, so the status from SetUp must have survived.
    EXPECT_EQ(File->ErrorCode(), 100);
}

TEST_F(FileFactTagsTest, DayAndMonthNamesComeFromTheCatalogue)
{
    struct Case { const char *Pattern; QString Out; };
    // Four letters pick the long name, fewer the short one. Their case picks the case of the
    // result, and X or xX leaves the name as the catalogue has it. Days are numbered from Monday
    // as 1, so Monday +6 is day 7.
    const Case Cases[] = {
        {"<month:Xxxx>", Capitalised("month_01_long")},
        {"<month:XX>", LangText("month_01_short").toUpper()},
        {"<month:xx>", LangText("month_01_short").toLower()},
        {"<month:X>", LangText("month_01_short")},
        {"<month:xX>", LangText("month_01_short")},
        {"<month:XXXX>", LangText("month_01_long").toUpper()},
        {"<day:Xxxx>", Capitalised("day_long_1")},   // 2024-01-15 is a Monday
        {"<day:xxx>", LangText("day_short_1").toLower()},
        {"<day:Xx:+1d>", Capitalised("day_short_2")},
        {"<day:xxxx:+6>", LangText("day_long_7").toLower()},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(Run(C.Pattern), C.Out) << C.Pattern;
}

TEST_F(FileFactTagsTest, NoRunDateGivesEmptyDateButPartsOfTheZeroDate)
{
    // Zero is a real TDateTime, midnight on 1899-12-30. The whole date and time treat it as no
    // date, while the single parts still read it.
    RunContext().StartTime = 0;
    EXPECT_EQ(Run("[<date>][<time>]"), "[][]");
    EXPECT_EQ(Run("<year>"), "1899");
    EXPECT_EQ(Run("<hour>"), "00");
}

TEST_F(FileFactTagsTest, OffsetsOutOfRangeMarkTheItemInsteadOfOverflowing)
{
    // These fail in different ways: a year far too large, an amount too long for an integer, too
    // many hours, and months or days that lead back past the first year. -120001 months is more
    // than 10000 years.
    const char *Patterns[] = {
        "<year:+99999999y>",
        "<date::+99999999999999999999999d>",
        "<hour:+99999999999h>",
        "<month:-120001>",
        "<date::-740000d>",   // before the year 1
    };
    for (const char *Pattern : Patterns) {
        // Reset in each round, so that a 116 must come from the pattern at hand and not from the
        // one before.
        File->SetErrorCode(100);
        // The tag that failed stays in the text unexpanded.
        EXPECT_EQ(Run(Pattern), QString::fromUtf8(Pattern).toLower()) << Pattern;
        EXPECT_EQ(File->ErrorCode(), 116) << Pattern;
    }
    File->SetErrorCode(100);
    // 2024 + 7975 = 9999, so the upper limit itself is still allowed and leaves the status alone.
    EXPECT_EQ(Run("<year:+7975y>"), "9999");   // the last year that exists
    EXPECT_EQ(File->ErrorCode(), 100);
}

// ---- created and modified dates ---------------------------------------------

TEST_F(FileFactTagsTest, CreatedAndModifiedDatesOfFilesAndFolders)
{
    // A leap day, so that moving it by a year has to fall back to 28 February.
    const TDateTime Created = EncodeDateTime(2020, 2, 29, 13, 45, 30, 0);
    // Two seconds before the new year, so that +2s changes day, month and year at once.
    const TDateTime Modified = EncodeDateTime(2021, 12, 31, 23, 59, 58, 0);
    File->SetNewCreatedDate(Created);
    File->SetNewModifiedDate(Modified);
    EXPECT_EQ(Run("<date created>_<time created>"), "2020-02-29_13-45-30");
    // Each tag moves the whole date by its own offset and then takes its part, so the three
    // results fit together as one date.
    EXPECT_EQ(Run("<year created:+1>-<month created:+1y>-<day created:+1y>"), "2021-02-28"); // no 29 Feb in 2021
    EXPECT_EQ(Run("<date modified:yyyy-mm-dd:+2s>"), "2022-01-01");
    // The colons are pattern text between the tags, not tag values, and are therefore kept.
    EXPECT_EQ(Run("<hour modified>:<min modified>:<sec modified>"), "23:59:58");
    EXPECT_EQ(Run("<unixtimestamp created>"), "1582983930");
    // Only the modified forms carry the post-format.
    EXPECT_EQ(Run("<hour created:4>"), "13");
    EXPECT_EQ(Run("<hour modified:4>"), "0023");
    EXPECT_EQ(Run("<min modified:4>"), "0059");

    TRenInfo Folder(Dir.filePath("photos"), false);
    Folder.SetNewCreatedDate(Created);
    Folder.SetNewModifiedDate(Modified);
    // For a folder the single modified parts are empty, while the created parts, the whole
    // modified date and its timestamp still have values.
    EXPECT_EQ(Run("<hour modified>", &Folder), "");
    EXPECT_EQ(Run("<year modified><month modified><day modified>", &Folder), "");
    EXPECT_EQ(Run("<hour created>", &Folder), "13");
    EXPECT_EQ(Run("<date modified>", &Folder), "2021-12-31");
    EXPECT_EQ(Run("<unixtimestamp modified>", &Folder), "1640995198");
}

// ---- size -------------------------------------------------------------------

TEST_F(FileFactTagsTest, SizeForms)
{
    struct Case { const char *Pattern, *Out; };
    // Rounding up means that 1025 bytes count as 1 in every unit above kb. The text form rounds to
    // one decimal instead: 1025 / 1024 gives 1.0.
    const Case Cases[] = {
        {"<filesize>", "1025"},
        {"<filesize b>", "1025"},
        {"<filesize:000000>", "001025"},
        {"<filesize kb>", "2"},      // rounded up
        {"<filesize mb>", "1"},
        {"<filesize tb:3>", "001"},
        {"<filesize text>", "1.0 kb"},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(Run(C.Pattern), C.Out) << C.Pattern;

    auto Big = MakeFile("big.bin", 0);
    // The file on disk is empty; the size is read from the item. 5 shifted by 40 bits is 5 TiB, or
    // 5 x 1024 = 5120 GiB.
    Big->SetSize(qint64(5) << 40);
    EXPECT_EQ(Run("<filesize gb>_<filesize tb>", Big.get()), "5120_5");
}

// ---- shared formatting routines ---------------------------------------------

TEST(TagFormatHelpers, DateOffsetsReadSignAmountAndUnit)
{
    const TDateTime Jan31 = EncodeDateTime(2024, 1, 31, 10, 0, 0, 0);
    // Unit is the letter assumed when an amount has none of its own; a null QChar means there is
    // no such default, and the amount is then ignored.
    struct Case { const char *Offset; QChar Unit; TDateTime Out; };
    const Case Cases[] = {
        {"+1d", QChar(), EncodeDateTime(2024, 2, 1, 10, 0, 0, 0)},
        {"-1d", QChar(), EncodeDateTime(2024, 1, 30, 10, 0, 0, 0)},
        {"+1m", QChar(), EncodeDateTime(2024, 2, 29, 10, 0, 0, 0)},   // clamped to the month's end
        {"+13m", QChar(), EncodeDateTime(2025, 2, 28, 10, 0, 0, 0)},
        {"+1y-2h", QChar(), EncodeDateTime(2025, 1, 31, 8, 0, 0, 0)},
        {"+90n", QChar(), EncodeDateTime(2024, 1, 31, 11, 30, 0, 0)},
        {"+1d2h", QChar(), EncodeDateTime(2024, 2, 1, 10, 0, 0, 0)},
        {"2d", QChar(), Jan31},                                       // no sign
        {"+d", QChar(), Jan31},                                       // no amount
        {"+1", QChar(), Jan31},                                       // no unit
        {"+3", u'h', EncodeDateTime(2024, 1, 31, 13, 0, 0, 0)},
        {"+1 day", QChar(), EncodeDateTime(2024, 2, 1, 10, 0, 0, 0)}, // other letters skipped
        {"+1D", u'h', EncodeDateTime(2024, 1, 31, 11, 0, 0, 0)},      // units are lower case only
    };
    // A TDateTime counts days in floating point, so equality is too strict. 1e-9 of a day is just
    // under a tenth of a millisecond.
    for (const Case &C : Cases)
        EXPECT_NEAR(ParseDateOffset(Jan31, QString::fromLatin1(C.Offset), C.Unit), C.Out, 1e-9) << C.Offset;

    const TDateTime Leap = EncodeDate(2024, 2, 29);
    EXPECT_NEAR(ParseDateOffset(Leap, "+1y", QChar()), EncodeDate(2025, 2, 28), 1e-9);
    // Parameters that are not offsets pass without effect, and the offsets add up: 31 January
    // 10:00 goes one day on and two hours back, to 1 February 08:00.
    EXPECT_NEAR(ApplyDateOffsets(Jan31, {"yyyy", "+1d", "x", "-2h"}, QChar()),
                EncodeDateTime(2024, 2, 1, 8, 0, 0, 0), 1e-9);
    // Called directly, the helper throws; the same kind of offset inside a pattern ends as status
    // 116 on the item.
    EXPECT_THROW(ParseDateOffset(Jan31, "+99999999999999999999s", QChar()), ETagError);
    EXPECT_THROW(ParseDateOffset(Jan31, "+8000y", QChar()), ETagError);
}

TEST(TagFormatHelpers, NumberForms)
{
    EXPECT_EQ(FormatNumberParam(7, {}), "7");
    EXPECT_EQ(FormatNumberParam(7, {"abc"}), "007");
    // The width counts digits, so the minus sign comes on top of it.
    EXPECT_EQ(FormatNumberParam(-5, {"000"}), "-005");
    EXPECT_EQ(FormatNumberParam(12345, {"00"}), "12345");
    // The smallest qint64 has no positive counterpart in its type, so its digits cannot be had by
    // simply negating it.
    EXPECT_EQ(FormatNumberParam(std::numeric_limits<qint64>::min(), {"0"}), "-9223372036854775808");
    // Without a width the number gets two digits. "x" asks for one by its length, and "+2" is an
    // offset, which leaves the default in place.
    EXPECT_EQ(FormatPaddedNumber(7, {}), "07");
    EXPECT_EQ(FormatPaddedNumber(7, {"x"}), "7");
    EXPECT_EQ(FormatPaddedNumber(7, {"+2"}), "07");
    // Exactly "yy" shortens the year; an offset or another length leaves all four digits.
    EXPECT_EQ(FormatYear(2024, {"yy"}), "24");
    EXPECT_EQ(FormatYear(2024, {"+1"}), "2024");
    EXPECT_EQ(FormatYear(2024, {"yyy"}), "2024");
}
