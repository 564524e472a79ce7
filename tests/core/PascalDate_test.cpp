/*
 * Checks dates held as a double that counts days from 1899-12-30, with the time of day as the
 * fraction, and the pattern formatter that turns such values into text. The first tests go from
 * calendar fields to the number and back, then through QDateTime, month steps and Unix seconds.
 * The formatting tests mainly pass fixed English settings, so the expected names depend on neither
 * the locale nor the text catalogue. The last test passes no settings on purpose, to reach the
 * catalogue.
 */
#include <gtest/gtest.h>

#include "core/PascalDate.h"
#include "core/lang.h"

#include <cmath>
#include <limits>

namespace {

// Fills the name lists alone. Separators, date and time formats and AM/PM texts keep the defaults
// of TPascalFormatSettings, and the expected texts in Patterns rely on those too.
TPascalFormatSettings EnglishNames()
{
    TPascalFormatSettings fs;
    fs.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    fs.LongMonthNames = {"January", "February", "March", "April", "May", "June", "July", "August",
                         "September", "October", "November", "December"};
    // Monday comes first, in step with DayOfTheWeek: 2024-05-01 is day 3 and must come out as the
    // third entry, Wed.
    fs.ShortDayNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    fs.LongDayNames = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return fs;
}

} // namespace

TEST(DateValue, EncodeDecodeKnownDays)
{
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDate(2024, 5, 1), 45413.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1, 1, 1), -693593.0);
    EXPECT_DOUBLE_EQ(EncodeDate(9999, 12, 31), 2958465.0);
    // 18 of 24 hours is 0.75 of a day.
    EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 5, 1, 18, 0, 0, 0), 45413.75);
    // before day 0 the fraction still counts forward within its day
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);

    int y, m, d, h, n, s, z;
    // -1.25 splits into day -1, which is 29 December, and 0.25 of a day, which is 06:00. Taking
    // the floor instead would give day -2 and the wrong date.
    ASSERT_TRUE(DecodeDateTime(-1.25, y, m, d, h, n, s, z));
    EXPECT_EQ(QDate(y, m, d), QDate(1899, 12, 29));
    EXPECT_EQ(h, 6);
    // One millisecond is about 1.2e-8 of a day, so decoding has to round: cutting off could lose
    // the last millisecond, and careless rounding could tip into 1 March.
    ASSERT_TRUE(DecodeDateTime(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999), y, m, d, h, n, s, z));
    EXPECT_EQ(QDate(y, m, d), QDate(2024, 2, 29));
    EXPECT_EQ(QTime(h, n, s, z), QTime(23, 59, 59, 999));
    EXPECT_EQ(DayOfTheWeek(45413.5), 3);   // a Wednesday
}

TEST(DateValue, ImpossibleAndNonFiniteValues)
{
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    // Starts at 7 to show that a failed try leaves its output untouched.
    TDateTime v = 7;
    EXPECT_FALSE(TryEncodeDate(2024, 13, 1, v));
    EXPECT_DOUBLE_EQ(v, 7.0);

    // 1e300 fits no integer type, so the range has to be checked before any conversion. 3e6 is an
    // ordinary number but lies past 2958465, the day of 9999-12-31.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300, -1e300, 3e6}) {
        int y = 1, m = 1, d = 1;
        EXPECT_FALSE(DecodeDate(bad, y, m, d)) << bad;
        // Unlike TryEncodeDate, a failed decode does overwrite its output: y went in as 1 and
        // comes back as 0.
        EXPECT_EQ(y, 0);
        EXPECT_FALSE(DateTimeToQDateTime(bad).isValid());
        EXPECT_EQ(FormatDateTimePascal("yyyy", bad), QString());
        EXPECT_EQ(DateTimeToUnix(bad), 0);
    }
}

TEST(DateValue, QDateTimeRoundTripInLocalTime)
{
    const QDateTime local(QDate(2024, 7, 14), QTime(13, 45, 10, 250), Qt::LocalTime);
    const TDateTime v = QDateTimeToDateTime(local);
    EXPECT_DOUBLE_EQ(v, EncodeDateTime(2024, 7, 14, 13, 45, 10, 250));
    EXPECT_EQ(DateTimeToQDateTime(v), local);
    // a UTC QDateTime is stored as the same instant in local time
    EXPECT_EQ(DateTimeToQDateTime(QDateTimeToDateTime(local.toUTC())), local);
    // An invalid QDateTime becomes 0, the same number as 1899-12-30, so the result alone cannot
    // tell the two apart.
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(QDateTime()), 0.0);

    const TDateTime now = Now();
    // The clock is read twice, so the values may differ by up to one second, written here as a
    // fraction of a day.
    EXPECT_NEAR(now, QDateTimeToDateTime(QDateTime::currentDateTime()), 1.0 / 86400);
    EXPECT_DOUBLE_EQ(Today(), std::floor(now));
}

TEST(DateValue, MonthAndYearSteps)
{
    // The day is cut to the length of the target month: 31 January plus one month is 29 February
    // in 2024 but 28 February in 2023. Minus 13 from January 2024 is a year back and one month
    // more, December 2022.
    struct Case { QDate from; int months; QDate to; } cases[] = {
        {{2024, 1, 31}, 1, {2024, 2, 29}},
        {{2023, 1, 31}, 1, {2023, 2, 28}},
        {{2024, 3, 31}, -1, {2024, 2, 29}},
        {{2024, 1, 15}, -13, {2022, 12, 15}},
        {{2024, 2, 29}, 12, {2025, 2, 28}},
        {{2024, 12, 5}, 1, {2025, 1, 5}},
    };
    for (const Case &c : cases) {
        // Noon is added because 0.5 is exact in binary, so the kept time can be compared without
        // rounding noise.
        const TDateTime from = QDateToDateTime(c.from) + 0.5;
        const TDateTime to = IncMonth(from, c.months);
        EXPECT_EQ(DateTimeToQDate(to), c.to) << c.from.toString().toStdString() << " " << c.months;
        EXPECT_DOUBLE_EQ(to - std::floor(to), 0.5);   // time of day kept
    }
    EXPECT_EQ(DateTimeToQDate(IncYear(QDateToDateTime({2024, 2, 29}), 1)), QDate(2025, 2, 28));
    // stepping past year 9999 leaves the value alone
    EXPECT_DOUBLE_EQ(IncYear(EncodeDate(9999, 1, 1), 1), EncodeDate(9999, 1, 1));
}

TEST(DateValue, UnixSecondsTakeTheValueAsUtc)
{
    EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 1)), 0);
    // 45413 less 25569, the day number of 1970-01-01, is 19844 days. Times 86400, plus 43200 for
    // noon, gives 1714564800.
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2024, 5, 1, 12, 0, 0, 0)), 1714564800);
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(1970, 1, 1, 0, 0, 0, 600)), 1);   // rounded
    EXPECT_DOUBLE_EQ(UnixToDateTime(1714564800), EncodeDateTime(2024, 5, 1, 12, 0, 0, 0));
}

TEST(PascalFormat, Patterns)
{
    const TPascalFormatSettings fs = EnglishNames();
    // Day, month, hour, minute and second all have one digit, so padded and unpadded patterns give
    // different texts.
    const TDateTime v = EncodeDateTime(2024, 5, 1, 7, 3, 9, 45);    // Wednesday morning
    const TDateTime pm = EncodeDateTime(2024, 12, 25, 0, 30, 0, 0); // just after midnight
    const TDateTime eve = EncodeDateTime(2024, 12, 25, 23, 5, 0, 0);
    // A 12-hour marker stands after the hour it changes, so the formatter must know of it before
    // writing the hour: 23 becomes 11 with am/pm and stays 23 without. In yyyymmdd_hhmmss the
    // first mm follows the year and is the month, the second follows hh and is the minute. The c
    // pattern leaves the time out when the value has no fraction.
    struct Case { const char *pattern; TDateTime value; const char *expected; } cases[] = {
        {"yyyy-mm-dd hh:nn:ss", v, "2024-05-01 07:03:09"},
        {"yy y yyy", v, "24 24 2024"},
        {"d dd ddd dddd", v, "1 01 Wed Wednesday"},
        {"m mm mmm mmmm", v, "5 05 May May"},
        {"mmm mmmm", pm, "Dec December"},
        {"h hh n nn s ss", v, "7 07 3 03 9 09"},
        {"z zzz", v, "45 045"},
        // m right after an hour, or before seconds, is the minute
        {"hh:mm", v, "07:03"},
        {"hhmm", v, "0703"},
        {"mm:ss", v, "03:09"},
        {"yyyymmdd_hhmmss", v, "20240501_070309"},
        {"h m", v, "7 3"},
        {"mm-dd", v, "05-01"},
        {"hh:mmm", v, "07:May"},
        // 12-hour clock forms keep the pattern's letter case
        {"h:nn am/pm", eve, "11:05 pm"},
        {"h:nn AM/PM", pm, "12:30 AM"},
        {"hh a/p", v, "07 a"},
        {"hh A/P", eve, "11 P"},
        {"h ampm", eve, "11 PM"},
        {"hh", eve, "23"},
        // literals and separators
        {"'yyyy' \"mm\" yyyy", v, "yyyy mm 2024"},
        {"dd/mm", v, "01/05"},
        {"'unclosed yyyy", v, "unclosed yyyy"},
        {"bx #1 ~ !", v, "bx #1 ~ !"},   // letters that are no pattern stay
        {"ddddd", v, "2024-05-01"},
        {"dddddd", v, "Wednesday, 1 May 2024"},
        {"t|tt", v, "07:03|07:03:09"},
        {"c", v, "2024-05-01 07:03:09"},
        {"c", EncodeDate(2024, 5, 1), "2024-05-01"},
        {"YYYY-MM-DD HH:NN", v, "2024-05-01 07:03"},
        {"", v, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTimePascal(c.pattern, c.value, fs), QString(c.expected)) << c.pattern;
}

TEST(PascalFormat, SeparatorsAndAmPmTextsFromSettings)
{
    TPascalFormatSettings fs = EnglishNames();
    // Slash and colon in a pattern stand for these separators. The h written for the colon is
    // output and must not be read again as an hour.
    fs.DateSeparator = '.';
    fs.TimeSeparator = 'h';
    fs.TimePMString = "nachm.";
    const TDateTime v = EncodeDateTime(2024, 5, 1, 19, 3, 0, 0);
    EXPECT_EQ(FormatDateTimePascal("dd/mm/yyyy hh:nn", v, fs), QString("01.05.2024 19h03"));
    EXPECT_EQ(FormatDateTimePascal("h ampm", v, fs), QString("7 nachm."));

    // The default locale is shared by the whole process, so it is set back right after the
    // settings are read, before any check.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const TPascalFormatSettings de = LocaleFormatSettings();
    QLocale::setDefault(QLocale::system());
    EXPECT_EQ(de.DateSeparator, QChar('.'));
    EXPECT_EQ(de.TimeSeparator, QChar(':'));
}

TEST(PascalFormat, SettingsFormatsThatNameEachOtherStop)
{
    TPascalFormatSettings fs = EnglishNames();
    // The c pattern expands to these two formats, so naming c in both leads the expansion back
    // into itself.
    fs.ShortDateFormat = "c";
    fs.LongTimeFormat = "c";
    // bounded recursion: some text, no hang or stack overflow
    EXPECT_NO_FATAL_FAILURE(FormatDateTimePascal("c", EncodeDateTime(2024, 5, 1, 1, 2, 3, 0), fs));
}

TEST(PascalFormat, NamesComeFromTheCatalogueByDefault)
{
    const TDateTime v = EncodeDate(2024, 1, 7);   // a Sunday
    // January is the first month and Sunday the last day of a list that starts on Monday, so an
    // index off by one would show at either end.
    EXPECT_EQ(FormatDateTimePascal("mmmm|mmm|dddd|ddd", v), QString("January|Jan|Sunday|Sun"));
    EXPECT_EQ(FormatDateTimePascal("mmmm", EncodeDate(2024, 12, 1)), LangText("month_12_long"));
}
