/*
 * Checks where the program finds its folders and how a settings folder is copied. The ini file
 * "globalsettings" beside the program selects between a portable data folder and a per-user one;
 * GetAppPath resolves that choice, creates the data folder and keeps the answer until
 * ClearDataFolderCache is called. The fixture points both the program folder and XDG_CONFIG_HOME
 * into a temporary folder, so a test that changes the ini has to clear the cache before it expects
 * a new result.
 */
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "support/FileFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>
#include <unistd.h>

namespace {

// A program folder and a per-user config home of the test's own.
class AppPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        // The trailing slash is needed because the tests build paths by plain concatenation, such
        // as Prog + "NimData/".
        Prog = Root.filePath("prog") + "/";
        QDir().mkpath(Prog);
        // Saved before the change, because the variable is shared by the whole process and
        // TearDown puts the value back.
        OldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Root.filePath("config").toUtf8());
        SetProgramFolderOverride(Prog);
    }
    void TearDown() override
    {
        SetProgramFolderOverride(QString());
        qputenv("XDG_CONFIG_HOME", OldXdg);
    }
    // Only builds the expected path; the folder itself appears when the code under test creates
    // it.
    QString PerUser() const { return Root.filePath("config") + "/Plovance/Nimbrel 4/Data/"; }

    QTemporaryDir Root;
    QString Prog;
    QByteArray OldXdg;
};

} // namespace

TEST_F(AppPaths, LocationOneMeansPortableAnythingElsePerUser)
{
    const struct {
        const char *Ini; // nullptr: no ini at all
        bool Portable;
    } Cases[] = {
        {nullptr, false},
        {"[globalsettings]\nlocation=1\n", true},
        {"[GlobalSettings]\r\nLocation=1\r\n", true},
        {"[globalsettings]\nlocation=0\n", false},
        {"[globalsettings]\nlocation=2\n", false},
        {"[globalsettings]\nlocation=yes\n", false},
        {"[other]\nlocation=1\n", false},
    };
    for (const auto &C : Cases) {
        // Removed first, so that the case without an ini does not see the file of an earlier test
        // step.
        QFile::remove(Prog + "globalsettings");
        if (C.Ini)
            WriteFile(Prog + "globalsettings", C.Ini);
        // Without this, every case after the first would get the folder resolved for the first
        // one.
        ClearDataFolderCache();
        const QString Expected = C.Portable ? Prog + "NimData/" : PerUser();
        EXPECT_EQ(GetAppPath(apDataFolder), Expected) << (C.Ini ? C.Ini : "(no ini)");
        EXPECT_TRUE(QFileInfo(Expected).isDir());
    }
}

TEST_F(AppPaths, KindsMapOntoDataAndProgramFolders)
{
    // The kinds are passed as raw numbers, which fixes their values as well as their paths.
    // Numbers without a path of their own, such as 200, fall back to the data folder, while
    // apUnknown throws.
    const QString D = PerUser();
    const struct {
        std::uint8_t Kind;
        QString Expected;
    } Cases[] = {
        {0, D}, {1, D + "UndoLists/"}, {2, Prog + "Lang/"}, {3, Prog + "globalsettings"},
        {4, Prog + "BatchMethods/"}, {5, D + "methods.qorv"}, {6, D + "update"}, {7, D},
        {8, Prog + "writeable.txt"}, {9, D + "wtst"}, {10, Prog}, {11, QDir::homePath() + "/"},
        {13, D + "config.json"}, {200, D},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(GetAppPath(C.Kind), C.Expected) << int(C.Kind);
    EXPECT_THROW(GetAppPath(apUnknown), std::runtime_error);
}

TEST_F(AppPaths, IniKindDoesNotResolveTheDataFolder)
{
    ClearDataFolderCache();
    // The ini decides where the data folder is, so asking for its path must not depend on that
    // folder. The existence check has to come before the apConfigJson call, which creates the
    // folder.
    EXPECT_EQ(GetAppPath(apGlobalSettings), Prog + "globalsettings");
    EXPECT_FALSE(QFileInfo::exists(PerUser()));
    GetAppPath(apConfigJson);
    EXPECT_TRUE(QFileInfo(PerUser()).isDir());
}

TEST_F(AppPaths, DataFolderStaysCachedUntilCleared)
{
    ClearDataFolderCache();
    EXPECT_EQ(GetAppPath(apDataFolder), PerUser());

    TConfig Cfg;
    // The new location is stored and read back at once, but the data folder resolved earlier stays
    // in use until the cache is cleared.
    ASSERT_TRUE(Cfg.SetSettingsLocation(1));
    EXPECT_EQ(Cfg.GetSettingsLocation(), 1);
    EXPECT_TRUE(Cfg.IsPortable());
    EXPECT_EQ(GetAppPath(apDataFolder), PerUser()); // the running program keeps its folder

    ClearDataFolderCache();
    EXPECT_EQ(GetAppPath(apDataFolder), Prog + "NimData/");
}

TEST_F(AppPaths, RelativeXdgConfigHomeIsIgnored)
{
    qputenv("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(GetDataFolderForLocation(0), QDir::homePath() + "/.config/Plovance/Nimbrel 4/Data/");
}

TEST_F(AppPaths, PortableNeedsTheIniAndAFolderOutsideProgramFiles)
{
    EXPECT_FALSE(CanUseProgramFolder()); // no ini yet
    // The value 0 selects the per-user folder, yet the answer below becomes true: what counts is
    // that the ini exists, not what it says.
    WriteFile(Prog + "globalsettings", "[globalsettings]\nlocation=0\n");
    EXPECT_TRUE(CanUseProgramFolder());

    // These folders do not exist, so they are recognised by where they would lie, under /usr or
    // /opt.
    SetProgramFolderOverride("/usr/share/nimbrel-not-there");
    EXPECT_TRUE(IsProgramFolderInProgramFiles());
    SetProgramFolderOverride("/opt/nimbrel-not-there");
    EXPECT_TRUE(IsProgramFolderInProgramFiles());

    if (getuid() != 0) { // root may write anywhere
        SetProgramFolderOverride(Prog);
        // Taking away write permission makes even a folder in the temporary area count as a
        // program files folder. The ini from above is still there, so the refusal comes from the
        // folder alone.
        QFile::setPermissions(Prog, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_TRUE(IsProgramFolderInProgramFiles());
        EXPECT_FALSE(CanUseProgramFolder());
        // Write permission has to return, or the temporary folder could not be emptied when the
        // test ends.
        QFile::setPermissions(Prog, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST_F(AppPaths, CopySettingsFolderCopiesTreeSkippingDotFoldersAndLinks)
{
    const QString Src = Root.filePath("old") + "/";
    const QString Dst = Root.filePath("new") + "/";
    const QString Outside = Root.filePath("outside") + "/";
    WriteFile(Src + "config.json", "{\"a\":1}");
    WriteFile(Src + "UndoLists/undo1.json", "undo");
    WriteFile(Src + ".git/HEAD", "ref");
    WriteFile(Outside + "secret.txt", "secret");
    // The link leads out of the source tree. Following it would bring secret.txt into the copy.
    ASSERT_EQ(symlink(QFile::encodeName(Outside).constData(), QFile::encodeName(Src + "linked").constData()), 0);
    WriteFile(Dst + "config.json", "old contents");
    WriteFile(Dst + "keep.txt", "untouched");

    const QDateTime Past = QDateTime::fromSecsSinceEpoch(1'000'000'000);
    {
        // The inner block closes the file before the copy starts, so that the old time is in place
        // by then.
        QFile F(Src + "UndoLists/undo1.json");
        ASSERT_TRUE(F.open(QIODevice::ReadWrite));
        ASSERT_TRUE(F.setFileTime(Past, QFileDevice::FileModificationTime));
    }

    ASSERT_TRUE(CopySettingsFolder(Src, Dst, false));
    EXPECT_EQ(ReadFile(Dst + "config.json"), "{\"a\":1}"); // the user agreed to replace
    EXPECT_EQ(ReadFile(Dst + "UndoLists/undo1.json"), "undo");
    EXPECT_EQ(QFileInfo(Dst + "UndoLists/undo1.json").lastModified(), Past);
    EXPECT_EQ(ReadFile(Dst + "keep.txt"), "untouched");
    EXPECT_FALSE(QFileInfo::exists(Dst + ".git"));
    EXPECT_FALSE(QFileInfo::exists(Dst + "linked"));
    // Hidden is included so that a leftover file with a leading dot would show up. Sorting is by
    // character code, which puts "UndoLists" before "config.json".
    QStringList Left = QDir(Dst).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    Left.sort();
    EXPECT_EQ(Left, QStringList({"UndoLists", "config.json", "keep.txt"})); // no temporary left

    ASSERT_TRUE(CopySettingsFolder(Src, Root.filePath("new2"), true));
    // With the last argument true the copy gets a fresh time; with false, as above, it keeps the
    // time of the source.
    EXPECT_NE(QFileInfo(Root.filePath("new2/UndoLists/undo1.json")).lastModified(), Past);
}

TEST_F(AppPaths, CopySettingsFolderRefusesADestinationInsideTheSource)
{
    const QString Src = Root.filePath("data");
    WriteFile(Src + "/config.json", "{}");
    EXPECT_FALSE(CopySettingsFolder(Src, Src, false));
    EXPECT_FALSE(CopySettingsFolder(Src, Src + "/sub/deeper", false));
    // The path contains no visible prefix of the source, but resolves to data/x inside it. The
    // folder "other" does not exist, so the dots have to be resolved in the text of the path.
    EXPECT_FALSE(CopySettingsFolder(Src, Root.filePath("other/../data/x"), false));
    // The refusal must come before any folder is made.
    EXPECT_FALSE(QFileInfo::exists(Src + "/sub"));
    EXPECT_FALSE(CopySettingsFolder(Root.filePath("missing"), Root.filePath("dest"), false));
}
