// Covers engine/BatchMethod_Remove and engine/Batchmethod_RemovePattern.

#include "engine/BatchMethod_Remove.h"
#include "engine/Batchmethod_RemovePattern.h"

#include "core/RenInfo.h"
#include "support/EngineFixtures.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// Applies Method to one item named Name; returns the new name and the code.
QString ApplyOne(TBatchMethod &Method, const QString &Name, qint32 *Code = nullptr)
{
    MethodItems items;
    TRenInfo *item = items.Add(QStringLiteral("/d/") + Name);
    Method.Apply(items.List, true);
    if (Code)
        *Code = item->ErrorCode();
    return item->NewName();
}

// --- remove by position

TEST(BatchMethodRemove, Positions)
{
    // Positions count from 1: start 2 with count 3 takes b, c and d out of abcdef and leaves aef.
    // A count that reaches past the end is cut there, so start 5 with count 9 leaves abcd, while
    // start 0 or 7 lies outside the six letters and removes nothing.
    struct TCase
    {
        // Start and Count are text because either may hold a number or something to search for.
        // Literals with hex escapes are split before letters such as a, b or d, since a C++ hex
        // escape would swallow a hex digit that follows it.
        const char *Name, *Start, *Count;
        // Backwards counts Start from the end and extends the range towards the front: start 2
        // with count 2 on abcdef begins at e, takes e and d, and leaves abcf. With Regex, both
        // fields may be expressions: b and [e] remove what lies between the two matches, while c+
        // and d enclose nothing and leave the name alone.
        bool Backwards, Regex;
        // Decides which text the positions refer to. Start 1 in the extension of a.jpeg is j; in
        // ab.cd taken as a whole, start 2 with count 2 removes b and the dot.
        TApplyTo ApplyTo;
        const char *Expected;
    } cases[] = {
        {"abcdef", "2", "3", false, false, TApplyTo::Name, "aef"},
        {"abcdef", "1", "2", true, false, TApplyTo::Name, "abcd"},
        {"abcdef", "2", "2", true, false, TApplyTo::Name, "abcf"},
        {"abcdef", "5", "9", false, false, TApplyTo::Name, "abcd"},
        {"abcdef", "0", "1", false, false, TApplyTo::Name, "abcdef"},
        {"abcdef", "7", "1", false, false, TApplyTo::Name, "abcdef"},
        // a range that would begin before the first character removes nothing
        {"abcdef", "1", "9", true, false, TApplyTo::Name, "abcdef"},
        // a count given as text runs up to that text
        {"abcxdef", "2", "x", false, false, TApplyTo::Name, "axdef"},
        // a start given as text is the position just after it
        {"abcdef", "C", "2", false, false, TApplyTo::Name, "abcf"},
        {"abcdef", "z", "2", false, false, TApplyTo::Name, "abcdef"},
        // characters are code points
        {"\xF0\x9F\x98\x80" "abc", "2", "1", false, false, TApplyTo::Name, "\xF0\x9F\x98\x80" "bc"},
        // regular-expression mode counts UTF-8 bytes: after "b" is byte 4 of äbcd
        {"\xC3\xA4" "bcd", "b", "1", false, true, TApplyTo::Name, "\xC3\xA4" "bd"},
        {"abcdef", "c+", "d", false, true, TApplyTo::Name, "abcdef"},
        {"abcdef", "b", "[e]", false, true, TApplyTo::Name, "abef"},
        // numbers beyond 32 bits read as "to the end", never as an error
        {"abcdef", "99999999999", "1", false, false, TApplyTo::Name, "abcdef"},
        {"abcdef", "2", "99999999999", false, false, TApplyTo::Name, "a"},
        {"a.jpeg", "1", "1", false, false, TApplyTo::Extension, "a.peg"},
        {"ab.cd", "2", "2", false, false, TApplyTo::NameAndExtension, "acd"},
    };
    for (const TCase &c : cases) {
        TBatchMethodRemove method;
        method.Start = U(c.Start);
        method.Count = U(c.Count);
        method.Backwards = c.Backwards;
        method.RegularExpressions = c.Regex;
        method.ApplyTo = c.ApplyTo;
        qint32 code = 0;
        // Name rows list the base name alone, so .txt is added to the input and to the expected
        // result, and a range running into the extension would fail the row. The other rows carry
        // their extension in the table.
        const QString name = QString(U(c.Name)) + (c.ApplyTo == TApplyTo::Name ? QStringLiteral(".txt") : QString());
        const QString expected =
            QString(U(c.Expected)) + (c.ApplyTo == TApplyTo::Name ? QStringLiteral(".txt") : QString());
        EXPECT_EQ(ApplyOne(method, name, &code), expected) << c.Name << " start " << c.Start << " count " << c.Count;
        // Code 100 is expected on rows that remove nothing too: a position outside the name or a
        // search text that is not found is no error.
        EXPECT_EQ(code, 100) << c.Name << " start " << c.Start << " count " << c.Count;
    }
}

// The count expands to txt for the first item, so the range from position 1 up to that text is
// "a-", which leaves txt-b.
TEST(BatchMethodRemove, PositionTagsExpandPerItem)
{
    MethodItems items;
    TRenInfo *a = items.Add(QStringLiteral("/d/a-txt-b.txt"));
    // This name contains txt, so an expansion carried over from the first item would show up as
    // txtb.jpg.
    TRenInfo *b = items.Add(QStringLiteral("/d/atxtb.jpg"));
    TBatchMethodRemove method;
    method.Start = QStringLiteral("1");
    method.Count = QStringLiteral("<EXT>");   // up to the text of the extension
    method.Apply(items.List, true);
    EXPECT_EQ(a->NewName(), QStringLiteral("txt-b.txt"));
    EXPECT_EQ(b->NewName(), QStringLiteral("atxtb.jpg"));   // "jpg" is not in the name
}

// --- remove by character kind and by expression

TEST(BatchMethodRemove, CharacterKinds)
{
    // Precomposed and combining forms must give the same result, so Café appears in both. The row
    // with Ł needs more than splitting letters from their marks: Unicode defines no decomposition
    // for that letter, yet L is expected.
    struct TCase
    {
        const char *Name;
        TRemoveType Type;
        const char *Expected;
        // The defaults let a row stop after Expected. CharList is a set of single characters, not
        // a text: "_-" takes both out of a_b-c although they are not adjacent there.
        const char *CharList = "";
        // Matters for the CharList and Pattern rows: the list B removes b from abc when this is
        // false and nothing when it is true.
        bool CaseSensitive = false;
        const char *Pattern = "";
    } cases[] = {
        {"Caf\xC3\xA9", TRemoveType::Diacritics, "Cafe"},
        {"Cafe\xCC\x81", TRemoveType::Diacritics, "Cafe"},
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", TRemoveType::Diacritics, "Lodz"},
        {"\xC3\x80" "bC", TRemoveType::UpperCase, "b"},
        {"\xC3\x80" "bC", TRemoveType::LowerCase, "\xC3\x80" "C"},
        // a combining mark goes with the letter before it
        {"A\xCC\x81" "bc", TRemoveType::UpperCase, "bc"},
        {"a B\xCC\x81", TRemoveType::LowerCase, " B\xCC\x81"},
        {"a1_b", TRemoveType::UpperCase, "a1_b"},
        {"a_b-c", TRemoveType::CharList, "abc", "_-"},
        {"abc", TRemoveType::CharList, "ac", "B"},
        {"abc", TRemoveType::CharList, "abc", "B", true},
        {"e\xCC\x81x", TRemoveType::CharList, "x", "e"},
        {"a\xF0\x9F\x98\x80" "b", TRemoveType::CharList, "ab", "\xF0\x9F\x98\x80"},
        {"IMG_0012", TRemoveType::Numbers, "IMG_"},
        {"a-b c", TRemoveType::WordChars, "- "},
        {"a-b c", TRemoveType::NonWordChars, "abc"},
        {"\xC3\xA9-\xC3\xA0", TRemoveType::NonWordChars, "\xC3\xA9\xC3\xA0"},
        // "pattern" with regular expressions takes the pattern as written
        {"a12b3", TRemoveType::Pattern, "ab", "", false, "\\d+"},
        {"aAb", TRemoveType::Pattern, "b", "", false, "a"},
        {"aAb", TRemoveType::Pattern, "Ab", "", true, "a"},
    };
    for (const TCase &c : cases) {
        TBatchMethodRemove method;
        method.RemoveType = c.Type;
        method.CharList = U(c.CharList);
        method.CaseSensitive = c.CaseSensitive;
        method.Pattern = U(c.Pattern);
        // Only the Pattern rows switch expressions on; with \d+ both digit runs of a12b3 go,
        // leaving ab.
        method.RegularExpressions = c.Type == TRemoveType::Pattern;
        qint32 code = 0;
        // The extension is added on both sides and must survive, which the LowerCase rows show
        // best: the small letters of .txt stay while those of the name go.
        EXPECT_EQ(ApplyOne(method, U(c.Name) + QStringLiteral(".txt"), &code), U(c.Expected) + QStringLiteral(".txt"))
            << c.Name << " kind " << RemoveTypeToStr(c.Type).toStdString();
        EXPECT_EQ(code, 100) << c.Name;
    }
}

// The three setups fail at different points: one expression does not compile, one compiles but
// gives up while matching, and one sits in a position field instead of the pattern. Each must end
// as code 117 on the matching items.
TEST(BatchMethodRemove, RegularExpressionErrorsMarkItemsAndNeverRaise)
{
    struct TCase
    {
        const char *Label;
        std::function<void(TBatchMethodRemove &)> Setup;
        // True where the stored message is expected to begin with "TRegExpr compile: ", which
        // holds for the position field but not for the pattern.
        bool KeepsPrefix;
    } cases[] = {
        {"pattern does not compile", [](TBatchMethodRemove &m) {
             m.RemoveType = TRemoveType::Pattern;
             m.RegularExpressions = true;
             m.Pattern = QStringLiteral("(abc");
         }, false},
        {"pattern hits the match limit", [](TBatchMethodRemove &m) {
             m.RemoveType = TRemoveType::Pattern;
             m.RegularExpressions = true;
             // The nested repetition can divide a run of forty a's in exponentially many ways. As
             // ! or ? follows the run, $ cannot match there and the engine tries those divisions
             // until it reaches its limit; a shorter run might fail normally and raise no error.
             m.Pattern = QStringLiteral("(a+)+$");
         }, false},
        {"position expression", [](TBatchMethodRemove &m) {
             // RemoveType is left as constructed, which is removal by position, so Start is what
             // gets compiled.
             m.RegularExpressions = true;
             m.Start = QStringLiteral("[a");
         }, true},
    };
    for (const TCase &c : cases) {
        MethodItems items;
        // Holds no a, so the condition set below leaves it out and its code must stay 100 even
        // though the expression is bad.
        TRenInfo *outside = items.Add(QStringLiteral("/d/zzz.txt"));
        TRenInfo *first = items.Add(QStringLiteral("/d/") + QString(40, u'a') + QStringLiteral("!.txt"));
        TRenInfo *second = items.Add(QStringLiteral("/d/") + QString(40, u'a') + QStringLiteral("?.txt"));
        second->SetErrorCode(105);   // 117 is stored whatever the earlier code
        TBatchMethodRemove method;
        c.Setup(method);
        method.Condition.SetActive(true);
        method.Condition.SetPattern(QStringLiteral("a"));
        // An assertion that ends the test, since the checks below would mean little after an Apply
        // that was cut short.
        ASSERT_NO_THROW(method.Apply(items.List, true)) << c.Label;
        EXPECT_EQ(outside->ErrorCode(), 100) << c.Label;
        for (TRenInfo *item : {first, second}) {
            EXPECT_EQ(item->ErrorCode(), 117) << c.Label;
            EXPECT_FALSE(item->ErrorMessage().isEmpty()) << c.Label;
            // Compares the run of a's alone, enough to show that the failed method removed none of
            // them.
            EXPECT_EQ(item->NewName().left(40), QString(40, u'a')) << c.Label;
        }
        if (c.KeepsPrefix) {
            EXPECT_TRUE(first->ErrorMessage().startsWith(QStringLiteral("TRegExpr compile: ")))
                << first->ErrorMessage().toStdString();
        } else {
            EXPECT_FALSE(first->ErrorMessage().startsWith(QStringLiteral("TRegExpr compile")))
                << first->ErrorMessage().toStdString();
        }
    }
}

// --- pattern removal, shared by remove ("pattern") and remove pattern

struct TPatternCase
{
    // A pattern is a list of parts separated by a slash or a backslash; the doubled backslash in
    // the table is one character in the pattern.
    const char *Name, *Pattern;
    bool CaseSensitive;
    const char *Expected;
};

// A plain part is removed wherever it occurs, so both (copy) texts go in the first row. A part
// with '*' takes the shortest stretch and does so once: "*(" cuts "ab(" from ab(c)d(e) and leaves
// the second bracket, where a repeated removal would leave only "e)".
const TPatternCase PatternCases[] = {
    {"x(copy) y(1)(copy)", "(copy)/(1)", false, "x y"},
    {"x(copy)(1)", "(copy)\\(1)", false, "x"},
    {"ab(c)d(e)", "*(", false, "c)d(e)"},
    {"IMG1234_x", "IMG*_", false, "x"},
    // once a '*' is anywhere, a part without one removes nothing
    {"oldIMG1_x", "old/IMG*_", false, "oldx"},
    {"xabAB", "ab", false, "x"},
    {"xabAB", "AB", true, "xab"},
    {"atxtb", "<ext>", false, "ab"},
    // a part that expands to nothing is skipped
    {"ab", "<no such key>/b", false, "a"},
    {"ab", "", false, "ab"},
};

TEST(BatchMethodRemovePattern, PlainAndWildcardParts)
{
    // Both classes run through the same table, so a change to the shared removal rules has to hold
    // for both of them.
    for (const TPatternCase &c : PatternCases) {
        TBatchMethodRemovePattern method;
        method.Pattern = U(c.Pattern);
        method.CaseSensitive = c.CaseSensitive;
        EXPECT_EQ(ApplyOne(method, U(c.Name) + QStringLiteral(".txt")), U(c.Expected) + QStringLiteral(".txt"))
            << c.Name << " / " << c.Pattern;

        // The remove method's "pattern" kind removes the same way.
        TBatchMethodRemove remove;
        // RegularExpressions stays off here, which is what selects the splitting into parts; with
        // it on, the pattern would be taken as a single expression.
        remove.RemoveType = TRemoveType::Pattern;
        remove.Pattern = U(c.Pattern);
        remove.CaseSensitive = c.CaseSensitive;
        EXPECT_EQ(ApplyOne(remove, U(c.Name) + QStringLiteral(".txt")), U(c.Expected) + QStringLiteral(".txt"))
            << "remove: " << c.Name << " / " << c.Pattern;
    }
}

TEST(BatchMethodRemovePattern, RegularExpressions)
{
    // Names here include their extension, unlike those in PatternCases, because ApplyTo varies.
    // With NameAndExtension a match may span the dot: b\.t cuts "b.t" out of ab.txt and leaves
    // axt.
    struct TCase
    {
        const char *Name, *Pattern;
        bool CaseSensitive;
        TApplyTo ApplyTo;
        const char *Expected;
    } cases[] = {
        {"a12b3.txt", "\\d+", false, TApplyTo::Name, "ab.txt"},
        {"aAb.txt", "a", false, TApplyTo::Name, "b.txt"},
        {"aAb.txt", "a", true, TApplyTo::Name, "Ab.txt"},
        {"ab.txt", "b\\.t", false, TApplyTo::NameAndExtension, "axt"},
        {"a.t1x2t", "\\d", false, TApplyTo::Extension, "a.txt"},
    };
    for (const auto &c : cases) {
        TBatchMethodRemovePattern method;
        method.Pattern = U(c.Pattern);
        method.RegularExpressions = true;
        method.CaseSensitive = c.CaseSensitive;
        method.ApplyTo = c.ApplyTo;
        qint32 code = 0;
        EXPECT_EQ(ApplyOne(method, U(c.Name), &code), U(c.Expected)) << c.Name << " / " << c.Pattern;
        EXPECT_EQ(code, 100) << c.Name;
    }

    // A bad expression marks every matching item it reaches; none raises.
    MethodItems items;
    TRenInfo *a = items.Add(QStringLiteral("/d/a1.txt"));
    TRenInfo *b = items.Add(QStringLiteral("/d/b1.txt"));
    // An earlier code does not shield the item: it must read 117 after Apply, just like the one
    // that started without an error.
    b->SetErrorCode(105);
    TBatchMethodRemovePattern method;
    method.Pattern = QStringLiteral("[1");
    method.RegularExpressions = true;
    ASSERT_NO_THROW(method.Apply(items.List, true));
    for (TRenInfo *item : {a, b}) {
        EXPECT_EQ(item->ErrorCode(), 117);
        EXPECT_FALSE(item->ErrorMessage().isEmpty());
        EXPECT_FALSE(item->ErrorMessage().startsWith(QStringLiteral("TRegExpr")));
    }
    EXPECT_EQ(a->NewName(), QStringLiteral("a1.txt"));
}

TEST(BatchMethodRemove, UnbalancedTagsMarkMatchingItemsAndRemoveNothing)
{
    // Each maker builds a fresh method behind the base class pointer, so one loop can drive both
    // classes. Between them they cover an opening bracket without its end, a closing one without
    // its start, and the check with expressions on.
    const std::function<std::unique_ptr<TBatchMethod>()> makers[] = {
        [] {
            auto m = std::make_unique<TBatchMethodRemove>();
            m->Start = QStringLiteral("<name");
            return std::unique_ptr<TBatchMethod>(std::move(m));
        },
        [] {
            auto m = std::make_unique<TBatchMethodRemove>();
            m->Count = QStringLiteral("a>");
            return std::unique_ptr<TBatchMethod>(std::move(m));
        },
        [] {
            auto m = std::make_unique<TBatchMethodRemove>();
            m->RemoveType = TRemoveType::Pattern;
            // The part before the slash is well formed and would match aaa. The name must still
            // come out whole, so one unbalanced part stops the removal of the others as well.
            m->Pattern = QStringLiteral("a/<b");
            return std::unique_ptr<TBatchMethod>(std::move(m));
        },
        [] {
            auto m = std::make_unique<TBatchMethodRemovePattern>();
            m->Pattern = QStringLiteral("a/<b");
            return std::unique_ptr<TBatchMethod>(std::move(m));
        },
        [] {
            auto m = std::make_unique<TBatchMethodRemovePattern>();
            m->Pattern = QStringLiteral("a<");
            m->RegularExpressions = true;
            return std::unique_ptr<TBatchMethod>(std::move(m));
        },
    };
    // Numbers the makers from 1 for the failure messages, as a lambda has no printable name.
    int n = 0;
    for (const auto &make : makers) {
        ++n;
        MethodItems items;
        TRenInfo *a = items.Add(QStringLiteral("/d/aaa.txt"));
        TRenInfo *b = items.Add(QStringLiteral("/d/abb.txt"));
        TRenInfo *outside = items.Add(QStringLiteral("/d/zzz.txt"));
        // Code 116 gives way to a code already stored, whereas 117 in the expression tests
        // replaces it. Keep the two apart when changing how errors are set.
        b->SetErrorCode(105);
        std::unique_ptr<TBatchMethod> method = make();
        method->Condition.SetActive(true);
        method->Condition.SetPattern(QStringLiteral("a"));
        method->Apply(items.List, true);
        EXPECT_EQ(a->ErrorCode(), 116) << "case " << n;
        EXPECT_EQ(a->NewName(), QStringLiteral("aaa.txt")) << "case " << n;
        EXPECT_EQ(b->ErrorCode(), 105) << "case " << n;   // first error wins
        EXPECT_EQ(outside->ErrorCode(), 100) << "case " << n;
    }
}

// --- settings

TEST(BatchMethodRemove, Settings)
{
    TBatchMethodRemove method;
    method.RemoveType = TRemoveType::CharList;
    method.Start = QStringLiteral("<name>");
    method.Count = QStringLiteral("2");
    method.Pattern = QStringLiteral("é");
    method.CharList = QStringLiteral("_-");
    method.Backwards = true;
    method.CaseSensitive = true;
    method.ApplyTo = TApplyTo::Extension;
    // ordered_json keeps keys in the order they were inserted, so comparing the dumped text fixes
    // the key order as well as the values.
    const nlohmann::ordered_json json = method.SaveToJSON();
    EXPECT_EQ(json.dump(), R"({"methodname":"remove","active":true,"removetype":"charlist","start":"<name>",)"
                           R"("count":"2","pattern":"é","backwards":true,"applyto":"extension",)"
                           R"("regularexpressions":false,"casesensitive":true,"charlist":"_-"})");
    TBatchMethodRemove loaded;
    loaded.LoadFromJSON(json);
    EXPECT_EQ(loaded.SaveToJSON(), json);
    // The tag text joins Start and Count with a colon and leaves tags unexpanded.
    EXPECT_EQ(loaded.GetTagText(), QStringLiteral("<name>:2"));

    // Every kind's key reads back; other texts, any letter case, and empty
    // positions read as the defaults without an error.
    for (int k = 0; k <= 8; ++k)
        EXPECT_EQ(StrToRemoveType(RemoveTypeToStr(TRemoveType(k))), TRemoveType(k)) << k;
    TBatchMethodRemove defaults;
    defaults.LoadFromJSON(nlohmann::ordered_json::parse(R"({"removetype":"Numbers","start":"","count":7})"));
    // "Numbers" differs from the stored key in letter case only, and that is enough to fall back
    // to Position. The count 7 is a JSON number where a string is expected, so it is dropped for
    // "1" as well.
    EXPECT_EQ(defaults.RemoveType, TRemoveType::Position);
    EXPECT_EQ(defaults.Start, QStringLiteral("1"));
    EXPECT_EQ(defaults.Count, QStringLiteral("1"));
    EXPECT_EQ(defaults.ApplyTo, TApplyTo::Name);
    // An unknown applyto is the exception to falling back: it throws, while an unknown removetype
    // passes silently.
    EXPECT_THROW(defaults.LoadFromJSON(nlohmann::ordered_json::parse(R"({"applyto":"names"})")), EApplyToError);

    // The legacy form knows removal by position only.
    QStringList legacy;
    // The legacy form holds one setting per string, so line breaks are written as their decimal
    // codes between $?$ and $:$, here 13 and then 10. Loading must turn them back, as the
    // comparison with method.Start below checks.
    method.Start = QStringLiteral("a\r\nb");
    method.SaveToStrings(legacy);
    EXPECT_EQ(StringsValue(legacy, QStringLiteral("start")), QStringLiteral("a$?$13$:$$?$10$:$b"));
    // Loading must ignore this entry and also overwrite the Numbers kind set beforehand, so the
    // result is Position either way.
    legacy << QStringLiteral("removetype=charlist");
    TBatchMethodRemove fromLegacy;
    fromLegacy.RemoveType = TRemoveType::Numbers;
    fromLegacy.LoadFromStrings(legacy);
    EXPECT_EQ(fromLegacy.RemoveType, TRemoveType::Position);
    EXPECT_EQ(fromLegacy.Start, method.Start);
    EXPECT_EQ(fromLegacy.Count, QStringLiteral("2"));
    EXPECT_TRUE(fromLegacy.Backwards);
    EXPECT_EQ(fromLegacy.ApplyTo, TApplyTo::Extension);

    // A whole legacy method line, as a method-set file holds it.
    TBatchMethodRemove line;
    // This form packs key:"value" pairs into one line. The missing count reads as 1, and flags are
    // written as 1 and 0.
    line.LoadCommonLegacy(QStringLiteral("start:\"3\";regularexpressions:\"1\";active:\"0\";"));
    EXPECT_EQ(line.Start, QStringLiteral("3"));
    EXPECT_EQ(line.Count, QStringLiteral("1"));
    EXPECT_TRUE(line.RegularExpressions);
    EXPECT_FALSE(line.Active);
}

TEST(BatchMethodRemovePattern, Settings)
{
    TBatchMethodRemovePattern method;
    method.Pattern = QStringLiteral("(copy)/<name>");
    method.CaseSensitive = true;
    method.ApplyTo = TApplyTo::NameAndExtension;
    const nlohmann::ordered_json json = method.SaveToJSON();
    // The key order differs from that of the remove method: casesensitive comes before
    // regularexpressions, and applyto is last.
    EXPECT_EQ(json.dump(), R"({"methodname":"removepattern","active":true,"pattern":"(copy)/<name>",)"
                           R"("casesensitive":true,"regularexpressions":false,"applyto":"nameandextension"})");
    TBatchMethodRemovePattern loaded;
    loaded.LoadFromJSON(json);
    EXPECT_EQ(loaded.SaveToJSON(), json);
    EXPECT_EQ(loaded.GetTagText(), method.Pattern);

    TBatchMethodRemovePattern defaults;
    // Both values have the wrong JSON type, a number for a text and a text for a flag, and read as
    // the defaults. A "1" counts as true in the legacy form only.
    defaults.LoadFromJSON(nlohmann::ordered_json::parse(R"({"pattern":1,"regularexpressions":"1"})"));
    EXPECT_TRUE(defaults.Pattern.isEmpty());
    EXPECT_FALSE(defaults.RegularExpressions);

    QStringList legacy;
    // A line break in the pattern has to survive the trip through the line-based legacy form.
    method.Pattern = QStringLiteral("a\nb");
    method.RegularExpressions = true;
    method.SaveToStrings(legacy);
    TBatchMethodRemovePattern fromLegacy;
    fromLegacy.LoadFromStrings(legacy);
    EXPECT_EQ(fromLegacy.Pattern, method.Pattern);
    EXPECT_TRUE(fromLegacy.CaseSensitive);
    EXPECT_TRUE(fromLegacy.RegularExpressions);
    EXPECT_EQ(fromLegacy.ApplyTo, TApplyTo::NameAndExtension);
}

} // namespace
