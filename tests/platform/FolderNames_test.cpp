#include "platform/FolderNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Reads a folder of the given path with a few kinds of entries and checks what the names say.
void ExpectListing(const QString &Base)
{
    QTemporaryDir dir(Base + QStringLiteral("/names-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + u'/';
    for (const QString &name :
        {QStringLiteral("a.txt"), QStringLiteral("Case.TXT"), QString::fromUtf8("caf\u00e9.txt")}) {
        QFile f(root + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkdir(root + QStringLiteral("sub")));
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(root + QStringLiteral("dangling")).constData()), 0);

    const std::unique_ptr<TFolderNames> names = TFolderNames::Read(QFile::encodeName(dir.path()));
    ASSERT_TRUE(names);
    EXPECT_EQ(names->Count(), 7);  // with . and ..
    for (const char *present : {"a.txt", "Case.TXT", "sub", "dangling", ".", ".."})
        EXPECT_TRUE(names->Contains(QByteArray(present))) << present;
    EXPECT_TRUE(names->Contains(QString::fromUtf8("caf\u00e9.txt").toUtf8()));
    for (const char *absent : {"A.txt", "case.txt", "a.tx", "a.txtx", "", "nowhere"})
        EXPECT_FALSE(names->Contains(QByteArray(absent))) << absent;
    EXPECT_FALSE(names->Contains(QByteArray("a.txt\0", 6)));

    // A cap on the names' size gives nothing rather than a part.
    EXPECT_FALSE(TFolderNames::Read(QFile::encodeName(dir.path()), 8));
}

TEST(FolderNames, ListsExactlyOnFileSystemsThatNeverFoldCase)
{
    // /tmp is where the tests run (ext4 or tmpfs); /dev/shm is tmpfs.
    ExpectListing(QDir::tempPath());
    if (::access("/dev/shm", W_OK) == 0)
        ExpectListing(QStringLiteral("/dev/shm"));
}

TEST(FolderNames, GivesNothingWhereALookupIsNeeded)
{
    // procfs is no file system of the list; a missing folder, a file, a path with NUL cannot be read.
    EXPECT_FALSE(TFolderNames::Read("/proc"));
    EXPECT_FALSE(TFolderNames::Read("/nonexistent-folder-of-nimbrel"));
    EXPECT_FALSE(TFolderNames::Read("/etc/hostname"));
    EXPECT_FALSE(TFolderNames::Read(QByteArray("/tmp\0/x", 7)));
    EXPECT_FALSE(TFolderNames::Read(QByteArray()));
}

}  // namespace
