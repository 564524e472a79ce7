/*
 * Pins down where TBatchMethodAdd inserts its text into a name and which error code an item
 * carries when it cannot. Apart from the settings test at the end, a test fills a MethodItems
 * fixture with paths, sets the method's public fields, calls Apply on the fixture's list and reads
 * name and code back from the items. The three position tests only supply tables to RunCases. An
 * item without error reads 100; 105 is planted beforehand to show whether an earlier code
 * survives.
 */
#include "engine/BatchMethod_Add.h"

#include "core/RenInfo.h"
#include "support/EngineFixtures.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace {

struct TAddCase
{
    const char *Name;
    const char *Position;
    const char *Text;
    bool Backwards;
    bool Regex;
    const char *Expected;
    TApplyTo ApplyTo = TApplyTo::Name;
};

// Builds a new fixture and method for each row, so rows cannot affect one another. Code 100 is
// demanded throughout, so a row that should end in an error needs a test of its own.
void RunCases(const std::vector<TAddCase> &Cases)
{
    for (const TAddCase &c : Cases) {
        MethodItems items;
        TRenInfo *item = items.Add(QStringLiteral("/d/") + U(c.Name));
        TBatchMethodAdd method;
        method.Position = U(c.Position);
        method.AddText = U(c.Text);
        method.Backwards = c.Backwards;
        method.RegularExpressions = c.Regex;
        method.ApplyTo = c.ApplyTo;
        method.Apply(items.List, true);
        EXPECT_EQ(item->NewName(), U(c.Expected))
            << c.Name << " at " << c.Position << (c.Backwards ? " backwards" : "") << (c.Regex ? " regex" : "");
        EXPECT_EQ(item->ErrorCode(), 100) << c.Name << " at " << c.Position;
    }
}

TEST(BatchMethodAdd, NumberedPositions)
{
    // Forward, position n puts the text in front of the nth character, anything past the end
    // appends, and 0 changes nothing. The backwards rows agree with forward position length + 1 -
    // n: for abc, 1 becomes 3, and 4 becomes 0, which again changes nothing, while 5 becomes -1
    // and lands in front. With TApplyTo::Extension, counting starts behind the dot.
    RunCases({
        {"abc.txt", "1", "X", false, false, "Xabc.txt"},
        {"abc.txt", "3", "X", false, false, "abXc.txt"},
        {"abc.txt", "4", "X", false, false, "abcX.txt"},
        {"abc.txt", "9", "X", false, false, "abcX.txt"},
        {"abc.txt", "0", "X", false, false, "abc.txt"},
        // backwards: counted from the end
        {"abc.txt", "1", "X", true, false, "abXc.txt"},
        {"abc.txt", "0", "X", true, false, "abcX.txt"},
        {"abc.txt", "3", "X", true, false, "Xabc.txt"},
        {"abc.txt", "4", "X", true, false, "abc.txt"},
        {"abc.txt", "5", "X", true, false, "Xabc.txt"},
        // positions count characters, a surrogate pair being one
        {"äöü.txt", "2", "X", false, false, "äXöü.txt"},
        {"a😀b.txt", "3", "X", false, false, "a😀Xb.txt"},
        {"a😀b.txt", "1", "X", true, false, "a😀Xb.txt"},
        // a number past 32 bits is the far end, not a failure
        {"abc.txt", "99999999999", "X", false, false, "abcX.txt"},
        {"abc.txt", "99999999999", "X", true, false, "Xabc.txt"},
        {"abc.txt", "2", "X", false, false, "aXbc.txt", TApplyTo::Name},
        {"abc.txt", "1", "X", false, false, "abc.Xtxt", TApplyTo::Extension},
        {"abc.txt", "4", "X", false, false, "abcX.txt", TApplyTo::NameAndExtension},
        // a name without extension gets one
        {"README", "1", "md", false, false, "README.md", TApplyTo::Extension},
    });
}

TEST(BatchMethodAdd, TextPositions)
{
    // In abcabc, bc starts at characters 2 and 5: forward the text goes behind the first, giving
    // abcXabc, backwards in front of the second, giving abcaXbc. A search without a match leaves
    // the name alone and still counts as success.
    RunCases({
        // forward: just after the first occurrence, any letter case
        {"abc.txt", "b", "X", false, false, "abXc.txt"},
        {"abc.txt", "B", "X", false, false, "abXc.txt"},
        {"abcabc.txt", "bc", "X", false, false, "abcXabc.txt"},
        // backward: in front of the last occurrence, exact case
        {"abc.txt", "b", "X", true, false, "aXbc.txt"},
        {"abcabc.txt", "bc", "X", true, false, "abcaXbc.txt"},
        {"abc.txt", "B", "X", true, false, "abc.txt"},
        // a quoted number is searched as text
        {"a2b2.txt", "\"2\"", "X", false, false, "a2Xb2.txt"},
        {"a2b2.txt", "2", "X", false, false, "aX2b2.txt"},
        {"abc.txt", "z", "X", false, false, "abc.txt"},
        {"abc.txt", "z", "X", true, false, "abc.txt"},
    });
}

TEST(BatchMethodAdd, RegularExpressionPositions)
{
    // Unlike a plain text search, a pattern without a match still inserts the text. In äbc the ä
    // takes bytes 1 and 2, b is 3 and c is 4, so position 2 falls inside ä and moves back to its
    // start. In abcb the first match decides even with Backwards set.
    RunCases({
        {"abc.txt", "b", "X", false, true, "abXc.txt"},
        {"ab12cd.txt", "[0-9]+", "X", false, true, "ab12Xcd.txt"},
        {"ABC.txt", "b", "X", false, true, "ABXC.txt"},
        // no match: in front
        {"abc.txt", "z", "X", false, true, "Xabc.txt"},
        // Backwards does not change the resolution
        {"abcb.txt", "b", "X", true, true, "abXcb.txt"},
        // positions count UTF-8 bytes: ä takes two, so byte 3 is the b
        {"äbc.txt", "3", "X", false, true, "äXbc.txt"},
        // the match of b ends at byte 4, inside the text, not past its end
        {"äbc.txt", "b", "X", false, true, "äbXc.txt"},
        {"äbc.txt", "c", "X", false, true, "äbcX.txt"},
        // a byte offset inside a character never splits it
        {"äbc.txt", "2", "X", false, true, "Xäbc.txt"},
    });
}

TEST(BatchMethodAdd, TagsExpandPerItem)
{
    MethodItems items;
    TRenInfo *a = items.Add(QStringLiteral("/d/one.txt"));
    TRenInfo *b = items.Add(QStringLiteral("/d/two.jpg"));
    // The position's tag that gives digits is still searched as text.
    TRenInfo *digits = items.Add(QStringLiteral("/d/1.a1b"));
    TBatchMethodAdd method;
    // For the third item this tag yields 1. Searched as text in 1.a1b it is found at the start and
    // the added text follows it; taken as position 1 it would give _a1b1.a1b instead.
    method.Position = QStringLiteral("<Name>");
    method.AddText = QStringLiteral("_<EXT>");
    method.ApplyTo = TApplyTo::NameAndExtension;
    method.Apply(items.List, true);
    EXPECT_EQ(a->NewName(), QStringLiteral("one_txt.txt"));
    EXPECT_EQ(b->NewName(), QStringLiteral("two_jpg.jpg"));
    EXPECT_EQ(digits->NewName(), QStringLiteral("1_a1b.a1b"));
    EXPECT_EQ(method.GetTagText(), QStringLiteral("<Name>:_<EXT>"));
}

TEST(BatchMethodAdd, FoldersTakeTheWholeName)
{
    MethodItems items;
    TRenInfo *folder = items.Add(QStringLiteral("/d/my.folder"), false);
    TBatchMethodAdd method;
    method.Position = QStringLiteral("1");
    method.AddText = QStringLiteral("X");
    // Counted from the end, position 1 keeps one character, the r, behind the added text.
    method.Backwards = true;
    method.ApplyTo = TApplyTo::Extension;
    method.Apply(items.List, true);
    EXPECT_EQ(folder->NewName(), QStringLiteral("my.foldeXr"));
}

TEST(BatchMethodAdd, UnbalancedTagsMarkMatchingItems)
{
    const struct
    {
        const char *Position, *Text;
    } cases[] = {{"1", "<name"}, {"<x", "a"}, {"x>", "a"}};
    for (const auto &c : cases) {
        MethodItems items;
        TRenInfo *a = items.Add(QStringLiteral("/d/abc.txt"));
        TRenInfo *failed = items.Add(QStringLiteral("/d/abd.txt"));
        TRenInfo *outside = items.Add(QStringLiteral("/d/zzz.txt"));
        failed->SetErrorCode(105);
        TBatchMethodAdd method;
        method.Position = U(c.Position);
        method.AddText = U(c.Text);
        method.Condition.SetActive(true);
        // Both abc.txt and abd.txt contain ab, zzz.txt does not. Broken tags are reported only on
        // items that meet the condition, so the third keeps code 100.
        method.Condition.SetPattern(QStringLiteral("ab"));
        method.Apply(items.List, true);
        EXPECT_EQ(a->ErrorCode(), 116) << c.Position << " " << c.Text;
        EXPECT_EQ(a->NewName(), QStringLiteral("abc.txt"));
        EXPECT_EQ(failed->ErrorCode(), 105);   // first error wins
        EXPECT_EQ(outside->ErrorCode(), 100);
        EXPECT_EQ(outside->NewName(), QStringLiteral("zzz.txt"));
    }
}

TEST(BatchMethodAdd, RegularExpressionErrorsStayOnTheItem)
{
    // The second expression needs the end of the text right after a run of a, but the name goes on
    // with an exclamation mark. The nested repeats can divide 40 letters in 2^39 ways, so a much
    // shorter run might end as a plain mismatch, which is no error.
    const struct
    {
        const char *Expression;
        int ALength;
    } cases[] = {{"(b", 1}, {"(a+)+$", 40}};   // does not compile; hits the match limit
    for (const auto &c : cases) {
        MethodItems items;
        const QString name = QString(c.ALength, u'a') + QStringLiteral("!");
        TRenInfo *first = items.Add(QStringLiteral("/d/") + name + QStringLiteral(".txt"));
        TRenInfo *earlier = items.Add(QStringLiteral("/d/") + name + QStringLiteral(".jpg"));
        earlier->SetErrorCode(105);   // stored whatever the earlier code
        TBatchMethodAdd method;
        method.Position = U(c.Expression);
        method.AddText = QStringLiteral("X");
        method.RegularExpressions = true;
        method.Apply(items.List, true);
        for (TRenInfo *item : {first, earlier}) {
            EXPECT_EQ(item->ErrorCode(), 117) << c.Expression;
            EXPECT_FALSE(item->ErrorMessage().isEmpty());
            EXPECT_FALSE(item->ErrorMessage().startsWith(QStringLiteral("TRegExpr compile")));
            EXPECT_EQ(item->NewName(), name + item->Extension());
        }
    }
}

TEST(BatchMethodAdd, ResultsPastTheCapAreRefused)
{
    MethodItems items;
    TRenInfo *item = items.Add(QStringLiteral("/d/abc.txt"));
    TRenInfo *failed = items.Add(QStringLiteral("/d/abd.txt"));
    failed->SetErrorCode(105);
    TBatchMethodAdd method;
    method.Position = QStringLiteral("1");
    // Together with abc this makes 70003 characters. Unlike an expression error, the refusal does
    // not replace a code the item already has.
    method.AddText = QString(70000, u'x');
    method.Apply(items.List, true);
    EXPECT_EQ(item->ErrorCode(), 104);
    EXPECT_EQ(item->NewName(), QStringLiteral("abc.txt"));
    EXPECT_EQ(failed->ErrorCode(), 105);
}

TEST(BatchMethodAdd, Settings)
{
    TBatchMethodAdd method;
    method.Position = QStringLiteral("<name>");
    method.AddText = QStringLiteral("é\r\nz");
    method.Backwards = true;
    method.ApplyTo = TApplyTo::NameAndExtension;
    method.RegularExpressions = true;
    method.Description = QStringLiteral("d");

    const nlohmann::ordered_json json = method.SaveToJSON();
    // Comparing the dumped text makes the key order part of the check, since ordered_json keeps
    // keys in the order they were inserted.
    EXPECT_EQ(json.dump(), R"({"methodname":"add","description":"d","active":true,"position":"<name>",)"
                           R"("add":"é\r\nz","backwards":true,"applyto":"nameandextension","regularexpressions":true})");
    TBatchMethodAdd loaded;
    loaded.LoadFromJSON(json);
    EXPECT_EQ(loaded.SaveToJSON(), json);

    // Missing keys, values of another type and an empty position.
    TBatchMethodAdd defaults;
    // The number 1 is not taken as true, nor 7 as text: a wrong type reads like a missing key. An
    // unknown applyto name, however, throws.
    defaults.LoadFromJSON(nlohmann::ordered_json::parse(R"({"position":"","backwards":1,"add":7})"));
    EXPECT_EQ(defaults.Position, QStringLiteral("1"));
    EXPECT_TRUE(defaults.AddText.isEmpty());
    EXPECT_FALSE(defaults.Backwards);
    EXPECT_EQ(defaults.ApplyTo, TApplyTo::Name);
    EXPECT_THROW(defaults.LoadFromJSON(nlohmann::ordered_json::parse(R"({"applyto":"names"})")), EApplyToError);

    // The legacy form, line breaks escaped.
    QStringList legacy;
    method.SaveToStrings(legacy);
    EXPECT_TRUE(legacy.contains(QStringLiteral("add=é$?$13$:$$?$10$:$z")));
    TBatchMethodAdd fromLegacy;
    fromLegacy.LoadFromStrings(legacy);
    nlohmann::ordered_json expected = json;
    // The legacy strings do not carry the description, and an empty one is left out of the JSON.
    expected.erase("description");
    EXPECT_EQ(fromLegacy.SaveToJSON(), expected);
    // Reuses the object filled above: keys absent from the list return to their defaults instead
    // of keeping old values.
    fromLegacy.LoadFromStrings({QStringLiteral("add=x")});
    EXPECT_EQ(fromLegacy.Position, QStringLiteral("1"));
    EXPECT_EQ(fromLegacy.ApplyTo, TApplyTo::Name);
}

} // namespace
