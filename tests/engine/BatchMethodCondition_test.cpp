/*
 * Checks how a rename condition decides whether an item takes part. A condition picks one text of
 * the item by its field, compares it with a pattern by its match type, and may then turn the
 * result round with NotMatching. A table of cases runs against one item with an old and a new
 * name, and separate tests cover inactive conditions, UTF-8, bad regular expressions, JSON and the
 * conversions between enumerations and text.
 */
#include "engine/BatchMethodCondition.h"

#include "core/RenInfo.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;

namespace {

struct MatchCase
{
    TConditionField Field;
    TConditionMatchType Match;
    const char *Pattern;
    bool NotMatching;
    bool Expected;
};

class ConditionTable : public ::testing::TestWithParam<MatchCase>
{
};

// The item /data/Ferien/photo.JPG, to be renamed Strand.jpeg.
TEST_P(ConditionTable, MatchesTheChosenText)
{
    const MatchCase &c = GetParam();
    TRenInfo item(QStringLiteral("/data/Ferien/photo.JPG"), true);
    item.SetNewName(QStringLiteral("Strand.jpeg"));
    item.SetNewPath(QStringLiteral("/data/Ferien/"));
    item.SetErrorCode(100);

    TBatchMethodCondition condition;
    condition.SetField(c.Field);
    condition.SetNotMatching(c.NotMatching);
    condition.SetPattern(QString::fromUtf8(c.Pattern));
    condition.SetMatchType(c.Match);
    // Activation comes last here and first in some tests below; either order must leave the
    // regular expression or the length ready for IsMatch.
    condition.SetActive(true);
    EXPECT_EQ(condition.IsMatch(&item), c.Expected);
    EXPECT_EQ(item.ErrorCode(), 100);
}

// The old name is compared without its extension, as photo, and the extension without its dot, so
// "jpg" equals it and ".jpg" does not. Lengths compare strictly: 5 is shorter than 6 but not than
// 5, and spaces around the number are ignored. A length pattern that is no number does not match,
// and NotMatching then turns that into a match.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConditionTable,
    ::testing::Values(
        MatchCase{cfExt, cmEquals, "jpg", false, true},
        MatchCase{cfExt, cmStartsWith, "J", false, true},
        MatchCase{cfExt, cmEquals, ".jpg", false, false},
        MatchCase{cfNewExt, cmEquals, "JPEG", false, true},
        MatchCase{cfName, cmContains, "HOT", false, true},
        MatchCase{cfName, cmContains, "HOT", true, false},
        MatchCase{cfName, cmEndsWith, "TO", false, true},
        MatchCase{cfName, cmStartsWith, "photograph", false, false},
        MatchCase{cfNewName, cmStartsWith, "strand.", false, true},
        MatchCase{cfPath, cmEndsWith, "ferien/", false, true},
        MatchCase{cfPathAndName, cmEquals, "/DATA/ferien/PHOTO.jpg", false, true},
        MatchCase{cfNewPathAndName, cmEndsWith, "/strand.jpeg", false, true},
        MatchCase{cfName, cmRegex, "^p.o", false, true},
        MatchCase{cfName, cmRegex, "^P\\d", false, false},
        MatchCase{cfName, cmLengthShorter, "6", false, true},    // photo is 5 bytes
        MatchCase{cfName, cmLengthShorter, "5", false, false},
        MatchCase{cfName, cmLengthLonger, " 4 ", false, true},
        MatchCase{cfName, cmLengthShorter, "0", false, false},
        MatchCase{cfName, cmLengthShorter, "0", true, true},
        MatchCase{cfName, cmLengthShorter, "x", false, false},
        MatchCase{cfName, cmLengthLonger, "x", true, true}));

TEST(TBatchMethodCondition, InactiveOrEmptyPatternLetsEveryItemThrough)
{
    TRenInfo item(QStringLiteral("/d/abc.txt"), true);
    TBatchMethodCondition condition;
    // abc does not contain zzz, yet the item passes because the condition is not active yet.
    condition.SetPattern(QStringLiteral("zzz"));
    EXPECT_TRUE(condition.IsMatch(&item));
    condition.SetPattern(QString());
    condition.SetActive(true);
    // NotMatching does not turn an empty pattern into a refusal.
    condition.SetNotMatching(true);
    EXPECT_TRUE(condition.IsMatch(&item));
}

TEST(TBatchMethodCondition, LengthsCountUtf8BytesAndEqualsFoldsOnlyAsciiLetters)
{
    TRenInfo item(QStringLiteral("/d/Äbc.txt"), true);   // Äbc is 4 bytes, 3 characters
    TBatchMethodCondition condition;
    condition.SetActive(true);
    condition.SetMatchType(cmLengthLonger);
    // 4 bytes are longer than 3; a count of characters would give 3 and no match.
    condition.SetPattern(QStringLiteral("3"));
    EXPECT_TRUE(condition.IsMatch(&item));

    condition.SetMatchType(cmEquals);
    // Equals folds B and C but not ä, so only the pattern with the capital Ä fits. StartsWith
    // below folds ä as well.
    condition.SetPattern(QStringLiteral("äBC"));
    EXPECT_FALSE(condition.IsMatch(&item));
    condition.SetPattern(QStringLiteral("ÄBC"));
    EXPECT_TRUE(condition.IsMatch(&item));
    condition.SetMatchType(cmStartsWith);
    condition.SetPattern(QStringLiteral("ä"));
    EXPECT_TRUE(condition.IsMatch(&item));
}

TEST(TBatchMethodCondition, BadRegularExpressionGivesTheItem117InsteadOfRaising)
{
    TRenInfo item(QStringLiteral("/d/abc.txt"), true);
    item.SetErrorCode(100);
    TBatchMethodCondition condition;
    condition.SetActive(true);
    condition.SetMatchType(cmRegex);
    condition.SetPattern(QStringLiteral("(a"));
    EXPECT_FALSE(condition.IsMatch(&item));
    // Code 100 gives way to 117, while the 116 set on the next item stays.
    EXPECT_EQ(item.ErrorCode(), 117);
    EXPECT_FALSE(item.ErrorMessage().isEmpty());
    EXPECT_FALSE(item.ErrorMessage().startsWith(QStringLiteral("TRegExpr")));

    // The first error wins.
    TRenInfo other(QStringLiteral("/d/x.txt"), true);
    other.SetErrorCode(116);
    EXPECT_FALSE(condition.IsMatch(&other));
    EXPECT_EQ(other.ErrorCode(), 116);
}

TEST(TBatchMethodCondition, JsonRoundTripAndMatcherState)
{
    TBatchMethodCondition condition;
    // Field and match texts are read without regard to case and written in lower case. While
    // inactive, the condition holds no prepared expression.
    condition.LoadFromJSON(ordered_json::parse(R"({"pattern":"\\d+","field":"NewName","match":"REGEX","notmatching":true,"active":false})"));
    EXPECT_EQ(condition.Field(), cfNewName);
    EXPECT_EQ(condition.MatchType(), cmRegex);
    EXPECT_TRUE(condition.NotMatching());
    EXPECT_FALSE(condition.HasRegex());

    condition.SetActive(true);
    EXPECT_TRUE(condition.HasRegex());
    EXPECT_EQ(condition.SaveToJSON().dump(),
              R"({"pattern":"\\d+","field":"newname","match":"regex","notmatching":true,"active":true})");

    TBatchMethodCondition defaults;
    // The pattern of the wrong type, the empty field and the absent keys each fall back to their
    // default.
    defaults.LoadFromJSON(ordered_json::parse(R"({"pattern":7,"field":""})"));
    EXPECT_EQ(defaults.Pattern(), QString());
    EXPECT_EQ(defaults.Field(), cfName);
    EXPECT_EQ(defaults.MatchType(), cmContains);
    EXPECT_FALSE(defaults.Active());

    defaults.SetMatchType(cmLengthLonger);
    defaults.SetPattern(QStringLiteral("12"));
    EXPECT_EQ(defaults.Length(), 0);   // only an active condition reads the number
    defaults.SetActive(true);
    EXPECT_EQ(defaults.Length(), 12);
}

TEST(ConditionEnumerations, UnknownTextsAndValuesRaise)
{
    try {
        // Unlike an empty field in JSON, an unknown text raises and is quoted in the message.
        ConditionFieldFromString(QStringLiteral("Size"));
        FAIL();
    } catch (const EConditionError &e) {
        EXPECT_STREQ(e.what(), "Unknown ConditionField (Size)");
    }
    EXPECT_THROW(ConditionMatchTypeFromString(QStringLiteral("like")), EConditionError);
    try {
        // The cast makes a value without a text; the message then shows its number.
        ConditionMatchTypeToString(static_cast<TConditionMatchType>(7));
        FAIL();
    } catch (const EConditionError &e) {
        EXPECT_STREQ(e.what(), "Unknown ConditionMatchType (7)");
    }
    EXPECT_THROW(ConditionFieldToString(static_cast<TConditionField>(9)), EConditionError);
    EXPECT_EQ(ConditionMatchTypeFromString(QStringLiteral("LengthShorter")), cmLengthShorter);
}

} // namespace
