/*
 * Opens files by name and accepts only regular ones. OpenRegularFd does the checking on the
 * descriptor, and OpenRegularFile puts a QFile around its result. The two yes-or-no questions use
 * stat on the path and open nothing.
 */
#include "platform/SafeRead.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsRegularFile(const QString &Path)
{
    struct stat St;
    // A NUL would end the C string early, and stat would then answer for a shorter path.
    return !Path.isEmpty() && !Path.contains(QChar(0)) && ::stat(QFile::encodeName(Path).constData(), &St) == 0
        && S_ISREG(St.st_mode);
}

bool IsSpecialFile(const QString &Path)
{
    struct stat St;
    return !Path.isEmpty() && !Path.contains(QChar(0)) && ::stat(QFile::encodeName(Path).constData(), &St) == 0
        && !S_ISREG(St.st_mode) && !S_ISDIR(St.st_mode);
}

int OpenRegularFd(const QString &Path, QString *Error, qint64 *Size)
{
    const auto Fail = [&](const QString &Why) {
        if (Error)
            *Error = Why;
        return -1;
    };
    if (Path.isEmpty() || Path.contains(QChar(0)))
        return Fail(QStringLiteral("Cannot open \"%1\": invalid name").arg(Path));
    const int Fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        return Fail(QStringLiteral("Cannot open \"%1\": %2").arg(Path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat St;
    // Asking the descriptor rather than the path ties the answer to the file that will be read,
    // even if the name changes meanwhile.
    if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
        ::close(Fd);
        return Fail(QStringLiteral("Cannot open \"%1\": not a regular file").arg(Path));
    }
    if (Size)
        *Size = qint64(St.st_size);
    return Fd;
}

bool OpenRegularFile(QFile &File, const QString &Path, QString *Error, QIODevice::OpenMode Mode)
{
    const int Fd = OpenRegularFd(Path, Error);
    if (Fd < 0)
        return false;
    File.setFileName(Path);
    // Once open succeeds File closes the descriptor; after a failure it is still ours to close.
    if (!File.open(Fd, Mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(Fd);
        if (Error)
            *Error = QStringLiteral("Cannot open \"%1\": %2").arg(Path, File.errorString());
        return false;
    }
    return true;
}
