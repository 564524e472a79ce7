/*
 * Checks the batch method that strips a set of characters from an item's new name. The table test
 * sets the fields of a TBatchMethodTrim, runs Apply on a one-item list and compares the resulting
 * name. A second test covers items that already carry an error code and items outside the
 * condition. The last one takes the settings through JSON and the shorter legacy list, with the
 * defaults and exceptions met on the way.
 */
#include "engine/BatchMethod_Trim.h"

#include "core/RenInfo.h"
#include "support/EngineFixtures.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using L = TTrimLocation;

// Trimming at an end stops at the first character that does not qualify, while All also removes
// matches from the middle. So "-_a.b_-" becomes "a.b" for both ends, where the dot is shielded by
// letters, but "ab" for All. With case sensitivity on, "xXaXx" loses only the outer x on each
// side, because X no longer matches.
TEST(BatchMethodTrim, Locations)
{
    const struct
    {
        const char *Name;
        const char *Characters;
        TTrimLocation Location;
        // Inverse swaps the test, so characters outside the set are removed: "12a3c4" trimmed at
        // the start loses "12" and stops at the a, leaving "a3c4".
        bool CaseSensitive, Inverse;
        // Limits the work to one part of the name: "__a__.__jpg" with Name keeps the underscores
        // of its extension. "README" has no extension, so trimming that part changes nothing and
        // adds no dot.
        TApplyTo ApplyTo;
        const char *Expected;
    } cases[] = {
        {"-_a.b_-", " .,_-", L::StartAndEnd, false, false, TApplyTo::NameAndExtension, "a.b"},
        {"-_a.b_-", " .,_-", L::Start, false, false, TApplyTo::NameAndExtension, "a.b_-"},
        {"-_a.b_-", " .,_-", L::End, false, false, TApplyTo::NameAndExtension, "-_a.b"},
        {"-_a.b_-", " .,_-", L::All, false, false, TApplyTo::NameAndExtension, "ab"},
        {"_-._", " .,_-", L::StartAndEnd, false, false, TApplyTo::NameAndExtension, ""},
        {"_-._", " .,_-", L::All, false, false, TApplyTo::NameAndExtension, ""},
        {"_-._", " .,_-", L::End, false, false, TApplyTo::NameAndExtension, ""},
        {"", " .,_-", L::StartAndEnd, false, false, TApplyTo::NameAndExtension, ""},
        // inverted: keep only the characters of the set
        {"a1b2c3", "abc", L::All, false, true, TApplyTo::NameAndExtension, "abc"},
        {"12abc34", "abc", L::StartAndEnd, false, true, TApplyTo::NameAndExtension, "abc"},
        {"12a3c4", "abc", L::Start, false, true, TApplyTo::NameAndExtension, "a3c4"},
        // letter case: only A to Z fold
        {"xXaXx", "x", L::StartAndEnd, false, false, TApplyTo::NameAndExtension, "a"},
        {"xXaXx", "x", L::StartAndEnd, true, false, TApplyTo::NameAndExtension, "XaX"},
        {"XaX", "x", L::All, false, false, TApplyTo::NameAndExtension, "a"},
        {"ÄaÄ", "ä", L::All, false, false, TApplyTo::NameAndExtension, "ÄaÄ"},
        // apply-to
        {"a.__jpg__", " .,_-", L::StartAndEnd, false, false, TApplyTo::Extension, "a.jpg"},
        {"__a__.__jpg", " .,_-", L::StartAndEnd, false, false, TApplyTo::Name, "a.__jpg"},
        {"README", " .,_-", L::StartAndEnd, false, false, TApplyTo::Extension, "README"},
        // characters from U+0080 on are tested whole, never cut into bytes
        {"éaé", "é", L::StartAndEnd, false, false, TApplyTo::NameAndExtension, "a"},
        {"èaè", "é", L::StartAndEnd, false, false, TApplyTo::NameAndExtension, "èaè"},
        {"äabcö", "abc", L::StartAndEnd, false, true, TApplyTo::NameAndExtension, "abc"},
        {"😀a😀", "😀", L::All, false, false, TApplyTo::NameAndExtension, "a"},
        {"x😀x", "x", L::All, false, true, TApplyTo::NameAndExtension, "xx"},
    };
    for (const auto &c : cases) {
        MethodItems items;
        TRenInfo *item = items.Add(QStringLiteral("/d/") + U(c.Name));
        TBatchMethodTrim method;
        method.Characters = U(c.Characters);
        method.Location = c.Location;
        method.CaseSensitive = c.CaseSensitive;
        method.InverseMatch = c.Inverse;
        method.ApplyTo = c.ApplyTo;
        method.Apply(items.List, true);
        EXPECT_EQ(item->NewName(), U(c.Expected)) << c.Name << " / " << c.Characters << " / " << int(c.Location);
        // This holds for the rows that end in an empty name too: trimming everything away sets no
        // error at this stage.
        EXPECT_EQ(item->ErrorCode(), 100);
    }
}

TEST(BatchMethodTrim, TrimsItemsWithCodesButKeepsToTheCondition)
{
    MethodItems items;
    TRenInfo *failed = items.Add(QStringLiteral("/d/_a_.txt"));
    TRenInfo *outside = items.Add(QStringLiteral("/d/_b_.jpg"));
    // A folder has no extension, so its whole name is trimmed and the underscore after "txt" goes
    // as well.
    TRenInfo *folder = items.Add(QStringLiteral("/d/_c.txt_"), false);
    // A code from an earlier step does not keep the item from being trimmed, and trimming does not
    // clear it.
    failed->SetErrorCode(105);
    TBatchMethodTrim method;
    method.Characters = QStringLiteral("_");
    method.Condition.SetActive(true);
    method.Condition.SetPattern(QStringLiteral("txt"));
    // The pattern is tested against the new name, which leaves out "_b_.jpg" because it does not
    // contain "txt".
    method.Condition.SetField(cfNewName);
    method.Apply(items.List, true);
    EXPECT_EQ(failed->NewName(), QStringLiteral("a.txt"));
    EXPECT_EQ(failed->ErrorCode(), 105);
    EXPECT_EQ(outside->NewName(), QStringLiteral("_b_.jpg"));
    EXPECT_EQ(folder->NewName(), QStringLiteral("c.txt"));
}

TEST(BatchMethodTrim, Settings)
{
    TBatchMethodTrim method;
    // The line break makes both formats escape something: JSON writes \n, the legacy list writes
    // the character code 10 between its markers.
    method.Characters = QStringLiteral("x\n");
    method.Location = L::End;
    method.ApplyTo = TApplyTo::Extension;
    method.CaseSensitive = true;
    method.InverseMatch = true;
    const nlohmann::ordered_json json = method.SaveToJSON();
    EXPECT_EQ(json.dump(), R"({"methodname":"trim","active":true,"characters":"x\n","location":"end",)"
                           R"("applyto":"extension","casesensitive":true,"inversematch":true})");
    TBatchMethodTrim loaded;
    loaded.LoadFromJSON(json);
    // Saving the loaded method again and comparing the objects covers every saved setting at once.
    EXPECT_EQ(loaded.SaveToJSON(), json);
    EXPECT_TRUE(loaded.GetTagText().isEmpty());

    // Missing, empty or mistyped values fall back to both ends and the default set, and the
    // location is read in any letter case. A non-empty unknown location raises instead, as the
    // next block shows.
    const struct
    {
        const char *Json;
        TTrimLocation Location;
        const char *Characters;
    } reads[] = {
        {R"({})", L::StartAndEnd, " .,_-"},
        {R"({"location":"","characters":""})", L::StartAndEnd, " .,_-"},
        {R"({"location":"START","characters":"ab"})", L::Start, "ab"},
        {R"({"location":"All","characters":5})", L::All, " .,_-"},
        {R"({"location":"start_and_end"})", L::StartAndEnd, " .,_-"},
    };
    for (const auto &r : reads) {
        TBatchMethodTrim m;
        m.LoadFromJSON(nlohmann::ordered_json::parse(r.Json));
        EXPECT_EQ(m.Location, r.Location) << r.Json;
        EXPECT_EQ(m.Characters, U(r.Characters)) << r.Json;
    }

    try {
        loaded.LoadFromJSON(nlohmann::ordered_json::parse(R"({"location":"Middle"})"));
        ADD_FAILURE() << "no exception";
    } catch (const ETrimError &e) {
        // The message repeats the text as it was given, capital letter included.
        EXPECT_EQ(e.Message(), QStringLiteral("Location not recognized (Middle)"));
    }
    try {
        TrimLocationToStr(TTrimLocation(7));
        ADD_FAILURE() << "no exception";
    } catch (const ETrimError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unknown Location (7)"));
    }
    // A bad apply-to raises the error type of the shared conversion and not ETrimError, so a
    // caller has to expect both.
    EXPECT_THROW(loaded.LoadFromJSON(nlohmann::ordered_json::parse(R"({"applyto":"x"})")), EApplyToError);

    // The legacy form holds the set, apply-to and letter case only: it reads
    // as start and end, not inverted.
    QStringList legacy;
    method.SaveToStrings(legacy);
    EXPECT_EQ(legacy, (QStringList{QStringLiteral("characters=x$?$10$:$"), QStringLiteral("applyto=extension"),
                                   QStringLiteral("casesensitive=1")}));
    TBatchMethodTrim fromLegacy;
    // Location and inversion start at values other than the defaults, so the checks below prove
    // that loading the legacy list resets them.
    fromLegacy.Location = L::All;
    fromLegacy.InverseMatch = true;
    fromLegacy.LoadFromStrings(legacy);
    EXPECT_EQ(fromLegacy.Characters, QStringLiteral("x\n"));
    EXPECT_EQ(fromLegacy.Location, L::StartAndEnd);
    EXPECT_FALSE(fromLegacy.InverseMatch);
    EXPECT_TRUE(fromLegacy.CaseSensitive);
    EXPECT_EQ(fromLegacy.ApplyTo, TApplyTo::Extension);
    // An empty list puts the default character set back instead of keeping the one loaded before.
    fromLegacy.LoadFromStrings({});
    EXPECT_EQ(fromLegacy.Characters, QStringLiteral(" .,_-"));
}

} // namespace
