// Covers engine/Batchmethod_Replace and engine/BatchMethod_ListReplace.

#include "engine/BatchMethod_ListReplace.h"
#include "engine/Batchmethod_Replace.h"

#include "core/RenInfo.h"
#include "support/EngineFixtures.h"
#include "engine/BatchMethodFilePersist.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// --- replace

TEST(BatchMethodReplace, Modes)
{
    // One row is one rename of a single file: the name it starts with, the settings of the method
    // and the new name expected from them.
    struct TCase
    {
        const char *Name;
        const char *Search, *With;
        bool Regex, CaseSensitive;
        // 0 replaces each match, and a positive number picks one match counted from 1 at the left.
        // With three "a" in "banana", 2 gives "ban_na". The numbers 4 and -1 pick no match, so the
        // name stays as it is and no error is set.
        int Occurrence;
        // The last dot starts the extension: in "a.b.c" the setting Name covers "a.b" and gives
        // "a_b.c", while NameAndExtension reaches the second dot too and gives "a_b_c".
        TApplyTo ApplyTo;
        const char *Expected;
    } cases[] = {
        // plain: alternatives by '/' or '\' are applied one after the other
        {"abc.txt", "a/b", "x", false, false, 0, TApplyTo::Name, "xxc.txt"},
        {"abc.txt", "a\\b", "x", false, false, 0, TApplyTo::Name, "xxc.txt"},
        {"banana.txt", "a", "_", false, false, 2, TApplyTo::Name, "ban_na.txt"},
        {"banana.txt", "a", "_", false, false, 4, TApplyTo::Name, "banana.txt"},
        {"banana.txt", "a", "_", false, false, -1, TApplyTo::Name, "banana.txt"},
        {"bAnAna.txt", "a", "_", false, false, 0, TApplyTo::Name, "b_n_n_.txt"},
        {"bAnAna.txt", "A", "_", false, true, 0, TApplyTo::Name, "b_n_na.txt"},
        {"bAnAna.txt", "a", "_", false, false, 2, TApplyTo::Name, "bAn_na.txt"},
        // the search text is not looked for in the part apply-to leaves out
        {"txt.txt", "txt", "doc", false, false, 0, TApplyTo::Extension, "txt.doc"},
        {"a.b.c", ".", "_", false, false, 0, TApplyTo::Name, "a_b.c"},
        {"a.b.c", ".", "_", false, false, 0, TApplyTo::NameAndExtension, "a_b_c"},
        // nothing replaced in a missing extension, and no dot added
        {"README", "x", "y", false, false, 0, TApplyTo::Extension, "README"},
        // wildcard: a '*' anywhere switches every part to wildcard matching
        {"IMG1234_x.jpg", "IMG*_", "", false, false, 0, TApplyTo::Name, "x.jpg"},
        {"oldIMG1_x.jpg", "old/IMG*_", "", false, false, 0, TApplyTo::Name, "oldx.jpg"},
        {"img1_x.jpg", "IMG*_", "", false, false, 0, TApplyTo::Name, "x.jpg"},
        {"img1_x.jpg", "IMG*_", "", false, true, 0, TApplyTo::Name, "img1_x.jpg"},
        {"a-b-c.jpg", "-*", "!", false, false, 0, TApplyTo::Name, "a!.jpg"},
        // regular expressions: "\n" and "$n" insert groups
        {"a12b.txt", "(\\d+)", "[\\1]", true, false, 0, TApplyTo::Name, "a[12]b.txt"},
        {"a1b22c.txt", "(\\d+)", "[$1]", true, false, 2, TApplyTo::Name, "a1b[22]c.txt"},
        {"a-b-c.txt", "-", "_", true, false, 1, TApplyTo::Name, "a_b-c.txt"},
        {"abc.txt", "B", "X", true, false, 0, TApplyTo::Name, "aXc.txt"},
        {"abc.txt", "B", "X", true, true, 0, TApplyTo::Name, "abc.txt"},
        // a '/' or '\' is no separator in an expression
        {"a1b.txt", "\\d", "x", true, false, 0, TApplyTo::Name, "axb.txt"},
        {"photo.JPG", "^(.*)\\.jpg$", "$1.jpeg", true, false, 0, TApplyTo::NameAndExtension, "photo.jpeg"},
    };
    // Items and method are built anew for each row, so neither a setting nor a new name carries
    // over into the next row.
    for (const TCase &c : cases) {
        MethodItems items;
        TRenInfo *item = items.Add(QStringLiteral("/d/") + U(c.Name));
        TBatchMethodReplace method;
        method.Replace = U(c.Search);
        method.ReplaceWith = U(c.With);
        method.RegularExpressions = c.Regex;
        method.CaseSensitive = c.CaseSensitive;
        method.Occurrence = c.Occurrence;
        method.ApplyTo = c.ApplyTo;
        method.Apply(items.List, true);
        // In the plain row "a/b", "abc" becomes "xbc" and then "xxc". In the row "old/IMG*_" the
        // '*' turns "old" into a wildcard pattern without a star, which matches nothing, so
        // "oldIMG1_x" loses just "IMG1_" and ends as "oldx".
        EXPECT_EQ(item->NewName(), U(c.Expected)) << c.Name << " / " << c.Search;
        // 100 is the code of an item without an error. Rows in which nothing matches expect it
        // too, so a search without a hit must not be reported as a failure.
        EXPECT_EQ(item->ErrorCode(), 100) << c.Name << " / " << c.Search;
    }
}

TEST(BatchMethodReplace, FolderNamesAreAlwaysWhole)
{
    MethodItems items;
    // The second argument false adds the item as a folder. Its name has no extension even though
    // it contains a dot.
    TRenInfo *folder = items.Add(QStringLiteral("/d/a.b"), false);
    TBatchMethodReplace method;
    method.Replace = QStringLiteral(".");
    method.ReplaceWith = QStringLiteral("_");
    // The setting has no effect on a folder: "a.b" is searched as one text, so the dot in the
    // middle becomes an underscore.
    method.ApplyTo = TApplyTo::Extension;
    method.Apply(items.List, true);
    EXPECT_EQ(folder->NewName(), QStringLiteral("a_b"));
}

TEST(BatchMethodReplace, TagsExpandPerItem)
{
    MethodItems items;
    TRenInfo *a = items.Add(QStringLiteral("/d/x_x.txt"));
    TRenInfo *b = items.Add(QStringLiteral("/d/y.txt"));
    TBatchMethodReplace method;
    method.Replace = QStringLiteral("_");
    // The tag is found in capitals as well and gives the extension without its dot, so "x_x"
    // becomes "x" + "txt" + "x".
    method.ReplaceWith = QStringLiteral("<EXT>");
    method.Apply(items.List, true);
    EXPECT_EQ(a->NewName(), QStringLiteral("xtxtx.txt"));
    EXPECT_EQ(b->NewName(), QStringLiteral("y.txt"));

    // A search text that expands to nothing changes nothing.
    TBatchMethodReplace empty;
    empty.Replace = QStringLiteral("<no such key>");
    empty.ReplaceWith = QStringLiteral("z");
    // This second method runs over the same items, so b enters with the "y.txt" that the first one
    // left unchanged.
    empty.Apply(items.List, true);
    EXPECT_EQ(b->NewName(), QStringLiteral("y.txt"));
    // An unknown tag that is properly closed is no error. A tag that is never closed gives 116
    // instead, as a later test shows.
    EXPECT_EQ(b->ErrorCode(), 100);
}

// The error goes to the first item that passes the condition, and the run ends there. Items behind
// it keep code 100 and their old names, though they would meet the same bad expression.
TEST(BatchMethodReplace, InvalidRegexMarksTheFirstMatchingItemAndStops)
{
    MethodItems items;
    // This name does not contain "abc", so the condition passes over it, and it stays free of the
    // error although it comes first in the list.
    TRenInfo *skipped = items.Add(QStringLiteral("/d/other.txt"));
    TRenInfo *first = items.Add(QStringLiteral("/d/abc1.txt"));
    TRenInfo *second = items.Add(QStringLiteral("/d/abc2.txt"));
    TRenInfo *third = items.Add(QStringLiteral("/d/abc3.txt"));
    first->SetErrorCode(105);   // stored whatever the earlier code
    TBatchMethodReplace method;
    // The open parenthesis is never closed, so the expression does not compile and no item can be
    // matched.
    method.Replace = QStringLiteral("(abc");
    method.ReplaceWith = QStringLiteral("x");
    method.RegularExpressions = true;
    method.Condition.SetActive(true);
    method.Condition.SetPattern(QStringLiteral("abc"));
    method.Apply(items.List, true);
    EXPECT_EQ(skipped->ErrorCode(), 100);
    EXPECT_EQ(first->ErrorCode(), 117);
    EXPECT_FALSE(first->ErrorMessage().isEmpty());
    // The message must be the bare reason, without a class name in front of it.
    EXPECT_FALSE(first->ErrorMessage().startsWith(QStringLiteral("TRegExpr"))) << first->ErrorMessage().toStdString();
    EXPECT_EQ(first->NewName(), QStringLiteral("abc1.txt"));
    for (TRenInfo *rest : {second, third}) {
        EXPECT_EQ(rest->ErrorCode(), 100);
        // Extension() includes its dot, so the two parts joined are the file's original name.
        EXPECT_EQ(rest->NewName(), rest->Name() + rest->Extension());
    }
}

TEST(BatchMethodReplace, BacktrackingThatHitsTheMatchLimitIsAnError)
{
    // The forty letters can be divided among the nested groups in 2^39 ways, and the "!" behind
    // them makes each attempt to reach the end fail. The matcher gives up at its limit, which must
    // show as an error and not as "no match".
    MethodItems items;
    TRenInfo *item = items.Add(QStringLiteral("/d/") + QString(40, u'a') + QStringLiteral("!.txt"));
    TBatchMethodReplace method;
    method.Replace = QStringLiteral("(a+)+$");
    method.ReplaceWith = QStringLiteral("x");
    method.RegularExpressions = true;
    method.Apply(items.List, true);
    // A match that is broken off gets the same code as an expression that does not compile.
    EXPECT_EQ(item->ErrorCode(), 117);
    EXPECT_FALSE(item->ErrorMessage().isEmpty());
}

TEST(BatchMethodReplace, UnbalancedTagsMarkMatchingItemsAndReplaceNothing)
{
    const struct
    {
        // The unclosed '<' sits once in the replacement, once in the second alternative and once
        // at the start of the search text; each place must be noticed.
        const char *Search, *With;
    } cases[] = {{"a", "<name"}, {"a/<b", "x"}, {"<x", "x"}};
    for (const auto &c : cases) {
        const char *search = c.Search;
        MethodItems items;
        TRenInfo *a = items.Add(QStringLiteral("/d/aaa.txt"));
        TRenInfo *b = items.Add(QStringLiteral("/d/abb.txt"));
        TRenInfo *c3 = items.Add(QStringLiteral("/d/zzz.txt"));
        // Unlike an invalid expression, which overwrites 105 with 117, an unclosed tag leaves an
        // error that is already there.
        b->SetErrorCode(105);
        TBatchMethodReplace method;
        method.Replace = U(c.Search);
        method.ReplaceWith = U(c.With);
        method.Condition.SetActive(true);
        // The pattern selects the first two files; "zzz.txt" has no "a" in its name or extension
        // and stays outside.
        method.Condition.SetPattern(QStringLiteral("a"));
        method.Apply(items.List, true);
        EXPECT_EQ(a->ErrorCode(), 116) << search;
        // Nothing is replaced even where part of the text is usable: in "a/<b" the first
        // alternative would match three times, yet the name stays whole.
        EXPECT_EQ(a->NewName(), QStringLiteral("aaa.txt")) << search;
        EXPECT_EQ(b->ErrorCode(), 105) << search;   // first error wins
        EXPECT_EQ(c3->ErrorCode(), 100) << search;   // outside the condition
    }
}

TEST(BatchMethodReplace, ResultsThatWouldGrowPastTheCapAreRefused)
{
    struct TCase
    {
        const char *Search;
        bool Regex;
        int Occurrence;
        // Length of the run of "x" used as replacement. With 1000, the hundred matches of "a"
        // would give 100 * 1000 = 100,000 characters; with 70000 a single match is already too
        // much.
        int ReplacementLength;
    } cases[] = {
        {"a", false, 0, 1000},      // 100 occurrences of 1000 characters
        {"b*", true, 0, 1000},      // an empty match at every position
        {"(a)", true, 0, 1000},
        {"a*", false, 0, 70000},    // wildcard: one span, but a huge replacement
    };
    for (const TCase &c : cases) {
        MethodItems items;
        TRenInfo *item = items.Add(QStringLiteral("/d/") + QString(100, u'a') + QStringLiteral(".txt"));
        // A one-letter name stays small under the same settings: "b*" can match the letter and the
        // empty end behind it, which makes 2000 characters at most, and the other patterns find
        // nothing.
        TRenInfo *small = items.Add(QStringLiteral("/d/b.txt"));
        TBatchMethodReplace method;
        method.Replace = U(c.Search);
        method.ReplaceWith = QString(c.ReplacementLength, u'x');
        method.RegularExpressions = c.Regex;
        method.Occurrence = c.Occurrence;
        method.Apply(items.List, true);
        EXPECT_EQ(item->ErrorCode(), 104) << c.Search;
        // A result that is too long is dropped as a whole. The item keeps its full old name and
        // never gets a shortened one.
        EXPECT_EQ(item->NewName(), QString(100, u'a') + QStringLiteral(".txt")) << c.Search;
        EXPECT_EQ(small->ErrorCode(), 100) << c.Search;   // the other items go on
    }

    // Many group references on short matches stay within the cap.
    MethodItems items;
    TRenInfo *item = items.Add(QStringLiteral("/d/") + QString(200, u'a') + QStringLiteral(".txt"));
    TBatchMethodReplace method;
    method.Replace = QStringLiteral("(a)");
    // The replacement text is 200 characters long, but each "$1" stands for one letter, so a match
    // adds 100 characters.
    method.ReplaceWith = QStringLiteral("$1").repeated(100);
    method.RegularExpressions = true;
    method.Apply(items.List, true);
    EXPECT_EQ(item->ErrorCode(), 100);
    // 200 matches of 100 characters each, plus the 4 characters of ".txt", which the method leaves
    // alone: 20,004 in all.
    EXPECT_EQ(item->NewName().size(), 200 * 100 + 4);
}

// Takes every setting through JSON and through the older string list, with values other than the
// defaults, so that a setting lost on the way would show up.
TEST(BatchMethodReplace, Settings)
{
    TBatchMethodReplace method;
    method.Replace = QStringLiteral("é/b");
    method.ReplaceWith = QStringLiteral("<name>");
    method.CaseSensitive = true;
    method.RegularExpressions = true;
    method.ApplyTo = TApplyTo::NameAndExtension;
    method.Occurrence = 3;
    method.Description = QStringLiteral("d");

    const nlohmann::ordered_json json = method.SaveToJSON();
    // The ordered JSON type keeps keys in the order they were added, so comparing the text also
    // pins the key order. The accented letter is written as it is, not as an escape.
    EXPECT_EQ(json.dump(), R"({"methodname":"replace","description":"d","active":true,"replace":"é/b",)"
                           R"("replacewith":"<name>","casesensitive":true,"regularexpressions":true,)"
                           R"("applyto":"nameandextension","occurrence":3})");
    TBatchMethodReplace loaded;
    loaded.LoadFromJSON(json);
    EXPECT_EQ(loaded.SaveToJSON(), json);
    // The search text comes first, then a colon, then the replacement, so tags in either of them
    // are part of the text.
    EXPECT_EQ(loaded.GetTagText(), QStringLiteral("é/b:<name>"));

    // Missing keys and values of another type read as the defaults.
    TBatchMethodReplace defaults;
    // Neither value is converted: the text "2" does not become the number 2, and the number 1 does
    // not count as true.
    defaults.LoadFromJSON(nlohmann::ordered_json::parse(R"({"occurrence":"2","casesensitive":1})"));
    EXPECT_TRUE(defaults.Replace.isEmpty());
    EXPECT_FALSE(defaults.CaseSensitive);
    EXPECT_EQ(defaults.Occurrence, 0);
    EXPECT_EQ(defaults.ApplyTo, TApplyTo::Name);
    // An unknown word for this key throws, whereas a missing key falls back to Name.
    EXPECT_THROW(defaults.LoadFromJSON(nlohmann::ordered_json::parse(R"({"applyto":"names"})")), EApplyToError);

    QStringList legacy;
    method.SaveToStrings(legacy);
    TBatchMethodReplace fromLegacy;
    fromLegacy.LoadFromStrings(legacy);
    // The description has to be erased and not set to an empty text, because an empty description
    // is not written to the JSON at all.
    nlohmann::ordered_json expected = json;
    expected.erase("description");   // the legacy list holds only the method's own settings
    EXPECT_EQ(fromLegacy.SaveToJSON(), expected);
}

TEST(BatchMethodReplace, BothKindsAreRegistered)
{
    // The same class must come back for the id used in JSON and for the longer older one.
    // dynamic_cast gives null both for a null pointer and for another class, so an unknown id and
    // a wrong registration fail alike.
    for (const char *id : {"replace", "TRenMethod_Replace"})
        EXPECT_NE(dynamic_cast<TBatchMethodReplace *>(TBatchMethodPersist::CreateMethod(U(id)).get()), nullptr) << id;
    for (const char *id : {"listreplace", "TRenMethod_ListReplace"})
        EXPECT_NE(dynamic_cast<TBatchMethodListReplace *>(TBatchMethodPersist::CreateMethod(U(id)).get()), nullptr)
            << id;
}

// --- list replace

QString ApplyList(const char *Name, const QStringList &Search, const QStringList &With, bool Regex = false,
                  bool CaseSensitive = false, qint32 *Code = nullptr)
{
    // One file and one method are built per call, which lets a test state search list, replacement
    // list and result in a single line.
    MethodItems items;
    TRenInfo *item = items.Add(QStringLiteral("/d/") + U(Name));
    TBatchMethodListReplace method;
    method.Replace = Search;
    method.ReplaceWith = With;
    method.RegularExpressions = Regex;
    method.CaseSensitive = CaseSensitive;
    method.Apply(items.List, true);
    // The error code is written only if the caller asks for it; callers that leave the argument
    // out compare just the name.
    if (Code)
        *Code = item->ErrorCode();
    return item->NewName();
}

// The two lists are paired by position. With three searches and one replacement, "abcabc" becomes
// "xbcxbc", and then "b" and "c" are removed for want of a partner, which leaves "xx".
TEST(BatchMethodListReplace, EntriesApplyInListOrder)
{
    // each entry works on the result of the one before it
    EXPECT_EQ(ApplyList("a.txt", {"a", "b"}, {"b", "c"}), QStringLiteral("c.txt"));
    // In this order "b" finds nothing yet, and the "b" made by the second entry comes too late to
    // be turned into "c".
    EXPECT_EQ(ApplyList("a.txt", {"b", "a"}, {"c", "b"}), QStringLiteral("b.txt"));
    // missing replacements are empty
    EXPECT_EQ(ApplyList("abcabc.txt", {"a", "b", "c"}, {"x"}), QStringLiteral("xx.txt"));
    // every occurrence, letter case as set
    EXPECT_EQ(ApplyList("AaA.txt", {"a"}, {"_"}), QStringLiteral("___.txt"));
    EXPECT_EQ(ApplyList("AaA.txt", {"a"}, {"_"}, false, true), QStringLiteral("A_A.txt"));
    // an entry that is empty is skipped
    EXPECT_EQ(ApplyList("ab.txt", {"", "b"}, {"x", "y"}), QStringLiteral("ay.txt"));
    // a '\' separates nothing in a plain entry
    EXPECT_EQ(ApplyList("a\\b.txt", {"a\\b"}, {"x"}), QStringLiteral("x.txt"));
}

TEST(BatchMethodListReplace, WildcardEntriesSplitAtBackslashes)
{
    // The entry becomes two patterns that share the replacement "x": "a2b" gives "1x3c4", then
    // "c4" gives "1x3x". In the next check the entry "x*3" follows and turns "x3" into "y", so
    // "1yx" is left; had it run between the two parts, its place in the list would be broken.
    EXPECT_EQ(ApplyList("1a2b3c4.txt", {"a*b\\c*"}, {"x"}), QStringLiteral("1x3x.txt"));
    // the split parts keep the entry's place among the others
    EXPECT_EQ(ApplyList("1a2b3c4.txt", {"a*b\\c*", "x*3"}, {"x", "y"}), QStringLiteral("1yx.txt"));
    // once any entry has a '*', entries without one change nothing
    EXPECT_EQ(ApplyList("ab.txt", {"a", "b*"}, {"x", "y"}), QStringLiteral("ay.txt"));
}

TEST(BatchMethodListReplace, RegularExpressions)
{
    // The backslash in the first expression belongs to it and splits nothing. The numbers are
    // bracketed first, giving "a[1]b[22]", and then "b" becomes "B".
    EXPECT_EQ(ApplyList("a1b22.txt", {"(\\d+)", "b"}, {"[\\1]", "B"}, true), QStringLiteral("a[1]B[22].txt"));
    EXPECT_EQ(ApplyList("aAb.txt", {"a"}, {"_"}, true, true), QStringLiteral("_Ab.txt"));

    // A bad expression marks every item it reaches; the other entries still apply.
    MethodItems items;
    TRenInfo *a = items.Add(QStringLiteral("/d/a1.txt"));
    TRenInfo *b = items.Add(QStringLiteral("/d/b1.txt"));
    // An invalid expression replaces this earlier code with 117, as it does in the single replace.
    b->SetErrorCode(105);
    TBatchMethodListReplace method;
    // The first expression opens a character class and never closes it; the second is valid and
    // has to run all the same, which turns "a1" into "a2".
    method.Replace = {QStringLiteral("[1"), QStringLiteral("1")};
    method.ReplaceWith = {QString(), QStringLiteral("2")};
    method.RegularExpressions = true;
    method.Apply(items.List, true);
    for (TRenInfo *item : {a, b}) {
        EXPECT_EQ(item->ErrorCode(), 117);
        EXPECT_FALSE(item->ErrorMessage().startsWith(QStringLiteral("TRegExpr")));
    }
    EXPECT_EQ(a->NewName(), QStringLiteral("a2.txt"));
}

TEST(BatchMethodListReplace, UnbalancedTags)
{
    struct TCase
    {
        QStringList Search, With;
        bool Regex;
        // 116 reports an unclosed tag. The replacement is checked for plain entries too, as the
        // first row shows, while a plain search text is not.
        qint32 Expected;
    } cases[] = {
        {{"a"}, {"<x"}, false, 116},
        {{"<a"}, {"x"}, true, 116},
        {{"a*<b\\c"}, {"x"}, false, 116},
        // plain entries without '*' are not validated
        {{"<a"}, {"x"}, false, 100},
    };
    for (const TCase &c : cases) {
        qint32 code = 0;
        const QString name = ApplyList("abc.txt", c.Search, c.With, c.Regex, false, &code);
        EXPECT_EQ(code, c.Expected) << c.Search.join(u'|').toStdString();
        // The name is compared only for refused rows, where it has to be unchanged.
        if (c.Expected != 100) {
            EXPECT_EQ(name, QStringLiteral("abc.txt"));
        }
    }
}

TEST(BatchMethodListReplace, ChainedGrowthStopsAtTheCap)
{
    qint32 code = 0;
    QStringList search, with;
    // Each entry doubles the letters left by the one before it, so the ten letters would grow to
    // 10 * 2^20, more than ten million. A check on single entries alone would miss this, since
    // each replacement is only two characters long.
    for (int i = 0; i < 20; ++i) {
        search << QStringLiteral("a");
        with << QStringLiteral("aa");
    }
    const QString name = ApplyList("aaaaaaaaaa.txt", search, with, false, false, &code);
    EXPECT_EQ(code, 104);
    // The item returns to its original name and does not keep the last step that still fitted.
    EXPECT_EQ(name, QStringLiteral("aaaaaaaaaa.txt"));
}

TEST(BatchMethodListReplace, Settings)
{
    TBatchMethodListReplace method;
    method.Replace = {QStringLiteral("a"), QStringLiteral("<name>")};
    // The list is one entry shorter than the search list. It is saved and loaded at that length,
    // without being filled up.
    method.ReplaceWith = {QStringLiteral("b")};
    method.CaseSensitive = true;
    method.ApplyTo = TApplyTo::Extension;

    const nlohmann::ordered_json json = method.SaveToJSON();
    EXPECT_EQ(json.dump(), R"({"methodname":"listreplace","active":true,"replace":["a","<name>"],)"
                           R"("replacewith":["b"],"casesensitive":true,"regularexpressions":false,)"
                           R"("applyto":"extension"})");
    TBatchMethodListReplace loaded;
    // This entry must be gone after loading, which shows that loading replaces the lists and does
    // not add to them.
    loaded.Replace = {QStringLiteral("stale")};
    loaded.LoadFromJSON(json);
    EXPECT_EQ(loaded.SaveToJSON(), json);
    // A line break follows each entry, the last one included, so the colon stands at the start of
    // a line.
    EXPECT_EQ(loaded.GetTagText(), QStringLiteral("a\n<name>\n:b\n"));
    loaded.LoadFromJSON(nlohmann::ordered_json::object());
    EXPECT_TRUE(loaded.Replace.isEmpty());

    // The legacy form holds each list as one text with escaped line breaks.
    QStringList legacy;
    method.SaveToStrings(legacy);
    // 13 and 10 are the codes of carriage return and line feed. Both follow each entry, the last
    // one included.
    EXPECT_EQ(StringsValue(legacy, QStringLiteral("replace")), QStringLiteral("a$?$13$:$$?$10$:$<name>$?$13$:$$?$10$:$"));
    TBatchMethodListReplace fromLegacy;
    fromLegacy.LoadFromStrings(legacy);
    EXPECT_EQ(fromLegacy.Replace, method.Replace);
    EXPECT_EQ(fromLegacy.ReplaceWith, method.ReplaceWith);
    EXPECT_TRUE(fromLegacy.CaseSensitive);
    EXPECT_EQ(fromLegacy.ApplyTo, TApplyTo::Extension);

    // A line feed or a carriage return on its own also ends an entry, and the last entry needs no
    // break behind it.
    fromLegacy.LoadFromStrings({QStringLiteral("replace=x$?$10$:$y$?$13$:$z")});
    EXPECT_EQ(fromLegacy.Replace, QStringList({"x", "y", "z"}));
}

// Splitting accepts loosely written text. Blanks around a separator add no empty entries, but a
// separator at the very start or end does. A doubled quote inside quotes stands for one quote, a
// quote left open runs to the end, and an empty text gives an empty list, not one empty entry.
TEST(BatchMethodListReplace, SplitDelimitedNonStrict)
{
    struct TCase
    {
        const char *Text;
        QStringList Expected;
    } cases[] = {
        {"a*b\\c*", {"a*b", "c*"}},
        {"  a*\\ b ", {"a*", "b"}},
        {"x* y", {"x*", "y"}},                // a blank separates too
        {"\"x* y\"\\z", {"x* y", "z"}},       // unless quoted
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"a\\", {"a", ""}},
        {"\\a", {"", "a"}},
        {"\"open", {"open"}},
        {"", {}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(SplitDelimitedNonStrict(U(c.Text), u'\\'), c.Expected) << c.Text;
}

} // namespace
