/*
 * Delivers a list of paths to a listening window, launching the program if the first attempt
 * fails. Invoke checks the paths, builds one message and passes that same message to SendMessage
 * on each attempt, which opens and closes its own socket. The public fields replace the default
 * socket, program, launcher and timing.
 */
#include "core/QorvContextMenuHandler.h"

#include "platform/LockFile.h"
#include "platform/Registry.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

QString TQorvContextMenuHandler::GetCaption()
{
    return QStringLiteral("Add to Nimbrel");
}

QString TQorvContextMenuHandler::GetHelpText()
{
    return QStringLiteral("Add selected items to Nimbrel");
}

QString TQorvContextMenuHandler::ResultText(TResult Result)
{
    switch (Result) {
    case Sent: return QString();
    case NotFound: return QStringLiteral("Error\rNimbrel not found");
    case CouldNotOpen: return QStringLiteral("Error\rCould not open Nimbrel");
    case BadPath: return QStringLiteral("Error\rA path holds a line break and cannot be sent");
    }
    return QString();
}

// "/a" and "/b" become "/a\r/b\r" plus the NUL, 7 bytes; an empty list gives the NUL alone.
// Nothing is escaped here, so Invoke has to refuse separators beforehand.
QByteArray TQorvContextMenuHandler::BuildMessage(const QStringList &Paths)
{
    QByteArray Data;
    for (const QString &P : Paths) {
        Data += P.toUtf8();
        Data += '\r';
    }
    Data += '\0';
    return Data;
}

bool TQorvContextMenuHandler::SendMessage(const QString &SocketPath, const QByteArray &Message)
{
    const QByteArray Path = QFile::encodeName(SocketPath);
    sockaddr_un Addr {};
    // The path must leave room for its terminating NUL, which the zeroed Addr already supplies.
    if (Path.isEmpty() || size_t(Path.size()) >= sizeof(Addr.sun_path))
        return false;
    Addr.sun_family = AF_UNIX;
    std::memcpy(Addr.sun_path, Path.constData(), size_t(Path.size()));
    const int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd < 0)
        return false;
    bool Ok = ::connect(Fd, reinterpret_cast<const sockaddr *>(&Addr), sizeof(Addr)) == 0;
    for (qsizetype Done = 0; Ok && Done < Message.size();) {
        // send may take only part of the data, so the loop resumes at Done. MSG_NOSIGNAL turns a
        // closed peer into an error instead of a SIGPIPE that would end the process.
        const ssize_t N = ::send(Fd, Message.constData() + Done, size_t(Message.size() - Done), MSG_NOSIGNAL);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            Ok = false;
        else
            Done += N;
    }
    ::close(Fd);
    // True means the kernel accepted every byte, not that the window has read them.
    return Ok;
}

TQorvContextMenuHandler::TResult TQorvContextMenuHandler::Invoke(const QStringList &Paths)
{
    for (const QString &P : Paths)
        if (P.contains(QLatin1Char('\r')) || P.contains(QLatin1Char('\n')) || P.contains(QChar(0)))
            return BadPath;
    const QString Socket = SocketPath.isEmpty() ? RuntimeFolder() + QStringLiteral("/TQorvMain") : SocketPath;
    const QByteArray Message = BuildMessage(Paths);
    if (SendMessage(Socket, Message))
        return Sent;
    const QString Program = ProgramPath.isEmpty()
        ? TRegistry::ReadString(QLatin1String(TRegistry::ProgramKey), QLatin1String(TRegistry::PathName))
        : ProgramPath;
    const QFileInfo Info(Program);
    if (Program.isEmpty() || !Info.isFile() || !Info.isExecutable())
        return NotFound;
    // The program is launched without the paths; they follow through the socket once it listens.
    const bool Started = Start ? Start(Program) : QProcess::startDetached(Program, {});
    if (!Started)
        return CouldNotOpen;
    // Waits before each try, since a new process needs time to listen. The defaults sleep up to 40
    // * 50 = 2000 ms, blocking the calling thread.
    for (int I = 0; I < PollCount; ++I) {
        QThread::msleep(PollIntervalMs);
        if (SendMessage(Socket, Message))
            return Sent;
    }
    return CouldNotOpen;
}
