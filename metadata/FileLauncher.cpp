/*
 * Runs a child program to its end, collects its standard output and turns it into text. Both
 * launch methods go through RunProcessWithTimeout, which reports the outcome in a TProcessResult;
 * they turn bad outcomes into exceptions and hand the bytes to DecodeOutput. Killing is left to
 * KillGroup, which must be told whether the child has a process group of its own.
 */
#include "metadata/FileLauncher.h"

#include "metadata/ReaderHelpers.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringDecoder>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A negative pid makes kill() hit a whole group, and the child leads one only if it called
// setpgid. Pid is checked because processId() is 0 once the child has ended, and kill(0) would
// signal the caller's own group.
void KillGroup(QProcess &P, bool OwnGroup)
{
    const qint64 Pid = P.processId();
    if (OwnGroup && Pid > 0)
        ::kill(-pid_t(Pid), SIGKILL);
    P.kill();
    P.waitForFinished(5000);
}

}  // namespace

TProcessResult RunProcessWithTimeout(
    const QString &Path, const QStringList &Args, qint64 TimeoutMs, qint64 OutputLimit, bool StopOnOverflow)
{
    TProcessResult R;
    QProcess P;
    P.setProgram(Path);
    P.setArguments(Args);
    P.setStandardInputFile(QProcess::nullDevice());
    P.setStandardErrorFile(QProcess::nullDevice());
    const bool OwnGroup = TimeoutMs >= 0;
    if (OwnGroup)
        P.setChildProcessModifier([] { ::setpgid(0, 0); });
    P.start(QIODevice::ReadOnly);
    if (!P.waitForStarted(30000)) {
        if (P.state() != QProcess::NotRunning)
            KillGroup(P, OwnGroup);
        return R;
    }
    R.Started = true;

    QElapsedTimer Clock;
    Clock.start();
    bool Dropping = false;
    auto Collect = [&] {
        const QByteArray Chunk = P.readAllStandardOutput();
        if (Dropping || Chunk.isEmpty())
            return;
        const qint64 Room = OutputLimit - R.StdOut.size();
        // With a limit of 10, 8 bytes held and a chunk of 5, Room is 2: two bytes are kept.
        // Without StopOnOverflow later chunks are still read, so a full pipe does not block the
        // child.
        if (Chunk.size() > Room) {
            R.StdOut.append(Chunk.constData(), qsizetype(qMax<qint64>(Room, 0)));
            R.OutputOverflow = StopOnOverflow;
            Dropping = true;
        } else {
            R.StdOut.append(Chunk);
        }
    };

    while (P.state() != QProcess::NotRunning) {
        // Returns as soon as a chunk (at most one pipe's worth) was read, so
        // the output limit holds within one chunk. It returns at once when
        // the child has closed its output: then only its end is awaited.
        const qint64 Before = Clock.elapsed();
        if (!P.waitForReadyRead(100) && P.state() != QProcess::NotRunning && Clock.elapsed() - Before < 50)
            P.waitForFinished(100);
        Collect();
        if (R.OutputOverflow) {
            KillGroup(P, OwnGroup);
            return R;
        }
        // The state is tested again so that a child that ended during the last wait does not count
        // as timed out.
        if (TimeoutMs >= 0 && Clock.elapsed() > TimeoutMs && P.state() != QProcess::NotRunning) {
            R.TimedOut = true;
            KillGroup(P, OwnGroup);
            return R;
        }
    }
    Collect();
    if (R.OutputOverflow)
        return R;
    if (P.exitStatus() == QProcess::CrashExit)
        R.Crashed = true;
    else
        R.ExitStatus = P.exitCode();
    return R;
}

QString TFileLauncher::RunAndWait(const QString &Path, const QStringList &Args, qint32 TimeoutSeconds, bool NoRaise)
{
    // Widened first, since 3,000,000 s in milliseconds overflows 32 bits. A negative limit becomes
    // 0, because below 0 would mean no limit.
    const TProcessResult R = RunProcessWithTimeout(Path, Args, qint64(qMax(TimeoutSeconds, 0)) * 1000);
    if (!R.Started || (!R.Success() && !NoRaise))
        throw EFileLauncherException(Path);
    return DecodeOutput(R.StdOut);
}

QString TFileLauncher::Open(const QString &Path, const QString &Arg)
{
    const TProcessResult R = RunProcessWithTimeout(Path, QStringList {Arg}, -1, DefaultProcessOutputLimit, false);
    if (!R.Success())
        throw EFileLauncherException(Path);
    return DecodeOutput(R.StdOut);
}

QString TFileLauncher::DecodeOutput(const QByteArray &Bytes)
{
    QStringDecoder Utf8(QStringDecoder::Utf8);
    QString Text = Utf8.decode(Bytes);
    if (Utf8.hasError())
        return SysCPToUTF8(Bytes);
    return Text;
}
