#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "support/FileFixtures.h"
#include "support/SmallTmpfs.h"

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <QDateTime>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

QStringList Leftovers(const QString &Folder)
{
    return QDir(Folder).entryList({QStringLiteral(".nimbrel-*.tmp")}, QDir::Files | QDir::Hidden);
}

mode_t ModeOf(const QString &Path)
{
    struct stat St;
    return ::stat(QFile::encodeName(Path).constData(), &St) == 0 ? St.st_mode & 07777 : 0;
}

TEST(AtomicFile, ReplacesWholeKeepsTheModeAndLeavesNoTemporary)
{
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("config.json");
    WriteFileAtomic(Path, "first", 0600);
    EXPECT_EQ(ReadFile(Path), "first");
    EXPECT_EQ(ModeOf(Path), 0600u);
    ::chmod(QFile::encodeName(Path).constData(), 0640);
    {
        // Streamed in pieces larger and smaller than the buffer.
        TAtomicFile F(Path);
        F.Open();
        F.Write(QByteArray(100000, 'a'));
        F.Write("b");
        F.Commit();
    }
    EXPECT_EQ(ReadFile(Path), QByteArray(100000, 'a') + "b");
    EXPECT_EQ(ModeOf(Path), 0640u);
    {
        TAtomicFile F(Path);
        F.Open();
        F.Write("never committed");
    }
    EXPECT_EQ(ReadFile(Path).size(), 100001);
    EXPECT_TRUE(Leftovers(Dir.path()).isEmpty());

    // A folder in the way, or no folder at all: raised, nothing written.
    QDir().mkpath(Dir.filePath("sub"));
    EXPECT_THROW(WriteFileAtomic(Dir.filePath("sub"), "x"), EAtomicFileError);
    EXPECT_THROW(WriteFileAtomic(Dir.filePath("missing/x.json"), "x"), EAtomicFileError);
    EXPECT_TRUE(IsNimbrelTempName(".nimbrel-abc.tmp"));
    EXPECT_FALSE(IsNimbrelTempName(".nimbrel-.tmp"));
    EXPECT_FALSE(IsNimbrelTempName("nimbrel-abc.tmp"));
}

// The fault this writer exists for: a short write on a full file system
// must not replace the old file with a cut-short one.
TEST(AtomicFile, FullFileSystemKeepsTheOldFileAndRaises)
{
    TSmallTmpfs Fs(256 * 1024);
    if (!Fs.Mounted())
        GTEST_SKIP() << Fs.Why().toStdString();
    const QString Path = Fs.Path() + "/config.json";
    const QByteArray Old = "{\"language\": \"en\"}";
    WriteFileAtomic(Path, Old);
    Fs.Fill(16 * 1024);

    try {
        WriteFileAtomic(Path, QByteArray(200 * 1024, 'x'));
        FAIL() << "a write that cannot fit reported success";
    } catch (const EAtomicFileError &E) {
        EXPECT_EQ(E.Error(), ENOSPC) << E.what();
    }
    EXPECT_EQ(ReadFile(Path), Old);
    EXPECT_TRUE(Leftovers(Fs.Path()).isEmpty());

    // The INI writer goes the same way.
    TIniFile Ini;
    for (int I = 0; I < 5000; ++I)
        Ini.WriteString(QStringLiteral("Section%1").arg(I), "Key", QString(40, 'v'));
    QString Error;
    WriteFile(Fs.Path() + "/settings.ini", "[Old]\nKey=1\n");
    EXPECT_FALSE(Ini.SaveToFile(Fs.Path() + "/settings.ini", &Error));
    EXPECT_FALSE(Error.isEmpty());
    EXPECT_EQ(ReadFile(Fs.Path() + "/settings.ini"), "[Old]\nKey=1\n");
    EXPECT_TRUE(Leftovers(Fs.Path()).isEmpty());
}

}  // namespace

// A leftover is taken only when its writer is gone and it is older than
// this start; a live owner, our own, an unnamed owner or a fresh file stay.
TEST(AtomicFile, StaleTemporariesAreOnlyThoseNothingElseCanOwn)
{
    QTemporaryDir Dir;
    const pid_t Child = ::fork();
    if (Child == 0)
        ::_exit(0);
    ASSERT_GT(Child, 0);
    ::waitpid(Child, nullptr, 0);   // a pid that is gone
    const QString Dead = QString::number(Child);
    const auto Make = [&](const QString &Name, bool Old) {
        const QString Path = Dir.filePath(Name);
        QFile F(Path);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("part");
        F.close();
        if (Old) {
            const timespec Times[2] = {{1000000000, 0}, {1000000000, 0}};
            EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Path).constData(), Times, 0), 0);
        }
    };
    Make(".nimbrel-" + Dead + "-old.tmp", true);                              // taken
    Make(".nimbrel-" + Dead + "-fresh.tmp", false);                           // written since this start
    Make(".nimbrel-" + QString::number(::getpid()) + "-ours.tmp", true);      // ours
    Make(".nimbrel-" + QString::number(::getppid()) + "-live.tmp", true);     // a live process
    Make(".nimbrel-nopid.tmp", true);                                         // no owner named
    Make("nimbrel-" + Dead + "-x.tmp", true);                                 // not our name
    QDir(Dir.path()).mkdir(".nimbrel-" + Dead + "-dir.tmp");                  // not a file
    ASSERT_EQ(::symlink("/etc/hostname", QFile::encodeName(Dir.filePath(".nimbrel-" + Dead + "-link.tmp")).constData()),
              0);

    const qint64 Later = QDateTime::currentSecsSinceEpoch() - 60;
    EXPECT_EQ(StaleNimbrelTemps(Dir.path(), Later), QStringList{".nimbrel-" + Dead + "-old.tmp"});
    EXPECT_EQ(RemoveStaleNimbrelTemps(Dir.path(), Later), QStringList{".nimbrel-" + Dead + "-old.tmp"});
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath(".nimbrel-" + Dead + "-old.tmp")));
    EXPECT_TRUE(QFileInfo::exists(Dir.filePath(".nimbrel-" + Dead + "-fresh.tmp")));
    EXPECT_TRUE(StaleNimbrelTemps(Dir.path(), Later).isEmpty());

    EXPECT_EQ(NimbrelTempOwner(".nimbrel-123-abc.tmp"), 123);
    EXPECT_EQ(NimbrelTempOwner(".nimbrel-abc.tmp"), 0);
    EXPECT_EQ(NimbrelTempOwner(".nimbrel--abc.tmp"), 0);
    const QString Fresh = QFile::decodeName(NimbrelTempNameIn("/x")).mid(3);
    EXPECT_TRUE(IsNimbrelTempName(Fresh));
    EXPECT_EQ(NimbrelTempOwner(Fresh), ::getpid());
}
