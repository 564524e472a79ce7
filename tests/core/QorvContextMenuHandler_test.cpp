// Covers core/QorvContextMenuHandler and the sender program qorvcm built from it.

#include "core/DesktopFiles.h"
#include "core/QorvContextMenuHandler.h"
#include "platform/Registry.h"
#include "support/FileFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening Unix socket standing in for the main window's receiver.
class TFakeReceiver
{
public:
    // Listening starts in the constructor. The system then queues a connection and its bytes until
    // Next accepts them, which lets one thread send first and read afterwards. Addr starts zeroed,
    // so the copied path ends in a zero byte.
    explicit TFakeReceiver(const QString &Path)
    {
        const QByteArray P = QFile::encodeName(Path);
        sockaddr_un Addr {};
        Addr.sun_family = AF_UNIX;
        std::memcpy(Addr.sun_path, P.constData(), size_t(P.size()));
        FFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(FFd, reinterpret_cast<sockaddr *>(&Addr), sizeof(Addr)), 0);
        EXPECT_EQ(::listen(FFd, 4), 0);
    }
    // Closing leaves the socket file in the folder, and a second bind to the same path would fail,
    // so each test makes one receiver at most.
    ~TFakeReceiver() { ::close(FFd); }
    // The next message, read until the sender closes.
    QByteArray Next()
    {
        const int C = ::accept(FFd, nullptr, nullptr);
        QByteArray Data;
        char Buf[4096];
        // A stream may deliver one message in several pieces. A read of 0 marks the sender's
        // close; a sender that stayed open would block the test here.
        for (ssize_t N; (N = ::read(C, Buf, sizeof(Buf))) > 0;)
            Data.append(Buf, qsizetype(N));
        ::close(C);
        return Data;
    }

private:
    int FFd = -1;
};

// Gives each test its own folder for settings and socket, so neither the user's registered program
// nor a running window can take part.
class Sender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.path() + "/config"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Dir.path()));
    }
    void TearDown() override
    {
        // Unset again, or later tests in this process would point at a deleted folder.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_RUNTIME_DIR");
    }
    QString Socket() const { return Dir.path() + QStringLiteral("/TQorvMain"); }
    static QString Qorvcm()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../app/nimbrel/qorvcm");
    }

    // Returns the exit code, or -1 after a crash. The child inherits the folders set in SetUp,
    // because systemEnvironment is read at the time of the call.
    int RunQorvcm(const QStringList &Args, QString *Err = nullptr)
    {
        QProcess P;
        auto Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("NIMBREL_NO_DIALOGS"), QStringLiteral("1"));
        P.setProcessEnvironment(Env);
        P.start(Qorvcm(), Args);
        EXPECT_TRUE(P.waitForFinished(20000));
        if (Err)
            *Err = QString::fromUtf8(P.readAllStandardError());
        return P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    }

    QTemporaryDir Dir;
};

TEST_F(Sender, ThreePathsReachARunningWindowAsTheReceiverReadsThem)
{
    // The length is passed because the message ends in a zero byte, which a plain C string would
    // drop: three letters, three carriage returns and the zero make 7.
    EXPECT_EQ(TQorvContextMenuHandler::BuildMessage({"a", "b", "c"}), QByteArray("a\rb\rc\r\0", 7));
    TFakeReceiver Receiver(Socket());
    TQorvContextMenuHandler H;
    H.Start = [](const QString &) {
        ADD_FAILURE() << "started although a window listens";
        return false;
    };
    // No SocketPath is set, so the handler has to find the socket through XDG_RUNTIME_DIR.
    EXPECT_EQ(H.Invoke({"/x/a", "/x/b b", "/x/ü"}), TQorvContextMenuHandler::Sent);
    EXPECT_EQ(Receiver.Next(), QByteArray("/x/a\r/x/b b\r/x/\xC3\xBC\r\0", 19));

    // The program itself, through the runtime folder.
    EXPECT_EQ(RunQorvcm({"/p/1", "/p/2", "/p/3"}), 0);
    EXPECT_EQ(Receiver.Next(), QByteArray("/p/1\r/p/2\r/p/3\r\0", 16));
}

TEST_F(Sender, WithoutAWindowTheRegisteredProgramIsStartedAndPolled)
{
    // The program "appears" when started: its socket then answers.
    std::unique_ptr<TFakeReceiver> Receiver;
    const QString Program = Dir.path() + QStringLiteral("/nimbrel");
    // The script is not run in this test, since Start is replaced below; it stands in for an
    // installed program.
    WriteFile(Program, "#!/bin/sh\n");
    ::chmod(QFile::encodeName(Program).constData(), 0755);
    TQorvContextMenuHandler H;
    H.SocketPath = Socket();
    H.ProgramPath = Program;
    QString Started;
    H.Start = [&](const QString &P) {
        Started = P;
        // The socket exists before Start returns, so polling afterwards can succeed.
        Receiver = std::make_unique<TFakeReceiver>(Socket());
        return true;
    };
    EXPECT_EQ(H.Invoke({"/a"}), TQorvContextMenuHandler::Sent);
    EXPECT_EQ(Started, Program);
    EXPECT_EQ(Receiver->Next(), QByteArray("/a\r\0", 4));
}

TEST_F(Sender, FailuresSayWhatThePartOfTheDesktopSays)
{
    // Registered program that starts but never listens: started, then "Could not open".
    const QString Marker = Dir.path() + QStringLiteral("/started");
    const QString Program = Dir.path() + QStringLiteral("/nimbrel");
    // Touching the marker is the proof that the program ran. The path is quoted because it passes
    // through a shell.
    WriteFile(Program, QStringLiteral("#!/bin/sh\ntouch %1\n").arg(TDesktopFiles::ShellQuote(Marker)).toUtf8());
    ::chmod(QFile::encodeName(Program).constData(), 0755);
    // Written by the test process and read by the child, which works because both use the same
    // XDG_CONFIG_HOME.
    TRegistry::WriteString(QLatin1String(TRegistry::ProgramKey), QLatin1String(TRegistry::PathName), Program);
    QString Err;
    EXPECT_EQ(RunQorvcm({"/a"}, &Err), 1);
    EXPECT_TRUE(Err.contains(QLatin1String("Could not open Nimbrel"))) << Err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Marker));

    // Registered path gone: "Nimbrel not found", nothing started.
    QFile::remove(Marker);
    // Only the file goes; the registered path stays and now leads nowhere.
    QFile::remove(Program);
    EXPECT_EQ(RunQorvcm({"/a"}, &Err), 1);
    EXPECT_TRUE(Err.contains(QLatin1String("Nimbrel not found"))) << Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Marker));

    // A path with a line break is refused before anything is sent.
    TFakeReceiver Receiver(Socket());
    // A receiver is listening, so the refusal cannot come from a missing window. Carriage return
    // separates paths in the message, so one inside a path would split it in two. Exit code 2 sets
    // this case apart from the 1 of a failed start.
    EXPECT_EQ(RunQorvcm({"/a", "/b\nc"}, &Err), 2);
    EXPECT_EQ(TQorvContextMenuHandler().Invoke({"/b\rc"}), TQorvContextMenuHandler::BadPath);
    EXPECT_EQ(TQorvContextMenuHandler::ResultText(TQorvContextMenuHandler::NotFound),
        QStringLiteral("Error\rNimbrel not found"));
}

}  // namespace
