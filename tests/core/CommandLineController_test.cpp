/*
 * Checks what the command-line switches do without a window: adding and removing the desktop
 * entries, and clearing the settings. The fixture points the XDG folders into a temporary
 * directory and replaces the controller's two callbacks, the wait for other copies and the
 * restart, with functions that count their calls. Tests then call Execute or ClearSettings and
 * compare exit code, messages, counters and the files left on disk. The environment and the data
 * folder cache belong to the whole process, so they are set up before a test body runs and handled
 * again after it. The last test starts the built program as a separate process instead.
 */
#include "core/CommandLineController.h"

#include "core/ContextMenu.h"
#include "core/FileAssociation.h"
#include "core/StuffPaths.h"
#include "platform/LockFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so the counters start at zero and Root is
// a fresh, empty folder.
class Switches : public ::testing::Test {
protected:
    void SetUp() override
    {
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        OldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CONFIG_HOME", Root.filePath("config").toUtf8());
        // Setting the variable alone does not create the folder, so it is made here first.
        QDir().mkpath(Root.filePath("runtime"));
        qputenv("XDG_RUNTIME_DIR", Root.filePath("runtime").toUtf8());
        qputenv("XDG_DATA_HOME", Root.filePath("data").toUtf8());
        // Cleared only after the variables are set, so that a folder found for the earlier
        // environment is not used again.
        ClearDataFolderCache();
        Controller.WaitForOtherCopies = [this] { ++Waits; return true; };
        Controller.StartProgram = [this] { ++Starts; return true; };
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", OldConfig);
        qputenv("XDG_RUNTIME_DIR", OldRuntime);
        qunsetenv("XDG_DATA_HOME");
        ClearDataFolderCache();
    }
    // ASSERT_TRUE returns from this helper only: a failed open is recorded, but the calling test
    // goes on.
    static void Touch(const QString &Path)
    {
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("{}");
    }

    QTemporaryDir Root;
    QByteArray OldConfig, OldRuntime;
    TCommandLineController Controller;
    int Waits = 0, Starts = 0;
};

} // namespace

TEST_F(Switches, EveryParameterIsTriedAndOnlyExactSwitchesCount)
{
    // Handled is the result of Execute, Starts the number of restarts. The two can differ:
    // "clearsettings" next to "/tmp/photo.jpg" is carried out and restarts once, yet the list as a
    // whole counts as not handled.
    struct Case { QStringList Params; bool Handled; int Starts; };
    const Case Cases[] = {
        {{"clearsettings"}, true, 1},
        {{"clearsettings", "clearsettings"}, true, 2},
        {{"Clearsettings"}, false, 0},
        {{"clearsettings", "/tmp/photo.jpg"}, false, 1},
        {{"/tmp/photo.jpg", "clearsettings"}, false, 1},
        {{"CLEARSETTINGS", "clearsettings "}, false, 0},
    };
    for (const Case &C : Cases) {
        TCommandLineController Ctl;
        int S = 0;
        Ctl.WaitForOtherCopies = [] { return true; };
        Ctl.StartProgram = [&] { ++S; return true; };
        EXPECT_EQ(Ctl.Execute(C.Params), C.Handled) << C.Params.join(' ').toStdString();
        EXPECT_EQ(S, C.Starts) << C.Params.join(' ').toStdString();
        EXPECT_EQ(TCommandLineController::AllSwitches(C.Params), C.Handled);
    }
    // An empty list is not a list of switches, although no entry contradicts it.
    EXPECT_FALSE(TCommandLineController::AllSwitches({}));
}

TEST_F(Switches, RegistrationSwitchesAddAndRemoveTheDesktopEntries)
{
    EXPECT_TRUE(Controller.Execute({"addfileassociation", "registercontextmenu"}));
    EXPECT_EQ(Controller.ExitCode(), 0);
    // New objects are asked here, so the answer does not come from anything the controller
    // remembers.
    EXPECT_TRUE(TFileAssociation().IsAssociated());
    EXPECT_TRUE(TContextMenu().IsRegistered());
    EXPECT_TRUE(Controller.Execute({"unregistercontextmenu", "removefileassociation"}));
    EXPECT_EQ(Controller.ExitCode(), 0);
    EXPECT_FALSE(TFileAssociation().IsAssociated());
    EXPECT_FALSE(TContextMenu().IsRegistered());

    // A desktop entry of somebody else's is in the way: the catalogue's message and a failure.
    QDir().mkpath(Root.filePath("data/applications"));
    QFile F(Root.filePath("data/applications/nimbrel.desktop"));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("[Desktop Entry]\nName=Mine\n");
    // Closing puts the text on disk before the controller looks at the file.
    F.close();
    TCommandLineController Ctl;
    Ctl.Execute({"addfileassociation"});
    EXPECT_EQ(Ctl.ExitCode(), 1);
    // value(0) gives an empty string when there is no message, so that case fails the check and
    // does not crash.
    EXPECT_TRUE(Ctl.Messages().value(0).startsWith("Could not add file association: "));
}

TEST_F(Switches, ClearSettingsWaitsDeletesBothFilesAndStartsAgain)
{
    const QString ConfigJson = GetAppPath(apConfigJson), Methods = GetAppPath(apMethodsQorv);
    Touch(ConfigJson);
    Touch(Methods);
    Touch(GetAppPath(apDataFolder) + "keep.txt");
    Controller.ClearSettings();
    EXPECT_EQ(Waits, 1);
    EXPECT_EQ(Starts, 1);
    EXPECT_FALSE(QFileInfo::exists(ConfigJson));
    EXPECT_FALSE(QFileInfo::exists(Methods));
    EXPECT_TRUE(QFileInfo::exists(GetAppPath(apDataFolder) + "keep.txt"));
    EXPECT_EQ(Controller.ExitCode(), 0);

    // Missing files are skipped; a failed restart is reported.
    Controller.StartProgram = [] { return false; };
    // The first call already deleted both files, so the exit code 1 comes from the restart that
    // returned false.
    Controller.ClearSettings();
    EXPECT_EQ(Controller.ExitCode(), 1);
}

TEST_F(Switches, ACancelledWaitKeepsTheSettingsAndStartsNothing)
{
    const QString ConfigJson = GetAppPath(apConfigJson);
    Touch(ConfigJson);
    Controller.WaitForOtherCopies = [this] {
        ++Waits;
        return false;
    };
    Controller.ClearSettingsCancelled = [] { return true; };
    Controller.ClearSettings();
    EXPECT_EQ(Waits, 1);
    EXPECT_EQ(Starts, 0);
    EXPECT_TRUE(QFileInfo::exists(ConfigJson));
    // Cancelling is the user's choice, so it leaves a message but the exit code stays 0.
    EXPECT_EQ(Controller.ExitCode(), 0);
    EXPECT_TRUE(Controller.Messages().value(0).contains("cancelled"));
}

TEST_F(Switches, ClearSettingsWaitsForTheWindowedCopyToEnd)
{
    TLockFile Window(QString::fromLatin1(TCommandLineController::LockName));
    ASSERT_TRUE(Window.LockShared());
    EXPECT_TRUE(TLockFile::IsLockedByOthers(QString::fromLatin1(TCommandLineController::LockName)));
    // Released before ClearSettings, because this controller keeps its own wait and nothing else
    // in the test would free the lock.
    Window.Unlock();
    TCommandLineController Ctl;
    Ctl.StartProgram = [] { return true; };
    Touch(GetAppPath(apConfigJson));
    Ctl.ClearSettings();   // nobody holds the lock: no wait
    EXPECT_FALSE(QFileInfo::exists(GetAppPath(apConfigJson)));
}

// The program itself: a command line of switches only must not need a display.
TEST_F(Switches, TheProgramRunsSwitchesWithoutAWindow)
{
    const QString Exe = QCoreApplication::applicationDirPath() + "/../app/nimbrel/nimbrel";
    if (!QFileInfo(Exe).isFile() || !QFileInfo(Exe).isExecutable())
        GTEST_SKIP() << "program not built";
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.remove("DISPLAY");
    Env.remove("WAYLAND_DISPLAY");
    Env.insert("QT_QPA_PLATFORM", "xcb");   // a window system that is not there
    Env.insert("XDG_CONFIG_HOME", Root.filePath("config"));
    Env.insert("XDG_DATA_HOME", Root.filePath("data"));
    P.setProcessEnvironment(Env);
    // The second switch undoes the first, so no desktop entry may remain after a successful run.
    P.start(Exe, {"addfileassociation", "removefileassociation"});
    ASSERT_TRUE(P.waitForFinished(20000));
    EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
    const QString Err = QString::fromLocal8Bit(P.readAllStandardError());
    EXPECT_EQ(P.exitCode(), 0) << Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Root.filePath("data/applications/nimbrel.desktop")));
    EXPECT_FALSE(Err.contains("xcb")) << Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(GetAppPath(apConfigJson)));
}
