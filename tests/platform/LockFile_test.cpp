/*
 * Checks shared locks that tell other copies of a program that someone is running, and the wait
 * for the last of them to go. The fixture points the runtime folder at a temporary one, so lock
 * files never meet those of the real session.
 */
#include "platform/LockFile.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

class LockFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Old = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", Dir.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", Old); }
    QTemporaryDir Dir;
    QByteArray Old;
};

} // namespace

TEST_F(LockFiles, SharedLocksCoexistAndAreSeenByOthers)
{
    const QString Name = QStringLiteral("QorvBatchDiredov");
    EXPECT_EQ(TLockFile::PathFor(Name), Dir.filePath(Name));
    EXPECT_FALSE(TLockFile::IsLockedByOthers(Name));
    TLockFile A(Name), B(Name);
    ASSERT_TRUE(A.LockShared());
    ASSERT_TRUE(B.LockShared());   // a second copy starts normally
    EXPECT_TRUE(TLockFile::IsLockedByOthers(Name));
    // Masking leaves just the bits that must be off, so an empty set means others cannot read or
    // write the file and the group cannot read it.
    EXPECT_EQ(QFileInfo(A.FileName()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
              QFileDevice::Permissions());
    A.Unlock();
    EXPECT_TRUE(TLockFile::IsLockedByOthers(Name));
    B.Unlock();
    EXPECT_FALSE(TLockFile::IsLockedByOthers(Name));
}

TEST_F(LockFiles, WaitingEndsWhenTheLastHolderLetsGo)
{
    const QString Name = QStringLiteral("lock");
    TLockFile Held(Name);
    ASSERT_TRUE(Held.LockShared());
    EXPECT_FALSE(TLockFile::WaitUntilFree(Name, 100, 10));
    // The wait blocks this thread, so the lock is released from another one.
    std::thread Release([&] {
        QThread::msleep(150);
        Held.Unlock();
    });
    EXPECT_TRUE(TLockFile::WaitUntilFree(Name, 5000, 10));
    Release.join();
}

TEST_F(LockFiles, ASymlinkInPlaceOfTheLockIsNotFollowed)
{
    const QString Target = Dir.filePath("elsewhere");
    ASSERT_TRUE(QFile::link(Target, Dir.filePath("lock")));
    TLockFile L(QStringLiteral("lock"));
    EXPECT_FALSE(L.LockShared());
    // The link dangles, so opening through it with creation would have made this file.
    EXPECT_FALSE(QFileInfo::exists(Target));
}
