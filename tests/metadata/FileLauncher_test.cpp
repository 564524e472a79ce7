/*
 * Runs real child processes through TFileLauncher and RunProcessWithTimeout and checks arguments,
 * exit status, output, time limit and output limit. Most tests build a small shell program with
 * Script and pass it to /bin/sh, so the child's behaviour is visible in the test itself.
 * RunProcessWithTimeout reports what happened in a TProcessResult, while RunAndWait and Open
 * return the decoded output or throw EFileLauncherException. The tests need a Unix system with
 * /bin/sh and, for the check on leftover processes, /proc.
 */
#include "metadata/FileLauncher.h"

#include "metadata/ReaderHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace {

const QString Sh = QStringLiteral("/bin/sh");

// A shell program run as the child (the launcher itself never uses a shell).
QStringList Script(const QString &Body, const QStringList &Args = {})
{
    // With -c, the shell takes the first word after the program as $0. The word "child" fills that
    // place, so Args start at $1 and "$@" holds exactly Args.
    QStringList A{QStringLiteral("-c"), Body, QStringLiteral("child")};
    A.append(Args);
    return A;
}

// A process that is gone or only waits to be reaped.
bool ProcessGone(qint64 Pid)
{
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH means it does not;
    // another error, such as a missing permission, means it does.
    if (::kill(pid_t(Pid), 0) != 0)
        return errno == ESRCH;
    QFile Stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!Stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray Line = Stat.readAll();
    // The state letter follows the program name, which stands in brackets and may itself hold
    // spaces or brackets, hence the search from the end. In "123 (sleep) Z" the last bracket is at
    // 10 and the state at 12.
    const qsizetype Close = Line.lastIndexOf(')');
    return Close > 0 && Line.mid(Close + 2, 1) == "Z";
}

TEST(FileLauncher, ArgumentsReachTheChildUnchanged)
{
    // Names that a shell or a command-line parser would split, expand or
    // read as options arrive as they were given, one argument each.
    const QStringList Args{QStringLiteral("-evil.jpg"), QStringLiteral("two words"), QStringLiteral("a\"quote"),
                           QStringLiteral("$(touch pwned)"), QStringLiteral("new\nline"), QStringLiteral("é😀"),
                           QString()};
    // printf repeats its format for each argument and ends each with a zero byte, which no
    // argument can contain. Seven arguments give eight pieces after the split: the last is the
    // empty rest, and the empty seventh argument survives as a piece of its own.
    const QString Out = TFileLauncher::RunAndWait(Sh, Script(QStringLiteral("printf '%s\\0' \"$@\""), Args), 15);
    QStringList Got = Out.split(QChar(0));
    ASSERT_EQ(Got.takeLast(), QString());
    EXPECT_EQ(Got, Args);
}

TEST(FileLauncher, ExitStatusDecidesSuccess)
{
    struct Case {
        const char *Body;
        bool Raises;
    } Cases[] = {
        {"echo fine; exit 0", false},
        {"echo partial; exit 1", true},   // output does not make a failure a success
        {"kill -9 $$", true},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Body);
        const QStringList Args = Script(QString::fromLatin1(C.Body));
        if (C.Raises) {
            EXPECT_THROW(TFileLauncher::RunAndWait(Sh, Args, 15), EFileLauncherException);
        } else {
            EXPECT_EQ(TFileLauncher::RunAndWait(Sh, Args, 15), QStringLiteral("fine\n"));
        }
    }
    // Suppressed, the failure still hands back what was printed.
    EXPECT_EQ(TFileLauncher::RunAndWait(Sh, Script(QStringLiteral("echo partial; exit 1")), 15, true),
              QStringLiteral("partial\n"));
    const TProcessResult R = RunProcessWithTimeout(Sh, Script(QStringLiteral("exit 3")), 15000);
    EXPECT_TRUE(R.Ended());
    EXPECT_EQ(R.ExitStatus, 3);
}

TEST(FileLauncher, MessageNamesTheProgram)
{
    try {
        TFileLauncher::RunAndWait(Sh, Script(QStringLiteral("exit 2")), 15);
        FAIL() << "no exception";
    } catch (const EFileLauncherException &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Failed to open: /bin/sh"));
    }
}

TEST(FileLauncher, ProgramThatCannotStartRaisesEvenWhenSuppressed)
{
    QTemporaryDir Dir;
    const QString Missing = Dir.filePath(QStringLiteral("no-such-program"));
    // Suppression covers a bad exit status, not a program that never ran.
    EXPECT_THROW(TFileLauncher::RunAndWait(Missing, {}, 15, true), EFileLauncherException);
    EXPECT_THROW(TFileLauncher::Open(Missing, QStringLiteral("x")), EFileLauncherException);
    EXPECT_FALSE(RunProcessWithTimeout(Missing, {}, 1000).Started);
}

TEST(FileLauncher, TimeOutStopsTheChildAndWhatItStarted)
{
    QTemporaryDir Dir;
    const QString PidFile = Dir.filePath(QStringLiteral("pid"));
    // The grandchild keeps the output pipe open: only stopping the whole
    // group ends the run.
    const QStringList Args = Script(QStringLiteral("sleep 60 & echo $! > \"$1\"; echo started; wait"), {PidFile});
    const TProcessResult R = RunProcessWithTimeout(Sh, Args, 1000);
    EXPECT_TRUE(R.Started);
    EXPECT_TRUE(R.TimedOut);
    EXPECT_FALSE(R.Success());
    EXPECT_EQ(R.StdOut, QByteArray("started\n"));

    QFile F(PidFile);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    // A file without a number gives 0. The check below must stop that: signal 0 to process 0
    // reaches the test's own group and succeeds, /proc/0/stat does not open, and ProcessGone would
    // report success.
    const qint64 Grandchild = F.readAll().trimmed().toLongLong();
    ASSERT_GT(Grandchild, 0);
    bool Gone = false;
    // The killed process may take a moment to vanish, so this polls for about a second (50 times
    // 20 ms).
    for (int i = 0; i < 50 && !(Gone = ProcessGone(Grandchild)); ++i)
        QThread::msleep(20);
    EXPECT_TRUE(Gone);

    EXPECT_THROW(TFileLauncher::RunAndWait(Sh, Script(QStringLiteral("sleep 60")), 1), EFileLauncherException);
}

TEST(FileLauncher, OutputBeyondTheLimitStopsTheRun)
{
    // An endless writer: the run ends at the limit instead of filling memory.
    const TProcessResult R = RunProcessWithTimeout(Sh, Script(QStringLiteral("while :; do echo yyyyyyyyyyyyyyy; done")),
                                                   60000, 100000);
    EXPECT_TRUE(R.OutputOverflow);
    EXPECT_FALSE(R.TimedOut);
    EXPECT_FALSE(R.Success());
    EXPECT_EQ(R.StdOut.size(), 100000);
}

TEST(FileLauncher, ChildThatClosesItsOutputIsStillAwaited)
{
    // The end of the output is not the end of the child. A launcher that stopped at the closed
    // pipe would miss status 4, which comes 0.3 s later.
    const TProcessResult R =
        RunProcessWithTimeout(Sh, Script(QStringLiteral("echo early; exec >&-; sleep 0.3; exit 4")), 15000);
    EXPECT_TRUE(R.Ended());
    EXPECT_EQ(R.ExitStatus, 4);
    EXPECT_EQ(R.StdOut, QByteArray("early\n"));
}

TEST(FileLauncher, OpenPassesOneArgumentAndWaits)
{
    // Split at the blanks, echo would take -n as its option and print no newline.
    EXPECT_EQ(TFileLauncher::Open(QStringLiteral("/bin/echo"), QStringLiteral("-n one arg")),
              QStringLiteral("-n one arg\n"));
    EXPECT_THROW(TFileLauncher::Open(QStringLiteral("/bin/false"), QString()), EFileLauncherException);
}

TEST(FileLauncher, OutputThatIsNotUtf8IsReadInTheSystemCodePage)
{
    SetSysCodePage(QStringLiteral("cp1252"));
    EXPECT_EQ(TFileLauncher::DecodeOutput(QByteArray("caf\xc3\xa9")), QStringLiteral("café"));
    // A lone e9 before a blank is not valid UTF-8, so the bytes are read as cp1252, where e9 is é
    // and 80 is €.
    EXPECT_EQ(TFileLauncher::DecodeOutput(QByteArray("caf\xe9 \x80")), QStringLiteral("café €"));
    ReaderHelpersInit();
}

} // namespace
