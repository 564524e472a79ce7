/*
 * Pins down TRegex by its results: replacing a chosen match, filling templates, walking matches,
 * letter case and error reporting. A value table drives ReplaceOccurrence through one
 * parameterised test; the other tests build their own TRegex, so no match state passes between
 * them. Exec sets the current match that ExecNext, Match, MatchPos, MatchLen and Substitute work
 * from, so it has to run first.
 */
#include "engine/Regex.h"

#include <gtest/gtest.h>

namespace {

struct OccurrenceCase
{
    const char *Expression;
    const char *Input;
    const char *Replacement;
    bool Substitute;
    // Counts matches from 1, while 0 replaces them all: for "-" in "a-b-c", 1 gives "a_b-c", and
    // 3, past the last match, leaves the input unchanged.
    int N;
    const char *Expected;
};

class ReplaceOccurrenceTable : public ::testing::TestWithParam<OccurrenceCase>
{
};

TEST_P(ReplaceOccurrenceTable, ReplacesOnlyTheChosenMatch)
{
    const OccurrenceCase &c = GetParam();
    TRegex re(QString::fromUtf8(c.Expression));
    EXPECT_EQ(re.ReplaceOccurrence(QString::fromUtf8(c.Input), QString::fromUtf8(c.Replacement), c.Substitute, c.N),
              QString::fromUtf8(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceOccurrenceTable,
    ::testing::Values(OccurrenceCase{"-", "a-b-c", "_", false, 0, "a_b_c"},
                      OccurrenceCase{"-", "a-b-c", "_", false, 1, "a_b-c"},
                      OccurrenceCase{"-", "a-b-c", "_", false, 2, "a-b_c"},
                      OccurrenceCase{"-", "a-b-c", "_", false, 3, "a-b-c"},
                      OccurrenceCase{"x", "abc", "_", false, 0, "abc"},
                      // groups filled in per match
                      OccurrenceCase{"(\\d+)", "a1b22", "[$1]", true, 0, "a[1]b[22]"},
                      OccurrenceCase{"(\\d+)", "a1b22", "[$1]", true, 2, "a1b[22]"},
                      // without Substitute the replacement is taken literally
                      OccurrenceCase{"(\\d)", "a1", "$1", false, 0, "a$1"},
                      // a filled-in "$" counts as empty unless the replacement was "$"
                      OccurrenceCase{"b", "abc", "\\$", true, 0, "ac"},
                      OccurrenceCase{"b", "abc", "$", true, 0, "a$c"},
                      // empty matches advance instead of looping
                      OccurrenceCase{"x*", "ab", "-", false, 0, "-a-b-"},
                      // non-ASCII text keeps its characters whole
                      OccurrenceCase{"é", "éaé", "e", false, 2, "éae"}));

TEST(TRegex, ReplaceNthCountsFromZeroAndFillsGroupsAsTheyCome)
{
    TRegex re(QStringLiteral("(o)"));
    EXPECT_EQ(re.ReplaceNth(QStringLiteral("foo boo"), QStringLiteral("0"), 0, false), QStringLiteral("f0o boo"));
    // The four o's are numbered 0 to 3, so 3 picks the last one and <$1> becomes <o>.
    EXPECT_EQ(re.ReplaceNth(QStringLiteral("foo boo"), QStringLiteral("<$1>"), 3, true), QStringLiteral("foo bo<o>"));
    EXPECT_EQ(re.ReplaceNth(QStringLiteral("foo"), QStringLiteral("x"), 5, false), QStringLiteral("foo"));
    // no "$" rule here
    TRegex b(QStringLiteral("b"));
    // ReplaceOccurrence turns the same input and template into "ac", so the two methods must not
    // be merged without keeping this difference.
    EXPECT_EQ(b.ReplaceNth(QStringLiteral("abc"), QStringLiteral("\\$"), 0, true), QStringLiteral("a$c"));
}

TEST(TRegex, SubstituteTemplateForms)
{
    // With only three groups, $10 is read as $1 followed by a plain 0. The optional second group
    // stays unset in "xacx", where the match is just "ac".
    TRegex re(QStringLiteral("(a)(b)?(c)"));
    ASSERT_TRUE(re.Exec(QStringLiteral("xacx")));
    const struct
    {
        const char *Template;
        const char *Expected;
    } cases[] = {
        {"$0|$&", "ac|ac"},
        {"$1$3", "ac"},
        {"[$2]", "[]"},          // group that did not take part
        {"$9", ""},              // group that does not exist
        {"$10", "a0"},           // only existing groups take more digits
        {"${3}x", "cx"},
        {"\\$1 \\\\", "$1 \\"},
        {"$x $", "$x $"},
        {"C:\\dir", "C:\\dir"},  // other backslashes stay
    };
    for (const auto &c : cases)
        EXPECT_EQ(re.Substitute(QString::fromUtf8(c.Template)), QString::fromUtf8(c.Expected)) << c.Template;
}

TEST(TRegex, ExecWalksMatchesWithPositions)
{
    TRegex re(QStringLiteral("\\d+"));
    ASSERT_TRUE(re.Exec(QStringLiteral("a12b345")));
    EXPECT_EQ(re.MatchPos(), 1);
    EXPECT_EQ(re.MatchLen(), 2);
    ASSERT_TRUE(re.ExecNext());
    EXPECT_EQ(re.Match(), QStringLiteral("345"));
    EXPECT_FALSE(re.ExecNext());
    // A failed ExecNext drops the previous match, so the position does not stay at 4, where "345"
    // began.
    EXPECT_EQ(re.MatchPos(), -1);
}

TEST(TRegex, CaseInsensitiveOnlyWhenAsked)
{
    TRegex re(QStringLiteral("ÄB"));
    EXPECT_FALSE(re.Exec(QStringLiteral("xäbx")));
    // Set after an Exec on the same object, so the change must also reach an expression that has
    // already been used.
    re.SetModifierI(true);
    EXPECT_TRUE(re.Exec(QStringLiteral("xäbx")));
}

TEST(TRegex, InvalidExpressionRaisesWithCompilePrefix)
{
    // The constructor accepts a bad expression without throwing; the error comes when the
    // expression is used.
    TRegex re(QStringLiteral("(a"));
    EXPECT_FALSE(re.IsValid());
    try {
        re.ReplaceOccurrence(QStringLiteral("aaa"), QStringLiteral("b"), false, 0);
        FAIL() << "no exception";
    } catch (const ERegexError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("TRegExpr compile: "))) << e.what();
        EXPECT_FALSE(StripRegexCompilePrefix(e.Message()).startsWith(QStringLiteral("TRegExpr")));
    }
    EXPECT_THROW(re.Exec(QStringLiteral("a")), ERegexError);
    // a negative occurrence changes nothing but still reports the bad expression
    EXPECT_THROW(re.ReplaceNth(QStringLiteral("a"), QStringLiteral("b"), -1, false), ERegexError);
}

TEST(TRegex, CatastrophicBacktrackingIsAnErrorNotAHang)
{
    // The optional blank lets a run of 40 letters be split into groups in 2^39 ways, and the final
    // "!" makes every one of them fail.
    TRegex re(QStringLiteral("^(\\w+\\s?)+$"));
    const QString input = QString(40, u'a') + u'!';
    try {
        re.Exec(input);
        FAIL() << "no exception";
    } catch (const ERegexError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("TRegExpr exec: "))) << e.what();
    }
    // The failure must not pass for "no match", which would return the input unchanged.
    EXPECT_THROW(re.ReplaceOccurrence(input, QStringLiteral("x"), false, 0), ERegexError);
}

} // namespace
