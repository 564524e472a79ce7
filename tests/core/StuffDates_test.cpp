/*
 * Holds the compiled date format to the general formatter, which serves as the reference: for each
 * pattern in the first test, both must give the same text for every sample value. The values run
 * from SampleValues through General on one side, and on the other through Fast, which decodes a
 * value into parts and lets the compiled format append them. The other tests pin down which
 * patterns Compile has to refuse and that one format object can be compiled repeatedly.
 */
#include "core/PascalDate.h"
#include "core/StuffDates.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// Dates over the whole range, with times that reach every field's edges,
// and values the day count rounds or cannot hold.
std::vector<TDateTime> SampleValues()
{
    std::vector<TDateTime> Values;
    // Gives 271 dates, the last in year 9991. The day stays within 1 to 28, so it is valid in any
    // month, February included. Year 38, for example, gives M = 3, D = 15 and the time
    // 14:14:46.838.
    for (int Y = 1; Y <= 9999; Y += 37) {
        const int M = 1 + Y % 12, D = 1 + (Y * 7) % 28;
        Values.push_back(EncodeDateTime(Y, M, D, Y % 24, (Y * 13) % 60, (Y * 17) % 60, (Y * 101) % 1000));
    }
    Values.push_back(EncodeDateTime(1, 1, 1, 0, 0, 0, 0));
    Values.push_back(EncodeDateTime(9999, 12, 31, 23, 59, 59, 999));
    Values.push_back(EncodeDateTime(2024, 2, 29, 12, 0, 0, 0));
    Values.push_back(EncodeDateTime(1899, 12, 29, 23, 59, 59, 500));  // negative day count
    Values.push_back(EncodeDateTime(2000, 1, 1, 9, 5, 7, 3));
    Values.push_back(45000.123456789);  // between two milliseconds
    Values.push_back(45000.99999999999);  // rounds up into the next day
    Values.push_back(-1.75);
    Values.push_back(0);
    Values.push_back(1e12);
    Values.push_back(-1e12);
    Values.push_back(std::numeric_limits<double>::quiet_NaN());
    return Values;
}

QString General(const QString &Pattern, TDateTime Value)
{
    return FormatDateTimePascal(Pattern, Value);
}

QString Fast(const TFixedDateFormat &Format, TDateTime Value)
{
    TDateTimeParts Parts;
    // The marker proves that AppendTo adds to the string: if it replaced the contents, mid(1)
    // would cut the first character of the date and the comparison would fail. When decoding fails
    // nothing is appended, the result is empty, and the general formatter has to return empty text
    // for that value too.
    QString Out = QStringLiteral("<");
    if (DecodeDateTimeParts(Value, Parts))
        Format.AppendTo(Out, Parts);
    return Out.mid(1);
}

}  // namespace

TEST(FixedDateFormat, WritesWhatTheGeneralFormatterWrites)
{
    // Every code the fixed form takes, alone, in runs and next to each other;
    // 'm' as month and as minute (after an hour, before a second).
    const char *Patterns[] = {
        "y",
        "yy",
        "yyy",
        "yyyy",
        "yyyyy",
        "m",
        "mm",
        "d",
        "dd",
        "h",
        "hh",
        "hhh",
        "n",
        "nn",
        "nnn",
        "s",
        "ss",
        "sss",
        "z",
        "zz",
        "zzz",
        "zzzz",
        "yyyy-mm-dd",
        "hh-nn-ss",
        "yyyymmdd_hhnnss",
        "yyyy/mm/dd hh:nn:ss.zzz",
        "hh:mm",
        "h-m",
        "hhmm",
        "mm-ss",
        "m s",
        "mmss",
        "hh mm ss",
        "m.yyyy.s",
        "d/m/yy",
        "dmy",
        "hm m",
        "YYYY-MM-DD",
        "Hh-Nn",
        "",
        "-_ .,",
        "e",
        "xq-bw",
        "week w",
        "\u00e9l\u00e8ve yyyy",
        "yyyy\u5e74mm\u6708",
    };
    const std::vector<TDateTime> Values = SampleValues();
    for (const char *Text : Patterns) {
        const QString Pattern = QString::fromUtf8(Text);
        TFixedDateFormat Format;
        ASSERT_TRUE(Format.Compile(Pattern)) << Text;
        for (const TDateTime Value : Values)
            ASSERT_EQ(Fast(Format, Value).toStdString(), General(Pattern, Value).toStdString())
                << Text << " at " << Value;
    }
}

TEST(FixedDateFormat, LeavesNamesCompositesAmPmAndQuotesToTheGeneralFormatter)
{
    // A single unsupported piece is enough to refuse the whole pattern: "hh:nn t" fails although
    // "hh" and "nn" compile on their own.
    for (const char *Text : {"mmm", "mmmm", "ddd", "dddd", "ddddd", "dddddd", "t", "tt", "c", "hh am/pm", "h a/p",
             "h ampm", "a", "yyyy 'at' hh", "\"x\" yyyy", "hh:nn t"}) {
        TFixedDateFormat Format;
        EXPECT_FALSE(Format.Compile(QString::fromUtf8(Text))) << Text;
    }
}

TEST(FixedDateFormat, CompilingAgainReplacesTheOldPattern)
{
    TFixedDateFormat Format;
    ASSERT_TRUE(Format.Compile(u"yyyy"));
    // The refused compile sits between two good ones. If the parts of the first were kept, the
    // last output would read 202401.05.
    ASSERT_FALSE(Format.Compile(u"mmmm"));
    ASSERT_TRUE(Format.Compile(u"dd.mm"));
    const TDateTime Value = EncodeDateTime(2024, 5, 1, 10, 11, 12, 0);
    EXPECT_EQ(Fast(Format, Value), QStringLiteral("01.05"));
}
