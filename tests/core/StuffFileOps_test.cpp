/*
 * Runs the file operations against real files in a temporary folder and checks both what they
 * report and what is left on disk. A rename, move or copy goes through PerformFileOperation, which
 * fills a result with status, message and system text, and RevertFileOperation undoes it given the
 * current path first and the original path second. The rule behind most cases is that a failure
 * changes neither source nor target and that an existing target is not replaced. Smaller tests
 * cover name building, status codes, time stamps, the trash and the tick counter. Cases that need
 * a second file system use /dev/shm and are skipped where it cannot be written.
 */
#include <gtest/gtest.h>

#include "core/PlatformUtils.h"
#include "core/StuffFileOps.h"
#include "support/FileFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cmath>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <QFileInfo>
#include <QMap>

namespace {

// Gives the path as the bytes that the system calls expect. The array is a temporary, so
// constData() may only be used within the same call and not stored.
QByteArray N(const QString &P) { return QFile::encodeName(P); }

// Builds a day count from local wall-clock time: whole days since 1899-12-30 plus the elapsed
// fraction of the day. Noon on 2024-05-01 gives 45413 + 43200000 / 86400000 = 45413.5.
TDateTime Local(int Y, int Mo, int D, int H, int Mi, int S)
{
    const QDateTime Dt(QDate(Y, Mo, D), QTime(H, Mi, S));
    return double(QDate(1899, 12, 30).daysTo(Dt.date())) + Dt.time().msecsSinceStartOfDay() / 86400000.0;
}

struct timespec MTime(const QString &Path)
{
    // Zeroed first because the result of stat is not checked: a path that cannot be read then
    // yields time 0 instead of random memory.
    struct stat St {};
    ::stat(N(Path).constData(), &St);
    return St.st_mtim;
}

// Each test gets a new fixture object and so a folder of its own, which is removed with it. The
// members are public because the setup lambdas in the operations table reach them through a plain
// FileOps reference.
class FileOps : public ::testing::Test
{
public:
    QTemporaryDir Dir{QStringLiteral("/tmp/nimbrel-ops-XXXXXX")};
    QString P(const QString &Rel) const { return Dir.path() + "/" + Rel; }
};

TEST(BatchModes, KeysCaptionsAndErrors)
{
    const struct { TBatchMode Mode; const char *Key; } Table[] = {
        {bmRename, "Rename"}, {bmMove, "Move"}, {bmCopy, "Copy"}};
    for (const auto &Row : Table) {
        EXPECT_EQ(BatchModeToKey(Row.Mode), QLatin1String(Row.Key));
        EXPECT_EQ(KeyToBatchMode(QLatin1String(Row.Key)), Row.Mode);
        // Keys are matched without regard to case, so "RENAME" and "rename" both give bmRename.
        EXPECT_EQ(KeyToBatchMode(QString::fromLatin1(Row.Key).toUpper()), Row.Mode);
        EXPECT_EQ(KeyToBatchMode(QString::fromLatin1(Row.Key).toLower()), Row.Mode);
        EXPECT_FALSE(BatchModeToCaption(Row.Mode).isEmpty());
    }
    try {
        // The message quotes the key in lower case, whatever case the caller used.
        KeyToBatchMode(QStringLiteral("Duplicate"));
        FAIL();
    } catch (const EBatchModeError &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Batch mode not recognized (duplicate)"));
    }
    try {
        BatchModeToKey(TBatchMode(3));
        FAIL();
    } catch (const EBatchModeError &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Unknown batch mode (3)"));
    }
    EXPECT_THROW(BatchModeToCaption(TBatchMode(7)), EBatchModeError);
    // A mode outside the enumeration is thrown as an exception; it does not come back as a status
    // code.
    EXPECT_THROW(PerformFileOperation(TBatchMode(3), "/tmp/a", "/tmp/b"), EBatchModeError);
    EXPECT_THROW(RevertFileOperation(TBatchMode(3), "/tmp/a", "/tmp/b"), EBatchModeError);
}

TEST(StatusCodes, PassingAndOkVariants)
{
    // The range runs past the known codes on both sides, so the gaps are checked as well: 126 must
    // not pass although 125 and 127 do. The codes 128 to 130 satisfy both functions.
    for (int Code = 95; Code <= 135; ++Code) {
        const bool Passes = Code == 100 || Code == 115 || Code == 122 || Code == 125 || Code == 127
                            || Code == 128 || Code == 129 || Code == 130;
        EXPECT_EQ(IsSuccessCode(Code), Passes) << Code;
        EXPECT_EQ(IsOkVariantCode(Code), Code >= 128 && Code <= 130) << Code;
    }
}

TEST(NameCleanup, TrailingDotsThenControls)
{
    // Dots are cut at the end only, and before the control characters go; those are removed
    // anywhere in the name. So "na\tme." first loses its dot and then the tab inside.
    const struct { const char *In; const char *Out; } Table[] = {
        {"name...", "name"},
        {"na\tme.", "name"},
        {"name.\t", "name."},   // the dot was not last when the dots went
        {"...", ""},
        {"a.b", "a.b"},
        {"\x01x\x1f", "x"},
        {"plain caf\xe9 \x7f", "plain caf\xe9 \x7f"},   // nothing to trim: DEL and letters past ASCII stay
        {"", ""},
    };
    for (const auto &Row : Table)
        EXPECT_EQ(TrimTrailingDotsAndControls(QString::fromLatin1(Row.In)), QLatin1String(Row.Out)) << Row.In;
}

TEST_F(FileOps, UniqueNamesSkipEveryKindOfEntry)
{
    // A free name comes back unchanged; numbering starts at 2 only once the name is taken.
    EXPECT_EQ(MakeUniqueFileName(P("a.txt")), P("a.txt"));
    WriteFile(P("a.txt"), "1");
    EXPECT_EQ(MakeUniqueFileName(P("a.txt")), P("a2.txt"));
    WriteFile(P("a2.txt"), "2");
    EXPECT_EQ(MakeUniqueFileName(P("a.txt")), P("a3.txt"));
    // A folder or a dangling symlink takes a name as much as a file does.
    QDir().mkpath(P("a3.txt"));
    // The link points to nothing, so a check that follows links would call a4.txt free. The entry
    // itself has to be looked at.
    ASSERT_EQ(::symlink("nowhere", N(P("a4.txt")).constData()), 0);
    EXPECT_EQ(MakeUniqueFileName(P("a.txt")), P("a5.txt"));
    WriteFile(P("readme"), "r");
    EXPECT_EQ(MakeUniqueFileName(P("readme")), P("readme2"));
    WriteFile(P("arch.tar.gz"), "t");
    // The number goes before the last extension only, which is why it lands after "tar". A name
    // without an extension, like readme above, gets it at the end.
    EXPECT_EQ(MakeUniqueFileName(P("arch.tar.gz")), P("arch.tar2.gz"));
}

TEST_F(FileOps, NameLengthIsTheFolderLimitInBytes)
{
    EXPECT_TRUE(FileNameFitsFolder(Dir.path(), QString(255, 'a')));
    EXPECT_FALSE(FileNameFitsFolder(Dir.path(), QString(256, 'a')));
    // 128 two-byte letters are 256 bytes: too long although 128 characters.
    EXPECT_TRUE(FileNameFitsFolder(Dir.path(), QString(127, QChar(0xE9))));
    EXPECT_FALSE(FileNameFitsFolder(Dir.path(), QString(128, QChar(0xE9))));
    // A folder that has not been made yet must still give an answer, since a move or copy may
    // create its target folder.
    EXPECT_TRUE(FileNameFitsFolder(P("not/there/yet"), QString(255, 'a')));
}

TEST_F(FileOps, PerformReportsStatusCodesAndNeverReplaces)
{
    // One case: Setup prepares the empty folder, then Mode is run from Source to Target. Status is
    // the expected code, where 100 stands for success, 101 for a general failure, 105 for a target
    // that is taken and 123 for a folder that would have to cross file systems.
    struct TRow
    {
        const char *Name;
        TBatchMode Mode;
        std::function<void(FileOps &)> Setup;
        const char *Source;
        QString Target;   // relative, or absolute for another file system
        int Status;
    };
    const bool HaveShm = ::access("/dev/shm", W_OK) == 0;
    QTemporaryDir Shm(QStringLiteral("/dev/shm/nimbrel-ops-XXXXXX"));
    const TRow Rows[] = {
        // A rename stays in its folder: a failed one must not leave a new folder behind.
        {"rename never creates a folder", bmRename, [](auto &F) { WriteFile(F.P("a"), "A"); }, "a", "sub/deeper/b",
         101},
        {"move into a new folder", bmMove, [](auto &F) { WriteFile(F.P("a"), "A"); }, "a", "sub/deeper/b", 100},
        // What a lossy decoding leaves names another file: never acted on.
        {"source read back as U+FFFD", bmRename,
         [](auto &F) { WriteFile(F.P(QString::fromUtf8("a\xEF\xBF\xBD")), "A"); }, "a\xEF\xBF\xBD", "b", 101},
        {"target with U+FFFD", bmRename, [](auto &F) { WriteFile(F.P("a"), "A"); }, "a",
         QString::fromUtf8("b\xEF\xBF\xBD"), 101},
        {"copy from a named pipe", bmCopy, [](auto &F) { ::mkfifo(N(F.P("pipe")).constData(), 0600); }, "pipe", "b",
         101},
        {"rename onto a file", bmRename,
         [](auto &F) { WriteFile(F.P("a"), "A"); WriteFile(F.P("b"), "B"); }, "a", "b", 105},
        {"move onto an empty folder", bmMove,
         [](auto &F) { WriteFile(F.P("a"), "A"); QDir().mkpath(F.P("b")); }, "a", "b", 105},
        {"copy onto a file", bmCopy,
         [](auto &F) { WriteFile(F.P("a"), "A"); WriteFile(F.P("b"), "B"); }, "a", "b", 105},
        {"copy", bmCopy, [](auto &F) { WriteFile(F.P("a"), "A"); }, "a", "out/b", 100},
        {"missing source", bmRename, [](auto &) {}, "gone", "b", 101},
        {"rename in its folder", bmRename, [](auto &F) { WriteFile(F.P("a"), "A"); }, "a", "b", 100},
        {"move within its folder", bmMove, [](auto &F) { WriteFile(F.P("a"), "A"); }, "a", "b", 100},
        {"rename onto its own hard link", bmRename,
         [](auto &F) {
             // Both names now belong to one file. The system's rename does nothing in that
             // situation and still reports success, leaving both names in place, so the operation
             // has to detect it and answer 105.
             WriteFile(F.P("a"), "A");
             ::link(N(F.P("a")).constData(), N(F.P("b")).constData());
         },
         "a", "b", 105},
        {"same path", bmRename, [](auto &F) { WriteFile(F.P("a"), "A"); }, "a", "a", 100},
        {"folder to another file system", bmMove, [](auto &F) { WriteFile(F.P("d/x"), "X"); }, "d",
         HaveShm ? Shm.path() + "/d" : QString(), 123},
        {"file to another file system", bmMove, [](auto &F) { WriteFile(F.P("f"), "F"); }, "f",
         HaveShm ? Shm.path() + "/f" : QString(), 100},
    };
    // Each case also through an open folder (what a batch does): the same results.
    TOpenFolder Folder;
    // Holds the system text of each case by name. The first pass fills it, and the second pass,
    // through the open folder, must produce the same text.
    QMap<QString, QString> Reasons;
    const size_t Count = std::size(Rows);
    // Walks the table twice. With 16 rows, cases 0 to 15 run by path alone, and case 16 is row 0
    // again, this time with Through set.
    for (size_t Case = 0; Case < 2 * Count; ++Case) {
        const bool Through = Case >= Count;
        const TRow &Row = Rows[Case % Count];
        SCOPED_TRACE(std::string(Row.Name) + (Through ? " (open folder)" : ""));
        if (Row.Target.isEmpty())
            continue;   // no tmpfs here
        // Removing also deletes the folder itself, so it has to be made again before Setup writes
        // into it. Without this, files from the previous case would count as taken targets.
        QDir(Dir.path()).removeRecursively();
        QDir().mkpath(Dir.path());
        if (Shm.isValid()) {
            QDir(Shm.path()).removeRecursively();
            QDir().mkpath(Shm.path());
        }
        Row.Setup(*this);
        const QString From = P(QString::fromUtf8(Row.Source));
        const QString To = Row.Target.startsWith('/') ? Row.Target : P(Row.Target);
        // The test's own reader must not wait on the pipe either.
        const auto Bytes = [](const QString &Path) { return QFileInfo(Path).isFile() ? ReadFile(Path) : QByteArray(); };
        // Both contents are taken before the operation, since they are what a failed case is
        // compared with afterwards.
        const QByteArray SourceBytes = Bytes(From);
        const QByteArray TargetBytes = ReadFile(To);
        TFileOpResult R;
        const bool Ok = Through ? PerformFileOperation(Row.Mode, From, To, &R, &Folder)
                                : PerformFileOperation(Row.Mode, From, To, &R);
        Folder.Close();   // the next case makes the folder again
        if (Through)
            EXPECT_EQ(R.SystemText, Reasons.value(QString::fromUtf8(Row.Name)));
        Reasons[QString::fromUtf8(Row.Name)] = R.SystemText;
        EXPECT_EQ(Ok, Row.Status == 100);
        EXPECT_EQ(R.StatusCode, Row.Status) << R.SystemText.toStdString();
        EXPECT_EQ(R.Message.isEmpty(), Ok);
        // The same-path case succeeds without doing anything, so its source still exists. It is
        // left out here because the check below expects the source of a rename to be gone.
        if (Ok && From != To) {
            EXPECT_EQ(ReadFile(To), SourceBytes);
            EXPECT_EQ(Exists(From), Row.Mode == bmCopy);
        } else if (!Ok) {
            // After a failure both sides must read as before: the source is still there and the
            // target was neither replaced nor cut short.
            EXPECT_EQ(Bytes(From), SourceBytes);
            EXPECT_EQ(ReadFile(To), TargetBytes);
        }
        EXPECT_FALSE(Row.Mode == bmRename && !Ok && QFileInfo::exists(P("sub")));
        // Looks for working files left in the folder. Their names start with a dot, so the listing
        // finds them only with the Hidden flag.
        EXPECT_TRUE(QDir(Dir.path()).entryList({".nimbrel-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }
}

// A copy killed at any point leaves nothing under the real name but the
// whole file (only a hidden ".nimbrel-*.tmp" may be left).
TEST_F(FileOps, KilledCopyNeverLeavesAPartialFile)
{
    // 48 << 20 is 50331648 bytes, large enough for a kill after a few milliseconds to land in the
    // middle of the copy.
    const QByteArray Big(48 << 20, 'c');
    WriteFile(P("big"), Big);
    int Partial = 0, Whole = 0;
    // The delay grows by 15 ms per run, from 5 ms to 80 ms, so the kill hits different stages.
    // Each run has its own target name, because a whole copy from an earlier run would make the
    // next one fail.
    for (int Run = 0; Run < 6; ++Run) {
        const QString To = P(QStringLiteral("out/copy%1").arg(Run));
        const pid_t Child = ::fork();
        ASSERT_GE(Child, 0);
        // The child must leave through _exit. If it returned from the test, its copy of the
        // fixture would be destroyed and would delete the temporary folder while the parent still
        // uses it.
        if (Child == 0)
            ::_exit(PerformFileOperation(bmCopy, P("big"), To) ? 0 : 1);
        ::usleep(useconds_t(5000 + Run * 15000));
        ::kill(Child, SIGKILL);
        ::waitpid(Child, nullptr, 0);
        // The child has been waited for by now, so nothing writes any more. A missing target is a
        // valid outcome and counts as neither whole nor partial.
        if (QFileInfo::exists(To)) {
            if (QFileInfo(To).size() == Big.size() && ReadFile(To) == Big)
                ++Whole;
            else
                ++Partial;
        }
    }
    EXPECT_EQ(Partial, 0) << Whole << " whole copies";
}

TEST_F(FileOps, RevertNeverDeletesTheOnlyCopyOrReplaces)
{
    // Copy, then undo: the copy goes while it matches its original.
    WriteFile(P("orig"), "content");
    ASSERT_TRUE(PerformFileOperation(bmCopy, P("orig"), P("out/copy")));
    EXPECT_TRUE(RevertFileOperation(bmCopy, P("out/copy"), P("orig")));
    EXPECT_FALSE(Exists(P("out/copy")));
    EXPECT_EQ(ReadFile(P("orig")), "content");

    // The copy was edited since: it is the user's work now and stays.
    ASSERT_TRUE(PerformFileOperation(bmCopy, P("orig"), P("copy2")));
    // The new text has the same length as the old one, so comparing sizes is not enough to notice
    // the edit.
    WriteFile(P("copy2"), "CONTENT");
    TFileOpResult R;
    EXPECT_FALSE(RevertFileOperation(bmCopy, P("copy2"), P("orig"), &R));
    EXPECT_EQ(R.StatusCode, 101);
    EXPECT_EQ(ReadFile(P("copy2")), "CONTENT");

    // The original is gone: the copy is all there is.
    ASSERT_TRUE(PerformFileOperation(bmCopy, P("orig"), P("copy3")));
    ASSERT_EQ(::unlink(N(P("orig")).constData()), 0);
    EXPECT_FALSE(RevertFileOperation(bmCopy, P("copy3"), P("orig")));
    EXPECT_EQ(ReadFile(P("copy3")), "content");

    // A record that names the original as its own copy deletes nothing.
    WriteFile(P("self"), "self");
    EXPECT_FALSE(RevertFileOperation(bmCopy, P("self"), P("self")));
    // The same file spelled differently: comparing the two paths as plain strings would miss that
    // they are one.
    EXPECT_FALSE(RevertFileOperation(bmCopy, P("self"), Dir.path() + "/./self"));
    EXPECT_EQ(ReadFile(P("self")), "self");

    // Renaming back onto a name taken meanwhile fails and keeps both.
    WriteFile(P("old"), "old");
    ASSERT_TRUE(PerformFileOperation(bmRename, P("old"), P("new")));
    WriteFile(P("old"), "someone else");
    EXPECT_FALSE(RevertFileOperation(bmRename, P("new"), P("old"), &R));
    // The undo reports a taken name with the same code as the forward operation.
    EXPECT_EQ(R.StatusCode, 105);
    EXPECT_EQ(ReadFile(P("new")), "old");
    EXPECT_EQ(ReadFile(P("old")), "someone else");

    // Back into a folder that was removed meanwhile: it is made again.
    WriteFile(P("gone/x"), "x");
    ASSERT_TRUE(PerformFileOperation(bmMove, P("gone/x"), P("here/x")));
    ASSERT_TRUE(QDir(P("gone")).removeRecursively());
    EXPECT_TRUE(RevertFileOperation(bmMove, P("here/x"), P("gone/x")));
    EXPECT_EQ(ReadFile(P("gone/x")), "x");
}

TEST_F(FileOps, PlatformCopyKeepsTimeAndRefusesExistingTargets)
{
    WriteFile(P("src"), "source");
    WriteFile(P("dst"), "target");
    // The first entry is the access time and the second the modification time. They differ, so a
    // copy that mixed them up would fail the check for 1100000000 below.
    const struct timespec Old[2] = {{1000000000, 0}, {1100000000, 0}};
    ::utimensat(AT_FDCWD, N(P("src")).constData(), Old, 0);
    EXPECT_FALSE(TPlatformUtils::CopyFile(P("src"), P("dst")));
    EXPECT_EQ(ReadFile(P("dst")), "target");
    EXPECT_TRUE(TPlatformUtils::CopyFile(P("src"), P("copy")));
    EXPECT_EQ(ReadFile(P("copy")), "source");
    EXPECT_EQ(MTime(P("copy")).tv_sec, 1100000000);
    EXPECT_FALSE(TPlatformUtils::InNameList(Dir.path()));
}

TEST_F(FileOps, FileTimesAndTheCreationTime)
{
    WriteFile(P("f"), "f");
    // The odd second matters: the SetFileDate check at the end relies on it being rounded down.
    const TDateTime When = Local(2024, 5, 1, 10, 0, 1);
    const double WhenUnix = TPlatformUtils::DateTimeToUnix(When);

    // Modified and accessed are written; 0 leaves a time alone.
    TPlatformUtils::SetFileTimes(P("f"), 0, When, When);
    struct stat St {};
    ::stat(N(P("f")).constData(), &St);
    EXPECT_EQ(St.st_mtim.tv_sec, time_t(WhenUnix));
    EXPECT_EQ(St.st_atim.tv_sec, time_t(WhenUnix));

    // A creation time other than the file's own cannot be written: the
    // caller hears of it, after the other two times were set.
    struct statx Sx {};
    // statx can succeed without knowing the creation time, so the mask has to be checked too. File
    // systems that do not record it skip this block.
    const bool HasBirth = ::statx(AT_FDCWD, N(P("f")).constData(), 0, STATX_BTIME, &Sx) == 0
                          && (Sx.stx_mask & STATX_BTIME);
    if (HasBirth) {
        const TDateTime Later = Local(2023, 1, 2, 3, 4, 5);
        // The creation time is the first of the three. The modification time is read after the
        // exception to show that the other times were written in spite of it.
        EXPECT_THROW(TPlatformUtils::SetFileTimes(P("f"), When, Later, Later), ECreationTimeNotSet);
        EXPECT_EQ(MTime(P("f")).tv_sec, time_t(TPlatformUtils::DateTimeToUnix(Later)));
        // The file's own creation time is no change and passes.
        const TDateTime Birth = TPlatformUtils::UnixToDateTime(double(Sx.stx_btime.tv_sec));
        // Birth is built from whole seconds only, so a difference below one second must not count
        // as a change.
        EXPECT_NO_THROW(TPlatformUtils::SetFileTimes(P("f"), Birth, When, When));
    }

    try {
        TPlatformUtils::SetFileTimes(P("missing"), 0, When, When);
        FAIL();
    } catch (const EPlatformUtilsError &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Could not change timestamp"));
    }

    // SetFileDate keeps the DOS date's two-second steps, for folders too.
    QDir().mkpath(P("d"));
    TPlatformUtils::SetFileDate(P("d"), When);
    // 10:00:01 cannot be held in two-second steps and becomes 10:00:00, one second less than asked
    // for.
    EXPECT_EQ(MTime(P("d")).tv_sec, time_t(WhenUnix) - 1);
    TPlatformUtils::SetFileDate(P("missing"), When);   // reports nothing
}

TEST_F(FileOps, RecycleBinUsesTheTrashAndNeverDeletes)
{
    try {
        TPlatformUtils::MoveToRecycleBin(P("missing"));
        FAIL();
    } catch (const EPlatformUtilsError &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("File or directory does not exist: ") + P("missing"));
    }
    // The data folder does not exist yet; it must be made, not "./files".
    const QByteArray Saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", N(P("data/home")));
    WriteFile(P("victim.txt"), "precious");
    // The checks up to the restore use EXPECT, which carries on after a failure. An ASSERT would
    // return early and leave the variable changed.
    EXPECT_NO_THROW(TPlatformUtils::MoveToRecycleBin(P("victim.txt")));
    EXPECT_FALSE(Exists(P("victim.txt")));
    EXPECT_EQ(ReadFile(P("data/home/Trash/files/victim.txt")), "precious");
    EXPECT_FALSE(Exists(QDir::currentPath() + "/files/victim.txt"));
    // A null value means the variable was not set at all; it is then removed again instead of
    // being set to an empty string.
    if (Saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", Saved);
}

TEST(TickCount, IsMonotonicMilliseconds)
{
    const quint64 A = TPlatformUtils::TickCount();
    QThread::msleep(20);
    const quint64 B = TPlatformUtils::TickCount();
    // One millisecond of slack below the sleep allows for rounding. The difference is unsigned, so
    // a counter that ran backwards would wrap to a huge number and break the upper bound, as would
    // one counting microseconds, with about 20000.
    EXPECT_GE(B - A, 19u);
    EXPECT_LT(B - A, 5000u);
}

} // namespace

namespace {

// A move across file systems takes the extended attributes along; where the
// target cannot hold them the move stands and the result says so.
TEST_F(FileOps, MoveAcrossFileSystemsKeepsExtendedAttributes)
{
    if (::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no writable /dev/shm (tmpfs) to move to";
    QTemporaryDir Shm(QStringLiteral("/dev/shm/nimbrel-ops-XXXXXX"));
    WriteFile(P("tagged"), "T");
    if (::setxattr(N(P("tagged")).constData(), "user.nimbrel.tag", "red", 3, 0) != 0)
        GTEST_SKIP() << "this file system takes no user attributes";
    WriteFile(Shm.path() + "/probe", "");
    // Whether tmpfs accepts user attributes depends on the system, so a probe file decides which
    // of the two outcomes below is expected.
    const bool TargetTakesThem = ::setxattr(N(Shm.path() + "/probe").constData(), "user.p", "1", 1, 0) == 0;

    TFileOpResult R;
    const QString To = Shm.path() + "/tagged";
    ASSERT_TRUE(PerformFileOperation(bmMove, P("tagged"), To, &R));
    EXPECT_EQ(ReadFile(To), "T");
    EXPECT_FALSE(Exists(P("tagged")));
    // Zeroed so that a missing attribute, with Len at -1, reads as an empty string and fails the
    // comparison instead of running past the buffer.
    char Value[16] = {};
    const ssize_t Len = ::getxattr(N(To).constData(), "user.nimbrel.tag", Value, sizeof Value);
    if (TargetTakesThem) {
        EXPECT_EQ(QByteArray(Value, int(Len)), "red");
        EXPECT_TRUE(R.Note.isEmpty()) << R.Note.toStdString();
    } else {
        EXPECT_FALSE(R.Note.isEmpty());
    }
}

} // namespace
