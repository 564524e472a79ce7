/*
 * Checks that moves and copies refuse an occupied target with an errno value, carry content, mode
 * and times over, and leave no temporary file behind. Rename and copy run through tables of cases,
 * repeated for each placement, so the same rows are tried within one file system and across two;
 * the remaining tests work mainly in a single folder. A table row is set up, its contents are
 * counted, the call is made, and the contents are counted again and compared. The helpers look at
 * the disk themselves instead of relying on the functions under test.
 */
#include <gtest/gtest.h>

#include "platform/NoReplace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

QByteArray N(const QString &P) { return QFile::encodeName(P); }

// Makes missing parent folders too. The mode is set by chmod because the umask could trim it at
// creation, and the times come last because writing would move them. The half second in the
// modification time shows whether a move or copy keeps nanoseconds.
void WriteFile(const QString &Path, const QByteArray &Data, mode_t Mode = 0640)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly)) << Path.toStdString();
    F.write(Data);
    F.close();
    ::chmod(N(Path).constData(), Mode);
    // A fixed, old modification time, so that "kept" is visible.
    struct timespec T[2] = {{1000000000, 0}, {1200000000, 500000000}};
    ::utimensat(AT_FDCWD, N(Path).constData(), T, 0);
}

// A file that cannot be opened reads as empty, the same as an empty file, so the cases here use
// content that is not empty.
QByteArray ReadFile(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Uses lstat, so a dangling symlink counts as an entry although nothing can be opened through it.
bool Exists(const QString &Path)
{
    struct stat St;
    return ::lstat(N(Path).constData(), &St) == 0;
}

// Every file's content under the given folders, hidden ones included.
QMap<QByteArray, int> Contents(const QStringList &Roots)
{
    // Keyed by content, not by path, so a move leaves the map unchanged. With alpha moved, the
    // count stays 1; a lost file drops its key and a copy left behind makes it 2.
    QMap<QByteArray, int> M;
    for (const QString &Root : Roots) {
        QDirIterator It(Root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (It.hasNext())
            ++M[ReadFile(It.next())];
    }
    return M;
}

// The names looked for start with a dot, so the Hidden filter is needed to see them.
QStringList LeftoverTemps(const QStringList &Roots)
{
    QStringList L;
    for (const QString &Root : Roots) {
        QDirIterator It(Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (It.hasNext()) {
            const QString P = It.next();
            if (QFileInfo(P).fileName().startsWith(QLatin1String(".nimbrel-")))
                L << P;
        }
    }
    return L;
}

// Makes a folder read-only for everyone, root included: the immutable flag
// where the file system has it, else the mode bits. Answers the flag's use.
bool MakeReadOnly(const QString &Folder, bool Set)
{
    // True just when the immutable flag was really set. Clearing it answers false, and so does a
    // file system or a user without the right to set it, where the mode bits alone have to do.
    bool Flagged = false;
    const int Fd = ::open(N(Folder).constData(), O_RDONLY | O_DIRECTORY);
    if (Fd >= 0) {
        int Flags = 0;
        if (::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0) {
            // The other flags are read first and kept. When unlocking, the flag has to go before
            // the chmod below, since an immutable folder refuses a change of mode.
            Flags = Set ? (Flags | FS_IMMUTABLE_FL) : (Flags & ~FS_IMMUTABLE_FL);
            Flagged = ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags) == 0 && Set;
        }
        ::close(Fd);
    }
    ::chmod(N(Folder).constData(), Set ? 0555 : 0755);
    return Flagged;
}

bool Writable(const char *Root)
{
    return ::access(Root, W_OK) == 0;
}

// One pair of roots for the source and target folders; Name becomes the suffix of the test's name.
struct TPlacement
{
    const char *Name;
    const char *SourceRoot;
    const char *TargetRoot;
};

// /tmp is on the disk, /dev/shm a tmpfs: the mixed rows cross file systems.
const TPlacement Placements[] = {
    {"disk", "/tmp", "/tmp"},
    {"tmpfs", "/dev/shm", "/dev/shm"},
    {"disk_to_tmpfs", "/tmp", "/dev/shm"},
    {"tmpfs_to_disk", "/dev/shm", "/tmp"},
};

// Gives a test one temporary folder for sources and one for targets, under the roots of its
// placement. A placement with a root that cannot be written is skipped. S and D turn relative
// names into paths in the source and target folder.
class NoReplacePlaced : public ::testing::TestWithParam<TPlacement>
{
public:
    void SetUp() override
    {
        const TPlacement P = GetParam();
        if (!Writable(P.SourceRoot) || !Writable(P.TargetRoot))
            GTEST_SKIP() << "no writable " << P.SourceRoot << " or " << P.TargetRoot;
        Src = std::make_unique<QTemporaryDir>(QString::fromLatin1(P.SourceRoot) + "/nimbrel-src-XXXXXX");
        Dst = std::make_unique<QTemporaryDir>(QString::fromLatin1(P.TargetRoot) + "/nimbrel-dst-XXXXXX");
        ASSERT_TRUE(Src->isValid() && Dst->isValid());
        // The std::string on the left makes this compare the text of the roots and not two
        // pointers.
        Crosses = std::string(P.SourceRoot) != P.TargetRoot;
    }
    // Runs after a skipped SetUp as well, when Src is still null.
    void TearDown() override
    {
        // A read-only row leaves its folder locked.
        if (Src && Exists(Src->path() + "/ro"))
            MakeReadOnly(Src->path() + "/ro", false);
    }
    QString S(const QString &Rel) const { return Src->path() + "/" + Rel; }
    QString D(const QString &Rel) const { return Dst->path() + "/" + Rel; }

protected:
    std::unique_ptr<QTemporaryDir> Src, Dst;
    bool Crosses = false;
};

// Expected is a function because the right answer can depend on the placement and on what Setup
// managed to do, which is known only once it has run.
struct TRenameCase
{
    const char *Name;
    std::function<void(NoReplacePlaced &)> Setup;
    const char *Source;          // under the source folder
    const char *Target;          // under the target folder
    std::function<int(bool Crosses)> Expected;   // errno-style
};

TEST_P(NoReplacePlaced, RenameNeverReplacesAndLosesNothing)
{
    const bool Root = ::geteuid() == 0;
    // Shared by two lambdas of the read-only row: Setup stores how the folder was locked, Expected
    // reads it after the rename. A set flag gives EPERM even for root; with mode bits alone root
    // succeeds and others get EACCES.
    bool Immutable = false;
    const TRenameCase Cases[] = {
        {"file to a free name", [](auto &F) { WriteFile(F.S("a.txt"), "alpha"); }, "a.txt", "new/b.txt",
         [](bool) { return 0; }},
        {"target file exists",
         [](auto &F) { WriteFile(F.S("a.txt"), "alpha"); WriteFile(F.D("b.txt"), "bravo"); }, "a.txt", "b.txt",
         [](bool) { return EEXIST; }},
        {"target folder exists, empty",
         [](auto &F) { WriteFile(F.S("a.txt"), "alpha"); QDir().mkpath(F.D("b.txt")); }, "a.txt", "b.txt",
         [](bool) { return EEXIST; }},
        {"folder onto an existing empty folder",
         [](auto &F) { WriteFile(F.S("dir/x"), "xray"); QDir().mkpath(F.D("other")); }, "dir", "other",
         [](bool) { return EEXIST; }},
        {"folder onto an existing full folder",
         [](auto &F) { WriteFile(F.S("dir/x"), "xray"); WriteFile(F.D("other/y"), "yankee"); }, "dir", "other",
         [](bool) { return EEXIST; }},
        {"dangling symlink at the target",
         [](auto &F) {
             // The link points at a name that does not exist, so a check that follows links would
             // take b.txt for free.
             WriteFile(F.S("a.txt"), "alpha");
             ASSERT_EQ(::symlink(N(F.D("nowhere")).constData(), N(F.D("b.txt")).constData()), 0);
         },
         "a.txt", "b.txt", [](bool) { return EEXIST; }},
        {"folder to a free name", [](auto &F) { WriteFile(F.S("dir/x"), "xray"); }, "dir", "moved",
         [](bool Crosses) { return Crosses ? EXDEV : 0; }},
        {"file out of a read-only folder",
         [&Immutable](auto &F) {
             // The file has to be in place before the folder is locked against new entries.
             WriteFile(F.S("ro/a.txt"), "alpha");
             Immutable = MakeReadOnly(F.S("ro"), true);
         },
         "ro/a.txt", "b.txt", [&](bool) { return Immutable ? EPERM : Root ? 0 : EACCES; }},
        {"missing source", [](auto &) {}, "gone.txt", "b.txt", [](bool) { return ENOENT; }},
    };
    for (const TRenameCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        // A folder left locked by an earlier row has to be opened again, or the clean-up below
        // could not empty it.
        if (Exists(S("ro")))
            MakeReadOnly(S("ro"), false);
        QDir(Src->path()).removeRecursively();
        QDir(Dst->path()).removeRecursively();
        // removeRecursively takes the folder itself away too, so both are made anew for the row.
        QDir().mkpath(Src->path());
        QDir().mkpath(Dst->path());
        C.Setup(*this);
        const QString From = S(C.Source), To = D(C.Target);
        // The row with new/b.txt gets its parent folder here, so the rename is tested without a
        // missing parent.
        if (QString(C.Target).contains('/'))
            QDir().mkpath(QFileInfo(To).absolutePath());
        const QMap<QByteArray, int> Before = Contents({Src->path(), Dst->path()});
        QFileInfo ToBefore(To);
        const bool TargetWasThere = Exists(To);
        // Taken before the call, because after a successful move the source is no longer there to
        // ask.
        struct stat SrcSt {};
        ::lstat(N(From).constData(), &SrcSt);

        const int Err = NoReplaceRename(From, To);

        EXPECT_EQ(Err, C.Expected(Crosses)) << NoReplaceErrorText(Err).toStdString();
        const QMap<QByteArray, int> After = Contents({Src->path(), Dst->path()});
        // Across file systems a move is a copy and a removal, so this catches both a source left
        // behind and a content lost.
        EXPECT_EQ(After, Before) << "every byte is still there, once";
        EXPECT_TRUE(LeftoverTemps({Src->path(), Dst->path()}).isEmpty());
        if (Err == 0) {
            EXPECT_FALSE(Exists(From));
            struct stat DstSt {};
            ASSERT_EQ(::lstat(N(To).constData(), &DstSt), 0);
            EXPECT_EQ(DstSt.st_mode, SrcSt.st_mode);
            if (S_ISREG(SrcSt.st_mode)) {
                // A copy to another file system makes a new file with the current time unless the
                // old times are set on it.
                EXPECT_EQ(DstSt.st_mtim.tv_sec, SrcSt.st_mtim.tv_sec);
                EXPECT_EQ(DstSt.st_mtim.tv_nsec, SrcSt.st_mtim.tv_nsec);
            }
        } else {
            // The source must have survived each failure, except in the row where it never
            // existed.
            EXPECT_EQ(Exists(From), C.Expected(Crosses) != ENOENT);
            EXPECT_EQ(Exists(To), TargetWasThere) << "a failed move leaves no target behind";
            if (TargetWasThere) {
                EXPECT_EQ(QFileInfo(To).isSymLink(), ToBefore.isSymLink());
            }
        }
    }
}

TEST_P(NoReplacePlaced, CopyNeverReplacesAndKeepsTimes)
{
    struct TCopyCase
    {
        const char *Name;
        std::function<void(NoReplacePlaced &)> Setup;
        const char *Source;
        const char *Target;
        int Expected;
    };
    // The expected codes are plain numbers here, since crossing file systems makes no difference
    // to a copy. The first row uses mode 0604, which differs from the helper's default of 0640, to
    // show that the mode comes from the source.
    const TCopyCase Cases[] = {
        {"to a free name", [](auto &F) { WriteFile(F.S("a.txt"), QByteArray(300000, 'q'), 0604); }, "a.txt",
         "b.txt", 0},
        {"target file exists",
         [](auto &F) { WriteFile(F.S("a.txt"), "alpha"); WriteFile(F.D("b.txt"), "bravo"); }, "a.txt", "b.txt",
         EEXIST},
        {"target folder exists",
         [](auto &F) { WriteFile(F.S("a.txt"), "alpha"); QDir().mkpath(F.D("b.txt")); }, "a.txt", "b.txt",
         EEXIST},
        {"dangling symlink at the target",
         [](auto &F) {
             WriteFile(F.S("a.txt"), "alpha");
             ASSERT_EQ(::symlink(N(F.D("nowhere")).constData(), N(F.D("b.txt")).constData()), 0);
         },
         "a.txt", "b.txt", EEXIST},
        {"a folder is not copied", [](auto &F) { WriteFile(F.S("dir/x"), "xray"); }, "dir", "b", EISDIR},
        {"missing source", [](auto &) {}, "gone", "b", ENOENT},
    };
    for (const TCopyCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        QDir(Src->path()).removeRecursively();
        QDir(Dst->path()).removeRecursively();
        QDir().mkpath(Src->path());
        QDir().mkpath(Dst->path());
        C.Setup(*this);
        const QString From = S(C.Source), To = D(C.Target);
        const QMap<QByteArray, int> Before = Contents({Src->path(), Dst->path()});
        const bool TargetWasThere = Exists(To);

        const int Err = NoReplaceCopyFile(From, To);

        EXPECT_EQ(Err, C.Expected) << NoReplaceErrorText(Err).toStdString();
        QMap<QByteArray, int> After = Contents({Src->path(), Dst->path()});
        if (Err == 0) {
            EXPECT_EQ(ReadFile(To), ReadFile(From));
            struct stat A {}, B {};
            ::stat(N(From).constData(), &A);
            ::lstat(N(To).constData(), &B);
            EXPECT_EQ(B.st_mode, A.st_mode);
            EXPECT_EQ(B.st_mtim.tv_sec, A.st_mtim.tv_sec);
            EXPECT_EQ(B.st_mtim.tv_nsec, A.st_mtim.tv_nsec);
            // A successful copy raises the count of its content from 1 to 2; taking one off lets
            // the same comparison serve success and failure.
            --After[ReadFile(To)];
        } else {
            EXPECT_EQ(Exists(To), TargetWasThere);
        }
        EXPECT_EQ(After, Before);
        // Creating b.txt through the dangling link would have made this file.
        EXPECT_FALSE(Exists(D("nowhere"))) << "nothing written through a symlink";
    }
}

// Runs the placed tests once for each row of Placements, with the row's name at the end.
INSTANTIATE_TEST_SUITE_P(Places, NoReplacePlaced, ::testing::ValuesIn(Placements),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// One temporary folder on /tmp for tests that need no second place; P gives paths in it.
class NoReplaceFolder : public ::testing::Test
{
protected:
    QTemporaryDir Dir{QStringLiteral("/tmp/nimbrel-nr-XXXXXX")};
    QString P(const QString &Rel) const { return Dir.path() + "/" + Rel; }
};

TEST_F(NoReplaceFolder, CaseOnlyAndSameEntryRenames)
{
    // Two names that differ in letter case are two files here.
    WriteFile(P("a.txt"), "small");
    EXPECT_EQ(NoReplaceRename(P("a.txt"), P("A.txt")), 0);
    EXPECT_FALSE(Exists(P("a.txt")));
    EXPECT_EQ(ReadFile(P("A.txt")), "small");
    WriteFile(P("a.txt"), "other");
    // Now both spellings exist, so the rename that worked above must be refused.
    EXPECT_EQ(NoReplaceRename(P("a.txt"), P("A.txt")), EEXIST);
    EXPECT_EQ(ReadFile(P("A.txt")), "small");
    EXPECT_EQ(ReadFile(P("a.txt")), "other");

    // The same entry under a second name goes through a temporary name and
    // is taken back when the target does not free itself (a hard link).
    WriteFile(P("x"), "linked");
    ASSERT_EQ(::link(N(P("x")).constData(), N(P("y")).constData()), 0);
    // A plain rename between two hard links of one file does nothing and reports success, so the
    // refusal has to be reported explicitly.
    EXPECT_EQ(NoReplaceRename(P("x"), P("y")), EEXIST);
    EXPECT_EQ(ReadFile(P("x")), "linked");
    EXPECT_EQ(ReadFile(P("y")), "linked");
    EXPECT_TRUE(LeftoverTemps({Dir.path()}).isEmpty());

    // Renaming to the very same path is nothing to do.
    EXPECT_EQ(NoReplaceRename(P("x"), P("x")), 0);
    EXPECT_EQ(ReadFile(P("x")), "linked");
}

// A write that fails half way (here: the file-size limit) leaves no
// partial file, and a move across file systems leaves the source alone.
TEST_F(NoReplaceFolder, FailedWritesLeaveNoPartialFile)
{
    const QByteArray Big(1 << 20, 'b');
    // Written before the limit is lowered, since the limit would stop this write as well.
    WriteFile(P("big"), Big);
    struct rlimit Old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Old), 0);
    // By default the signal ends the process; ignored, it lets the write fail with EFBIG instead.
    const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit Small = Old;
    // Only the soft limit is lowered, so the old value can be restored without privileges. The 1
    // MiB file is sure to run into 64 KiB part way.
    Small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);

    // Results are kept and checked after the limit and the signal handler are restored, so a
    // failed check cannot leave the test with the limit still on.
    const int CopyErr = NoReplaceCopyFile(P("big"), P("copy"));
    QTemporaryDir Shm(QStringLiteral("/dev/shm/nimbrel-nr-XXXXXX"));
    const bool HaveShm = Writable("/dev/shm") && Shm.isValid();
    // Without a writable tmpfs the expected code is filled in, so the check below holds and the
    // move is simply not tried.
    const int MoveErr = HaveShm ? NoReplaceRename(P("big"), Shm.path() + "/big") : EFBIG;

    ::setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, OldHandler);
    EXPECT_EQ(CopyErr, EFBIG);
    EXPECT_FALSE(Exists(P("copy")));
    EXPECT_EQ(MoveErr, EFBIG);
    EXPECT_EQ(ReadFile(P("big")), Big);
    if (HaveShm) {
        EXPECT_FALSE(Exists(Shm.path() + "/big"));
        EXPECT_TRUE(LeftoverTemps({Shm.path()}).isEmpty());
    }
}

TEST_F(NoReplaceFolder, PathsWithNulAreRefused)
{
    WriteFile(P("a"), "alpha");
    // A system call reads a path up to the first NUL, so this one would quietly mean the file a.
    // RemoveFileEntry would then delete it, which the last check rules out.
    const QString Cut = P("a") + QChar(0) + QStringLiteral("b");
    EXPECT_EQ(NoReplaceRename(P("a"), Cut), EINVAL);
    EXPECT_EQ(NoReplaceCopyFile(P("a"), Cut), EINVAL);
    EXPECT_EQ(NoReplaceRename(Cut, P("c")), EINVAL);
    EXPECT_EQ(RemoveFileEntry(Cut), EINVAL);
    EXPECT_EQ(ReadFile(P("a")), "alpha");
}

TEST_F(NoReplaceFolder, EntryTestsAndLimits)
{
    WriteFile(P("f"), "x");
    QDir().mkpath(P("d"));
    ASSERT_EQ(::symlink("nowhere", N(P("dangling")).constData()), 0);
    EXPECT_TRUE(PathEntryExists(P("dangling")));
    EXPECT_FALSE(IsExistingFile(P("dangling")));
    EXPECT_TRUE(IsExistingFile(P("f")));
    EXPECT_FALSE(IsExistingFile(P("d")));
    EXPECT_TRUE(IsExistingFolder(P("d")));
    EXPECT_TRUE(IsSameEntry(P("f"), Dir.path() + "/./f"));
    EXPECT_FALSE(IsSameEntry(P("f"), P("F")));

    // Only d exists on this path, so the limit has to be found from a part that is there. The next
    // check asks the same of a file to be made later.
    EXPECT_EQ(MaxNameBytes(P("d/not/yet")), 255);
    EXPECT_TRUE(IsSameFileSystem(P("f"), P("d/not/yet/f")));
    if (Writable("/dev/shm")) {
        EXPECT_FALSE(IsSameFileSystem(P("f"), QStringLiteral("/dev/shm/not/yet/f")));
    }

    EXPECT_EQ(MakeFolderPath(P("m/n/o")), 0);
    EXPECT_TRUE(IsExistingFolder(P("m/n/o")));
    // f is a file, so no folder can be made below it.
    EXPECT_EQ(MakeFolderPath(P("f/sub")), ENOTDIR);
}

// Renames inside an open folder: done only where nothing is replaced and the
// names are plain; every refusal leaves both sides as they were.
// A lookup inside the open folder answers as one of the whole path.
TEST_F(NoReplaceFolder, EntryExistsInFolderAnswersAsThePath)
{
    WriteFile(P("f"), "x");
    WriteFile(P(QString::fromUtf8("caf\u00e9")), "x");
    QDir().mkpath(P("d"));
    ASSERT_EQ(::symlink("nowhere", N(P("dangling")).constData()), 0);
    TOpenFolder Folder;
    const int Fd = Folder.Descriptor(QString(Dir.path() + u'/'));
    ASSERT_GE(Fd, 0);
    // The names cover letter case, a dangling link, non-ASCII text, an embedded NUL, trailing
    // slashes, the folder itself and a name of 300 letters, longer than the 255 bytes allowed.
    const QString Names[] = {QStringLiteral("f"), QStringLiteral("F"), QStringLiteral("d"), QStringLiteral("dangling"),
        QStringLiteral("absent"), QString::fromUtf8("caf\u00e9"), QString::fromUtf8("caf\u00e9-absent"),
        QStringLiteral("f") + QChar(0) + QStringLiteral("x"), QStringLiteral("f/"), QStringLiteral("d/"),
        QStringLiteral("."), QString(300, u'a')};
    // The expected answer comes from the lookup by whole path, so the two must agree on odd names
    // too. The two fixed checks after the loop keep this from passing if both always gave the same
    // answer.
    for (const QString &Name : Names)
        EXPECT_EQ(EntryExistsInFolder(Fd, Name), PathEntryExists(P(Name))) << qPrintable(Name);
    EXPECT_TRUE(EntryExistsInFolder(Fd, QStringLiteral("dangling")));
    EXPECT_FALSE(EntryExistsInFolder(Fd, QStringLiteral("absent")));
}

TEST_F(NoReplaceFolder, RenamesInsideAnOpenFolder)
{
    WriteFile(P("d/a"), "alpha");
    WriteFile(P("d/b"), "beta");
    TOpenFolder Folder;
    const int Fd = Folder.Descriptor(P("d"));
    ASSERT_GE(Fd, 0);
    EXPECT_EQ(Folder.Path(), P("d"));
    EXPECT_EQ(Folder.Descriptor(P("d")), Fd) << "kept open for the next rename";

    EXPECT_TRUE(NoReplaceRenameInFolder(Fd, u"a", QString::fromUtf8("\xC3\xA9t\xC3\xA9")));
    EXPECT_EQ(ReadFile(P(QString::fromUtf8("d/\xC3\xA9t\xC3\xA9"))), "alpha");
    EXPECT_FALSE(Exists(P("d/a")));

    // In order: a name already taken, a path with a slash, the parent folder, an empty name, a
    // NUL, the replacement character that stands for undecodable text, and a name too long for the
    // file system.
    const QString Refused[] = {QStringLiteral("b"), QStringLiteral("x/y"), QStringLiteral(".."), QString(),
                               QStringLiteral("c") + QChar(0), QString(QChar(QChar::ReplacementCharacter)),
                               QString(2000, u'n')};
    for (const QString &To : Refused) {
        SCOPED_TRACE(To.left(8).toStdString());
        EXPECT_FALSE(NoReplaceRenameInFolder(Fd, QString::fromUtf8("\xC3\xA9t\xC3\xA9"), To));
    }
    EXPECT_FALSE(NoReplaceRenameInFolder(Fd, u"gone", u"c"));
    // -1 is what Descriptor gives on failure, so passing its result on unchecked must end in a
    // refusal.
    EXPECT_FALSE(NoReplaceRenameInFolder(-1, u"b", u"c"));
    EXPECT_EQ(ReadFile(P("d/b")), "beta");
    // Just b and the renamed file are left, so no refused call added an entry.
    EXPECT_EQ(QDir(P("d")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);

    // A failed open also drops the folder held before, which is why Path is empty afterwards.
    EXPECT_EQ(Folder.Descriptor(P("missing")), -1);
    EXPECT_TRUE(Folder.Path().isEmpty());
    EXPECT_EQ(Folder.Descriptor(P("d") + QChar(0)), -1);
}

// A folder moved behind the open folder's back: within 256 uses its path
// names the folder now there again.
TEST_F(NoReplaceFolder, OpenFolderFollowsItsPathAfterAMove)
{
    WriteFile(P("d/a"), "first");
    TOpenFolder Folder;
    ASSERT_GE(Folder.Descriptor(P("d")), 0);
    // An open descriptor stays with the folder it was opened on, so it now refers to moved, while
    // WriteFile makes a new folder at d.
    ASSERT_EQ(::rename(N(P("d")).constData(), N(P("moved")).constData()), 0);
    WriteFile(P("d/a"), "second");
    int Fd = -1;
    // The descriptor may be stale for some of these calls, so just the one from the last call is
    // used.
    for (int I = 0; I < 256; ++I)
        Fd = Folder.Descriptor(P("d"));
    ASSERT_GE(Fd, 0);
    EXPECT_TRUE(NoReplaceRenameInFolder(Fd, u"a", u"b"));
    // The content tells the two folders apart: second under the new name means the rename happened
    // in the new d, and moved still has its own a.
    EXPECT_EQ(ReadFile(P("d/b")), "second");
    EXPECT_EQ(ReadFile(P("moved/a")), "first");
}

} // namespace
