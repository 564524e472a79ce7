/*
 * Caps a tmpfs at a given size on a temporary folder, fills it on request and detaches it at the
 * end. A caller checks Mounted before Fill, because Fill writes under FPath whether or not a mount
 * covers that folder.
 */
#include "SmallTmpfs.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

TSmallTmpfs::TSmallTmpfs(qint64 Bytes)
{
    FPath = FDir.path();
    if (::geteuid() != 0) {
        FWhy = QStringLiteral("not root: cannot mount a small tmpfs for the full-disk test");
        return;
    }
    const QByteArray Options = "size=" + QByteArray::number(Bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(FPath).constData(), "tmpfs", MS_NOSUID | MS_NODEV, Options.constData())
        != 0) {
        FWhy = QStringLiteral("cannot mount a tmpfs (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    FMounted = true;
}

TSmallTmpfs::~TSmallTmpfs()
{
    // A lazy unmount does not fail when a file in it is still open; it runs before FDir's own
    // destructor deletes the folder.
    if (FMounted)
        ::umount2(QFile::encodeName(FPath).constData(), MNT_DETACH);
}

QString TSmallTmpfs::Fill(qint64 Leave)
{
    const QString Filler = FPath + QStringLiteral("/filler");
    const int Fd = ::open(QFile::encodeName(Filler).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (Fd < 0)
        return Filler;
    static const QByteArray Block(4096, 'f');
    for (;;) {
        struct statvfs Vfs;
        if (::statvfs(QFile::encodeName(FPath).constData(), &Vfs) != 0)
            break;
        const qint64 Free = qint64(Vfs.f_bavail) * qint64(Vfs.f_frsize);
        if (Free <= Leave)
            break;
        // Trims the last write: 8192 bytes free with Leave 5000 asks for 3192.
        const qint64 Want = std::min<qint64>(Block.size(), Free - Leave);
        if (::write(Fd, Block.constData(), size_t(Want)) <= 0)
            break;
    }
    ::close(Fd);
    return Filler;
}
