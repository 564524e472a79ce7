#pragma once

// Starts another program with a list of arguments, waits for it and hands
// back its standard output. Two forms: a bounded run for ExifTool (time
// limit, capped output) and an open-and-wait run without a limit, used to
// start the program itself again.
//
// Every argument goes to the child unchanged through QProcess: no shell and
// no quoting ever see it. Timed runs put the child into a process group of
// its own, so a time-out also stops whatever the child started (a wrapper
// script's own children would otherwise keep running).
//
// The caller's thread blocks for the whole run; window messages are not
// pumped. The limit is checked at least every 100 ms.

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// "Failed to open: " followed by the program path.
class EFileLauncherException : public ENimbrelException
{
public:
    explicit EFileLauncherException(const QString &Path)
        : ENimbrelException(QStringLiteral("Failed to open: ") + Path)
    {
    }
};

// What one run gave.
struct TProcessResult
{
    QByteArray StdOut;  // at most the output limit
    int ExitStatus = -1;  // exit code of a normal end, -1 otherwise
    bool Started = false;  // the program could be started at all
    bool TimedOut = false;  // stopped at the time limit
    bool Crashed = false;  // ended by a signal (not by us)
    bool OutputOverflow = false;  // stopped because its output passed the limit

    bool Ended() const { return Started && !TimedOut && !Crashed && !OutputOverflow; }
    bool Success() const { return Ended() && ExitStatus == 0; }
};

// Standard output beyond this is not kept (a timed run is stopped there).
inline constexpr qint64 DefaultProcessOutputLimit = qint64(64) * 1024 * 1024;

// The shared step: runs Path with Args, standard input empty and standard
// error dropped, and collects standard output. A TimeoutMs below 0 waits
// without limit; otherwise the child is killed when the limit passes. Output
// past OutputLimit stops the child (StopOnOverflow) or is read and dropped.
// Never raises.
TProcessResult RunProcessWithTimeout(const QString &Path, const QStringList &Args, qint64 TimeoutMs,
    qint64 OutputLimit = DefaultProcessOutputLimit, bool StopOnOverflow = true);

class TFileLauncher
{
public:
    // Runs the program and waits at most TimeoutSeconds for it. A time-out,
    // a crash, too much output or an exit status other than 0 raises
    // EFileLauncherException unless NoRaise; with NoRaise the output captured
    // so far is returned. A program that cannot be started raises always.
    static QString RunAndWait(
        const QString &Path, const QStringList &Args, qint32 TimeoutSeconds, bool NoRaise = false);

    // Runs the program with one argument, without a time limit, and waits
    // until it ends; raises EFileLauncherException when it cannot be started
    // or ends with a status other than 0. Output beyond the default limit is
    // read and dropped (the program is not stopped for it).
    static QString Open(const QString &Path, const QString &Arg);

    // Standard output as text: UTF-8, or the system code page when the
    // bytes are not valid UTF-8.
    static QString DecodeOutput(const QByteArray &Bytes);
};
