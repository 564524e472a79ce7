// Covers engine/BatchMethod_Move and engine/BatchMethod_Swap.

#include "engine/BatchMethod_Move.h"
#include "engine/BatchMethod_Swap.h"

#include "core/RenInfo.h"
#include "support/EngineFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// --- move

struct TMoveCase
{
    // Bare name without a folder. ApplyMove puts /d/ in front of it, and the rows leave out the
    // dot, so the whole text is open to the move.
    const char *Name;
    // Settings as a user would type them: a number is a position or a length, and other text is
    // looked up in the name. They stay strings so that rows can hold numbers too large for an
    // integer as well as texts that are not found.
    const char *From, *Count, *To;
    const char *Expected;
    bool Backwards = false;
    bool Relative = false;
    bool Regex = false;
};

// Runs one move on a list of its own and returns the resulting name. The list and the method are
// rebuilt on each call, so no row sees the result of an earlier one. Code may stay null when the
// caller does not care about the item's code.
QString ApplyMove(const TMoveCase &c, qint32 *Code = nullptr)
{
    MethodItems items;
    TRenInfo *item = items.Add(QStringLiteral("/d/") + U(c.Name));
    TBatchMethodMove method;
    method.MoveFrom = U(c.From);
    method.MoveCount = U(c.Count);
    method.MoveTo = U(c.To);
    method.Backwards = c.Backwards;
    method.Relative = c.Relative;
    method.RegularExpressions = c.Regex;
    method.ApplyTo = TApplyTo::NameAndExtension;
    method.Apply(items.List, true);
    if (Code)
        *Code = item->ErrorCode();
    return item->NewName();
}

// The first row takes "de" out of "abcdef", which leaves "abcf", and puts it back as characters 2
// and 3, giving "adebcf". With Backwards, positions count from the end: from 2 is "e", a count of
// 3 makes the piece "cde", and to 6 is the front, giving "cdeabf". With Relative, the piece "b" at
// 2 with to 2 goes one place on from where it stood, giving "acbdef".
TEST(BatchMethodMove, Pieces)
{
    const TMoveCase cases[] = {
        {"abcdef", "4", "2", "2", "adebcf"},
        {"abcdef", "1", "2", "6", "cdefab"},
        {"abcdef", "5", "2", "4", "abcdef"},
        {"abcdef", "1", "1", "3", "bcadef"},
        {"abcdef", "3", "2", "1", "cdabef"},
        // the piece stops at the end of the text
        {"abcdef", "5", "9", "1", "efabcd"},
        {"abcdef", "1", "99999999999", "2", "abcdef"},
        // nothing happens unless all three are above 0
        {"abcdef", "0", "2", "1", "abcdef"},
        {"abcdef", "2", "0", "1", "abcdef"},
        {"abcdef", "2", "2", "0", "abcdef"},
        {"abcdef", "9", "2", "1", "abcdef"},
        {"abcdef", "99999999999", "2", "1", "abcdef"},
        // texts: from just after the text, count up to the text, to just after it
        {"abcdef", "b", "2", "1", "cdabef"},
        {"abcdef", "1", "d", "6", "defabc"},
        {"abcdef", "5", "1", "A", "aebcdf"},
        {"abcdef", "x", "2", "1", "abcdef"},
        {"abcdef", "1", "x", "1", "abcdef"},
        // characters, not UTF-16 units
        {"äöüß", "1", "1", "4", "öüßä"},
        {"a😀bc", "2", "1", "4", "abc😀"},
        // backwards: the piece ends at the resolved from
        {"abcdef", "1", "2", "6", "efabcd", true},
        {"abcdef", "2", "3", "6", "cdeabf", true},
        {"abcdef", "1", "9", "1", "abcdef", true},
        // a piece that would start before the text is cut there, and taken out, never copied
        {"abcdef", "3", "5", "1", "efabcd", true},
        // relative: the target counts from the piece
        {"abcdef", "2", "1", "2", "acbdef", false, true},
        {"abcdef", "2", "1", "2", "abcdef", false, false},
    };
    for (const TMoveCase &c : cases) {
        qint32 code = 0;
        EXPECT_EQ(ApplyMove(c, &code), U(c.Expected))
            << c.Name << " from " << c.From << " count " << c.Count << " to " << c.To << (c.Backwards ? " back" : "")
            << (c.Relative ? " rel" : "");
        // Code 100 is expected of the rows that move nothing too: a text that is not found, or a
        // position past the end, is no error for the item.
        EXPECT_EQ(code, 100) << c.Name;
    }
}

// With expressions, positions and counts are in UTF-8 bytes, and matching ignores case: "B" finds
// "b" and "D" stops before "d", so the piece is "c". The Relative row uses the same numbers that
// give "acbdef" in plain mode, and here the name must stay as it was.
TEST(BatchMethodMove, RegularExpressionsCountBytes)
{
    const TMoveCase cases[] = {
        {"abcdef", "b", "2", "1", "cdabef", false, false, true},
        {"abcdef", "B", "D", "1", "cabdef", false, false, true},
        // ä takes two bytes: after b is byte 4
        {"äbcdef", "b", "2", "1", "cdäbef", false, false, true},
        // Relative is not used with expressions
        {"abcdef", "2", "1", "2", "abcdef", false, true, true},
    };
    for (const TMoveCase &c : cases)
        EXPECT_EQ(ApplyMove(c), U(c.Expected)) << c.Name << " from " << c.From << " count " << c.Count;

    // Byte positions inside a character move whole characters only.
    for (const char *from : {"1", "2", "3"})
        for (const char *count : {"1", "2", "3"})
            for (const char *to : {"1", "2", "4", "6"}) {
                // In "äöüx" the first three letters take two bytes each, so bytes 2, 4 and 6 fall
                // in the middle of a letter, while 1 and 3 are the start of one.
                QString moved = ApplyMove({"äöüx", from, count, to, "", false, false, true});
                QString original = U("äöüx");
                // Sorting both texts drops the order and compares just the characters, so a letter
                // that was lost, doubled or cut in two shows up whatever place the piece went to.
                // Each letter here is a single QChar, so sorting cannot tear one apart.
                std::sort(moved.begin(), moved.end());
                std::sort(original.begin(), original.end());
                EXPECT_EQ(moved, original) << from << " " << count << " " << to;
            }
}

// ApplyTo keeps its default here, which leaves a file's extension out of the search and of the
// move. That is why "txt" is not found in "abc-x" and the first run changes nothing.
TEST(BatchMethodMove, ApplyToAndTags)
{
    MethodItems items;
    TRenInfo *file = items.Add(QStringLiteral("/d/abc-x.txt"));
    TBatchMethodMove method;
    method.MoveFrom = QStringLiteral("-");         // just after the hyphen
    method.MoveCount = QStringLiteral("<ext>");    // up to the text "txt": not in the base name, so nothing
    method.MoveTo = QStringLiteral("1");
    method.Apply(items.List, true);
    EXPECT_EQ(file->NewName(), QStringLiteral("abc-x.txt"));

    // The false marks the item as a folder, so ".d" is ordinary text and belongs to the piece
    // after the hyphen.
    TRenInfo *folder = items.Add(QStringLiteral("/d/abc-x.d"), false);
    method.MoveCount = QStringLiteral("9");
    // For the file, the piece starts after the hyphen at character 5, and the count of 9 is cut to
    // the single "x" left in the base name. It goes to the front, giving "xabc-", and ".txt" is
    // joined on again.
    method.Apply(items.List, true);
    EXPECT_EQ(file->NewName(), QStringLiteral("xabc-.txt"));
    EXPECT_EQ(folder->NewName(), QStringLiteral("x.dabc-"));   // folders: the whole name
    // The tag text gives from, to and count in that order, with the count last, unlike the order
    // in which the fields are set above.
    EXPECT_EQ(method.GetTagText(), QStringLiteral("-:1:9"));
}

// A tag bracket without its partner, in whichever of the three settings, gives 116, and an
// expression that does not compile gives 117. Both codes replace one that was already on the item,
// here 105. The condition still decides which items are marked.
TEST(BatchMethodMove, ErrorsAreStoredWhateverTheEarlierCode)
{
    const struct
    {
        const char *From, *Count, *To;
        bool Regex;
        qint32 Code;
    } cases[] = {
        {"<name", "1", "1", false, 116},
        {"1", "1", "x>", false, 116},
        {"1", "<a", "1", false, 116},
        {"(b", "1", "1", true, 117},
        {"1", "1", "[", true, 117},
    };
    for (const auto &c : cases) {
        MethodItems items;
        TRenInfo *a = items.Add(QStringLiteral("/d/abc.txt"));
        TRenInfo *earlier = items.Add(QStringLiteral("/d/abd.txt"));
        TRenInfo *outside = items.Add(QStringLiteral("/d/zzz.txt"));
        earlier->SetErrorCode(105);
        TBatchMethodMove method;
        method.MoveFrom = U(c.From);
        method.MoveCount = U(c.Count);
        method.MoveTo = U(c.To);
        method.RegularExpressions = c.Regex;
        method.Condition.SetActive(true);
        // "ab" is found in abc.txt and abd.txt but not in zzz.txt, which therefore has to keep 100
        // even though the setting is bad.
        method.Condition.SetPattern(QStringLiteral("ab"));
        method.Apply(items.List, true);
        for (TRenInfo *item : {a, earlier}) {
            EXPECT_EQ(item->ErrorCode(), c.Code) << c.From << " " << c.Count << " " << c.To;
            // After an error the new name has to equal the old one, so a bad setting never leaves
            // an item half changed.
            EXPECT_EQ(item->NewName(), item->Name() + item->Extension());
        }
        // Expression errors also carry a message for the user, and it must not begin with the
        // prefix of the expression library.
        if (c.Code == 117) {
            EXPECT_FALSE(a->ErrorMessage().isEmpty());
            EXPECT_FALSE(a->ErrorMessage().startsWith(QStringLiteral("TRegExpr compile")));
        }
        EXPECT_EQ(outside->ErrorCode(), 100);
    }
}

// The fields get values that differ from the defaults, so a key that is not written or not read
// back breaks a comparison. The dumped text also fixes the order of the keys, which ordered_json
// keeps as inserted.
TEST(BatchMethodMove, Settings)
{
    TBatchMethodMove method;
    method.MoveFrom = QStringLiteral("<name>");
    method.MoveCount = QStringLiteral("2");
    method.MoveTo = QStringLiteral("é");
    method.Relative = true;
    method.Backwards = true;
    method.ApplyTo = TApplyTo::Extension;
    method.RegularExpressions = true;

    const nlohmann::ordered_json json = method.SaveToJSON();
    EXPECT_EQ(json.dump(), R"({"methodname":"move","active":true,"movefrom":"<name>","movecount":"2","moveto":"é",)"
                           R"("relative":true,"backwards":true,"applyto":"extension","regularexpressions":true})");
    TBatchMethodMove loaded;
    loaded.LoadFromJSON(json);
    EXPECT_EQ(loaded.SaveToJSON(), json);

    TBatchMethodMove defaults;
    // Four ways to miss a value: an empty text, an absent key, a number where a text belongs, and
    // a text where a boolean belongs. The positions fall back to "1" and the flag to false,
    // without an exception.
    defaults.LoadFromJSON(nlohmann::ordered_json::parse(R"({"movefrom":"","moveto":3,"relative":"1"})"));
    EXPECT_EQ(defaults.MoveFrom, QStringLiteral("1"));
    EXPECT_EQ(defaults.MoveCount, QStringLiteral("1"));
    EXPECT_EQ(defaults.MoveTo, QStringLiteral("1"));
    EXPECT_FALSE(defaults.Relative);
    EXPECT_THROW(defaults.LoadFromJSON(nlohmann::ordered_json::parse(R"({"applyto":"all"})")), EApplyToError);

    QStringList legacy;
    method.SaveToStrings(legacy);
    TBatchMethodMove fromLegacy;
    fromLegacy.LoadFromStrings(legacy);
    EXPECT_EQ(fromLegacy.SaveToJSON(), json);
    // The object still holds the values loaded just before, so "111" shows that an empty list
    // resets the three texts to "1" instead of leaving them alone.
    fromLegacy.LoadFromStrings({});
    EXPECT_EQ(fromLegacy.MoveFrom + fromLegacy.MoveCount + fromLegacy.MoveTo, QStringLiteral("111"));
}

// --- swap

TEST(BatchMethodSwap, Occurrences)
{
    // The name is split at the chosen occurrence, and the two sides change places around the
    // separator. For "a - b - c" and occurrence 2 the sides are "a - b" and "c", giving "c - a -
    // b". With a third occurrence that does not exist nothing changes. A side may be empty: "-ab"
    // becomes "ab-".
    const struct
    {
        const char *Name, *Separator;
        qint32 Occurrence;
        const char *Expected;
    } cases[] = {
        {"Artist - Title.mp3", " - ", 1, "Title - Artist.mp3"},
        {"a - b - c.mp3", " - ", 2, "c - a - b.mp3"},
        {"a - b - c.mp3", " - ", 3, "a - b - c.mp3"},
        {"a - b - c.mp3", " - ", 0, "b - c - a.mp3"},   // below 1 counts as 1
        {"A x B.mp3", "X", 1, "A x B.mp3"},             // exact comparison
        {"aaa.mp3", "aa", 2, "aaa.mp3"},                // occurrences do not overlap
        {"a<name>b.mp3", "<name>", 1, "b<name>a.mp3"},  // no tags
        {"-ab.mp3", "-", 1, "ab-.mp3"},
        {"ab-.mp3", "-", 1, "-ab.mp3"},
        {"a.b", "", 1, "a.b"},
    };
    for (const auto &c : cases) {
        MethodItems items;
        TRenInfo *item = items.Add(QStringLiteral("/d/") + U(c.Name));
        TBatchMethodSwap method;
        method.Separator = U(c.Separator);
        method.Occurrence = c.Occurrence;
        method.Apply(items.List, true);
        EXPECT_EQ(item->NewName(), U(c.Expected)) << c.Name << " / " << c.Separator << " / " << c.Occurrence;
        // A separator that is empty or not found leaves the name alone and is not reported as an
        // error.
        EXPECT_EQ(item->ErrorCode(), 100);
    }

    TBatchMethodSwap method;
    method.Separator = QStringLiteral("-");
    MethodItems items;
    items.Add(QStringLiteral("/d/x"));
    method.Apply(items.List, true);
    EXPECT_EQ(method.Occurrence, 1);
}

// Swap works on an item when its code is 100 and the condition holds. Codes 105, 122 and 125 each
// keep the item out, although its name contains the separator and meets the condition.
TEST(BatchMethodSwap, OnlyItemsWithStatus100AndTheCondition)
{
    MethodItems items;
    TRenInfo *ok = items.Add(QStringLiteral("/d/a-b.txt"));
    TRenInfo *pair = items.Add(QStringLiteral("/d/c-d.txt"));
    TRenInfo *passing = items.Add(QStringLiteral("/d/e-f.txt"));
    TRenInfo *failed = items.Add(QStringLiteral("/d/g-h.txt"));
    TRenInfo *outside = items.Add(QStringLiteral("/d/i-j.jpg"));
    TRenInfo *folder = items.Add(QStringLiteral("/d/k-l.txt"), false);
    pair->SetErrorCode(122);
    passing->SetErrorCode(125);
    failed->SetErrorCode(105);
    TBatchMethodSwap method;
    method.Separator = QStringLiteral("-");
    method.Occurrence = 1;
    method.Condition.SetActive(true);
    method.Condition.SetPattern(QStringLiteral("txt"));
    // The condition looks at the new name, extension included, so "txt" lets the .txt items
    // through and keeps i-j.jpg out.
    method.Condition.SetField(cfNewName);
    method.Apply(items.List, true);
    EXPECT_EQ(ok->NewName(), QStringLiteral("b-a.txt"));
    EXPECT_EQ(pair->NewName(), QStringLiteral("c-d.txt"));
    EXPECT_EQ(passing->NewName(), QStringLiteral("e-f.txt"));
    EXPECT_EQ(failed->NewName(), QStringLiteral("g-h.txt"));
    EXPECT_EQ(outside->NewName(), QStringLiteral("i-j.jpg"));
    // A folder is swapped over its whole name: the sides are "k" and "l.txt", and the dot has no
    // special meaning.
    EXPECT_EQ(folder->NewName(), QStringLiteral("l.txt-k"));
    EXPECT_EQ(pair->ErrorCode(), 122);
    EXPECT_EQ(failed->ErrorCode(), 105);
}

TEST(BatchMethodSwap, Settings)
{
    TBatchMethodSwap method;
    method.Separator = QStringLiteral(" – ");
    method.ApplyTo = TApplyTo::NameAndExtension;
    method.Occurrence = 3;
    const nlohmann::ordered_json json = method.SaveToJSON();
    EXPECT_EQ(json.dump(),
              R"({"methodname":"swap","active":true,"separator":" – ","applyto":"nameandextension","occurrence":3})");
    TBatchMethodSwap loaded;
    loaded.LoadFromJSON(json);
    EXPECT_EQ(loaded.SaveToJSON(), json);
    EXPECT_TRUE(loaded.GetTagText().isEmpty());

    // Occurrences outside 1..10 read as 1.
    const struct
    {
        const char *Json;
        qint32 Occurrence;
    } reads[] = {{R"({"occurrence":10})", 10}, {R"({"occurrence":11})", 1}, {R"({"occurrence":0})", 1},
                 {R"({"occurrence":-4})", 1},  {R"({"occurrence":"2"})", 1}, {R"({})", 1},
                 {R"({"occurrence":99999999999})", 1}};
    // A fresh method for each row, so a 1 cannot be left over from the row before. The rows cover
    // both ends of the range, a text instead of a number, a missing key and a number too large for
    // qint32.
    for (const auto &r : reads) {
        TBatchMethodSwap m;
        m.LoadFromJSON(nlohmann::ordered_json::parse(r.Json));
        EXPECT_EQ(m.Occurrence, r.Occurrence) << r.Json;
    }
    // "ext" is not a stored word for the extension, and an unknown word raises instead of falling
    // back to a default as Occurrence does.
    EXPECT_THROW(loaded.LoadFromJSON(nlohmann::ordered_json::parse(R"({"applyto":"ext"})")), EApplyToError);

    QStringList legacy;
    method.SaveToStrings(legacy);
    TBatchMethodSwap fromLegacy;
    fromLegacy.LoadFromStrings(legacy);
    EXPECT_EQ(fromLegacy.SaveToJSON(), json);
    // Occurrence is 3 from the load above when the first row runs, so reading 1 shows that a bad
    // value is replaced and not skipped. The range 1 to 10 holds for this form as well.
    for (const char *occurrence : {"x", "0", "12"}) {
        fromLegacy.LoadFromStrings({QStringLiteral("occurrence=") + U(occurrence)});
        EXPECT_EQ(fromLegacy.Occurrence, 1) << occurrence;
    }
}

} // namespace
