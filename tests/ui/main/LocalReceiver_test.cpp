/*
 * Sends paths to a TLocalReceiver over a real local socket and checks what reaches its handler.
 * The fixture puts the socket and a few real files into a temporary folder, and its handler counts
 * the deliveries and keeps the latest lists of files and folders. A message is a run of paths,
 * each ended by a carriage return. Delivery happens while events are processed, so each test waits
 * before it looks at the counter.
 */
#include "ui/main/LocalReceiver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class Receiver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Socket = Dir.filePath("TQorvMain");
        // The names cover both cases of letters and a space, so sorting and splitting are tried on
        // more than plain names.
        for (const char *Name : {"b.txt", "A.txt", "c d.jpg"}) {
            QFile F(Dir.filePath(Name));
            ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        }
        QDir(Dir.path()).mkdir("Folder");
        R.SetHandler([this](const QStringList &Files, const QStringList &Folders) {
            ++Calls;
            GotFiles = Files;
            GotFolders = Folders;
        });
        ASSERT_TRUE(R.Start(Socket));
    }
    // Writes raw bytes, then waits for the receiver to act or give up.
    void SendRaw(const QByteArray &Data, bool Close = true)
    {
        QLocalSocket S;
        S.connectToServer(Socket);
        ASSERT_TRUE(S.waitForConnected(2000));
        S.write(Data);
        S.waitForBytesWritten(2000);
        if (Close)
            S.disconnectFromServer();
        // The wait processes events, which lets the handler run before the caller checks; the
        // socket object stays alive until it is over.
        QTest::qWait(150);
    }
    QString P(const char *Name) const { return Dir.filePath(Name); }

    // Declared before the receiver and so destroyed after it: the folder with the socket file
    // outlives the listener.
    QTemporaryDir Dir;
    QString Socket;
    TLocalReceiver R;
    int Calls = 0;
    QStringList GotFiles, GotFolders;
};

} // namespace

TEST(ReceiverMessage, PiecesEndAtEachCarriageReturn)
{
    // The piece "b" has no carriage return after it and is dropped, while an empty piece between
    // two returns is kept. Bytes are read as UTF-8.
    EXPECT_EQ(TLocalReceiver::SplitMessage("a\rb"), QStringList{"a"});
    EXPECT_EQ(TLocalReceiver::SplitMessage("a\r\rb\r"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(TLocalReceiver::SplitMessage("no break"), QStringList());
    EXPECT_EQ(TLocalReceiver::SplitMessage("\xc3\xa9t\xc3\xa9\r"), QStringList{QStringLiteral("été")});
}

TEST_F(Receiver, ExistingPathsArriveSortedAndTheRestIsDropped)
{
    ASSERT_TRUE(TLocalReceiver::Send({P("b.txt"), P("missing.txt"), P("Folder"), P("A.txt"), P("c d.jpg")}, Socket));
    QTRY_COMPARE(Calls, 1);
    EXPECT_EQ(GotFiles, (QStringList{P("A.txt"), P("b.txt"), P("c d.jpg")}));
    EXPECT_EQ(GotFolders, QStringList{P("Folder")});
}

TEST_F(Receiver, TextAfterTheLastCarriageReturnIsIgnored)
{
    SendRaw((P("A.txt") + "\r" + P("b.txt")).toUtf8());
    QTRY_COMPARE(Calls, 1);
    EXPECT_EQ(GotFiles, QStringList{P("A.txt")});
    // The zero byte ends the text as well.
    SendRaw((P("b.txt") + "\r").toUtf8() + QByteArray("\0", 1) + (P("A.txt") + "\r").toUtf8());
    QTRY_COMPARE(Calls, 2);
    EXPECT_EQ(GotFiles, QStringList{P("b.txt")});
}

TEST_F(Receiver, OversizedAndSlowMessagesAreDroppedWhole)
{
    // The message starts with a valid, finished path and exceeds the limit by exactly the length
    // of that piece. Not even this path may be delivered.
    QByteArray Big = (P("A.txt") + "\r").toUtf8();
    Big += QByteArray(TLocalReceiver::MaxMessageBytes, 'x');
    SendRaw(Big);
    QTest::qWait(300);
    EXPECT_EQ(Calls, 0);

    R.SetReadTimeout(100);
    QLocalSocket Slow;
    Slow.connectToServer(Socket);
    ASSERT_TRUE(Slow.waitForConnected(2000));
    Slow.write((P("A.txt") + "\r").toUtf8());
    Slow.waitForBytesWritten(2000);
    // The sender never closes, so reaching the unconnected state shows that the receiver ended the
    // connection after its 100 ms. The finished path it had sent is not delivered.
    QTRY_COMPARE_WITH_TIMEOUT(Slow.state(), QLocalSocket::UnconnectedState, 3000);
    EXPECT_EQ(Calls, 0);

    // Still listening afterwards.
    ASSERT_TRUE(TLocalReceiver::Send({P("b.txt")}, Socket));
    QTRY_COMPARE(Calls, 1);
}

TEST_F(Receiver, TheSocketIsTheUsersAloneAndNotTakenFromARunningCopy)
{
    const QFileInfo Info(Socket);
    // Masks out the owner's bits; what remains for group and others must be empty.
    EXPECT_EQ(Info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFileDevice::Permissions());
    TLocalReceiver Second;
    EXPECT_FALSE(Second.Start(Socket));
    EXPECT_TRUE(R.IsListening());

    // A socket file left by a program that crashed is taken over.
    const QString StalePath = Dir.filePath("stale");
    {
        // Plain socket calls are used because closing the descriptor leaves the file on disk, as a
        // crash would.
        const int Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(Fd, 0);
        sockaddr_un Addr{};
        Addr.sun_family = AF_UNIX;
        const QByteArray Raw = QFile::encodeName(StalePath);
        // The structure was zeroed, so the copied path stays terminated as long as it is shorter
        // than sun_path.
        std::memcpy(Addr.sun_path, Raw.constData(), size_t(Raw.size()));
        ASSERT_EQ(::bind(Fd, reinterpret_cast<sockaddr *>(&Addr), sizeof(Addr)), 0);
        ::close(Fd);   // the file stays, nobody listens
    }
    ASSERT_TRUE(QFileInfo::exists(StalePath));
    TLocalReceiver Third;
    EXPECT_TRUE(Third.Start(StalePath));
}
