/*
 * Listens on a per-user local socket, collects the bytes of each connection and hands the paths in
 * a finished message to the handler as sorted files and folders. FBuffers is the shared state: a
 * connection has an entry there from acceptance until its message is finished or dropped, and a
 * missing entry means that later bytes are ignored. A NUL byte or the sender's closing leads to
 * Finish, which splits and sorts the text. Send is the other end and needs no receiver object in
 * its own process.
 */
#include "ui/main/LocalReceiver.h"

#include "core/QorvContextMenuHandler.h"
#include "platform/LockFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A missing descriptor, a failed call or a result of the wrong length counts as another user, so a
// connection whose owner cannot be read is refused.
bool PeerIsSameUser(QLocalSocket *Socket)
{
    const qintptr Fd = Socket->socketDescriptor();
    if (Fd < 0)
        return false;
    struct ucred Cred{};
    socklen_t Len = sizeof(Cred);
    if (::getsockopt(int(Fd), SOL_SOCKET, SO_PEERCRED, &Cred, &Len) != 0 || Len != sizeof(Cred))
        return false;
    return Cred.uid == ::getuid();
}

} // namespace

TLocalReceiver::TLocalReceiver(QObject *Parent) : QObject(Parent) {}

TLocalReceiver::~TLocalReceiver() { Stop(); }

QString TLocalReceiver::DefaultSocketPath() { return RuntimeFolder() + QLatin1Char('/') + QLatin1String(ServerName); }

bool TLocalReceiver::Start(const QString &SocketPath)
{
    Stop();
    FSocketPath = SocketPath.isEmpty() ? DefaultSocketPath() : SocketPath;
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    FServer->setMaxPendingConnections(8);
    connect(FServer, &QLocalServer::newConnection, this, &TLocalReceiver::NewConnection);
    // Another copy may be listening already: Qt's listen with socket options
    // would put its new socket in place of that one, so ask first. A socket
    // file nobody answers on was left by a crash and is replaced.
    if (QFileInfo::exists(FSocketPath) || QFileInfo(FSocketPath).isSymLink()) {
        QLocalSocket Probe;
        Probe.connectToServer(FSocketPath);
        const bool Alive = Probe.waitForConnected(500);
        Probe.abort();
        if (Alive) {
            delete FServer;
            FServer = nullptr;
            return false;
        }
        // The probe got no answer within 500 ms. The symbolic-link test above matters because
        // exists() is false for a link whose target is gone.
        QLocalServer::removeServer(FSocketPath);
    }
    if (FServer->listen(FSocketPath))
        return true;
    delete FServer;
    FServer = nullptr;
    return false;
}

void TLocalReceiver::Stop()
{
    // The sockets are cut off from this object before the server goes, so closing them cannot run
    // Finish and deliver a half-read message. The server owns the sockets it handed out and
    // deletes them with itself.
    for (auto It = FBuffers.begin(); It != FBuffers.end(); ++It)
        It.key()->disconnect(this);
    FBuffers.clear();
    if (!FServer)
        return;
    FServer->close();
    delete FServer;
    FServer = nullptr;
}

bool TLocalReceiver::IsListening() const { return FServer && FServer->isListening(); }

void TLocalReceiver::NewConnection()
{
    while (FServer && FServer->hasPendingConnections()) {
        QLocalSocket *Socket = FServer->nextPendingConnection();
        if (!Socket)
            break;
        if (!PeerIsSameUser(Socket)) {
            Socket->abort();
            Socket->deleteLater();
            continue;
        }
        FBuffers.insert(Socket, QByteArray());
        auto *Timer = new QTimer(Socket);
        Timer->setSingleShot(true);
        connect(Timer, &QTimer::timeout, this, [this, Socket] {
            // Too slow: the message is dropped whole.
            FBuffers.remove(Socket);
            Socket->abort();
        });
        Timer->start(FReadTimeoutMs);
        connect(Socket, &QLocalSocket::readyRead, this, [this, Socket] { ReadFrom(Socket); });
        connect(Socket, &QLocalSocket::disconnected, this, [this, Socket] {
            ReadFrom(Socket);
            Finish(Socket);
        });
        // Bytes that came in before readyRead was connected raise no new signal, so they are
        // fetched here.
        if (Socket->bytesAvailable() > 0)
            ReadFrom(Socket);
    }
}

// Runs on new data and once more on disconnect, to take what is still unread. The entry is erased
// before abort(), because the disconnect that follows calls Finish, which then finds no entry and
// delivers nothing.
void TLocalReceiver::ReadFrom(QLocalSocket *Socket)
{
    auto It = FBuffers.find(Socket);
    if (It == FBuffers.end()) {
        Socket->readAll();   // finished or dropped: the rest is ignored
        return;
    }
    // Reads at most one byte past the limit, which is enough to tell a message of exactly 8388608
    // bytes, which passes, from a longer one. A closing NUL counts towards the limit.
    It->append(Socket->read(MaxMessageBytes + 1 - It->size()));
    if (It->size() > MaxMessageBytes) {
        FBuffers.erase(It);
        Socket->abort();
        return;
    }
    const qsizetype Nul = It->indexOf('\0');
    if (Nul >= 0) {
        It->truncate(Nul);
        Finish(Socket);
    }
}

// Can be reached twice for one socket, from the NUL and from the disconnect; the nimbrelDone
// property lets the first call win. The handler comes last, when the entry and the connections are
// already gone.
void TLocalReceiver::Finish(QLocalSocket *Socket)
{
    const auto It = FBuffers.find(Socket);
    const bool Complete = It != FBuffers.end();
    const QByteArray Data = Complete ? *It : QByteArray();
    if (Complete)
        FBuffers.erase(It);
    if (Socket->property("nimbrelDone").toBool())
        return;
    Socket->setProperty("nimbrelDone", true);
    Socket->disconnect(this);
    if (Socket->state() != QLocalSocket::UnconnectedState)
        Socket->disconnectFromServer();
    Socket->deleteLater();
    if (!Complete)
        return;
    QStringList Files, Folders;
    SortPaths(SplitMessage(Data), Files, Folders);
    if ((!Files.isEmpty() || !Folders.isEmpty()) && FHandler)
        FHandler(Files, Folders);
}

// "a\rb\rc" gives "a" and "b"; the unfinished "c" is left out. Empty pieces are kept here and
// skipped by SortPaths.
QStringList TLocalReceiver::SplitMessage(const QByteArray &Data)
{
    QStringList Pieces;
    qsizetype Start = 0;
    for (;;) {
        const qsizetype Cr = Data.indexOf('\r', Start);
        if (Cr < 0)
            break;
        Pieces << QString::fromUtf8(Data.constData() + Start, Cr - Start);
        Start = Cr + 1;
    }
    return Pieces;
}

void TLocalReceiver::SortPaths(const QStringList &Paths, QStringList &Files, QStringList &Folders)
{
    for (const QString &P : Paths) {
        // U+FFFD is what fromUtf8 puts in place of bytes that are not UTF-8, so such a path no
        // longer names the real file.
        if (P.isEmpty() || P.contains(QChar(0xFFFD)))
            continue;
        const QString Full = QDir::cleanPath(QDir::current().absoluteFilePath(P));
        const QFileInfo Info(Full);
        if (Info.isDir())
            Folders << Full;
        else if (Info.exists())
            Files << Full;
    }
    auto Less = [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; };
    std::stable_sort(Files.begin(), Files.end(), Less);
    std::stable_sort(Folders.begin(), Folders.end(), Less);
}

// TimeoutMs applies to each wait, not to the whole call. True means the bytes were written, not
// that the receiver accepted the paths; paths skipped below do not change the result.
bool TLocalReceiver::Send(const QStringList &Paths, const QString &SocketPath, int TimeoutMs)
{
    QStringList Sendable;
    for (const QString &P : Paths)
        if (!P.contains(QLatin1Char('\r')) && !P.contains(QChar(0)))
            Sendable << P;   // a CR would split the path
    const QByteArray Data = TQorvContextMenuHandler::BuildMessage(Sendable);
    QLocalSocket S;
    S.connectToServer(SocketPath.isEmpty() ? DefaultSocketPath() : SocketPath);
    if (!S.waitForConnected(TimeoutMs))
        return false;
    if (S.write(Data) != Data.size())
        return false;
    while (S.bytesToWrite() > 0)
        if (!S.waitForBytesWritten(TimeoutMs))
            return false;
    S.disconnectFromServer();
    if (S.state() != QLocalSocket::UnconnectedState)
        S.waitForDisconnected(TimeoutMs);
    return true;
}
