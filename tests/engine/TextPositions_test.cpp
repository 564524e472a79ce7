#include "engine/TextPositions.h"

#include "platform/Exceptions.h"
#include "core/RenInfo.h"
#include "engine/Regex.h"
#include "engine/uTagParser.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct FinderCase
{
    const char *Name;
    const char *Spec;
    int Start;
    bool Relative;
    int Expected;
};

void RunCases(int (*Finder)(const QString &, const QString &, int, bool), const char *Label,
              std::initializer_list<FinderCase> Cases)
{
    for (const FinderCase &C : Cases)
        EXPECT_EQ(Finder(QString::fromUtf8(C.Name), QString::fromUtf8(C.Spec), C.Start, C.Relative), C.Expected)
            << Label << " name=" << C.Name << " spec=" << C.Spec << " start=" << C.Start
            << " relative=" << C.Relative;
}

TEST(TextPositions, StripQuotesRemovesOneMatchingPair)
{
    struct Case { const char *In; qsizetype Length; const char *Out; };
    const Case Cases[] = {
        {"'12'", 4, "12"},
        {"\"ab\"", 4, "ab"},
        {"\"\"ab\"\"", 6, "\"ab\""}, // one pair only
        {"'ab\"", 4, "'ab\""},       // mixed quotes stay
        {"ab", 2, "ab"},
        {"'a'bc", 3, "a"},           // Length marks the closing quote
        {"\"", 1, ""},
        {"'ab'", 9, "'ab'"},         // Length past the end: unchanged
        {"", 0, ""},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(StripQuotes(QString::fromUtf8(C.In), C.Length), QString::fromUtf8(C.Out)) << C.In;
}

TEST(TextPositions, ForwardFinder)
{
    RunCases(FindPositionForward, "forward",
             {
                 {"abcdefghij", "3", 1, false, 3},
                 {"abcdefghij", "3", 5, false, 7},      // counted from the start
                 {"abcdefghij", "3", 5, true, 3},       // a distance is the number itself
                 {"abcdefghij", "3", 0, false, 3},      // start below 1 reads as 1
                 {"xyzabcdefg", "abc", 1, false, 7},    // just after the text
                 {"xyzabcdefg", "abc", 1, true, 3},     // distance from the start
                 {"xyzabcdefg", "ABC", 1, false, 7},    // letter case ignored
                 {"xyzabcdefg", "abc", 5, false, 0},    // only from the start on
                 {"xyzabcdefg", "q", 1, false, 0},
                 {"a12b", "'12'", 1, false, 4},         // quoted digits are text
                 {"a12b", "\"12\"", 1, false, 4},
                 {"a\"b", "\"", 1, false, 3},           // a lone quote is searched for
                 {"ab", "\"\"", 1, false, 0},           // nothing left to search
                 {"photo_2024_05", "_", 1, false, 7},
                 {"photo_2024_05", "_", 7, true, 4},
                 // code points, not UTF-16 units; non-ASCII letters fold too
                 {"äöü😀abc", "abc", 1, false, 8},
                 {"xÄÖb", "äöB", 1, false, 5},
                 {"İstanbul", "stan", 1, false, 6},     // U+0130 stays one character
                 // no overflow at the top of the range
                 {"abc", "2147483647", 5, false, std::numeric_limits<int>::max()},
             });
}

TEST(TextPositions, BackwardFinder)
{
    RunCases(FindPositionBackward, "backward",
             {
                 {"abcdefghij", "3", 10, false, 8},
                 {"abcdefghij", "3", 10, true, 3},
                 {"xyzabcdefg", "abc", 10, false, 4},   // where the text begins
                 {"xyzabcdefg", "abc", 10, true, 5},    // Start - P - 1
                 {"xyzabcdefg", "ABC", 10, false, 0},   // letter case counts here
                 {"xyzabcdefg", "ABC", 10, true, 9},    // not found: Start - 1
                 {"abcabc", "abc", 6, false, 4},        // the last occurrence
                 {"abcabc", "abc", 5, false, 1},        // must end at or before Start
                 {"abcabc", "abc", 99, false, 4},       // Start past the end
                 {"ab😀cd😀", "😀", 4, false, 3},
                 {"abc", "2147483647", -5, false, std::numeric_limits<int>::min()},
             });
}

TEST(TextPositions, RegexFinderCountsBytesFromTheStart)
{
    RunCases(FindPositionRegex, "regex",
             {
                 {"abcabc", "a", 3, false, 3},          // part "cabc": match at 2, length 1
                 {"abcabc", "a", 3, true, 1},
                 {"abcabc", "b+c", 1, false, 4},
                 {"ABC", "b", 1, false, 3},             // ignores case
                 {"äbc", "b", 1, false, 4},             // ä is two bytes
                 {"äbc", "c", 3, false, 3},             // from byte 3: the part is "bc"
                 {"äbc", "b", 2, false, 4},             // byte 2 is inside ä: the part starts at ä
                 {"abc", "\\d", 1, false, 0},
                 {"abc", "\"\"", 1, false, 0},          // empty expression
                 {"abc", "\"b\"", 1, false, 3},         // quotes around the expression
                 {"abcdef", "4", 2, false, 5},          // digits are a number
             });

    try {
        FindPositionRegex(QStringLiteral("abc"), QStringLiteral("(a"), 1, false);
        FAIL() << "no exception";
    } catch (const ERegexError &E) {
        EXPECT_TRUE(E.Message().startsWith(QString::fromLatin1(RegexCompileErrorPrefix))) << E.what();
    }
    // catastrophic backtracking is an error, not a hang
    const QString Input = QString(40, u'a') + u'!';
    try {
        FindPositionRegex(Input, QStringLiteral("^(\\w+\\s?)+$"), 1, false);
        FAIL() << "no exception";
    } catch (const ERegexError &E) {
        EXPECT_TRUE(E.Message().startsWith(QString::fromLatin1(RegexExecErrorPrefix))) << E.what();
    }
}

TEST(TextPositions, NumbersBeyond32BitsRaise)
{
    const QString Name = QStringLiteral("abc");
    EXPECT_THROW(FindPositionForward(Name, QStringLiteral("2147483648"), 1, false), ENimbrelException);
    EXPECT_THROW(FindPositionBackward(Name, QStringLiteral("99999999999999999999"), 1, false), ENimbrelException);
    EXPECT_THROW(FindPositionRegex(Name, QStringLiteral("2147483648"), 1, false), ENimbrelException);
}

class ResolvePositionTest : public ::testing::Test
{
protected:
    // The item's name "12" lets a tag expand to digits.
    TRenInfo Item{QStringLiteral("/nowhere/12.txt"), true};

    int Resolve(const QString &Name, const QString &Spec, int Start, bool Relative, bool Backward, bool Regex)
    {
        // Callers hand in the normalised text, as the methods do.
        const QString Normalised = TagParser().Normalize(Spec);
        return ResolvePositionSpec(Name, Normalised, 0, Start, Item, Relative, Backward, Regex);
    }
};

TEST_F(ResolvePositionTest, NumbersTextsAndDirections)
{
    struct Case { const char *Name, *Spec; int Start; bool Relative, Backward, Regex; int Expected; };
    const Case Cases[] = {
        {"abcdefghij", "3", 1, false, false, false, 3},
        {"abcdefghij", "3", 5, false, false, false, 7},
        {"abcdefghij", "3", 1, false, true, false, 8},    // 10 - 3 + 1
        {"abc", "1", 1, false, true, false, 3},           // the last character
        {"abc", "4", 1, false, true, false, 0},
        {"abc", "5", 1, false, true, false, -1},
        {"xyzabcdefg", "abc", 1, false, false, false, 7},
        {"xyzabcdefg", "abc", 1, false, true, false, 4},
        {"xyzABCdefg", "abc", 1, false, false, false, 7}, // forward ignores case
        {"xyzABCdefg", "abc", 1, false, true, false, 0},  // backward does not
        {"abc", "b", 1, false, false, false, 3},
        {"abc", "b", 1, false, true, false, 2},
        {"a12b", "\"12\"", 1, false, false, false, 4},    // searched as text, not the number 12
        {"a'12'b", "'12'", 1, false, false, false, 6},    // apostrophes stay part of a resolved text
        {"abcabc", "a", 3, false, false, true, 3},        // regex: the part before Start is cut off
        {"abcabc", "a", 3, false, true, true, 3},         // Backward does not change a regex
        {"a\"b", "\"", 1, false, false, false, 3},        // begins with a quote: not enclosed again
    };
    for (const Case &C : Cases)
        EXPECT_EQ(Resolve(QString::fromUtf8(C.Name), QString::fromUtf8(C.Spec), C.Start, C.Relative, C.Backward,
                          C.Regex),
                  C.Expected)
            << C.Name << " / " << C.Spec << " backward=" << C.Backward << " regex=" << C.Regex;
}

TEST_F(ResolvePositionTest, TagsAreExpandedAndDigitsFromTagsAreText)
{
    ASSERT_NE(PositionTagExpander(), nullptr);
    // <Name> gives "12": searched for in the text, not read as position 12
    EXPECT_EQ(Resolve(QStringLiteral("x12yyyyyyyyyyyyy"), QStringLiteral("<Name>"), 1, false, false, false), 4);
    EXPECT_EQ(Resolve(QStringLiteral("x12y12"), QStringLiteral("<Name>"), 1, false, true, false), 5);
    EXPECT_EQ(Resolve(QStringLiteral("ab-12-cd"), QStringLiteral("-<NAME>"), 1, true, false, false), 2);
    EXPECT_EQ(Resolve(QStringLiteral("a12b"), QStringLiteral("<name>b"), 1, false, false, true), 5);
}

} // namespace
