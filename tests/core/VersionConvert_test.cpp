// Covers core/VersionConvert: the previous version's settings at the first start.

#include "core/StuffPaths.h"
#include "core/VersionConvert.h"
#include "core/uConfig.h"
#include "platform/Exceptions.h"
#include "platform/ProgramFolder.h"
#include "support/FileFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives each test its own config home and program folder below one temporary directory, so neither
// the user's settings nor those of another test are seen.
class Previous : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Root.filePath("config")));
        QDir().mkpath(Root.filePath("prog"));
        SetProgramFolderOverride(Root.filePath("prog"));
        // Comes after both folders are redirected, so that paths are worked out anew from them.
        ClearDataFolderCache();
        TVersionConvert::Reset();
        Config().SetDefaults();
        Old = Root.filePath("config/Plovance/Nimbrel 3/Data/");
    }
    // Undoes the redirection before the caches are cleared, so later tests start from the normal
    // folders and default settings.
    void TearDown() override
    {
        SetProgramFolderOverride(QString());
        qunsetenv("XDG_CONFIG_HOME");
        ClearDataFolderCache();
        TVersionConvert::Reset();
        Config().SetDefaults();
    }
    // Adds the section header itself, so Body starts with plain keys; it may open further sections
    // after them.
    void WriteSettings(const QByteArray &Body) { WriteFile(Old + "settings.ini", "[Nimbrel]\n" + Body); }

    QTemporaryDir Root;
    QString Old;
};

TEST_F(Previous, OfferedFromVersion388UpToBelow4AndOnlyWithoutAConfig)
{
    // The lower bound 3880000 is included and the upper bound 4000000 is not. The text is the
    // number in short form, 3880000 giving "3.88", and an empty version is not offered.
    const struct
    {
        const char *Ver;
        bool Offered;
        const char *Text;
    } Rows[] = {
        {"3870000", false, "3.87"},
        {"3880000", true, "3.88"},
        {"3990000", true, "3.99"},
        {"4000000", false, "4.0"},
        {"", false, ""},
    };
    for (const auto &R : Rows) {
        SCOPED_TRACE(R.Ver);
        WriteSettings(QByteArray("ver=") + R.Ver + "\n");
        QString Text;
        EXPECT_EQ(TVersionConvert::GetPreviousVersion(Text), R.Offered);
        if (R.Offered)
            EXPECT_EQ(Text, QString::fromLatin1(R.Text));
    }
    // The version offered above is refused now, which leaves config.json as the only reason.
    WriteSettings("ver=3880000\n");
    WriteFile(GetAppPath(apConfigJson), "{}");
    QString Text;
    EXPECT_FALSE(TVersionConvert::GetPreviousVersion(Text));
    EXPECT_THROW(TVersionConvert::GetFileName(2), ENimbrelException);
    EXPECT_EQ(TVersionConvert::GetFileName(13), Old + "settings.ini");
}

TEST_F(Previous, ConversionTakesTheTableAndNeverOverwrites)
{
    // Mixes values that are taken over with ones that need correcting: "?" becomes "_", the limit
    // 100 becomes 25000, "weird" becomes "compact" and "notanumber" gives the tab size 2. "Top"
    // and "NORMAL" are only put in lower case.
    WriteSettings("ver=3880000\nReplaceChar=?\nWordSeparator=\" -_\"\nFileListLimit=100\nMenuPosition=Top\n"
                  "MenuSizing=weird\nMenuSizing2=NORMAL\nCheckForUpdatesAtStart=0\nEXIFFieldForImageDate=ModifyDate\n"
                  "ScriptEditorTabIndentSize=notanumber\n[wndset-Main]\nShowGrid=1\n");
    // One line ends in CR LF and the other in LF; neither ending may remain in the patterns.
    WriteFile(Old + "paternlist.dat", "<name>_1\r\n<ext>\n");
    WriteFile(Old + "methods.ini", "[header]\nbatchmode=Rename\n");
    TVersionConvert::ConvertSettings();
    const TConfig &C = Config();
    EXPECT_EQ(C.RenameReplaceChar, QStringLiteral("_"));
    EXPECT_EQ(C.RenameWordSeparator, QStringLiteral(" -_"));
    EXPECT_EQ(C.MainListLimit, 25000);
    EXPECT_EQ(C.MainMenuPosition, QStringLiteral("top"));
    EXPECT_EQ(C.MainMenuSizing, QStringLiteral("compact"));
    EXPECT_EQ(C.MainMenuSizing2, QStringLiteral("normal"));
    EXPECT_FALSE(C.MainCheckForUpdates);
    EXPECT_EQ(C.ImageDateField, idfModifyDate);
    EXPECT_EQ(C.ScriptEditorTabSize, 2);
    EXPECT_TRUE(C.MainListGrid);
    EXPECT_EQ(C.Patterns, (QStringList {QStringLiteral("<name>_1"), QStringLiteral("<ext>")}));
    // The methods file keeps its bytes and changes only its name and folder.
    EXPECT_EQ(ReadFile(GetAppPath(apMethodsQorv)), QByteArray("[header]\nbatchmode=Rename\n"));
    EXPECT_TRUE(Exists(GetAppPath(apConfigJson)));

    // A second run finds config.json and methods.qorv and leaves them.
    WriteFile(GetAppPath(apConfigJson), "{\"mine\": 1}");
    // Both marker texts differ from what a conversion writes, so an overwritten file would show.
    WriteFile(GetAppPath(apMethodsQorv), "mine");
    TVersionConvert::ConvertSettings();
    EXPECT_EQ(ReadFile(GetAppPath(apConfigJson)), QByteArray("{\"mine\": 1}"));
    EXPECT_EQ(ReadFile(GetAppPath(apMethodsQorv)), QByteArray("mine"));
}

}  // namespace
