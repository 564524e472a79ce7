/*
 * Checks the two methods that build text from a pattern with tags: one replaces a part of the
 * item's name, the other sets its target folder. The tests put items in a list, set the pattern,
 * call Apply and read the result from the item through NewName, NewPath and ErrorCode. The methods
 * differ in what holds them back: the name method respects the condition, while the folder method
 * ignores it. Both leave an earlier error code in place when their pattern is invalid. The
 * settings tests write each method out and load it into a fresh object.
 */
#include "engine/BatchMethod_NewName.h"
#include "engine/BatchMethod_OutputFolder.h"

#include "core/RenInfo.h"
#include "support/EngineFixtures.h"
#include "core/uConfig.h"
#include "metadata/metadata.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

// Readable texts in failure messages.
namespace {

// The last dot separates the extension, so "a.b.txt" with mask "x" becomes "x.txt". Tag names
// ignore case, and <ext> comes without its dot, which is why "<NAME>.<Ext>" has to write one to
// get "photo.jpg" back.
TEST(BatchMethodNewName, ApplyToPicksThePartThatIsReplaced)
{
    struct TCase
    {
        const char *Path;
        bool IsFile;
        TApplyTo ApplyTo;
        const char *Mask;
        const char *Expected;
    } cases[] = {
        {"/d/a.b.txt", true, TApplyTo::Name, "x", "x.txt"},
        {"/d/a.txt", true, TApplyTo::Extension, "x", "a.x"},
        {"/d/a.txt", true, TApplyTo::NameAndExtension, "x", "x"},
        // the extension part with its dot written by the user: no double dot
        {"/d/a.txt", true, TApplyTo::Extension, ".jpg", "a.jpg"},
        // a folder is always the whole name
        {"/d/a.b", false, TApplyTo::Name, "x", "x"},
        {"/d/a.b", false, TApplyTo::Extension, "x", "x"},
        // a leading dot is no extension
        {"/d/.profile", true, TApplyTo::Name, "x", "x"},
        {"/d/photo.jpg", true, TApplyTo::Name, "<name>_2", "photo_2.jpg"},
        {"/d/photo.jpg", true, TApplyTo::NameAndExtension, "<NAME>.<Ext>", "photo.jpg"},
    };
    for (const TCase &c : cases) {
        MethodItems items;
        TRenInfo *item = items.Add(QString::fromUtf8(c.Path), c.IsFile);
        TBatchMethodNewName method;
        method.ApplyTo = c.ApplyTo;
        method.Mask = QString::fromUtf8(c.Mask);
        method.Apply(items.List, true);
        EXPECT_EQ(item->NewName(), QString::fromUtf8(c.Expected)) << c.Path << " " << c.Mask;
        EXPECT_EQ(item->ErrorCode(), 100) << c.Path << " " << c.Mask;
    }
}

// An unknown tag expands to nothing and does not make the mask invalid. The mask itself is not
// empty, so the extension is still replaced, and the dot in front of it stays.
TEST(BatchMethodNewName, EmptyExpansionOfTheExtensionLeavesATrailingDot)
{
    MethodItems items;
    TRenInfo *item = items.Add(QStringLiteral("/d/a.txt"));
    TBatchMethodNewName method;
    method.ApplyTo = TApplyTo::Extension;
    method.Mask = QStringLiteral("<nosuchkey>");
    method.Apply(items.List, true);
    EXPECT_EQ(item->NewName(), QStringLiteral("a."));
}

// A mask with no text at all means no change, for files and for folders. Without this rule each
// name would be replaced by an empty one.
TEST(BatchMethodNewName, EmptyPatternChangesNothing)
{
    MethodItems items;
    TRenInfo *a = items.Add(QStringLiteral("/d/a.txt"));
    TRenInfo *b = items.Add(QStringLiteral("/d/b"), false);
    TBatchMethodNewName method;
    method.ApplyTo = TApplyTo::NameAndExtension;
    method.Apply(items.List, true);
    EXPECT_EQ(a->NewName(), QStringLiteral("a.txt"));
    EXPECT_EQ(b->NewName(), QStringLiteral("b"));
    EXPECT_EQ(a->ErrorCode(), 100);
    EXPECT_EQ(b->ErrorCode(), 100);
}

// "<<name>" opens a second tag inside the first, which is invalid. The item with 105 keeps its
// code although it meets the condition, so the user still sees what went wrong first. The move
// method does the opposite and overwrites it.
TEST(BatchMethodNewName, InvalidPatternMarksOnlyMatchingItemsAndFirstErrorWins)
{
    MethodItems items;
    TRenInfo *plain = items.Add(QStringLiteral("/d/keep_a.txt"));
    TRenInfo *failed = items.Add(QStringLiteral("/d/keep_b.txt"));
    failed->SetErrorCode(105);
    TRenInfo *other = items.Add(QStringLiteral("/d/other.txt"));
    TBatchMethodNewName method;
    method.Mask = QStringLiteral("<<name>");
    method.Condition.SetActive(true);
    method.Condition.SetPattern(QStringLiteral("keep"));
    method.Apply(items.List, true);
    EXPECT_EQ(plain->ErrorCode(), 116);
    EXPECT_EQ(failed->ErrorCode(), 105);
    EXPECT_EQ(other->ErrorCode(), 100);
    EXPECT_EQ(plain->NewName(), QStringLiteral("keep_a.txt"));
}

// The mask would give both items the same base name, but a.txt has no "b" in it and must come
// through unchanged.
TEST(BatchMethodNewName, ItemsFailingTheConditionKeepTheirName)
{
    MethodItems items;
    TRenInfo *a = items.Add(QStringLiteral("/d/a.txt"));
    TRenInfo *b = items.Add(QStringLiteral("/d/b.txt"));
    TBatchMethodNewName method;
    method.Mask = QStringLiteral("x");
    method.Condition.SetActive(true);
    method.Condition.SetPattern(QStringLiteral("b"));
    method.Apply(items.List, true);
    EXPECT_EQ(a->NewName(), QStringLiteral("a.txt"));
    EXPECT_EQ(b->NewName(), QStringLiteral("x.txt"));
}

TEST(BatchMethodNewName, JsonAndLegacySettingsRoundTrip)
{
    TBatchMethodNewName method;
    method.Mask = QStringLiteral("<name>-ü");
    method.ApplyTo = TApplyTo::NameAndExtension;
    method.TagPage = 3;
    method.Description = QStringLiteral("d");
    const nlohmann::ordered_json json = method.SaveToJSON();
    // The description appears here because it is set; the text of a fresh method further down has
    // no such key. The ü is written as it is, not as an escape.
    EXPECT_EQ(json.dump(), R"({"methodname":"newname","description":"d","active":true,"mask":"<name>-ü","tagpage":3,"applyto":"nameandextension"})");

    TBatchMethodNewName loaded;
    loaded.LoadFromJSON(json);
    EXPECT_EQ(loaded.Mask, method.Mask);
    EXPECT_EQ(loaded.ApplyTo, TApplyTo::NameAndExtension);
    EXPECT_EQ(loaded.TagPage, 3);

    // Every key is written, also when empty or 0.
    EXPECT_EQ(TBatchMethodNewName().SaveToJSON().dump(),
              R"({"methodname":"newname","active":true,"mask":"","tagpage":0,"applyto":"name"})");

    QStringList strings;
    method.SaveToStrings(strings);
    TBatchMethodNewName legacy;
    legacy.LoadFromStrings(strings);
    EXPECT_EQ(legacy.Mask, method.Mask);
    EXPECT_EQ(legacy.ApplyTo, TApplyTo::NameAndExtension);
    EXPECT_EQ(legacy.TagPage, 3);
}

// A number for the mask and a text for the tag page are both ignored, so "2" in quotes gives 0 and
// not 2. ApplyTo is stricter: a missing key means Name, but an unknown word raises, and the
// message quotes that word.
TEST(BatchMethodNewName, StoredValuesOfTheWrongKind)
{
    TBatchMethodNewName method;
    // Missing keys and other JSON types read as the defaults.
    method.LoadFromJSON(nlohmann::ordered_json::parse(R"({"mask":5,"tagpage":"2"})"));
    EXPECT_EQ(method.Mask, QString());
    EXPECT_EQ(method.TagPage, 0);
    EXPECT_EQ(method.ApplyTo, TApplyTo::Name);
    method.LoadFromStrings({QStringLiteral("tagpage=two")});
    EXPECT_EQ(method.TagPage, 0);
    // An apply-to text outside its set is refused with a message.
    try {
        method.LoadFromJSON(nlohmann::ordered_json::parse(R"({"applyto":"sideways"})"));
        FAIL() << "no exception";
    } catch (const EApplyToError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ApplyTo not recognized (sideways)"));
    }
}

// --- output folder

TEST(BatchMethodOutputFolder, PatternForms)
{
    // A pattern without a leading slash is resolved from the item's own folder, /data/in/.
    // Backslashes count as slashes, "." steps vanish, and ".." removes a level but stops at the
    // root: five steps up from two levels give "/". Three dots are an ordinary folder name. The
    // result ends in a slash, also for an empty pattern, which keeps the item's folder.
    struct TCase
    {
        const char *Pattern;
        const char *Expected;
    } cases[] = {
        {"sub", "/data/in/sub/"},
        {"../out", "/data/out/"},
        {"..\\out", "/data/out/"},
        {"./a/./b/", "/data/in/a/b/"},
        {"/x/y", "/x/y/"},
        {"/x/../y", "/y/"},
        {"\\x\\y", "/x/y/"},
        {"", "/data/in/"},
        {"../../../../..", "/"},
        {"<name>", "/data/in/photo/"},
        {"<dir name>/<name>", "/data/in/in/photo/"},
        {"...", "/data/in/.../"},
    };
    for (const TCase &c : cases) {
        MethodItems items;
        TRenInfo *item = items.Add(QStringLiteral("/data/in/photo.jpg"));
        TBatchMethodOutputFolder method;
        method.OutputFolder = QString::fromUtf8(c.Pattern);
        method.Apply(items.List, true);
        EXPECT_EQ(item->NewPath(), QString::fromUtf8(c.Expected)) << c.Pattern;
        EXPECT_EQ(item->ErrorCode(), 100) << c.Pattern;
    }
}

// Dots typed in the pattern may climb, but dots that come from a tag may not. A step that a tag
// turns into "." or ".." has its dots replaced, so "<up>" gives "--", and "<here>." does too,
// since the finished step is "..". "out<here>" keeps its dot because the step is more than dots.
// In "../<up>" the typed part still climbs to /data/.
TEST(BatchMethodOutputFolder, TagValuesMadeOfDotsCannotClimb)
{
    Config().RenameReplaceChar = QStringLiteral("-");
    MethodItems items;
    TRenInfo *item = items.Add(QStringLiteral("/data/in/photo.jpg"));
    // Stops the test here if there is no metadata object, since the next lines use the pointer.
    ASSERT_NE(item->MetaData(), nullptr);
    item->MetaData()->AddValue(QStringLiteral("Up"), QStringLiteral(".."));
    item->MetaData()->AddValue(QStringLiteral("Here"), QStringLiteral("."));
    TBatchMethodOutputFolder method;
    for (const auto &[pattern, expected] :
         {std::pair{"<up>", "/data/in/--/"}, {"<up>/<up>/x", "/data/in/--/--/x/"}, {"<here>/x", "/data/in/-/x/"},
          {"out<here>", "/data/in/out./"}, {"<here>.", "/data/in/--/"}, {"../<up>", "/data/--/"}}) {
        method.OutputFolder = QString::fromUtf8(pattern);
        // The same item is used for each pattern. Every result starts from /data/in/ again, so the
        // folder is worked out from the item's original path and not from the one set by the
        // previous run.
        method.Apply(items.List, true);
        EXPECT_EQ(item->NewPath(), QString::fromUtf8(expected)) << pattern;
    }
}

// Neither a condition that matches nothing nor an earlier error keeps an item from getting its
// folder. "sub" is placed under each item's own folder, so the two items end up in different
// places, and 105 stays as it was.
TEST(BatchMethodOutputFolder, EveryItemGetsTheFolderWhateverTheCondition)
{
    MethodItems items;
    TRenInfo *a = items.Add(QStringLiteral("/data/a.txt"));
    TRenInfo *b = items.Add(QStringLiteral("/other/b.txt"));
    b->SetErrorCode(105);
    TBatchMethodOutputFolder method;
    method.OutputFolder = QStringLiteral("sub");
    method.Condition.SetActive(true);
    method.Condition.SetPattern(QStringLiteral("nothing matches this"));
    method.Apply(items.List, true);
    EXPECT_EQ(a->NewPath(), QStringLiteral("/data/sub/"));
    EXPECT_EQ(b->NewPath(), QStringLiteral("/other/sub/"));
    EXPECT_EQ(b->ErrorCode(), 105);
}

// With an unclosed tag there is no folder to set, so the path stays at the item's own. Code 116
// goes to the item with 100, while 102 is kept.
TEST(BatchMethodOutputFolder, InvalidPatternSetsTheCodeAndKeepsTheFolder)
{
    MethodItems items;
    TRenInfo *a = items.Add(QStringLiteral("/data/a.txt"));
    TRenInfo *b = items.Add(QStringLiteral("/data/b.txt"));
    b->SetErrorCode(102);
    TBatchMethodOutputFolder method;
    method.OutputFolder = QStringLiteral("<name");
    method.Apply(items.List, true);
    EXPECT_EQ(a->ErrorCode(), 116);
    EXPECT_EQ(b->ErrorCode(), 102);
    EXPECT_EQ(a->NewPath(), QStringLiteral("/data/"));
}

TEST(BatchMethodOutputFolder, Settings)
{
    TBatchMethodOutputFolder method;
    method.OutputFolder = QStringLiteral("../out/<name>");
    const nlohmann::ordered_json json = method.SaveToJSON();
    EXPECT_EQ(json.dump(), R"({"methodname":"outputfolder","active":true,"outputfolder":"../out/<name>"})");
    TBatchMethodOutputFolder loaded;
    loaded.LoadFromJSON(json);
    EXPECT_EQ(loaded.OutputFolder, method.OutputFolder);
    QStringList strings;
    method.SaveToStrings(strings);
    // The whole list is compared, so the string form holds this one setting and neither the method
    // name nor the active flag that the JSON carries.
    EXPECT_EQ(strings, QStringList{QStringLiteral("outputfolder=../out/<name>")});
}

} // namespace
