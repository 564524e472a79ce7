#pragma once

// The receiver of paths that other processes of the same user send to the
// running main window (the file-manager actions' sender program). A
// QLocalServer listens on "TQorvMain" in the per-user runtime folder with
// user-only access. A connection from another user is closed at once (peer
// uid from SO_PEERCRED). A message is one text of paths, each followed by CR
// (text after the last CR is ignored), ended by a NUL byte or by the sender
// closing; messages above MaxMessageBytes and senders slower than
// the read time-out (5 s) are dropped whole.
//
// Paths are UTF-8. Each is made absolute against the current folder;
// existing files and existing folders are handed on, sorted without regard
// to case; anything else is dropped.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;

class TLocalReceiver : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *ServerName = "TQorvMain";
    static constexpr qint64 MaxMessageBytes = 8 * 1024 * 1024;
    static constexpr int DefaultReadTimeoutMs = 5000;

    using TPathsHandler = std::function<void(const QStringList &Files, const QStringList &Folders)>;

    explicit TLocalReceiver(QObject *Parent = nullptr);
    ~TLocalReceiver() override;

    void SetHandler(TPathsHandler Handler) { FHandler = std::move(Handler); }
    void SetReadTimeout(int Ms) { FReadTimeoutMs = Ms; }

    // Listens on SocketPath (default: the runtime folder + "/TQorvMain"). A
    // stale socket file left by a crashed program is replaced; one that
    // another running copy answers on is left alone and false is returned.
    bool Start(const QString &SocketPath = QString());
    void Stop();
    bool IsListening() const;
    QString SocketPath() const { return FSocketPath; }

    static QString DefaultSocketPath();

    // The pieces of a message: each text before a CR, from the start.
    static QStringList SplitMessage(const QByteArray &Data);
    // Sorts existing files and folders of Paths (made absolute) into the two lists.
    static void SortPaths(const QStringList &Paths, QStringList &Files, QStringList &Folders);

    // Sends a message to a running receiver (tests and the sender program);
    // false when nobody listens or the write fails.
    static bool Send(const QStringList &Paths, const QString &SocketPath = QString(), int TimeoutMs = 3000);

private:
    void NewConnection();
    void ReadFrom(QLocalSocket *Socket);
    void Finish(QLocalSocket *Socket);

    QLocalServer *FServer = nullptr;
    QString FSocketPath;
    TPathsHandler FHandler;
    int FReadTimeoutMs = DefaultReadTimeoutMs;
    QHash<QLocalSocket *, QByteArray> FBuffers;   // bytes read so far per open connection
};
