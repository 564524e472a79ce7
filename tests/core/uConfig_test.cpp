/*
 * Tests how TConfig travels between its fields and config.json: defaults, corrections on loading,
 * and what a save must preserve. The ConfigFile fixture points the config path into a temporary
 * directory; a test writes that file, calls Load, changes fields, calls Save and compares the file
 * with what it expects. Saving builds on the document found earlier, so unknown and mistyped
 * members survive, and a file that could not be read is copied aside before it is replaced. The
 * remaining tests cover the setters and the field table, which reaches single settings by their
 * key.
 */
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "support/FileFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ostream>
#include <stdexcept>

using nlohmann::ordered_json;

// Lets a failed comparison print the text of a QString in quotes.
static void PrintTo(const QString &S, std::ostream *Os)
{
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// Returns the keys in document order, which ordered_json keeps; the order tests depend on that.
std::vector<std::string> Keys(const ordered_json &O)
{
    std::vector<std::string> R;
    for (auto It = O.begin(); It != O.end(); ++It)
        R.push_back(It.key());
    return R;
}

// Each test has its own config home and program folder, and starts without a config.json.
class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        OldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Root.filePath("config").toUtf8());
        QDir().mkpath(Root.filePath("prog"));
        SetProgramFolderOverride(Root.filePath("prog"));
        // Resolved only after the folders are redirected, so that it does not lead to the user's
        // own file.
        Path = GetAppPath(apConfigJson);
    }
    void TearDown() override
    {
        SetProgramFolderOverride(QString());
        qputenv("XDG_CONFIG_HOME", OldXdg);
    }
    // Reads the file anew on each call, so it shows what was really written. Text that is not
    // valid JSON makes parse throw, which fails the test.
    ordered_json Saved() const { return ordered_json::parse(ReadFile(Path).toStdString()); }

    QTemporaryDir Root;
    QByteArray OldXdg;
    QString Path;
};

} // namespace

TEST_F(ConfigFile, SaveKeepsUnknownMembersAndTheOrderOfKnownOnes)
{
    // Unknown members stand between known ones, and the known ones are not in the order a new file
    // would have. The save must keep both.
    WriteFile(Path, R"({
  "zz.future": {"nested": [1, 2, {"x": null}]},
  "main.list.limit": 30000,
  "program": "Nimbrel 4.12",
  "rename.replacechar": "+",
  "aa.other": "kept",
  "patterns": ["<Name>_<Ext>"]
})");
    TConfig Cfg;
    ASSERT_TRUE(Cfg.Load());
    EXPECT_TRUE(Cfg.Loaded);
    EXPECT_EQ(Cfg.MainListLimit, 30000);
    EXPECT_EQ(Cfg.RenameReplaceChar, "+");
    EXPECT_EQ(Cfg.Patterns, QStringList({"<Name>_<Ext>"}));
    Cfg.MainListGrid = true;
    Cfg.Save();

    const QByteArray Text = ReadFile(Path);
    // Pins the layout too: two spaces for each level of nesting.
    EXPECT_TRUE(Text.startsWith("{\n  \"zz.future\": {\n    \"nested\": [")) << Text.left(80).toStdString();
    const ordered_json Doc = Saved();
    const std::vector<std::string> K = Keys(Doc);
    // The six members of the old file keep the places 0 to 5, so the first added one is at index
    // 6.
    const std::vector<std::string> Head(K.begin(), K.begin() + 6);
    EXPECT_EQ(Head, (std::vector<std::string>{"zz.future", "main.list.limit", "program", "rename.replacechar",
                                              "aa.other", "patterns"}));
    EXPECT_EQ(K[6], "version"); // new members follow in file order
    EXPECT_EQ(K[7], "language");
    EXPECT_EQ(K.back(), "fav_tags");
    EXPECT_EQ(Doc["zz.future"], ordered_json::parse(R"({"nested": [1, 2, {"x": null}]})"));
    EXPECT_EQ(Doc["aa.other"], "kept");
    // The program member is brought up to date but keeps its place between the two settings.
    EXPECT_EQ(Doc["program"], "Nimbrel 4.13");
    EXPECT_EQ(Doc["main.list.grid"], true);

    // Saving again changes nothing.
    Cfg.Save();
    // The whole text is compared, so a change in order or spacing would also show.
    EXPECT_EQ(ReadFile(Path), Text);
}

// A member of the wrong type is not read, but not lost either: it stays in
// the file until its setting is changed.
TEST_F(ConfigFile, SaveKeepsMistypedMembersUntilTheirSettingChanges)
{
    // Three kinds of mismatch: text for a number, a number for a bool and an array for a text.
    WriteFile(Path, R"({"main.list.limit": "many", "main.list.grid": 1, "language": ["de"]})");
    TConfig Cfg;
    ASSERT_TRUE(Cfg.Load());
    // Compared with a fresh TConfig, so the test does not depend on the default itself.
    EXPECT_EQ(Cfg.MainListLimit, TConfig().MainListLimit);
    Cfg.Save();
    ordered_json Doc = Saved();
    EXPECT_EQ(Doc["main.list.limit"], "many");
    EXPECT_EQ(Doc["main.list.grid"], 1);
    EXPECT_EQ(Doc["language"], ordered_json::parse(R"(["de"])"));

    // Only the changed setting replaces its mistyped member. The number under main.list.grid
    // stays, because its field still has the value it had after loading.
    Cfg.MainListLimit = 5000;
    Cfg.Save();
    Doc = Saved();
    EXPECT_EQ(Doc["main.list.limit"], 5000);
    EXPECT_EQ(Doc["main.list.grid"], 1);
}

TEST_F(ConfigFile, NewFileIsWrittenInKeyOrderWithDefaults)
{
    // Saved without a Load and without an existing file, so order and values come from TConfig
    // alone.
    TConfig Cfg;
    Cfg.Save();
    const ordered_json Doc = Saved();
    const std::vector<std::string> K = Keys(Doc);
    // A lower bound, so that new settings can be added without touching this test; it also keeps
    // the ranges taken from both ends within the vector.
    ASSERT_GE(K.size(), 90u);
    EXPECT_EQ(std::vector<std::string>(K.begin(), K.begin() + 4),
              (std::vector<std::string>{"program", "version", "language", "rename.replacechar"}));
    EXPECT_EQ(std::vector<std::string>(K.end() - 7, K.end()),
              (std::vector<std::string>{"columns.files", "columns.folders", "windowsizes", "methods.defaults",
                                        "methods.recent", "patterns", "fav_tags"}));
    EXPECT_EQ(Doc["version"], 4130000);
    EXPECT_EQ(Doc["rename.wordseparator"], " .,_-()[]{}!");
    EXPECT_EQ(Doc["rename.titlecaseexceptions"],
              "a;an;and;as;at;but;by;de;etc;for;in;nor;of;on;or;per;the;to;v;via;von;vs");
    EXPECT_EQ(Doc["targetfileactions.rename.option"], "surfix");
    EXPECT_EQ(Doc["csvsettings.quote"], "\"");
    EXPECT_EQ(Doc["columns.files"],
              ordered_json::parse(R"([{"type":5,"width":150},{"type":6,"width":150},{"type":7,"width":150},{"type":4,"width":150}])"));

    // A fresh load of that file gives the same document back.
    TConfig Again;
    ASSERT_TRUE(Again.Load());
    // ToJson starts from an empty object here, so nothing can be carried over from the file and
    // each value must have passed through a field.
    EXPECT_EQ(Again.ToJson(ordered_json::object()), Doc);
}

// Covers the rules Load applies to single values. A value outside its range is either replaced or
// limited, depending on the key: main.list.limit 10 becomes 25000, whereas
// image.gps.population.min 5 and 5000000 become 1000 and 1000000.
TEST_F(ConfigFile, LoadCorrections)
{
    using Check = std::function<void(const TConfig &)>;
    // Numbers too large for an int are limited before they are converted: 18446744073709551615 is
    // 2^64 - 1 and would become -1 if its bits were simply cut off, but INT_MAX is expected. Names
    // of choices are compared without regard to case, and an unknown one gives the key's fallback,
    // so "left" becomes "auto".
    const struct {
        const char *Json;
        // An empty text is not treated alike everywhere: it is kept for the language and the
        // replacement character, but restores the default word separators. The list "The;A;;the"
        // is put in lower case, loses its empty and repeated parts and is sorted, leaving "a" and
        // "the"; ";" leaves nothing and so brings back the 22 defaults.
        Check Expect;
    } Cases[] = {
        {R"({"main.list.limit": 10})", [](const TConfig &C) { EXPECT_EQ(C.MainListLimit, 25000); }},
        {R"({"main.list.limit": 30000})", [](const TConfig &C) { EXPECT_EQ(C.MainListLimit, 30000); }},
        {R"({"main.list.limit": 1e20})", [](const TConfig &C) { EXPECT_EQ(C.MainListLimit, INT_MAX); }},
        {R"({"main.list.limit": 18446744073709551615})", [](const TConfig &C) { EXPECT_EQ(C.MainListLimit, INT_MAX); }},
        {R"({"main.leftpanel.width": -99999999999})", [](const TConfig &C) { EXPECT_EQ(C.MainLeftPanelWidth, INT_MIN); }},
        {R"({"main.menu.sizing": "Auto"})", [](const TConfig &C) { EXPECT_EQ(C.MainMenuSizing, "compact"); }},
        {R"({"main.menu.sizing": "SUPERCOMPACT"})", [](const TConfig &C) { EXPECT_EQ(C.MainMenuSizing, "supercompact"); }},
        {R"({"main.menu.sizing": "normal", "main.menu.sizing2": "weird"})",
         [](const TConfig &C) { EXPECT_EQ(C.MainMenuSizing, "normal"); EXPECT_EQ(C.MainMenuSizing2, "compact"); }},
        {R"({"main.menu.sizing2": "NORMAL"})", [](const TConfig &C) { EXPECT_EQ(C.MainMenuSizing2, "normal"); }},
        {R"({"main.menu.position": "TOP"})", [](const TConfig &C) { EXPECT_EQ(C.MainMenuPosition, "top"); }},
        {R"({"main.menu.position": "left"})", [](const TConfig &C) { EXPECT_EQ(C.MainMenuPosition, "auto"); }},
        {R"({"rename.replacechar": "|"})", [](const TConfig &C) { EXPECT_EQ(C.RenameReplaceChar, "_"); }},
        {R"({"rename.replacechar": "*?"})", [](const TConfig &C) { EXPECT_EQ(C.RenameReplaceChar, "_"); }},
        {R"({"rename.replacechar": "a|b"})", [](const TConfig &C) { EXPECT_EQ(C.RenameReplaceChar, "a|b"); }},
        {R"({"rename.replacechar": "ab"})", [](const TConfig &C) { EXPECT_EQ(C.RenameReplaceChar, "ab"); }},
        {R"({"rename.replacechar": ""})", [](const TConfig &C) { EXPECT_EQ(C.RenameReplaceChar, ""); }},
        {R"({"rename.wordseparator": ""})", [](const TConfig &C) { EXPECT_EQ(C.RenameWordSeparator, " .,_-()[]{}!"); }},
        {R"({"rename.titlecaseexceptions": "The;A;;the"})",
         [](const TConfig &C) { EXPECT_EQ(C.RenameTitleCaseExceptions, QStringList({"a", "the"})); }},
        {R"({"rename.titlecaseexceptions": ";"})",
         [](const TConfig &C) { EXPECT_EQ(C.RenameTitleCaseExceptions.size(), 22); }},
        {R"({"image.gps.population.min": 5})", [](const TConfig &C) { EXPECT_EQ(C.ImageGpsPopulationMin, 1000); }},
        {R"({"image.gps.population.min": 5000000})", [](const TConfig &C) { EXPECT_EQ(C.ImageGpsPopulationMin, 1000000); }},
        {R"({"main.methoddescription": "ALWAYS"})", [](const TConfig &C) { EXPECT_EQ(C.MainMethodDescription, mdAlways); }},
        {R"({"main.methoddescription": "sometimes"})", [](const TConfig &C) { EXPECT_EQ(C.MainMethodDescription, mdAuto); }},
        {R"({"image.datefield": "ExifTool_GPSDateTime"})", [](const TConfig &C) { EXPECT_EQ(C.ImageDateField, idfGpsDateTime); }},
        {R"({"image.datefield": "timedigitized"})", [](const TConfig &C) { EXPECT_EQ(C.ImageDateField, idfDateDigitized); }},
        {R"({"image.datefield": "nonsense"})", [](const TConfig &C) { EXPECT_EQ(C.ImageDateField, idfDateTaken); }},
        {R"({})", [](const TConfig &C) { EXPECT_EQ(C.Language, "en"); EXPECT_EQ(C.ColorMode, "auto"); }},
        {R"({"language": ""})", [](const TConfig &C) { EXPECT_EQ(C.Language, ""); }},
        // Another JSON type than the key's counts as missing.
        {R"({"main.list.grid": "yes"})", [](const TConfig &C) { EXPECT_FALSE(C.MainListGrid); }},
        {R"({"main.leftpanel.width": "400"})", [](const TConfig &C) { EXPECT_EQ(C.MainLeftPanelWidth, 360); }},
        {R"({"adddir.mask": 5})", [](const TConfig &C) { EXPECT_EQ(C.AddDirMask, "*.*"); }},
        {R"({"columns.files": {"type": 5}, "windowsizes": [], "methods.recent": "x"})",
         [](const TConfig &C) {
             // An object where an array belongs gives the minimal columns, while the other two
             // mistyped members leave their lists empty.
             EXPECT_EQ(C.ColumnsFiles, TConfig::MinimalColumns());
             EXPECT_TRUE(C.WindowSizes.isEmpty());
             EXPECT_TRUE(C.MethodsRecent.isEmpty());
         }},
        {R"({"fav_tags": ["<Name>", 7, "<Ext>"]})",
         [](const TConfig &C) { EXPECT_EQ(C.FavTags, QStringList({"<Name>", "<Ext>"})); }},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Json);
        WriteFile(Path, C.Json);
        // A new object for each row, so a value from one row cannot hide a missing correction in
        // the next.
        TConfig Cfg;
        ASSERT_TRUE(Cfg.Load());
        C.Expect(Cfg);
    }
}

TEST_F(ConfigFile, BrokenFileKeepsDefaultsAndACopy)
{
    // Builds a valid object of 200,001 keys, so only their number can be the reason to refuse it.
    // The last key is added separately because it must not be followed by a comma.
    QByteArray ManyKeys = "{";
    for (int I = 0; I < 200000; ++I)
        ManyKeys += "\"k" + QByteArray::number(I) + "\": 1,";
    ManyKeys += "\"last\": 1}";
    // 200,000 keys are refused by the key limit, in linear time, not read in quadratic time.
    for (const QByteArray &Broken : {QByteArray("{\"main.list.limit\": 40000,"), QByteArray("[1, 2]"),
                                    QByteArray("\"text\""), QByteArray(2000, '['), ManyKeys}) {
        // Only the first 30 bytes go into the trace, as the document with many keys is over two
        // million bytes long.
        SCOPED_TRACE(Broken.left(30).toStdString());
        // An existing .bad file is not replaced, so without this the next copy would go under
        // another name and the comparison below would read the previous one.
        QFile::remove(Path + ".bad");
        WriteFile(Path, Broken);
        TConfig Cfg;
        // 26000 is neither the 40000 in the first broken text nor the 25000 used as a correction,
        // so it shows that Load neither read a value nor reset the field.
        Cfg.MainListLimit = 26000;
        QString Error;
        // Valid JSON is not enough: an array or a text at the top level is refused just like a
        // cut-off object or 2000 nested brackets.
        EXPECT_FALSE(Cfg.Load(&Error));
        EXPECT_FALSE(Error.isEmpty());
        EXPECT_FALSE(Cfg.Loaded);
        EXPECT_EQ(Cfg.MainListLimit, 26000); // nothing read
        EXPECT_EQ(ReadFile(Path + ".bad"), Broken);

        // After a failed load, saving starts a new document, and the copy must still hold the
        // broken bytes afterwards.
        Cfg.Save();
        EXPECT_TRUE(Saved().is_object());
        EXPECT_EQ(ReadFile(Path + ".bad"), Broken);
    }
}

TEST_F(ConfigFile, EarlierBadCopyIsNotReplaced)
{
    // The name .bad is already taken, so the second broken file has to go to .bad.1 and the first
    // copy stays as it was.
    WriteFile(Path + ".bad", "first broken file");
    WriteFile(Path, "second broken file");
    TConfig Cfg;
    EXPECT_FALSE(Cfg.Load());
    Cfg.Save();
    EXPECT_EQ(ReadFile(Path + ".bad"), "first broken file");
    EXPECT_EQ(ReadFile(Path + ".bad.1"), "second broken file");
}

TEST_F(ConfigFile, SaveRefusesToReplaceWhatItCannotKeepACopyOf)
{
    QFile::remove(Path);
    // A directory with content stands where the file should be. It can be neither read as a config
    // nor copied as one, so Save must throw and leave it in place.
    ASSERT_TRUE(QDir().mkpath(Path + "/inside"));
    TConfig Cfg;
    EXPECT_FALSE(Cfg.Load());
    EXPECT_THROW(Cfg.Save(), std::runtime_error);
    EXPECT_TRUE(QFileInfo(Path + "/inside").isDir());
}

TEST_F(ConfigFile, WindowSizesWriteOnlyMeaningfulMembers)
{
    TConfig Cfg;
    // GetWindowSize returns a reference to the stored entry, adding one if the name is new, so the
    // assignments go straight into what Save writes.
    TWindowSize &W = Cfg.GetWindowSize("frmSettings");
    W.Width = 80;
    W.Height = 300;
    W.Left = 10;
    W.Top = -1;
    TWindowSize &M = Cfg.GetWindowSize("frmMain");
    M.Width = 800;
    M.Monitors = 2;
    M.Maximized = true;
    Cfg.Save();
    const ordered_json Doc = Saved();
    // The width 80 is left out while the height 300 is written, so a width this small does not
    // count as a size. The position is written even at -1, but one monitor and "not maximized" are
    // left out as defaults.
    EXPECT_EQ(Doc["windowsizes"]["frmSettings"], ordered_json::parse(R"({"height":300,"left":10,"top":-1})"));
    EXPECT_EQ(Doc["windowsizes"]["frmMain"],
              ordered_json::parse(R"({"width":800,"left":-1,"top":-1,"monitors":2,"maximized":true})"));

    TConfig Again;
    ASSERT_TRUE(Again.Load());
    // A member left out of the file reads back as its default: -1 for the width, and not the 80
    // that was set before.
    EXPECT_EQ(Again.GetWindowSize("frmSettings").Width, -1);
    EXPECT_EQ(Again.GetWindowSize("frmSettings").Height, 300);
    EXPECT_EQ(Again.GetWindowSize("frmMain").Monitors, 2);
    EXPECT_TRUE(Again.GetWindowSize("frmMain").Maximized);
    EXPECT_EQ(Again.GetWindowSize("frmNew").Monitors, 1);
    // Merely asking for a window size has added an entry for it.
    EXPECT_TRUE(Again.WindowSizes.contains("frmNew"));
}

TEST(Config, MethodDefaultsDropPerInstanceMembers)
{
    TConfig Cfg;
    // A null pointer means that no defaults are stored for the method, so callers have to test for
    // it.
    EXPECT_EQ(Cfg.GetMethodDefaults("replace"), nullptr);
    // The members active, description and condition belong to a single use of a method and are
    // dropped; find and with are kept.
    Cfg.SetMethodDefaults("replace", ordered_json::parse(
                                         R"({"active":true,"description":"d","condition":{},"find":"a","with":"b"})"));
    // An assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_NE(Cfg.GetMethodDefaults("replace"), nullptr);
    EXPECT_EQ(*Cfg.GetMethodDefaults("replace"), ordered_json::parse(R"({"find":"a","with":"b"})"));
}

TEST(Config, SettersKeepTheirCompanionValues)
{
    TConfig Cfg;
    // The set of separators is built anew from the text. Full stop and underscore are in the
    // default text, so they must be gone after this call.
    Cfg.SetWordSeparator(" ");
    EXPECT_TRUE(Cfg.IsWordSeparator(u' '));
    EXPECT_FALSE(Cfg.IsWordSeparator(u'.'));
    EXPECT_FALSE(Cfg.IsWordSeparator(u'_'));
    EXPECT_EQ(Cfg.WordSeparatorSet.count(), 1u);

    // Going from normal to supercompact leaves "normal" in MainMenuSizing2, and going on from
    // there to compact does not change it.
    Cfg.SetMenuSizing("normal");
    Cfg.SetMenuSizing("supercompact");
    EXPECT_EQ(Cfg.MainMenuSizing2, "normal");
    Cfg.SetMenuSizing("compact");
    EXPECT_EQ(Cfg.MainMenuSizing2, "normal"); // supercompact is never remembered
}

// Every plain member of a saved file is one row, reachable by its key, and a
// row set through its own Set reads back through Get.
TEST_F(ConfigFile, PlainSettingsAreRowsOfTheFieldTable)
{
    TConfig C;
    const nlohmann::ordered_json Saved = C.ToJson(nlohmann::ordered_json::object());
    // These keys hold lists, objects or program data and have no row in the field table. A new key
    // of that kind has to be added here, or the lookup below fails.
    const QStringList Structured {"program", "version", "columns.files", "columns.folders", "windowsizes",
        "methods.defaults", "methods.recent", "patterns", "fav_tags"};
    int Plain = 0;
    for (auto It = Saved.begin(); It != Saved.end(); ++It) {
        const QString Key = QString::fromStdString(It.key());
        if (Structured.contains(Key))
            continue;
        ++Plain;
        const TConfigField *F = FindConfigField(Key);
        ASSERT_NE(F, nullptr) << It.key();
        EXPECT_EQ(QString::fromLatin1(F->Key), Key);
    }
    // Each plain key has found its own row above, so equal counts mean that the table has no row
    // which is missing from the saved file.
    EXPECT_EQ(Plain, int(ConfigFields().size()));

    const TConfigField *Grid = FindConfigField(u"main.list.grid");
    ASSERT_NE(Grid, nullptr);
    // Sets the opposite of the current value, so the call has something to change.
    Grid->Set(C, !C.MainListGrid);
    EXPECT_EQ(Grid->Get(C).toBool(), C.MainListGrid);
    const TConfigField *Limit = FindConfigField(u"main.list.limit");
    ASSERT_NE(Limit, nullptr);
    // Goes through the same correction as loading, where 10 also becomes 25000.
    Limit->Set(C, 10);  // the key's own rule applies
    EXPECT_EQ(C.MainListLimit, 25000);
    EXPECT_EQ(FindConfigField(u"no.such.key"), nullptr);
}
