/*
 * Checks what batch methods have in common, using the small TMapNameMethod as a concrete method:
 * when Execute reaches Apply, and how the shared settings are written and read as JSON and as a
 * legacy line. The remaining tests cover the free functions that methods build on: decoding legacy
 * pairs, escaping line breaks, typed JSON reads, and choosing and replacing the part of a name a
 * method works on.
 */
#include "engine/BatchMethod.h"

#include "core/RenInfo.h"
#include "tests/support/TestMethods.h"

#include <gtest/gtest.h>
#include <memory>

using nlohmann::ordered_json;

namespace {

// AppliedCount tells whether the method's own work was reached. It stays 0 for an empty list and
// for an inactive method, and rises to 1 on the first run that has both an item and an active
// method.
TEST(TBatchMethod, ExecuteSkipsInactiveMethodsAndEmptyLists)
{
    TRenInfo item(QStringLiteral("/tmp/nimbrel-m/a.txt"), true);
    item.SetNewName(QStringLiteral("a.txt"));
    TMapNameMethod method({{QStringLiteral("a.txt"), QStringLiteral("b.txt")}});

    method.Execute({}, true);
    EXPECT_EQ(method.AppliedCount, 0);

    method.Active = false;
    method.Execute({&item}, true);
    EXPECT_EQ(method.AppliedCount, 0);
    EXPECT_EQ(item.NewName(), QStringLiteral("a.txt"));

    method.Active = true;
    method.Execute({&item}, false);
    EXPECT_EQ(method.AppliedCount, 1);
    EXPECT_EQ(item.NewName(), QStringLiteral("b.txt"));
}

TEST(TBatchMethod, SaveToJsonWritesOnlyTheCommonKeysThatApply)
{
    TMapNameMethod method;
    EXPECT_EQ(method.SaveToJSON().dump(), R"({"methodname":"testmap","active":true})");

    method.Description = QStringLiteral("Fotos – Sommer");
    method.Active = false;
    // A pattern alone does not get the condition saved; it is written once the condition is
    // active. The description likewise appears only when it is not empty.
    method.Condition.SetPattern(QStringLiteral("x"));
    EXPECT_EQ(method.SaveToJSON().dump(),
              "{\"methodname\":\"testmap\",\"description\":\"Fotos \xE2\x80\x93 Sommer\",\"active\":false}");

    method.Condition.SetActive(true);
    const ordered_json o = method.SaveToJSON();
    // Fatal on purpose: the object is const, and reading a missing key through operator[] on a
    // const object is undefined.
    ASSERT_TRUE(o.contains("condition"));
    EXPECT_EQ(o["condition"]["pattern"], "x");
    EXPECT_EQ(o["condition"]["active"], true);
}

TEST(TBatchMethod, LoadFromJsonKeepsDefaultsForMissingOrMistypedKeys)
{
    TMapNameMethod method;
    // Description and Active start away from their defaults, so the load has to reset them to
    // pass. "active" given as the text "no" is not a boolean and therefore counts as the default,
    // true.
    method.Description = QStringLiteral("old");
    method.Active = false;
    method.LoadFromJSON(ordered_json::parse(R"({"methodname":"testmap","active":"no"})"));
    EXPECT_TRUE(method.Active);
    EXPECT_TRUE(method.Description.isEmpty());

    method.LoadFromJSON(ordered_json::parse(
        R"({"description":"d","active":false,"condition":{"pattern":"jpg","field":"ext","match":"equals","active":true}})"));
    EXPECT_FALSE(method.Active);
    EXPECT_EQ(method.Description, QStringLiteral("d"));
    EXPECT_TRUE(method.Condition.Active());
    EXPECT_EQ(method.Condition.Field(), cfExt);
    EXPECT_EQ(method.Condition.MatchType(), cmEquals);

    // Without "condition" the condition keeps its state.
    method.LoadFromJSON(ordered_json::parse(R"({})"));
    EXPECT_TRUE(method.Condition.Active());
    EXPECT_EQ(method.Condition.Pattern(), QStringLiteral("jpg"));

    // A bad enumeration text inside the condition reaches the caller.
    EXPECT_THROW(method.LoadFromJSON(ordered_json::parse(R"({"condition":{"field":"size"}})")), EConditionError);
}

// A missing or empty "active" means true and "1" means true, while other text such as "yes" means
// false.
TEST(TBatchMethod, LegacyLineSetsDescriptionAndActive)
{
    const struct
    {
        const char *Line;
        bool Active;
    } cases[] = {
        {R"(methodname:"newname";active:"0";)", false},
        {R"(methodname:"newname";active:"1";)", true},
        {R"(methodname:"newname";)", true},
        {R"(methodname:"newname";active:"";)", true},
        {R"(methodname:"newname";active:"yes";)", false},
    };
    for (const auto &c : cases) {
        TMapNameMethod method;
        // Starting from the opposite value makes sure the result comes from the loaded line.
        method.Active = !c.Active;
        method.LoadCommonLegacy(QString::fromUtf8(c.Line));
        EXPECT_EQ(method.Active, c.Active) << c.Line;
    }
    TMapNameMethod method;
    // The semicolon is stored as its character code 59 between markers, because a plain one is
    // part of the syntax that ends a pair.
    method.LoadCommonLegacy(QStringLiteral(R"(methoddescription:"two$?$59$:$ words";active:"1";)"));
    EXPECT_EQ(method.Description, QStringLiteral("two; words"));
}

TEST(DecodeLegacySettings, PairsEscapesAndUnterminatedPairs)
{
    QStringList list;
    // Each key:"value"; pair becomes key=value, and the space between pairs is skipped. The codes
    // 59 and 34 are decoded to a semicolon and a double quote after the pairs have been split, so
    // neither cuts the value short.
    DecodeLegacySettings(list, QStringLiteral(R"(methodname:"TRenMethod_Replace"; text:"a$?$59$:$b$?$34$:$";)"));
    EXPECT_EQ(list, QStringList({QStringLiteral("methodname=TRenMethod_Replace"), QStringLiteral("text=a;b\"")}));
    EXPECT_EQ(StringsValue(list, QStringLiteral("TEXT")), QStringLiteral("a;b\""));

    // A value whose closing quote is missing is dropped whole. The empty result also shows that
    // the list is replaced and not added to.
    DecodeLegacySettings(list, QStringLiteral(R"(methodname:"TRenMethod_Replace)"));
    EXPECT_TRUE(list.isEmpty());
    // A pair with an empty value leaves no entry, so a reader of the list cannot tell it from a
    // missing key.
    DecodeLegacySettings(list, QStringLiteral(R"(a:"";b:"x";)"));
    EXPECT_EQ(list, QStringList{QStringLiteral("b=x")});
}

// Carriage return and line feed are escaped one by one, as codes 13 and 10, so mixed line endings
// come back exactly as they were.
TEST(LineBreakEscapes, RoundTripCrLf)
{
    const QString text = QStringLiteral("one\r\ntwo\nthree");
    const QString escaped = EscapeLineBreaks(text);
    EXPECT_EQ(escaped, QStringLiteral("one$?$13$:$$?$10$:$two$?$10$:$three"));
    EXPECT_EQ(UnescapeLineBreaks(escaped), text);
}

TEST(ApplyToText, ParsesAndWritesTheThreeKeys)
{
    EXPECT_EQ(StrToApplyTo(QStringLiteral("NameAndExtension")), TApplyTo::NameAndExtension);
    EXPECT_EQ(StrToApplyTo(QStringLiteral("EXTENSION")), TApplyTo::Extension);
    // Empty text reads as Name, whereas an unknown word raises.
    EXPECT_EQ(StrToApplyTo(QString()), TApplyTo::Name);
    for (TApplyTo v : {TApplyTo::Name, TApplyTo::Extension, TApplyTo::NameAndExtension})
        EXPECT_EQ(StrToApplyTo(ApplyToToStr(v)), v);
    try {
        StrToApplyTo(QStringLiteral("names"));
        // FAIL records the failure and returns from the test; it does not throw, so the handler
        // below cannot mistake it for the expected exception.
        FAIL();
    } catch (const EApplyToError &e) {
        EXPECT_STREQ(e.what(), "ApplyTo not recognized (names)");
    }
    try {
        ApplyToToStr(static_cast<TApplyTo>(7));
        FAIL();
    } catch (const EApplyToError &e) {
        EXPECT_STREQ(e.what(), "Unknown ApplyTo (7)");
    }
}

TEST(JsonHelpers, ArraysAndTypedReads)
{
    // The value of "big" is above 2147483647, the largest 32-bit integer, so it yields the
    // caller's default and is not cut down.
    const ordered_json o = ordered_json::parse(R"({"list":["a","",1,"ü"],"n":5,"big":5000000000,"s":3,"b":"true"})");
    QStringList list{QStringLiteral("old")};
    JSONArrayToStrings(o, "list", list);
    // Inside an array the number 1 is converted to text and the empty entry is kept. A single
    // typed read is stricter: the number under "s" is not turned into a string below.
    EXPECT_EQ(list, QStringList({QStringLiteral("a"), QString(), QStringLiteral("1"), QStringLiteral("ü")}));
    EXPECT_EQ(StringsToJSONArray(list).dump(), "[\"a\",\"\",\"1\",\"\xC3\xBC\"]");
    JSONArrayToStrings(o, "missing", list);
    // A missing key empties the list instead of leaving the earlier entries in it.
    EXPECT_TRUE(list.isEmpty());

    EXPECT_EQ(JsonGetInt(o, "n", -1), 5);
    EXPECT_EQ(JsonGetInt(o, "big", -1), -1);
    EXPECT_EQ(JsonGetString(o, "s", QStringLiteral("d")), QStringLiteral("d"));
    // The text "true" is not a boolean. Asking with both defaults shows that the answer is the
    // default each time.
    EXPECT_TRUE(JsonGetBool(o, "b", true));
    EXPECT_FALSE(JsonGetBool(o, "b", false));
}

TEST(ApplyToText, WorkingTextOfFilesAndFolders)
{
    struct Case
    {
        bool IsFile;
        const char *NewName;
        TApplyTo ApplyTo;
        const char *Working;
        const char *Result;   // NewName after putting "x" back
    };
    // The last dot splits a file name, so "a.b.txt" has the name part "a.b". A leading dot starts
    // no extension, and a folder's name is taken whole whatever part is asked for. Setting an
    // extension on "readme", which has none, adds the dot.
    const Case cases[] = {
        {true, "a.b.txt", TApplyTo::Name, "a.b", "x.txt"},
        {true, "a.txt", TApplyTo::Extension, "txt", "a.x"},
        {true, "a.txt", TApplyTo::NameAndExtension, "a.txt", "x"},
        {true, ".profile", TApplyTo::Name, ".profile", "x"},
        {true, "readme", TApplyTo::Extension, "", "readme.x"},
        {false, "a.b", TApplyTo::Name, "a.b", "x"},
        {false, "a.b", TApplyTo::Extension, "a.b", "x"},
    };
    for (const Case &c : cases) {
        TRenInfo item(QStringLiteral("/tmp/nimbrel-m/") + QString::fromUtf8(c.NewName), c.IsFile);
        item.SetNewName(QString::fromUtf8(c.NewName));
        EXPECT_EQ(GetApplyToText(&item, c.ApplyTo), QString::fromUtf8(c.Working)) << c.NewName;
        SetApplyToText(&item, c.ApplyTo, QStringLiteral("x"));
        EXPECT_EQ(item.NewName(), QString::fromUtf8(c.Result)) << c.NewName;
    }

    TRenInfo item(QStringLiteral("/tmp/nimbrel-m/a.txt"), true);
    item.SetNewName(QStringLiteral("a.txt"));
    // The dot in the new text is not doubled: the result is "a.jpg", not "a..jpg".
    SetApplyToText(&item, TApplyTo::Extension, QStringLiteral(".jpg"));
    EXPECT_EQ(item.NewName(), QStringLiteral("a.jpg"));
    // An empty extension removes the text after the dot but keeps the dot itself.
    SetApplyToText(&item, TApplyTo::Extension, QString());
    EXPECT_EQ(item.NewName(), QStringLiteral("a."));
}

} // namespace
