#include "platform/NoReplace.h"

#include "platform/AtomicFile.h"
#include "platform/NativeText.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The path as the system takes it; empty for a path with a NUL character,
// which the system would cut short and so act on another path.
QByteArray Native(const QString &Path)
{
    if (Path.contains(QChar(0)))
        return QByteArray();
    return QFile::encodeName(Path);
}

QByteArray ParentOf(const QByteArray &Path)
{
    const int Slash = Path.lastIndexOf('/');
    if (Slash < 0)
        return QByteArrayLiteral(".");
    if (Slash == 0)
        return QByteArrayLiteral("/");
    return Path.left(Slash);
}

// Retries a call that was interrupted by a signal.
template <typename F> auto NoIntr(F Call)
{
    decltype(Call()) R;
    do {
        R = Call();
    } while (R == -1 && errno == EINTR);
    return R;
}

int RenameNoReplaceRaw(const QByteArray &From, const QByteArray &To)
{
    if (::renameat2(AT_FDCWD, From.constData(), AT_FDCWD, To.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

// Puts From at To without replacing, for file systems without
// RENAME_NOREPLACE: a hard link cannot replace anything.
int LinkThenUnlink(const QByteArray &From, const QByteArray &To)
{
    if (::link(From.constData(), To.constData()) != 0)
        return errno;
    if (::unlink(From.constData()) != 0) {
        const int Err = errno;
        ::unlink(To.constData());
        return Err;
    }
    return 0;
}

// Renames without replacing, with the link fallback for a file.
int PlaceNoReplace(const QByteArray &From, const QByteArray &To, bool IsFolder)
{
    int Err = RenameNoReplaceRaw(From, To);
    if ((Err == EINVAL || Err == ENOSYS) && !IsFolder) {
        // EINVAL is also "folder into itself"; a file never hits that.
        Err = LinkThenUnlink(From, To);
    }
    return Err;
}

int CopyData(int In, int Out)
{
    bool UseRange = true;
    for (;;) {
        if (UseRange) {
            const ssize_t N = ::copy_file_range(In, nullptr, Out, nullptr, 1 << 30, 0);
            if (N > 0)
                continue;
            if (N == 0)
                return 0;
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP
                || errno == EPERM || errno == ETXTBSY) {
                UseRange = false;   // fall back to plain reads from where we are
                continue;
            }
            return errno;
        }
        char Buffer[1 << 16];
        const ssize_t N = NoIntr([&] { return ::read(In, Buffer, sizeof Buffer); });
        if (N < 0)
            return errno;
        if (N == 0)
            return 0;
        ssize_t Done = 0;
        while (Done < N) {
            const ssize_t W = NoIntr([&] { return ::write(Out, Buffer + Done, size_t(N - Done)); });
            if (W < 0)
                return errno;
            Done += W;
        }
    }
}

// Copies the extended attributes (user tags, ACLs, ...) of In to Out, as mv
// does. Answers 0 or the errno of the first one that could not be copied;
// the others are still tried.
int CopyXattrs(int In, int Out)
{
    ssize_t Size = ::flistxattr(In, nullptr, 0);
    if (Size < 0)
        return errno == ENOTSUP ? 0 : errno;
    if (Size == 0)
        return 0;
    QByteArray Names(Size, '\0');
    Size = ::flistxattr(In, Names.data(), size_t(Names.size()));
    if (Size < 0)
        return errno;
    int First = 0;
    for (qsizetype Pos = 0; Pos < Size;) {
        const char *Name = Names.constData() + Pos;
        Pos += qsizetype(std::strlen(Name)) + 1;
        const ssize_t Len = ::fgetxattr(In, Name, nullptr, 0);
        QByteArray Value(Len > 0 ? Len : 0, '\0');
        const ssize_t Got = Len < 0 ? -1 : Len == 0 ? 0 : ::fgetxattr(In, Name, Value.data(), size_t(Len));
        if (Got < 0 || ::fsetxattr(Out, Name, Value.constData(), size_t(Got), 0) != 0) {
            if (First == 0)
                First = errno;
        }
    }
    return First;
}

// Copies the open regular file In (stat St) into a new file at To, created
// exclusively. On error the new file is removed. With Sync the data reach
// the disk before the call returns. With XattrError the extended attributes
// are copied too, and a failure to copy them is put there (not an error).
int CopyOpenFileTo(int In, const struct stat &St, const QByteArray &To, bool Sync, int *XattrError = nullptr)
{
    const int Out = NoIntr([&] {
        return ::open(To.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (Out < 0)
        return errno;
    int Err = CopyData(In, Out);
    if (Err == 0) {
        // Owner first: changing it clears set-id bits that fchmod then restores.
        if (::fchown(Out, St.st_uid, St.st_gid) != 0) {
            // Not our file to give away: keep ours, like cp without -p.
        }
        if (::fchmod(Out, St.st_mode & 07777) != 0)
            Err = errno;
    }
    if (Err == 0) {
        const struct timespec Times[2] = {St.st_atim, St.st_mtim};
        if (::futimens(Out, Times) != 0)
            Err = errno;
    }
    if (Err == 0 && XattrError)
        *XattrError = CopyXattrs(In, Out);
    if (Err == 0 && Sync && ::fsync(Out) != 0)
        Err = errno;
    if (::close(Out) != 0 && Err == 0)
        Err = errno;
    if (Err != 0)
        ::unlink(To.constData());
    return Err;
}

void SyncFolder(const QByteArray &Folder)
{
    const int Fd = ::open(Folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd >= 0) {
        ::fsync(Fd);
        ::close(Fd);
    }
}

// Moves a regular file to another file system: copy beside the target,
// put in place without replacing, then remove the source. When the source
// cannot be removed the copy is taken back.
int MoveFileAcross(const QByteArray &From, const QByteArray &To, int *XattrError)
{
    const int In
        = NoIntr([&] { return ::open(From.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
    if (In < 0)
        return errno;
    struct stat St;
    const int StatErr = ::fstat(In, &St) != 0 ? errno : !S_ISREG(St.st_mode) ? EXDEV : 0;
    if (StatErr != 0) {
        ::close(In);
        return StatErr;
    }
    const QByteArray Folder = ParentOf(To);
    QByteArray Temp;
    int Err = EEXIST;
    for (int Try = 0; Try < 100 && Err == EEXIST; ++Try) {
        Temp = NimbrelTempNameIn(Folder);
        Err = CopyOpenFileTo(In, St, Temp, true, XattrError);
        if (Err == EEXIST && ::lseek(In, 0, SEEK_SET) != 0) {
            Err = errno;
            break;
        }
    }
    ::close(In);
    if (Err != 0)
        return Err;
    Err = PlaceNoReplace(Temp, To, false);
    if (Err != 0) {
        ::unlink(Temp.constData());
        return Err;
    }
    SyncFolder(Folder);
    if (::unlink(From.constData()) != 0) {
        Err = errno;
        ::unlink(To.constData());
        return Err;
    }
    return 0;
}

// A symlink that crosses file systems is made again at the target.
int MoveSymlinkAcross(const QByteArray &From, const QByteArray &To, const struct stat &St)
{
    QByteArray Text(St.st_size > 0 ? St.st_size + 1 : 4096, '\0');
    const ssize_t N = ::readlink(From.constData(), Text.data(), size_t(Text.size()));
    if (N < 0)
        return errno;
    if (N >= Text.size())
        return ENAMETOOLONG;
    Text.truncate(int(N));
    if (::symlink(Text.constData(), To.constData()) != 0)
        return errno;
    if (::unlink(From.constData()) != 0) {
        const int Err = errno;
        ::unlink(To.constData());
        return Err;
    }
    return 0;
}

// Same entry under another name (a file system that folds case, or a hard
// link): step through a free temporary name in the source's folder.
int RenameThroughTemp(const QByteArray &From, const QByteArray &To, bool IsFolder)
{
    const QByteArray Folder = ParentOf(From);
    QByteArray Temp;
    int Err = EEXIST;
    for (int Try = 0; Try < 100 && Err == EEXIST; ++Try) {
        Temp = NimbrelTempNameIn(Folder);
        Err = PlaceNoReplace(From, Temp, IsFolder);
    }
    if (Err != 0)
        return Err;
    Err = PlaceNoReplace(Temp, To, IsFolder);
    if (Err != 0) {
        // Put it back where it was; the name is free, we just left it.
        PlaceNoReplace(Temp, From, IsFolder);
    }
    return Err;
}

// One path component as the system takes it, into Out (NUL-terminated);
// false for a name that is not one plain component (empty, ".", "..", a
// '/', a NUL, U+FFFD) or does not fit.
template <size_t N> bool EncodeComponent(QStringView Name, char (&Out)[N])
{
    if (Name.isEmpty() || Name == u"." || Name == u"..")
        return false;
    bool Ascii = true;
    for (const QChar C : Name) {
        const char16_t U = C.unicode();
        if (U == 0 || U == u'/' || U == QChar::ReplacementCharacter)
            return false;
        if (U >= 0x80)
            Ascii = false;
    }
    if (Ascii) {
        if (size_t(Name.size()) >= N)
            return false;
        char *D = Out;
        for (const QChar C : Name)
            *D++ = char(C.unicode());
        *D = 0;
        return true;
    }
    const QByteArray Bytes = QFile::encodeName(Name.toString());
    if (size_t(Bytes.size()) >= N)
        return false;
    std::memcpy(Out, Bytes.constData(), size_t(Bytes.size()) + 1);
    return true;
}

} // namespace

TOpenFolder::~TOpenFolder()
{
    Close();
}

void TOpenFolder::Close()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FPath.clear();
}

int TOpenFolder::Descriptor(QStringView Folder)
{
    if (FFd >= 0 && FPath == Folder) {
        if (++FUses < 256)
            return FFd;
        // Something outside the batch may have moved it: the path decides.
        FUses = 0;
        struct stat St;
        if (::stat(QFile::encodeName(FPath).constData(), &St) == 0 && St.st_dev == FDevice && St.st_ino == FInode)
            return FFd;
    }
    Close();
    const QString Path = Folder.toString();
    const QByteArray P = Native(Path);
    if (P.isEmpty() || Path.contains(QChar(QChar::ReplacementCharacter)))
        return -1;
    const int Fd = NoIntr([&] { return ::open(P.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    struct stat St;
    if (Fd < 0)
        return -1;
    if (::fstat(Fd, &St) != 0) {
        ::close(Fd);
        return -1;
    }
    FFd = Fd;
    FPath = Path;
    FDevice = St.st_dev;
    FInode = St.st_ino;
    FUses = 0;
    return FFd;
}

bool NoReplaceRenameInFolder(int Fd, QStringView Name, QStringView NewName)
{
    char From[1024], To[1024];
    if (Fd < 0 || !EncodeComponent(Name, From) || !EncodeComponent(NewName, To) || std::strcmp(From, To) == 0)
        return false;
    return ::renameat2(Fd, From, Fd, To, RENAME_NOREPLACE) == 0;
}

int NoReplaceRename(const QString &Source, const QString &Target, int *XattrError)
{
    int XattrDummy = 0;
    if (!XattrError)
        XattrError = &XattrDummy;
    *XattrError = 0;
    if (Source.isEmpty() || Target.isEmpty())
        return EINVAL;
    const QByteArray From = Native(Source);
    const QByteArray To = Native(Target);
    if (From.isEmpty() || To.isEmpty())
        return EINVAL;
    if (From == To) {
        struct stat St;
        return ::lstat(From.constData(), &St) == 0 ? 0 : errno;   // already where it is asked to be
    }

    // The common case costs one call; the stats below run only on failure.
    int Err = RenameNoReplaceRaw(From, To);
    if (Err == 0)
        return 0;
    struct stat SrcSt;
    if (::lstat(From.constData(), &SrcSt) != 0)
        return errno;
    const bool IsFolder = S_ISDIR(SrcSt.st_mode);

    if (Err == EEXIST) {
        struct stat DstSt;
        if (::lstat(To.constData(), &DstSt) == 0 && DstSt.st_dev == SrcSt.st_dev && DstSt.st_ino == SrcSt.st_ino)
            return RenameThroughTemp(From, To, IsFolder);
        return EEXIST;
    }
    if ((Err == EINVAL || Err == ENOSYS) && !IsFolder) {
        // No RENAME_NOREPLACE here; EINVAL is also "folder into itself",
        // which a file never hits. A hard link cannot replace anything.
        struct stat DstSt;
        if (::lstat(To.constData(), &DstSt) == 0)
            return DstSt.st_dev == SrcSt.st_dev && DstSt.st_ino == SrcSt.st_ino
                       ? RenameThroughTemp(From, To, IsFolder)
                       : EEXIST;
        Err = LinkThenUnlink(From, To);
    }
    if (Err == EXDEV) {
        struct stat DstSt;
        if (::lstat(To.constData(), &DstSt) == 0)
            return EEXIST;
        if (S_ISREG(SrcSt.st_mode))
            Err = MoveFileAcross(From, To, XattrError);
        else if (S_ISLNK(SrcSt.st_mode))
            Err = MoveSymlinkAcross(From, To, SrcSt);
    }
    return Err;
}

int NoReplaceCopyFile(const QString &Source, const QString &Target)
{
    if (Source.isEmpty() || Target.isEmpty())
        return EINVAL;
    const QByteArray From = Native(Source);
    const QByteArray To = Native(Target);
    if (From.isEmpty() || To.isEmpty())
        return EINVAL;
    // Non-blocking: a named pipe must not hang the copy; it is refused below.
    const int In = NoIntr([&] { return ::open(From.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    if (In < 0)
        return errno;
    struct stat St;
    int Err = 0;
    if (::fstat(In, &St) != 0)
        Err = errno;
    else if (S_ISDIR(St.st_mode))
        Err = EISDIR;
    else if (!S_ISREG(St.st_mode))
        Err = EINVAL;
    if (Err != 0) {
        ::close(In);
        return Err;
    }
    // The data go to a hidden temporary first, so a killed copy never
    // leaves a cut-short file under the real name.
    struct stat DstSt;
    if (::lstat(To.constData(), &DstSt) == 0) {
        ::close(In);
        return EEXIST;
    }
    const QByteArray Folder = ParentOf(To);
    QByteArray Temp;
    Err = EEXIST;
    for (int Try = 0; Try < 100 && Err == EEXIST; ++Try) {
        Temp = NimbrelTempNameIn(Folder);
        Err = CopyOpenFileTo(In, St, Temp, true);
        if (Err == EEXIST && ::lseek(In, 0, SEEK_SET) != 0) {
            Err = errno;
            break;
        }
    }
    ::close(In);
    if (Err != 0)
        return Err;
    // A hard link never replaces anything; the temporary name then goes.
    Err = ::link(Temp.constData(), To.constData()) == 0 ? 0 : errno;
    if (Err == EPERM || Err == EOPNOTSUPP || Err == ENOSYS)
        Err = RenameNoReplaceRaw(Temp, To);
    if (Err != 0) {
        ::unlink(Temp.constData());
        return Err;
    }
    ::unlink(Temp.constData());
    SyncFolder(Folder);
    return 0;
}

bool PathEntryExists(const QString &Path)
{
    const TNativeText<1024> P(Path);
    struct stat St;
    return !P.isNull() && ::lstat(P.c_str(), &St) == 0;
}

bool EntryExistsInFolder(int Fd, QStringView Name)
{
    const TNativeText<256> P(Name);
    struct stat St;
    return !P.isNull() && ::fstatat(Fd, P.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0;
}

bool IsExistingFile(const QString &Path)
{
    const QByteArray P = Native(Path);
    struct stat St;
    return !P.isEmpty() && ::stat(P.constData(), &St) == 0 && !S_ISDIR(St.st_mode);
}

bool IsExistingFolder(const QString &Path)
{
    const QByteArray P = Native(Path);
    struct stat St;
    return !P.isEmpty() && ::stat(P.constData(), &St) == 0 && S_ISDIR(St.st_mode);
}

bool IsSameEntry(const QString &A, const QString &B)
{
    const QByteArray PA = Native(A), PB = Native(B);
    if (PA.isEmpty() || PB.isEmpty())
        return false;
    if (PA == PB)
        return true;
    struct stat SA, SB;
    if (::lstat(PA.constData(), &SA) != 0 || ::lstat(PB.constData(), &SB) != 0)
        return false;
    return SA.st_dev == SB.st_dev && SA.st_ino == SB.st_ino;
}

bool NearestExistingDevice(const QString &Path, dev_t &Device)
{
    QByteArray P = Native(Path);
    while (P.size() > 1 && P.endsWith('/'))
        P.chop(1);
    if (P.isEmpty())
        P = ".";
    for (;;) {
        struct stat St;
        if (::stat(P.constData(), &St) == 0) {
            Device = St.st_dev;
            return true;
        }
        if (P == "/" || P == ".")
            return false;
        P = ParentOf(P);
    }
}

bool IsSameFileSystem(const QString &Source, const QString &Target)
{
    const QByteArray S = Native(Source);
    struct stat St;
    if (S.isEmpty() || ::lstat(S.constData(), &St) != 0)
        return false;
    dev_t Dev;
    QByteArray T = Native(Target);
    while (T.size() > 1 && T.endsWith('/'))
        T.chop(1);
    if (!NearestExistingDevice(QFile::decodeName(ParentOf(T)), Dev))
        return false;
    return Dev == St.st_dev;
}

int MaxNameBytes(const QString &Folder)
{
    QByteArray P = Native(Folder);
    if (P.isEmpty())
        P = ".";
    for (;;) {
        struct stat St;
        if (::stat(P.constData(), &St) == 0) {
            errno = 0;
            const long Max = ::pathconf(P.constData(), _PC_NAME_MAX);
            return Max > 0 ? int(Max) : 255;
        }
        if (P == "/" || P == ".")
            return 255;
        while (P.size() > 1 && P.endsWith('/'))
            P.chop(1);
        P = ParentOf(P);
    }
}

int MakeFolderPath(const QString &Folder)
{
    const QByteArray P = Native(Folder);
    if (P.isEmpty())
        return EINVAL;
    struct stat St;
    if (::stat(P.constData(), &St) == 0)
        return S_ISDIR(St.st_mode) ? 0 : ENOTDIR;
    // Walk down from the top, creating what is missing.
    int Pos = 1;
    for (;;) {
        const int Slash = P.indexOf('/', Pos);
        const QByteArray Part = Slash < 0 ? P : P.left(Slash);
        if (!Part.isEmpty() && Part != "/") {
            if (::mkdir(Part.constData(), 0777) != 0) {
                const int Err = errno;
                if (Err != EEXIST)
                    return Err;
                if (::stat(Part.constData(), &St) != 0 || !S_ISDIR(St.st_mode))
                    return ENOTDIR;
            }
        }
        if (Slash < 0)
            return 0;
        Pos = Slash + 1;
    }
}

int RemoveFileEntry(const QString &Path)
{
    const QByteArray P = Native(Path);
    if (P.isEmpty())
        return EINVAL;
    return ::unlink(P.constData()) == 0 ? 0 : errno;
}

QString NoReplaceErrorText(int Error)
{
    if (Error == 0)
        return QString();
    return QString::fromLocal8Bit(std::strerror(Error));
}
