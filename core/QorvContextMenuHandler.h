#pragma once

// The sender behind the file managers' "Add to Nimbrel": hands the selected
// paths to the running main window through its local socket "TQorvMain" in
// the per-user runtime folder, starting the program from its registered path
// when no window listens. The message: every path followed by CR, UTF-8,
// ended by a NUL byte. A path holding CR or LF is refused before anything is
// sent: it would split into other paths.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class TQorvContextMenuHandler
{
public:
    enum TResult
    {
        Sent,
        NotFound,  // no window, and no program at the registered path
        CouldNotOpen,  // started, but no window answered in time
        BadPath  // a path holding a line break
    };

    static QString GetCaption();  // "Add to Nimbrel"
    static QString GetHelpText();  // "Add selected items to Nimbrel"
    // The message box text of a result ("Error\rNimbrel not found", ...); empty for Sent.
    static QString ResultText(TResult Result);

    TResult Invoke(const QStringList &Paths);

    static QByteArray BuildMessage(const QStringList &Paths);
    // One message over a Unix socket; false when nobody listens there.
    static bool SendMessage(const QString &SocketPath, const QByteArray &Message);

    // Test seams.
    QString SocketPath;  // default: the runtime folder + "/TQorvMain"
    QString ProgramPath;  // default: the registered "path"
    std::function<bool(const QString &)> Start;  // default: detached, no arguments, no shell
    int PollCount = 40;
    int PollIntervalMs = 50;
};
