/*
 * Fixes the behaviour of the helpers for sizes, dates, GPS texts, names, numbers, UTF-8 positions,
 * files and JSON. Most tests walk a table of inputs and expected results and print the input when
 * a row fails. What bad input yields differs by function: empty text, zero, -1 or an exception, so
 * the edge rows are part of the contract. The default locale and the TZ variable belong to the
 * whole process, and tests that change them set them back. File tests write through WriteFile into
 * a temporary folder that goes away with the test.
 */
#include <gtest/gtest.h>

#include "core/Stuff.h"
#include "core/lang.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>

namespace {

// Restores the default locale after a test changes it.
class TLocaleGuard
{
public:
    // The default applies to the whole process, so the guard must be a named local that lives
    // until the test ends.
    explicit TLocaleGuard(const QLocale &l) { QLocale::setDefault(l); }
    // Goes back to the system's locale, not to the one in force before the guard, so guards do not
    // nest.
    ~TLocaleGuard() { QLocale::setDefault(QLocale::system()); }
};

QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // ASSERT macros need a function returning void, so a failed open is recorded here and the path
    // is returned all the same.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    // The file closes as f goes out of scope, which flushes the data before the caller opens the
    // path again.
    return path;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

// ---------------------------------------------------------------------------
// Sizes and durations

TEST(Sizes, FileSizeThresholds)
{
    // Fixes the decimal separator to a point whatever the machine's settings are.
    TLocaleGuard c(QLocale::c());
    // The unit is chosen before rounding: 1048575 is below the mb limit, and 1048575 / 1024 =
    // 1023.999 is written as 1024.0 kb. The gb limit is 2^30 + 1024, while mb and tb start at
    // exact powers of two.
    struct Case { qint64 bytes; const char *text; } cases[] = {
        {0, "0 b"},
        {1023, "1023 b"},
        {1024, "1.0 kb"},
        {1048575, "1024.0 kb"},
        {1048576, "1.0 mb"},
        {1073741824, "1024.0 mb"},        // 2^30 is still shown in mb
        {1073742847, "1024.0 mb"},
        {1073742848, "1.0 gb"},
        {1099511627775, "1024.0 gb"},
        {1099511627776, "1.0 tb"},
        {5LL << 40, "5.0 tb"},
        {-5, "-5 b"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(FileSizeToText(k.bytes), QString(k.text)) << k.bytes;
}

TEST(Sizes, UserDecimalSeparatorWithoutGrouping)
{
    TLocaleGuard de(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FileSizeToText(1536), QString("1,5 kb"));
    // The German locale would group thousands as 1.024,0; the size text leaves the grouping out.
    EXPECT_EQ(FileSizeToText(1073741824), QString("1024,0 mb"));
    EXPECT_EQ(FormatFixedPoint(12.345, 2), QString("12.35"));   // GPS tags keep the point
}

TEST(Sizes, BytesToUnit)
{
    EXPECT_DOUBLE_EQ(BytesToUnit(2048, 1), 2.0);
    EXPECT_DOUBLE_EQ(BytesToUnit(1048576, 2), 1.0);
    // One unit 3 is 1073742848 bytes, 1024 more than 2^30, the same size at which FileSizeToText
    // begins to write gb.
    EXPECT_DOUBLE_EQ(BytesToUnit(1073742848, 3), 1.0);
    EXPECT_DOUBLE_EQ(BytesToUnit(1LL << 40, 4), 1.0);
    // Unit numbers 0 and 9 leave the byte count as it is.
    EXPECT_DOUBLE_EQ(BytesToUnit(777, 0), 777.0);
    EXPECT_DOUBLE_EQ(BytesToUnit(777, 9), 777.0);
}

TEST(Durations, TextPlurals)
{
    // Leading zero parts are left out, but after the first written part the rest follow even when
    // zero. The plural "s" goes to the first written part alone: "2mins, 5sec", but "5secs" when
    // seconds stand first. Three zeros give empty text.
    struct Case { qint64 h, m, s; const char *text; } cases[] = {
        {1, 5, 3, "1hr, 5min, 3sec"},
        {0, 2, 5, "2mins, 5sec"},
        {0, 0, 5, "5secs"},
        {0, 0, 1, "1sec"},
        {0, 1, 1, "1min, 1sec"},
        {0, 1, 0, "1min, 0sec"},
        {2, 0, 0, "2hrs, 0min, 0sec"},
        {1, 0, 0, "1hr, 0min, 0sec"},
        {0, 0, 0, ""},
    };
    for (const Case &k : cases)
        EXPECT_EQ(DurationToText(k.h, k.m, k.s), QString(k.text)) << k.h << ":" << k.m << ":" << k.s;
}

TEST(Durations, MillisecondSplit)
{
    qint64 h, m, s;
    // 3723999 = 3600000 + 2 * 60000 + 3 * 1000 + 999, and the remaining 999 ms are dropped, not
    // rounded up.
    MillisecondsToHMS(3723999, h, m, s);   // 1:02:03.999
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 3);
    MillisecondsToHMS(999, h, m, s);
    EXPECT_EQ(h + m + s, 0);
    // Hours are not reduced to days, and the product, 360000000000, is far beyond 32 bits.
    MillisecondsToHMS(qint64(100000) * 3600000 + 59000, h, m, s);   // long play times do not wrap
    EXPECT_EQ(h, 100000);
    EXPECT_EQ(s, 59);
}

// ---------------------------------------------------------------------------
// Date texts

TEST(DateTexts, IsoFormatAndStrictParse)
{
    const TDateTime v = EncodeDateTime(2024, 5, 1, 7, 3, 9, 0);
    EXPECT_EQ(FormatDateTimeISO(v), QString("2024-05-01 07:03:09"));
    EXPECT_EQ(FormatDateTimeText(v), FormatDateTimeISO(v));
    EXPECT_DOUBLE_EQ(ParseISODateTime("2024-05-01 07:03:09"), v);
    EXPECT_DOUBLE_EQ(ParseISODateTime("2024:05:01T07.03.09"), v);   // separators are not tested
    // A text of the wrong length gives 0, while one of the right length with bad digits or an
    // impossible date raises EConvertError.
    EXPECT_DOUBLE_EQ(ParseISODateTime("2024-05-01 07:03"), 0.0);    // wrong length
    EXPECT_THROW(ParseISODateTime("2024-05-01 07:0x:09"), EConvertError);
    // 2023 is not a leap year, so the day is refused, not moved to 1 March.
    EXPECT_THROW(ParseISODateTime("2023-02-29 07:03:09"), EConvertError);
    EXPECT_THROW(ParseISODateTime("2024-05-01 24:00:00"), EConvertError);
}

TEST(DateTexts, ParseDateTimeTextForms)
{
    const TDateTime v = EncodeDateTime(2024, 5, 1, 7, 3, 9, 0);
    // Unlike ParseISODateTime, this one answers 0 for impossible dates and stray text instead of
    // raising. Blanks around the text are removed first, then 19 characters are needed and
    // anything after them is ignored.
    struct Case { const char *text; TDateTime expected; } cases[] = {
        {"2024-05-01 07:03:09", v},
        {"2024:05:01 07:03:09", v},               // EXIF form
        {"2024:05:01 07:03:09+02:00", v},         // the zone after the fixed fields is ignored
        {"2024-05-01T07:03:09.123Z", v},
        {"  2024-05-01 07:03:09\t\n", v},
        {"2024-05-01 07:03:0", 0},                // 18 characters
        {"", 0},
        {"0000:00:00 00:00:00", 0},               // cameras write this for "no date"
        {"2024-13-01 07:03:09", 0},
        {"2024-02-30 07:03:09", 0},
        {"2024-05-01 07:61:09", 0},
        {"not a date at all, really", 0},
        {"                   ", 0},               // blanks only
        {"utc   ", 0},
        {"UTC 2024-05-01 07:0", 0},               // too short once the prefix is gone
    };
    for (const Case &k : cases)
        EXPECT_DOUBLE_EQ(ParseDateTimeText(k.text), k.expected) << k.text;
}

TEST(DateTexts, UtcPrefixConvertsToLocalTime)
{
    // A null result means the variable was not set, which differs from set but empty; the restore
    // below depends on it.
    const QByteArray oldTz = qgetenv("TZ");
    // A POSIX rule spelled out in full: one hour ahead of UTC, two from the last Sunday in March
    // to the last Sunday in October. It needs no time zone database on the machine.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // Makes the C library read TZ again, here and after the restore.
    tzset();
    // July falls in summer time, so 10:00 UTC is 12:00 local; the January row adds just one hour.
    // The prefix may be in either case, with or without a blank after it.
    EXPECT_DOUBLE_EQ(ParseDateTimeText("UTC 2024-07-01 10:00:00"), EncodeDateTime(2024, 7, 1, 12, 0, 0, 0));
    EXPECT_DOUBLE_EQ(ParseDateTimeText("utc2024-01-01 10:00:00"), EncodeDateTime(2024, 1, 1, 11, 0, 0, 0));
    EXPECT_DOUBLE_EQ(ParseDateTimeText("2024-07-01 10:00:00"), EncodeDateTime(2024, 7, 1, 10, 0, 0, 0));
    // Reached even if a comparison above fails, since EXPECT macros do not leave the test.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

// ---------------------------------------------------------------------------
// GPS texts

TEST(Gps, DmsToDecimal)
{
    // 40 + 30/60 + 36/3600 = 40.51.
    EXPECT_DOUBLE_EQ(DmsToDecimal(40, 30, 36, "N"), 40.51);
    EXPECT_DOUBLE_EQ(DmsToDecimal(40, 30, 36, "S"), -40.51);
    EXPECT_DOUBLE_EQ(DmsToDecimal(3, 0, 0, "W"), -3.0);
    EXPECT_DOUBLE_EQ(DmsToDecimal(3, 0, 0, "w"), 3.0);   // only the exact capitals negate
}

TEST(Gps, ParseDegreesTexts)
{
    // The reference letter comes back in the case it was written in. In the XMP form the fraction
    // of the minutes becomes seconds: 26.5 gives 26 and 0.5 * 60 = 30. A text with "deg" that does
    // not fit is not tried as the XMP form.
    struct Case { const char *text; double d, m, s; const char *ref; } cases[] = {
        {"40 deg 26' 46.30\" N", 40, 26, 46.30, "N"},
        {"40 DEG 26' 46,30\" s", 40, 26, 46.30, "s"},    // comma decimal, any case
        {"3 deg 1.2.3' 4\" E", 3, 0, 4, "E"},            // a group that is not a number gives 0
        {"40 deg 26 46 N", 0, 0, 0, ""},                  // "deg" but no match
        {"40,26.5N", 40, 26, 30, "N"},                    // XMP form: decimal minutes
        {"x,26.5W", 0, 26, 30, "W"},
        {"40.5", 0, 0, 0, ""},
        {"", 0, 0, 0, ""},
    };
    for (const Case &k : cases) {
        // Start values that no row expects, so the function must write all four outputs even when
        // nothing matches.
        double d = -1, m = -1, s = -1;
        QString ref = "?";
        ParseGPSDegreesText(k.text, d, m, s, ref);
        EXPECT_DOUBLE_EQ(d, k.d) << k.text;
        EXPECT_DOUBLE_EQ(m, k.m) << k.text;
        // Seconds worked out from a fraction of a minute may carry a small rounding error, hence
        // the tolerance.
        EXPECT_NEAR(s, k.s, 1e-9) << k.text;
        EXPECT_EQ(ref, QString(k.ref)) << k.text;
    }
}

// The degrees form is matched by hand; it must find what the regular
// expression it stands for finds, on texts built to come close to it.
TEST(Gps, DegreesTextsMatchAsTheRegularExpression)
{
    // Inside the brackets "|" is a plain character, so "5|6" is captured although it is no number.
    // Without the Unicode option, \d and \w take ASCII characters only.
    static const QRegularExpression re(QStringLiteral("(\\d+) deg ([\\d|.]+)' ([\\d|.]+)\" (\\w)"),
                                       QRegularExpression::CaseInsensitiveOption);
    // Besides the parts of a valid text, these are near misses: a "deg" lacking its leading blank,
    // digits and letters outside ASCII, and a combining accent.
    const QStringList pieces = {"4", "40", "1.5", "|", ".", ",", " ", " deg ", " DEG ", " dEg", "deg ", "' ", "'",
                                "\" ", "\"", "N", "s", "_", "-", "\u0663", "\u00e9", "\u0301", "\U0001D7CE",
                                "\U00010400", "x"};
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(19);
    for (int n = 0; n < 20000; ++n) {
        QString text;
        const int count = 1 + int(random() % 12);
        for (int i = 0; i < count; ++i)
            text += pieces.at(int(random() % pieces.size()));
        // Random pieces seldom form a whole match. This one lacks just the reference letter, so a
        // word character right after it completes the form.
        if (n % 3 == 0)
            text.insert(int(random() % (text.size() + 1)), QStringLiteral("12 deg 3.4' 5|6\" "));
        double d = -1, m = -1, s = -1;
        QString ref = "?";
        ParseGPSDegreesText(text, d, m, s, ref);
        // These stay 0 and empty when the expression finds nothing, which is what the function
        // must report then.
        double ed = 0, em = 0, es = 0;
        QString eref;
        if (text.contains(QLatin1String("deg"), Qt::CaseInsensitive)) {
            QString t = text;
            // The comma is accepted as a decimal sign, so it has to become a point before the
            // expression sees the text.
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            const QRegularExpressionMatch match = re.match(t);
            if (match.hasMatch()) {
                const auto number = [](const QString &v) {
                    bool ok = false;
                    const double x = v.toDouble(&ok);
                    // Values such as "5|6" or "1.2.3" do not convert and count as 0 without
                    // spoiling the other groups.
                    return ok && std::isfinite(x) ? x : 0.0;
                };
                ed = number(match.captured(1));
                em = number(match.captured(2));
                es = number(match.captured(3));
                eref = match.captured(4);
            }
        } else {
            continue;   // the other form is not matched by hand
        }
        ASSERT_EQ(ref, eref) << qPrintable(text);
        ASSERT_EQ(d, ed) << qPrintable(text);
        ASSERT_EQ(m, em) << qPrintable(text);
        ASSERT_EQ(s, es) << qPrintable(text);
    }
}

TEST(Gps, LeadingFloat)
{
    // Here a comma is a grouping sign and is skipped, unlike in the GPS degrees, where it is
    // decimal. The number must open the text, so a leading blank gives 0, as do "nan", "inf" and a
    // value too large for a double.
    struct Case { const char *text; double v; } cases[] = {
        {"123.4 m Above Sea Level", 123.4}, {"1,234.5", 1234.5}, {"-7", -7}, {"abc 12", 0},
        {"", 0}, {" 12", 0}, {"nan", 0}, {"inf m", 0}, {"1e400", 0},
    };
    for (const Case &k : cases)
        EXPECT_DOUBLE_EQ(ParseLeadingFloat(k.text), k.v) << k.text;
}

// ---------------------------------------------------------------------------
// Names and occurrences

TEST(Names, ExtensionRules)
{
    // The extension starts at the last dot of the name after the last slash. A dot that opens the
    // name does not count, so ".profile" has none, but the second dot of "..profile" does. A
    // trailing dot is reused, not doubled.
    struct Case { const char *name, *ext, *replaced; } cases[] = {
        // name, extension, name with extension "jpg"
        {"a.b.txt", "txt", "a.b.jpg"},
        {".profile", "", ".profile.jpg"},
        {"..profile", "profile", "..jpg"},
        {"a.tar.gz", "gz", "a.tar.jpg"},
        {"noext", "", "noext.jpg"},
        {"trailing.", "", "trailing.jpg"},
        {"/home/u/.config", "", "/home/u/.config.jpg"},
        {"/home/u.v/readme", "", "/home/u.v/readme.jpg"},
        {"/home/u/photo.JPEG", "JPEG", "/home/u/photo.jpg"},
        {"", "", ".jpg"},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(ExtractExtNoDot(k.name), QString(k.ext)) << k.name;
        EXPECT_EQ(ReplaceExtension(k.name, "jpg"), QString(k.replaced)) << k.name;
        // The new extension may be given with or without its dot.
        EXPECT_EQ(ReplaceExtension(k.name, ".jpg"), QString(k.replaced)) << k.name;
    }
    // An empty new extension still leaves the dot in place.
    EXPECT_EQ(ReplaceExtension("a.txt", ""), QString("a."));
}

TEST(Names, ReplaceTextOccurrences)
{
    // Occurrence 0 replaces all matches, N just the N-th, and a negative number or one past the
    // last match changes nothing. In the first row, ignoring case, "X" is match 1 and "x" is match
    // 2; with case respected, "x" is match 1.
    struct Case { const char *text, *find, *repl; bool cs; int occ; const char *expected; } cases[] = {
        {"aXbxc", "x", "-", false, 2, "aXb-c"},
        {"aXbxc", "x", "-", true, 1, "aXb-c"},
        {"aXbxc", "x", "-", false, 0, "a-b-c"},
        {"aXbxc", "x", "-", true, 0, "aXb-c"},
        {"aXbxc", "x", "-", false, 3, "aXbxc"},     // fewer occurrences
        {"aXbxc", "x", "-", false, -1, "aXbxc"},
        {"aaaa", "aa", "b", true, 2, "aab"},        // no overlap: the 2nd starts at 3
        {"aaaa", "aa", "b", true, 0, "bb"},
        {"abc", "", "-", false, 0, "abc"},          // empty find changes nothing
        {"abc", "", "-", false, 1, "abc"},
        {"\u00c9t\u00e9", "\u00e9", "e", false, 1, "\u00c9te"},   // N-th mode folds A-Z only
    };
    for (const Case &k : cases)
        EXPECT_EQ(ReplaceTextOccurrences(QString::fromUtf8(k.text), QString::fromUtf8(k.find), k.repl, k.cs, k.occ),
                  QString::fromUtf8(k.expected))
            << k.text << " " << k.find << " " << k.occ;
}

TEST(Names, CountAndPositions)
{
    // The searched text is folded to lower case, so "<GPS" counts as well.
    EXPECT_EQ(CountOccurrences("<GPS lat> <gps lng>", "<gps"), 2);
    EXPECT_EQ(CountOccurrences("aaaa", "aa"), 2);
    EXPECT_EQ(CountOccurrences("abc", ""), 0);
    EXPECT_EQ(CountOccurrences("ABC", "ABC"), 0);   // Find is taken as given: callers pass lower case

    // Positions count from 1, and 0 means not found.
    EXPECT_EQ(PosCase("b", "aBcb", true, 1), 4);
    EXPECT_EQ(PosCase("b", "aBcb", false, 1), 2);
    EXPECT_EQ(PosCase("b", "aBcb", false, 3), 4);
    EXPECT_EQ(PosCase("b", "aBcb", false, 5), 0);
    // A start of 0 acts like 1.
    EXPECT_EQ(PosCase("b", "aBcb", false, 0), 2);
    EXPECT_EQ(PosCase("", "abc", false, 1), 0);
    EXPECT_EQ(PosCase("x", "abc", false, 1), 0);

    EXPECT_EQ(PosFrom("a_b_c", '_', 1), 2);
    EXPECT_EQ(PosFrom("a_b_c", '_', 3), 4);
    EXPECT_EQ(PosFrom("a_b_c", '_', 5), 0);
    EXPECT_EQ(PosFrom("", '_', 1), 0);
}

TEST(Names, ApplyWildcardPattern)
{
    // The part before the first '*' is found first, then the part after it is looked for behind
    // that match, and everything from one to the other is replaced. So "a*a" takes "aXa" but not
    // "a", as one letter cannot serve as both ends. Without a '*' or a match the name comes back
    // unchanged.
    struct Case { const char *name, *pattern, *repl; bool cs; const char *expected; } cases[] = {
        {"photo (copy) 1.jpg", "(*)", "", true, "photo  1.jpg"},
        {"photo (copy) 1.jpg", " (*)", "-x", true, "photo-x 1.jpg"},
        {"abcXdefXg", "c*X", "_", true, "ab_defXg"},        // the first tail after the head
        {"abcdef", "*d", "_", true, "_ef"},                  // empty head: from the start
        {"abcdef", "c*", "_", true, "ab_"},                  // empty tail: to the end
        {"abcdef", "*", "_", true, "_"},
        {"ABCDEF", "b*e", "_", false, "A_F"},
        {"ABCDEF", "b*e", "_", true, "ABCDEF"},
        {"abcdef", "cd", "_", true, "abcdef"},               // no '*'
        {"abcdef", "x*f", "_", true, "abcdef"},
        {"abcdef", "a*x", "_", true, "abcdef"},
        {"aXa", "a*a", "_", true, "_"},                     // tail searched after the head
        {"a", "a*a", "_", true, "a"},
        {"a*b*c", "a*b*", "_", true, "_c"},                  // text after the first '*' is literal
    };
    for (const Case &k : cases)
        EXPECT_EQ(ApplyWildcardPattern(k.name, k.pattern, k.repl, k.cs), QString(k.expected))
            << k.name << " " << k.pattern;
}

TEST(Names, ReadWordFrom)
{
    const QString seps = " .,_-()[]{}!";
    // Starts as true so that the first check proves the call has written it.
    bool last = true;
    EXPECT_EQ(ReadWordFrom("hello world", 1, seps, &last), QString("hello"));
    EXPECT_FALSE(last);
    EXPECT_EQ(ReadWordFrom("hello world", 7, seps, &last), QString("world"));
    EXPECT_FALSE(last);   // ends at the end, not at a separator
    // Here a separator follows the word and closes the text, which sets the flag; after "hello"
    // more text follows, and it stays false.
    EXPECT_EQ(ReadWordFrom("the end.", 5, seps, &last), QString("end"));
    EXPECT_TRUE(last);
    EXPECT_EQ(ReadWordFrom("a_b", 3, seps, &last), QString("b"));
    // Starting on a separator gives an empty word; the search does not move on to the next one.
    EXPECT_EQ(ReadWordFrom("a_b", 2, seps, &last), QString());
    EXPECT_FALSE(last);
    EXPECT_EQ(ReadWordFrom("a_b", 10, seps, &last), QString());
}

TEST(Names, FieldNotValidMessage)
{
    // Colons go wherever they stand, the first letter becomes a capital and the others small, so
    // "a:b:" gives "Ab".
    EXPECT_EQ(FieldNotValidMessage("Width:"), QString("Width is not valid"));
    EXPECT_EQ(FieldNotValidMessage("Max. Size:"), QString("Max. size is not valid"));
    EXPECT_EQ(FieldNotValidMessage("a:b:"), QString("Ab is not valid"));
}

TEST(Names, AccentTable)
{
    // Case is kept, and letters with two marks go to the bare letter in one step. Ł and Ø have no
    // Unicode decomposition, so removing combining marks would not produce these results.
    struct Case { char32_t accented, base; } cases[] = {
        {U'Á', U'A'}, {U'á', U'a'}, {U'Ặ', U'A'}, {U'ặ', U'a'}, {U'Ł', U'L'}, {U'ł', U'l'},
        {U'İ', U'I'}, {U'Ɲ', U'N'}, {U'ɲ', U'n'}, {U'Ø', U'O'}, {U'ø', U'o'}, {U'Ÿ', U'Y'},
        {U'ÿ', U'y'}, {U'Ё', U'Е'}, {U'ё', U'е'}, {U'Ҍ', U'Я'}, {U'ҍ', U'я'}, {U'ӭ', U'э'},
    };
    for (const Case &k : cases)
        EXPECT_EQ(AccentBase(k.accented), k.base) << std::hex << unsigned(k.accented);
    // A character without an entry is returned as it is, including one beyond U+FFFF.
    for (char32_t plain : {U'A', U'z', U'ß', U'Ж', U'😀'})
        EXPECT_EQ(AccentBase(plain), plain);
}

// ---------------------------------------------------------------------------
// Numbers and letters

TEST(Numbers, DigitsAndCounts)
{
    EXPECT_TRUE(IsAllDigits("0123"));
    EXPECT_FALSE(IsAllDigits(""));
    EXPECT_FALSE(IsAllDigits("12a"));
    EXPECT_FALSE(IsAllDigits("-1"));
    EXPECT_FALSE(IsAllDigits("\u0661"));   // Arabic-Indic one

    EXPECT_EQ(CountDigits(0), 1);
    EXPECT_EQ(CountDigits(9), 1);
    EXPECT_EQ(CountDigits(10), 2);
    // The value becomes 4294967295, which has ten digits.
    EXPECT_EQ(CountDigits(quint32(-1)), 10);   // a negative value counts as 32-bit unsigned
    EXPECT_EQ(CountDigits(255, 16), 2);
    EXPECT_EQ(CountDigits(256, 16), 3);
    // Base 0 is treated as base 10.
    EXPECT_EQ(CountDigits(100, 0), 3);
    EXPECT_EQ(CountDigits64(~quint64(0)), 20);
}

TEST(Numbers, RomanNumerals)
{
    // Values below 1 give empty text. Nothing stops at 3999: 4000 simply gets a fourth M.
    struct Case { int v; const char *roman; } cases[] = {
        {0, ""}, {-5, ""}, {1, "I"}, {3, "III"}, {4, "IV"}, {9, "IX"}, {14, "XIV"}, {40, "XL"},
        {90, "XC"}, {400, "CD"}, {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"}, {4000, "MMMM"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(IntToRoman(k.v), QString(k.roman)) << k.v;
}

TEST(Numbers, LetterNumbering)
{
    // Letters count 1 to 26 with no zero, like spreadsheet columns: 27 = 1 * 26 + 1 is "AA", 702 =
    // 26 * 26 + 26 is "ZZ", and 703 starts three letters.
    struct Case { qint64 v; const char *upper; } cases[] = {
        {1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"},
        {18278, "ZZZ"},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(IntToAlpha(k.v, false), QString(k.upper)) << k.v;
        EXPECT_EQ(IntToAlpha(k.v, true), QString(k.upper).toLower()) << k.v;
        bool ok = false;
        EXPECT_EQ(AlphaToInt(k.upper, false, &ok), k.v);
        EXPECT_TRUE(ok);
        EXPECT_EQ(AlphaToInt(QString(k.upper).toLower(), true), k.v);
    }
    EXPECT_EQ(IntToAlpha(0, false), QString());
    EXPECT_EQ(IntToAlpha(-3, false), QString());
    EXPECT_EQ(IntToAlpha(std::numeric_limits<qint64>::max(), false).size(), 14);
    // Leaves "AA", which is 26 + 1.
    EXPECT_EQ(AlphaToInt("A-1 A", false), 27);   // other characters are skipped
    EXPECT_EQ(AlphaToInt("", false), 0);
    // B is 2 in either case, so the result is 26 + 2.
    EXPECT_EQ(AlphaToInt("aB", true), 28);       // each letter by its place, whatever its case
}

TEST(Numbers, LetterNumberingOverflow)
{
    bool ok = true;
    // The largest value of 13 letters, which still fits in a qint64.
    EXPECT_EQ(AlphaToInt(QString(13, 'Z'), false, &ok), 2580398988131886038LL);
    EXPECT_TRUE(ok);
    // Too large for a qint64: the result is -1 and ok tells it from a number.
    EXPECT_EQ(AlphaToInt(QString(14, 'Z'), false, &ok), -1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(AlphaToInt(QString(10000, 'a'), true, &ok), -1);
    EXPECT_FALSE(ok);
    // the largest value round-trips
    const QString top = IntToAlpha(std::numeric_limits<qint64>::max(), false);
    // This text has 14 letters too, so overflow has to be judged by value and not by length.
    EXPECT_EQ(AlphaToInt(top, false, &ok), std::numeric_limits<qint64>::max());
    EXPECT_TRUE(ok);
}

TEST(Numbers, ChannelsAndVersions)
{
    // Counts below 1 give empty text, and those above 8 fall back to the plain number.
    struct Case { int ch; const char *text; } cases[] = {
        {-1, ""}, {0, ""}, {1, "Mono"}, {2, "Stereo"}, {3, "2.1"}, {4, "Quad"}, {5, "4.1"},
        {6, "5.1 Surround"}, {7, "6.1 Surround"}, {8, "7.1 Surround"}, {9, "9 Channels"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(AudioChannelsToText(k.ch), QString(k.text)) << k.ch;

    // The last six digits are split off and the first two of them form the minor number: 4130000
    // gives 4 and 13, and 12050000 keeps its zero as 12.05.
    EXPECT_EQ(VersionNumberToText(4130000), QString("4.13"));
    EXPECT_EQ(VersionNumberToText(3880000), QString("3.88"));
    EXPECT_EQ(VersionNumberToText(12050000), QString("12.05"));
    EXPECT_EQ(VersionNumberToText(5), QString("0.  "));   // too short for a major number
}

// ---------------------------------------------------------------------------
// Code points and UTF-8 bytes

TEST(CodePoints, CountsAndSlices)
{
    const QString s = QString::fromUtf8("a\u00e9\U0001F600b");   // 1 + 2 + 4 + 1 bytes, 4 code points, 5 units
    EXPECT_EQ(s.size(), 5);
    EXPECT_EQ(CodePointLength(s), 4);
    EXPECT_EQ(Utf8Length(s), 8);
    EXPECT_EQ(Utf8Length(s), s.toUtf8().size());
    // Positions count from 0 here, unlike in PosCase and ReadWordFrom. The emoji is one code point
    // but two units, and it comes back whole.
    EXPECT_EQ(CodePointMid(s, 2, 1), QString::fromUtf8("\U0001F600"));
    EXPECT_EQ(CodePointMid(s, 1, 2), QString::fromUtf8("\u00e9\U0001F600"));
    EXPECT_EQ(CodePointMid(s, 3), QString("b"));
    EXPECT_EQ(CodePointMid(s, 9, 2), QString());
    // A negative start is taken as 0 and does not shorten the count.
    EXPECT_EQ(CodePointMid(s, -4, 1), QString("a"));
    EXPECT_EQ(CodePointLeft(s, 3), QString::fromUtf8("a\u00e9\U0001F600"));
    EXPECT_EQ(CodePointRight(s, 2), QString::fromUtf8("\U0001F600b"));
    EXPECT_EQ(CodePointRight(s, 10), s);
    EXPECT_EQ(CodePointRight(s, 0), QString());

    // The emoji fills units 2 and 3, so the fourth character begins at unit 4.
    EXPECT_EQ(CodePointToIndex(s, 3), 4);
    EXPECT_EQ(IndexToCodePoint(s, 4), 3);
    EXPECT_EQ(IndexToCodePoint(s, 3), 2);   // inside the pair
    // Three characters lie before unit 4: 1 + 2 + 4 = 7 bytes.
    EXPECT_EQ(IndexToUtf8Offset(s, 4), 7);
    EXPECT_EQ(IndexToUtf8Offset(s, 3), 3);  // inside the pair: start of it
    EXPECT_EQ(Utf8OffsetToIndex(s, 7), 4);
    EXPECT_EQ(Utf8OffsetToIndex(s, 5), 2);  // inside the emoji's bytes
    // An offset past the end is held to the length of the text.
    EXPECT_EQ(Utf8OffsetToIndex(s, 100), 5);

    // "a" and "é" use 3 bytes and the emoji would make 7, so it is left out entirely; a character
    // is not cut in half.
    EXPECT_EQ(TruncateUtf8(s, 6), QString::fromUtf8("a\u00e9"));
    EXPECT_EQ(TruncateUtf8(s, 7), QString::fromUtf8("a\u00e9\U0001F600"));
    // Two bytes a character: 127 of them make 254, and one more would pass 255.
    EXPECT_EQ(TruncateUtf8(QString(300, QChar(0x00e9)), 255).toUtf8().size(), 254);

    // an unpaired surrogate counts as one character and as the one byte Qt writes for it
    const QString lone = QString(QChar(0xD800)) + QLatin1Char('x');
    EXPECT_EQ(CodePointLength(lone), 2);
    EXPECT_EQ(Utf8Length(lone), lone.toUtf8().size());
}

// ---------------------------------------------------------------------------
// Files and JSON

TEST(Files, ReadFileContentPart)
{
    QTemporaryDir dir;
    // Offsets and counts below are in bytes: "head" fills 0 to 3, the two bytes of "é" 4 and 5,
    // "tail" 6 to 9.
    const QString path = WriteFile(dir, "c.bin", QByteArray("head\xc3\xa9tail", 10));
    EXPECT_EQ(ReadFileContentPart(path, 0, 4), QString("head"));
    EXPECT_EQ(ReadFileContentPart(path, 4, 2), QString::fromUtf8("\u00e9"));
    EXPECT_EQ(ReadFileContentPart(path, 6, 4), QString("tail"));
    // 6 + 5 = 11 is beyond the 10 bytes, and the answer is empty, not the part that exists.
    EXPECT_EQ(ReadFileContentPart(path, 6, 5), QString());   // fewer bytes than asked
    EXPECT_EQ(ReadFileContentPart(path, 10, 1), QString());
    EXPECT_EQ(ReadFileContentPart(path, 0, 0), QString());
    EXPECT_EQ(ReadFileContentPart(path, -1, 2), QString());
    // a huge count from a pattern must not allocate it
    EXPECT_EQ(ReadFileContentPart(path, 0, std::numeric_limits<qint64>::max()), QString());
    // Offset plus count does not fit in a qint64 here, and the answer must still be empty.
    EXPECT_EQ(ReadFileContentPart(path, std::numeric_limits<qint64>::max(), 1 << 30), QString());
    // A range outside the file gives empty text, but a file that cannot be opened raises.
    EXPECT_THROW(ReadFileContentPart(dir.filePath("missing"), 0, 1), ENimbrelException);
}

TEST(Files, ReadFileLine)
{
    QTemporaryDir dir;
    // The byte order mark is not part of the first line, and CR LF, CR and LF each end one line.
    // The literal is split after \xBF because the "f" of "first" would be read as another hex
    // digit.
    const QString path = WriteFile(dir, "l.txt", "\xEF\xBB\xBF" "first\r\nsecond\rthird\n\nfifth \xc3\xa9\n");
    // Lines count from 0. A blank line and a line outside the file both give empty text, so the
    // result does not tell them apart.
    struct Case { qint64 line; const char *text; } cases[] = {
        {0, "first"}, {1, "second"}, {2, "third"}, {3, ""}, {4, "fifth \u00e9"}, {5, ""}, {99, ""}, {-1, ""},
    };
    for (const Case &k : cases)
        EXPECT_EQ(ReadFileLine(path, k.line), QString::fromUtf8(k.text)) << k.line;

    const QString noEnd = WriteFile(dir, "n.txt", "one\ntwo");
    EXPECT_EQ(ReadFileLine(noEnd, 1), QString("two"));
    EXPECT_EQ(ReadFileLine(WriteFile(dir, "e.txt", ""), 0), QString());

    // CR LF split over the read buffer, and a line longer than the cap
    QByteArray big(65535, 'x');
    big += "\r\nnext\n";
    big += QByteArray(MaxFileLineBytes + 100, 'y');
    big += "\nlast";
    const QString bigPath = WriteFile(dir, "b.txt", big);
    EXPECT_EQ(ReadFileLine(bigPath, 1), QString("next"));
    EXPECT_EQ(ReadFileLine(bigPath, 2).size(), MaxFileLineBytes);
    EXPECT_EQ(ReadFileLine(bigPath, 3), QString("last"));
    EXPECT_THROW(ReadFileLine(dir.filePath("missing"), 0), ENimbrelException);
}

TEST(Files, JsonRoundTripKeepsOrderAndTwoSpaceIndent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.json");
    // The ordered type keeps keys as inserted; plain nlohmann::json sorts them and would put
    // "alpha" first.
    nlohmann::ordered_json j;
    j["zeta"] = 1;
    j["alpha"] = ToUtf8(QString::fromUtf8("\u00e9t\u00e9"));
    j["list"] = StringsToArray({"b", "a"});
    SaveJSONToFile(path, j);
    // Compared as bytes: "é" is written as UTF-8, not as an escape, and no line end follows the
    // last brace.
    EXPECT_EQ(ReadAll(path), QByteArray("{\n  \"zeta\": 1,\n  \"alpha\": \"\xc3\xa9t\xc3\xa9\",\n"
                                        "  \"list\": [\n    \"b\",\n    \"a\"\n  ]\n}"));
    const nlohmann::ordered_json back = LoadJSONFile(path);
    EXPECT_EQ(back, j);
    EXPECT_EQ(back.begin().key(), "zeta");
    EXPECT_EQ(FromUtf8(back["alpha"].get<std::string>()), QString::fromUtf8("\u00e9t\u00e9"));

    // An indent of -1 writes everything on one line. The new text is shorter than the old, so
    // leftover bytes would show.
    SaveJSONToFile(path, nlohmann::ordered_json{{"a", 1}}, -1);   // replaces the whole file
    EXPECT_EQ(ReadAll(path), QByteArray("{\"a\":1}"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"config.json"}));   // no leftovers
}

TEST(Files, JsonErrorsRaise)
{
    QTemporaryDir dir;
    // The first two entries are valid JSON and are refused because the top level must be an
    // object. The last is an object, refused for its 600 nested arrays.
    const QByteArray bad[] = {
        "[1, 2]",
        "\"text\"",
        "{\"a\": ",
        "",
        "{\"a\": \"\xff\"}",
        QByteArray(100000, '[') + QByteArray(100000, ']'),
        "{\"a\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}",
    };
    int n = 0;
    for (const QByteArray &b : bad) {
        const QString path = WriteFile(dir, QString("bad%1.json").arg(n++), b);
        EXPECT_THROW(LoadJSONFile(path), ENimbrelException) << b.left(40).toStdString();
    }
    EXPECT_THROW(LoadJSONFile(dir.filePath("missing.json")), ENimbrelException);
    // A byte order mark is accepted, and three levels of nesting are within the limit.
    EXPECT_NO_THROW(LoadJSONFile(WriteFile(dir, "bom.json", "\xEF\xBB\xBF{\"a\": [[[1]]]}")));
    // Saving does not create missing folders; it raises.
    EXPECT_THROW(SaveJSONToFile(dir.filePath("no/such/folder/x.json"), nlohmann::ordered_json::object()),
                 ENimbrelException);
}
