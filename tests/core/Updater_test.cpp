/*
 * Runs the update check against a local web server, then tests the start-up rules and the saved
 * state without one. The first two tests set Server.Handler before a request is made and read the
 * outcome as a TUpdateAnswer, as a bool or from a TUpdaterThread. The later ones give a
 * TUpdateState to UpdateActionAtStart, which decides from its version, time and earlier result,
 * and send such a state through its file and back.
 */
#include "core/Updater.h"
#include "support/LocalWebServer.h"

#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

TEST(Updater, MarkerInCapitalsAnywhereCounts)
{
    TLocalWebServer Server;
    ASSERT_TRUE(Server.Start());
    struct TCase
    {
        QByteArray Body;
        TUpdateAnswer Expected;
    };
    const TCase Cases[] = {
        {"[UPDATE]", TUpdateAnswer::uaNewVersion},
        {"version 4.14 ready [UPDATE] now", TUpdateAnswer::uaNewVersion},
        {"line one\n[UPDATE]", TUpdateAnswer::uaNewVersion},
        {"[update]", TUpdateAnswer::uaNoNewVersion},
        {"[Update]", TUpdateAnswer::uaNoNewVersion},
        {"UPDATE", TUpdateAnswer::uaNoNewVersion},
        {"", TUpdateAnswer::uaFailed},
    };
    for (const TCase &C : Cases) {
        // The handler is replaced for each row and holds C by reference, so it must not be called
        // after that row's iteration.
        Server.Handler = [&C](const QUrl &) { return TLocalWebServer::TAnswer {200, C.Body}; };
        TUpdater Updater(QStringLiteral("abc123"));
        // The bool cannot tell a failure from "no new version", so the empty body is expected as
        // false here and as uaFailed from CheckOnThisThread.
        EXPECT_EQ(Updater.CheckForUpdate(), C.Expected == TUpdateAnswer::uaNewVersion) << C.Body.constData();
        EXPECT_EQ(Updater.CheckOnThisThread(3000), C.Expected) << C.Body.constData();
    }
    ASSERT_FALSE(Server.Requests.isEmpty());
    const QUrl First = Server.Requests.first();
    EXPECT_EQ(First.path(), QStringLiteral("/softwareupdate.php"));
    EXPECT_EQ(First.query(), QStringLiteral("obj=16&ver=%1&cli=abc123").arg(ProgramVersionNumber()));

    // A service error answer is no update.
    Server.Handler = [](const QUrl &) { return TLocalWebServer::TAnswer {503, "[UPDATE]"}; };
    EXPECT_FALSE(TUpdater(QStringLiteral("c")).CheckForUpdate());
}

TEST(Updater, TheThreadAsksOffTheCallingThread)
{
    TLocalWebServer Server;
    ASSERT_TRUE(Server.Start());
    Server.Handler = [](const QUrl &) { return TLocalWebServer::TAnswer {200, "[UPDATE]"}; };
    TUpdaterThread Thread(QStringLiteral("client"));
    EXPECT_FALSE(Thread.Result());
    QEventLoop Loop;
    // Connected before start(), because a finished signal sent earlier would go unheard and exec()
    // would not return.
    QObject::connect(&Thread, &QThread::finished, &Loop, &QEventLoop::quit);
    Thread.start();
    Loop.exec();  // serves the request
    Thread.wait();
    EXPECT_TRUE(Thread.Result());
    EXPECT_EQ(Server.Requests.size(), 1);
}

TEST(Updater, OncePerDayUnlessTheVersionChanged)
{
    // One fixed Now serves all rows, so the ages are exact and do not depend on how long the test
    // runs.
    const QDateTime Now = QDateTime::currentDateTime();
    const qint64 V = ProgramVersionNumber();
    struct TCase
    {
        const char *Name;
        bool HasUpdate;
        qint64 Version;
        QDateTime Time;
        TUpdateStartAction Expected;
    };
    // The limit lies between 23 h (82800 s) and 25 h (90000 s). Below it an update found earlier
    // gives usShowNotice and none gives usNothing. A different version number or a null time leads
    // to usCheck whatever the age.
    const TCase Cases[] = {
        {"23 h, no update", false, V, Now.addSecs(-23 * 3600), TUpdateStartAction::usNothing},
        {"25 h, no update", false, V, Now.addSecs(-25 * 3600), TUpdateStartAction::usCheck},
        {"23 h, update", true, V, Now.addSecs(-23 * 3600), TUpdateStartAction::usShowNotice},
        {"25 h, update", true, V, Now.addSecs(-25 * 3600), TUpdateStartAction::usCheck},
        {"other version, 1 h", false, V - 10000, Now.addSecs(-3600), TUpdateStartAction::usCheck},
        {"other version, update, 1 h", true, V - 10000, Now.addSecs(-3600), TUpdateStartAction::usCheck},
        {"never checked", false, V, QDateTime(), TUpdateStartAction::usCheck},
    };
    for (const TCase &C : Cases) {
        TUpdateState S;
        S.HasUpdate = C.HasUpdate;
        S.CurrentVersion = C.Version;
        S.Time = C.Time;
        EXPECT_EQ(UpdateActionAtStart(S, V, Now), C.Expected) << C.Name;
    }
}

TEST(Updater, IniIsUtf16WithDefaultsForMissingKeys)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("update"));
    // The file does not exist yet, so this load shows the defaults alone.
    const TUpdateState Missing = LoadUpdateState(File);
    EXPECT_FALSE(Missing.HasUpdate);
    EXPECT_EQ(Missing.CurrentVersion, ProgramVersionNumber());
    EXPECT_FALSE(Missing.Time.isValid());
    EXPECT_TRUE(Missing.Client.isEmpty());

    TUpdateState S;
    S.HasUpdate = true;
    S.CurrentVersion = 4120000;
    S.Time = QDateTime::currentDateTime().addSecs(-60);
    S.Client = NewUpdateClient();
    EXPECT_EQ(S.Client.size(), 32);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(S.Client).hasMatch());
    ASSERT_TRUE(SaveUpdateState(File, S));

    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Bytes = F.readAll();
    ASSERT_GE(Bytes.size(), 2);
    // The byte order mark FF FE stands for little-endian UTF-16.
    EXPECT_EQ(Bytes.left(2), QByteArray("\xFF\xFE", 2));
    // Eight characters of two bytes make 16. The length is given because a C string would end at
    // the first zero byte.
    EXPECT_TRUE(Bytes.contains(QByteArray("[\0u\0p\0d\0a\0t\0e\0]\0", 16)));

    const TUpdateState Back = LoadUpdateState(File);
    EXPECT_TRUE(Back.HasUpdate);
    EXPECT_EQ(Back.CurrentVersion, 4120000);
    // Compared in whole seconds, so fractions of a second need not survive the file.
    EXPECT_EQ(Back.Time.toSecsSinceEpoch(), S.Time.toSecsSinceEpoch());
    EXPECT_EQ(Back.Client, S.Client);

    // A new version number after a check 1 h ago asks again.
    EXPECT_EQ(
        UpdateActionAtStart(Back, ProgramVersionNumber(), QDateTime::currentDateTime()), TUpdateStartAction::usCheck);
}

}  // namespace
