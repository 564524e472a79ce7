// Covers ui/main/MainU_Web: the update check at start and from the Help
// menu against a local server, and the GPS values command.

#include "core/BatchList.h"
#include "core/StuffPaths.h"
#include "core/Updater.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "support/LocalWebServer.h"
#include "support/ModalWatcher.h"
#include "ui/dialogs/GPSValuesU.h"
#include "ui/main/MainU.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// The tests run the window against a local server whose handler supplies the answer and whose
// request list shows what was asked. The window is opened by the tests and not in SetUp, because
// the check at start depends on the handler, the setting and the stored state, which must all be
// ready first. One test opens and closes it several times over the same settings folder to imitate
// restarts.
class MainWeb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.path()));
        ClearDataFolderCache();
        Config().SetDefaults();
        Config().Language = QStringLiteral("en");
        ASSERT_TRUE(Server.Start());
    }
    void TearDown() override
    {
        Close();
        qputenv("XDG_CONFIG_HOME", OldConfig);
        ClearDataFolderCache();
    }
    void Open()
    {
        Main = std::make_unique<TQorvMain>();
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    }
    void Close()
    {
        // Close may run twice, once in a test and again in TearDown, so it does nothing when no
        // window is left.
        if (Main) {
            Main->SetSaveOnDestroy(false);
            Main.reset();
        }
    }
    QWidget *UpgradePanel() const { return Main->findChild<QWidget *>(QStringLiteral("pnlUpgrade")); }

    QTemporaryDir Home;
    QByteArray OldConfig;
    TLocalWebServer Server;
    std::unique_ptr<TQorvMain> Main;
};

TEST_F(MainWeb, StartCheckAsksOncePerDayAndRemembersTheAnswer)
{
    Server.Handler = [](const QUrl &) { return TLocalWebServer::TAnswer {200, "[UPDATE]"}; };
    Open();
    // A valid time in the stored state is the sign that the check has finished, so the request
    // count and the state are read after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LoadUpdateState(UpdateIniFileName()).Time.isValid(); }, 5000));
    ASSERT_EQ(Server.Requests.size(), 1);
    const TUpdateState State = LoadUpdateState(UpdateIniFileName());
    EXPECT_TRUE(State.HasUpdate);
    EXPECT_EQ(State.CurrentVersion, ProgramVersionNumber());
    EXPECT_EQ(State.Client.size(), 32);
    // The 32-character client value stored on disk is the same one sent in the query.
    EXPECT_EQ(QUrlQuery(Server.Requests[0]).queryItemValue(QStringLiteral("cli")), State.Client);
    ASSERT_TRUE(UpgradePanel());
    EXPECT_TRUE(UpgradePanel()->isVisible());
    Close();

    // Within the day the stored answer shows the notice without a request.
    Open();
    // A short wait gives an unwanted request time to arrive before the count is compared.
    QTest::qWait(100);
    EXPECT_EQ(Server.Requests.size(), 1);
    EXPECT_TRUE(UpgradePanel()->isVisible());
    Close();

    // The setting off: nothing is asked, nothing shown.
    Config().MainCheckForUpdates = false;
    TUpdateState Old = State;
    // An answer two days old would be due for a new check, and it still says there is an update.
    // The setting alone therefore holds back both the request and the notice.
    Old.Time = QDateTime::currentDateTime().addDays(-2);
    ASSERT_TRUE(SaveUpdateState(UpdateIniFileName(), Old));
    Open();
    QTest::qWait(100);
    EXPECT_EQ(Server.Requests.size(), 1);
    EXPECT_FALSE(UpgradePanel()->isVisible());
}

TEST_F(MainWeb, NoServiceMeansNoNoticeAndAWindowThatCloses)
{
    // The service address is replaced before the window opens, so the check at start goes to a
    // place where the test server does not answer.
    qputenv("NIMBREL_SERVICE_URL", "http://127.0.0.1:9/");
    Open();
    // A failed check also stores its time, but with no update recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LoadUpdateState(UpdateIniFileName()).Time.isValid(); }, 5000));
    EXPECT_FALSE(LoadUpdateState(UpdateIniFileName()).HasUpdate);
    EXPECT_FALSE(UpgradePanel()->isVisible());
}

TEST_F(MainWeb, HelpMenuCheckReportsEachAnswer)
{
    // The check at start is off, so the messages counted below come from the menu command alone.
    Config().MainCheckForUpdates = false;
    Open();
    QAction *Check = Main->findChild<QAction *>(QStringLiteral("mniCheckNewVersion"));
    ASSERT_TRUE(Check);
    struct TCase
    {
        int Status;
        QByteArray Body;
        const char *Message;
    };
    // The marker counts anywhere in the body, so "x [UPDATE] y" reports a new version, but its
    // case matters: "[update]" does not. Status 500 gives the error message.
    const TCase Cases[] = {
        {200, "x [UPDATE] y", "msg_info_newversion"},
        {200, "[update]", "msg_info_nonewversion"},
        {500, "", "msg_error_checkupdates"},
    };
    for (const TCase &C : Cases) {
        Server.Handler = [&C](const QUrl &) { return TLocalWebServer::TAnswer {C.Status, C.Body}; };
        // Each case has its own watcher, so one message is expected every time. Answering No
        // declines the offer of a new version.
        TModalWatcher Watcher(QMessageBox::No);
        Check->trigger();
        ASSERT_EQ(Watcher.Messages.size(), 1) << C.Message;
        EXPECT_EQ(Watcher.Messages[0], LangText(C.Message)) << C.Message;
    }
}

TEST_F(MainWeb, GpsValuesOpensItsWindowForTheList)
{
    Config().MainCheckForUpdates = false;
    Open();
    auto *Button = Main->findChild<QToolButton *>(QStringLiteral("mniGPSValues"));
    ASSERT_TRUE(Button);
    // No files were added, so the command has to be available for an empty list too.
    EXPECT_TRUE(Button->isEnabled());
    TModalWatcher Watcher;
    bool Seen = false;
    Watcher.OnDialog = [&](QWidget *W) {
        Seen = qobject_cast<TGPSValuesForm *>(W) != nullptr;
        // Whatever dialog opened is rejected, even one of the wrong type, so the click returns and
        // the test fails on Seen instead of hanging.
        static_cast<QDialog *>(W)->reject();
    };
    Button->click();
    EXPECT_TRUE(Seen);
}

}  // namespace
