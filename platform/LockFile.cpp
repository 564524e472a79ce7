/*
 * Shows through flock on a small file that a program is running, and lets others probe or wait for
 * its end. The object stores its descriptor only once the shared lock is taken, and keeps it open
 * for as long as the lock is held. Probes open the file separately and briefly try for an
 * exclusive lock, which a shared holder blocks.
 */
#include "platform/LockFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString RuntimeFolder()
{
    QString Dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (Dir.isEmpty() || !QDir(Dir).exists())
        Dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (Dir.isEmpty())
        Dir = QDir::tempPath();
    while (Dir.size() > 1 && Dir.endsWith(QLatin1Char('/')))
        Dir.chop(1);
    return Dir;
}

namespace {

int OpenLockFile(const QString &Path)
{
    const QByteArray P = QFile::encodeName(Path);
    int Fd;
    do {
        // O_CLOEXEC keeps programs started from here from inheriting the descriptor and with it
        // the lock.
        Fd = ::open(P.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (Fd < 0 && errno == EINTR);
    return Fd;
}

} // namespace

TLockFile::TLockFile(const QString &Name) : FFileName(PathFor(Name)) {}

TLockFile::~TLockFile() { Unlock(); }

QString TLockFile::PathFor(const QString &Name) { return RuntimeFolder() + QLatin1Char('/') + Name; }

bool TLockFile::LockShared()
{
    if (FFd >= 0)
        return true;
    const int Fd = OpenLockFile(FFileName);
    if (Fd < 0)
        return false;
    if (::flock(Fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(Fd);
        return false;
    }
    FFd = Fd;
    return true;
}

void TLockFile::Unlock()
{
    if (FFd < 0)
        return;
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
}

bool TLockFile::IsLockedByOthers(const QString &Name)
{
    const int Fd = OpenLockFile(PathFor(Name));
    if (Fd < 0)
        return false;
    // A lock held through a TLockFile in this same process counts too, since flock belongs to the
    // open file, not the process.
    const bool Free = ::flock(Fd, LOCK_EX | LOCK_NB) == 0;
    if (Free)
        ::flock(Fd, LOCK_UN);
    ::close(Fd);
    return !Free;
}

bool TLockFile::WaitUntilFree(const QString &Name, int TimeoutMs, int PollMs)
{
    QElapsedTimer T;
    T.start();
    while (IsLockedByOthers(Name)) {
        if (T.elapsed() >= TimeoutMs)
            return false;
        // With TimeoutMs 120 and PollMs 50, probes fall at about 0, 50, 100 and 150 ms, and the
        // last one gives up.
        QThread::msleep(qMax(1, PollMs));
    }
    return true;
}
