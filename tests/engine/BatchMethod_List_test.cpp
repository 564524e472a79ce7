/*
 * Checks that TBatchMethodList gives each item the entry of NewNames at the same index, with tags
 * expanded, and that ApplyTo decides which part of the name it replaces. The tests put paths in a
 * MethodItems fixture, run Apply on its list and read names and codes from the items. A line also
 * settles the code: a valid one resets it to 100, a broken one sets its own. The last two tests
 * take the lines through JSON and the legacy strings.
 */
#include "engine/BatchMethod_List.h"

#include "core/RenInfo.h"
#include "support/EngineFixtures.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace {

} // namespace

TEST(BatchMethodList, LineReplacesThePartChosenByApplyTo)
{
    struct TCase
    {
        const char *Path;
        bool IsFile;
        TApplyTo ApplyTo;
        const char *Line;
        const char *Expected;
    } cases[] = {
        {"/d/b.jpg", true, TApplyTo::NameAndExtension, "a.txt", "a.txt"},
        {"/d/b.jpg", true, TApplyTo::Name, "a.txt", "a.txt.jpg"},
        // an empty line leaves only the extension; the runner deals with it
        {"/d/b.jpg", true, TApplyTo::Name, "", ".jpg"},
        {"/d/b.jpg", true, TApplyTo::Extension, "png", "b.png"},
        // a folder always takes the whole line
        {"/d/b.old", false, TApplyTo::Name, "new", "new"},
        {"/d/photo.jpg", true, TApplyTo::Name, "<Name>_<Ext>", "photo_jpg.jpg"},
    };
    // A dot in the line has no special meaning: with TApplyTo::Name the line a.txt replaces only
    // b, and the old extension follows, giving a.txt.jpg. The folder b.old becomes new, not
    // new.old.
    for (const TCase &c : cases) {
        MethodItems items;
        TRenInfo *item = items.Add(U(c.Path), c.IsFile);
        TBatchMethodList method;
        method.ApplyTo = c.ApplyTo;
        method.NewNames = {U(c.Line)};
        method.Apply(items.List, true);
        EXPECT_EQ(item->NewName(), U(c.Expected)) << c.Path << " " << c.Line;
        EXPECT_EQ(item->ErrorCode(), 100) << c.Path << " " << c.Line;
    }
}

TEST(BatchMethodList, LinesGoToItemsByPositionAndExtraItemsAreLeftAlone)
{
    MethodItems items;
    for (const char *name : {"/d/e.txt", "/d/d.txt", "/d/c.txt", "/d/b.txt", "/d/a.txt"})
        items.Add(U(name));
    items.List[4]->SetErrorCode(116);
    items.List[4]->SetErrorMessage(U("earlier"));

    TBatchMethodList method;
    method.ApplyTo = TApplyTo::Name;
    // Three lines for five items, so the last two stay as they are, including the code and message
    // set above. The counter tag gives 2, the item's place in the list counted from 1.
    method.NewNames = {U("one"), U("two_<Inc Nr>"), U("<Name>_3")};
    // The condition plays no part: every item takes its line.
    method.Condition.SetPattern(U("nothing matches this"));
    method.Condition.SetActive(true);
    method.Apply(items.List, true);

    EXPECT_EQ(items.List[0]->NewName(), U("one.txt"));
    EXPECT_EQ(items.List[1]->NewName(), U("two_2.txt"));
    EXPECT_EQ(items.List[2]->NewName(), U("c_3.txt"));
    EXPECT_EQ(items.List[3]->NewName(), U("b.txt"));
    EXPECT_EQ(items.List[3]->ErrorCode(), 100);
    EXPECT_EQ(items.List[4]->NewName(), U("a.txt"));
    EXPECT_EQ(items.List[4]->ErrorCode(), 116);
    EXPECT_EQ(items.List[4]->ErrorMessage(), U("earlier"));
}

TEST(BatchMethodList, EachLineDecidesItsItemsCode)
{
    MethodItems items;
    TRenInfo *earlier = items.Add(U("/d/a.txt"));
    TRenInfo *broken = items.Add(U("/d/b.txt"));
    TRenInfo *tooLong = items.Add(U("/d/c.txt"));
    // An error of an earlier method gives way to a valid line.
    earlier->SetErrorCode(117);
    earlier->SetErrorMessage(U("bad expression"));

    TBatchMethodList method;
    // A valid line, one with an unclosed tag and one a single character above the limit. An error
    // stays with its own item, so the first line still takes effect.
    method.NewNames = {U("fine"), U("<name"), QString(MaxListNameLength + 1, u'x')};
    method.Apply(items.List, true);

    EXPECT_EQ(earlier->ErrorCode(), 100);
    EXPECT_TRUE(earlier->ErrorMessage().isEmpty());
    EXPECT_EQ(earlier->NewName(), U("fine.txt"));
    EXPECT_EQ(broken->ErrorCode(), 116);
    EXPECT_EQ(broken->NewName(), U("b.txt"));
    // A runaway line never becomes a name.
    EXPECT_EQ(tooLong->ErrorCode(), 104);
    EXPECT_EQ(tooLong->NewName(), U("c.txt"));
}

TEST(BatchMethodList, JsonKeepsLinesAsOneCrLfText)
{
    TBatchMethodList method;
    method.ApplyTo = TApplyTo::NameAndExtension;
    method.NewNames = {U("a.txt"), QString(), U("ünï <Inc Nr>"), QString()};
    const nlohmann::ordered_json o = method.SaveToJSON();
    // Each entry ends with a line break, the last one too, so four entries give four breaks. That
    // is how the empty entry at the end survives the way back.
    EXPECT_EQ(o.dump(), "{\"methodname\":\"list\",\"active\":true,\"applyto\":\"nameandextension\","
                        "\"newnames\":\"a.txt\\r\\n\\r\\n\xc3\xbcn\xc3\xaf <Inc Nr>\\r\\n\\r\\n\"}");

    TBatchMethodList back;
    back.LoadFromJSON(o);
    EXPECT_EQ(back.NewNames, method.NewNames);
    EXPECT_EQ(back.ApplyTo, TApplyTo::NameAndExtension);
    EXPECT_EQ(back.GetTagText(), U("a.txt\n\nünï <Inc Nr>\n\n"));

    // Hand-written files may break lines any way; a wrong type reads as empty.
    back.LoadFromJSON(nlohmann::ordered_json::parse(R"({"newnames":"a\nb\rc\r\n"})"));
    // CR, LF and CR LF each count as one break, and the one after c adds no empty fourth entry.
    EXPECT_EQ(back.NewNames, QStringList({U("a"), U("b"), U("c")}));
    EXPECT_EQ(back.ApplyTo, TApplyTo::Name);
    back.LoadFromJSON(nlohmann::ordered_json::parse(R"({"newnames":["a","b"]})"));
    EXPECT_TRUE(back.NewNames.isEmpty());

    EXPECT_THROW(back.LoadFromJSON(nlohmann::ordered_json::parse(R"({"applyto":"names"})")), EApplyToError);
}

TEST(BatchMethodList, LegacyFormEscapesLineBreaks)
{
    TBatchMethodList method;
    method.ApplyTo = TApplyTo::Extension;
    method.NewNames = {U("a"), U("b")};
    QStringList list;
    method.SaveToStrings(list);
    EXPECT_EQ(list, QStringList({U("applyto=extension"), U("newnames=a$?$13$:$$?$10$:$b$?$13$:$$?$10$:$")}));

    TBatchMethodList back;
    back.LoadFromStrings(list);
    EXPECT_EQ(back.NewNames, method.NewNames);
    EXPECT_EQ(back.ApplyTo, TApplyTo::Extension);

    // A whole method line of an older method-set file.
    TBatchMethodList old;
    // The escaped LF splits the value into x and y, and y counts although no break follows it.
    // Without an applyto key the default Name holds.
    old.LoadCommonLegacy(U("active:\"0\";newnames:\"x$?$10$:$y\";"));
    EXPECT_FALSE(old.Active);
    EXPECT_EQ(old.NewNames, QStringList({U("x"), U("y")}));
    EXPECT_EQ(old.ApplyTo, TApplyTo::Name);
}
