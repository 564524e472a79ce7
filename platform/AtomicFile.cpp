/*
 * Writes a file by filling a temporary one beside the target and renaming it over the target, and
 * finds and removes temporaries left by processes that are gone. Open must come before Write,
 * Overwrite and Commit, which fail with EBADF without a descriptor. Appended data gather in
 * FBuffer and reach the descriptor through WriteAll. Errors raised here pass through Fail, which
 * cancels before it throws, so FFd and FTemp always tell Cancel what is still to be undone.
 */
#include "platform/AtomicFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype BufferSize = 1 << 16;

// The temporary must share the target's folder because rename cannot cross file systems. "a/b"
// gives "a", "/b" gives "/" and a bare "b" gives ".".
QByteArray FolderOf(const QByteArray &Path)
{
    const qsizetype Slash = Path.lastIndexOf('/');
    if (Slash < 0)
        return QByteArrayLiteral(".");
    if (Slash == 0)
        return QByteArrayLiteral("/");
    return Path.left(Slash);
}

int SyncFolder(const QByteArray &Folder)
{
    const int Fd = ::open(Folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
        return errno;
    int Err = 0;
    // EINVAL and EROFS mean the folder cannot be synced at all, so they do not count as errors.
    if (::fsync(Fd) != 0 && errno != EINVAL && errno != EROFS)
        Err = errno;
    ::close(Fd);
    return Err;
}

}  // namespace

QByteArray NimbrelTempNameIn(const QByteArray &Folder)
{
    const quint64 R = QRandomGenerator::global()->generate64();
    QByteArray Name = Folder;
    if (!Name.endsWith('/'))
        Name += '/';
    Name += ".nimbrel-" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(R, 36) + ".tmp";
    return Name;
}

qint64 NimbrelTempOwner(const QString &FileName)
{
    if (!IsNimbrelTempName(FileName))
        return 0;
    // The prefix ".nimbrel-" is 9 characters long, so the pid starts at index 9. In
    // ".nimbrel-4711-k3.tmp" the next dash is at 13 and mid(9, 4) gives 4711.
    const qsizetype Dash = FileName.indexOf(QLatin1Char('-'), 9);
    if (Dash <= 9)
        return 0;
    bool Ok = false;
    const qint64 Pid = FileName.mid(9, Dash - 9).toLongLong(&Ok);
    return Ok && Pid > 0 ? Pid : 0;
}

namespace {

// Read when the program is loaded: anything written later may be a live writer's.
const qint64 ProcessStartSeconds = qint64(::time(nullptr));

bool ProcessIsGone(qint64 Pid)
{
    // Signal 0 delivers nothing and only tests for the process. EPERM means it exists under
    // another user, so ESRCH alone counts as gone.
    return Pid > 0 && Pid != qint64(::getpid()) && ::kill(pid_t(Pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

QStringList StaleNimbrelTemps(const QString &Folder, qint64 NotAfter)
{
    if (NotAfter < 0)
        NotAfter = ProcessStartSeconds;
    QStringList Stale;
    const QByteArray F = QFile::encodeName(Folder);
    DIR *Dir = ::opendir(F.constData());
    if (!Dir)
        return Stale;
    const int DirFd = ::dirfd(Dir);
    while (const dirent *E = ::readdir(Dir)) {
        const QString Name = QFile::decodeName(E->d_name);
        // A name that does not survive decoding and encoding again is skipped, since the later
        // unlink would be given different bytes.
        if (!IsNimbrelTempName(Name) || QFile::encodeName(Name) != QByteArray(E->d_name))
            continue;
        struct stat St;
        // A file written in the very second of NotAfter is kept, as mtime is compared in whole
        // seconds.
        if (::fstatat(DirFd, E->d_name, &St, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(St.st_mode)
            || St.st_uid != ::geteuid() || qint64(St.st_mtime) >= NotAfter)
            continue;
        if (ProcessIsGone(NimbrelTempOwner(Name)))
            Stale << Name;
    }
    ::closedir(Dir);
    Stale.sort();
    return Stale;
}

QStringList RemoveStaleNimbrelTemps(const QString &Folder, qint64 NotAfter)
{
    QStringList Removed;
    const QString Base = Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
    for (const QString &Name : StaleNimbrelTemps(Folder, NotAfter))
        if (::unlink(QFile::encodeName(Base + Name).constData()) == 0)
            Removed << Name;
    return Removed;
}

bool IsNimbrelTempName(const QString &FileName)
{
    // Prefix and suffix take 9 + 4 = 13 characters, so something must stand between them.
    return FileName.startsWith(QLatin1String(".nimbrel-")) && FileName.endsWith(QLatin1String(".tmp"))
        && FileName.size() > 13;
}

TAtomicFile::TAtomicFile(const QString &Path, mode_t Mode)
    : FPath(Path)
    , FMode(Mode)
{
}

TAtomicFile::~TAtomicFile()
{
    Cancel();
}

void TAtomicFile::Fail(const char *What, int Error)
{
    Cancel();
    throw EAtomicFileError(QStringLiteral("Cannot write %1: %2 (%3)")
                               .arg(FPath, QString::fromLatin1(What), QString::fromLocal8Bit(std::strerror(Error))),
        Error);
}

void TAtomicFile::Open()
{
    Cancel();
    if (FPath.isEmpty() || FPath.contains(QChar(0)))
        Fail("bad path", EINVAL);
    FTarget = QFile::encodeName(FPath);
    struct stat St;
    mode_t Mode = FMode;
    if (::stat(FTarget.constData(), &St) == 0) {
        if (!S_ISREG(St.st_mode))
            Fail("not a regular file", S_ISDIR(St.st_mode) ? EISDIR : EINVAL);
        Mode = St.st_mode & 07777;
    }
    const QByteArray Folder = FolderOf(FTarget);
    for (int Try = 0; Try < 100; ++Try) {
        FTemp = NimbrelTempNameIn(Folder);
        FFd = ::open(FTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (FFd >= 0 || errno != EEXIST)
            break;
    }
    if (FFd < 0) {
        const int Err = errno;
        // Cleared before Fail so that Cancel does not unlink a name this object never created,
        // such as another writer's after repeated EEXIST.
        FTemp.clear();
        Fail("cannot create a temporary file", Err);
    }
    // fchmod ignores the umask, so the file gets exactly Mode; until here it is 0600.
    if (::fchmod(FFd, Mode) != 0)
        Fail("cannot set the mode", errno);
    FBuffer.reserve(BufferSize);
}

void TAtomicFile::WriteAll(QByteArrayView Data, qint64 Offset)
{
    const char *P = Data.data();
    qsizetype Left = Data.size();
    while (Left > 0) {
        const ssize_t N = Offset < 0 ? ::write(FFd, P, size_t(Left)) : ::pwrite(FFd, P, size_t(Left), off_t(Offset));
        if (N < 0) {
            if (errno == EINTR)
                continue;
            Fail("write failed", errno);
        }
        if (N == 0)
            Fail("write failed", ENOSPC);
        P += N;
        Left -= N;
        if (Offset >= 0)
            Offset += N;
    }
}

void TAtomicFile::FlushBuffer()
{
    WriteAll(FBuffer, -1);
    FBuffer.clear();
}

void TAtomicFile::Write(QByteArrayView Data)
{
    if (FFd < 0)
        Fail("not open", EBADF);
    // With 60000 bytes waiting, 10000 more would pass 65536, so the 60000 go out first and order
    // is kept.
    if (FBuffer.size() + Data.size() > BufferSize)
        FlushBuffer();
    if (Data.size() > BufferSize) {
        FBuffer = Data.toByteArray();
        FlushBuffer();
        return;
    }
    FBuffer.append(Data.data(), Data.size());
}

void TAtomicFile::Overwrite(qint64 Offset, QByteArrayView Data)
{
    if (FFd < 0)
        Fail("not open", EBADF);
    // The bytes to replace may still be in the buffer. pwrite then leaves the file position alone,
    // so appending continues at the end.
    FlushBuffer();
    WriteAll(Data, Offset);
}

void TAtomicFile::Commit()
{
    if (FFd < 0)
        Fail("not open", EBADF);
    FlushBuffer();
    if (::fsync(FFd) != 0)
        Fail("fsync failed", errno);
    const int Fd = FFd;
    // Given up before close, so that a failing close does not make Cancel close the same number
    // again.
    FFd = -1;
    if (::close(Fd) != 0)
        Fail("close failed", errno);
    if (::rename(FTemp.constData(), FTarget.constData()) != 0)
        Fail("cannot replace the old file", errno);
    // The temporary name no longer exists after the rename; clearing it leaves the destructor
    // nothing to unlink.
    FTemp.clear();
    // The new name is in place; a failing folder sync only weakens crash safety.
    SyncFolder(FolderOf(FTarget));
}

void TAtomicFile::Cancel()
{
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    if (!FTemp.isEmpty()) {
        ::unlink(FTemp.constData());
        FTemp.clear();
    }
    FBuffer.clear();
}

void WriteFileAtomic(const QString &Path, QByteArrayView Data, mode_t Mode)
{
    TAtomicFile File(Path, Mode);
    File.Open();
    File.Write(Data);
    File.Commit();
}
