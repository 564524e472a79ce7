/*
 * Carries out or undoes one batch step on disk and keeps hold of the running batch's list. An
 * operation passes CheckMode, then PrepareTarget, which refuses unusable paths and makes the
 * target folder, and then a no-replace call whose errno-style result Report turns into a
 * TFileOpResult. Undo goes the same way with the two paths exchanged, except that a copy is
 * compared with its original and then removed. Failures on disk are returned as values; exceptions
 * are kept for unknown modes and keys.
 */
#include "core/StuffFileOps.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/lang.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Borrowed, not owned: nothing here deletes the list, so whoever sets it must reset it to nullptr
// before the list is destroyed.
TBatchList *GRunningBatchList = nullptr;

[[noreturn]] void RaiseUnknownMode(int Mode)
{
    throw EBatchModeError(QStringLiteral("Unknown batch mode (%1)").arg(Mode));
}

// A TBatchMode can hold any byte, such as 7, so the value is tested before anything on disk is
// touched.
void CheckMode(TBatchMode Mode)
{
    if (Mode != bmRename && Mode != bmMove && Mode != bmCopy)
        RaiseUnknownMode(int(Mode));
}

// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x", so the result is never empty.
QString FolderOf(const QString &Path)
{
    const int Slash = Path.lastIndexOf(QLatin1Char('/'));
    if (Slash < 0)
        return QStringLiteral(".");
    if (Slash == 0)
        return QStringLiteral("/");
    return Path.left(Slash);
}

// The system would cut such a path short and act on another one.
bool HasNul(const QString &Path)
{
    return Path.contains(QChar(0));
}

// A replacement character is what a lossy decoding of a name that is not
// UTF-8 leaves; encoded back it names another file (or none), so such a
// path is never acted on.
bool IsLossyPath(const QString &Path)
{
    return Path.contains(QChar(QChar::ReplacementCharacter));
}

// Only a move or a copy may need its target folder; a rename stays where it is.
int PrepareTarget(TBatchMode Mode, const QString &Source, const QString &Target)
{
    // Both path checks come before MakeFolderPath, so a refused operation leaves no new folder
    // behind.
    if (HasNul(Source) || HasNul(Target))
        return EINVAL;
    if (IsLossyPath(Source) || IsLossyPath(Target))
        return EILSEQ;
    return Mode == bmRename ? 0 : MakeFolderPath(FolderOf(Target));
}

// lstat looks at the entry itself, so a link to a folder does not count as a folder. It may change
// errno, so callers must already hold their error in a variable.
bool IsFolderEntry(const QString &Path)
{
    struct stat St;
    return ::lstat(QFile::encodeName(Path).constData(), &St) == 0 && S_ISDIR(St.st_mode);
}

// 0 when Copy is a regular file with the same size and bytes as Original,
// ECANCELED when it differs, else the errno of the failed read.
int CopyStillMatches(const QString &Copy, const QString &Original)
{
    const QByteArray C = QFile::encodeName(Copy);
    const QByteArray O = QFile::encodeName(Original);
    struct stat CSt, OSt;
    if (::lstat(C.constData(), &CSt) != 0)
        return errno;
    // A link or folder now standing where the copy was is not the file the batch made, so it
    // counts as different.
    if (!S_ISREG(CSt.st_mode))
        return ECANCELED;
    const int OFd = ::open(O.constData(), O_RDONLY | O_CLOEXEC);
    if (OFd < 0)
        return errno;
    // O_NOFOLLOW makes the open fail if the entry became a link after the lstat above. The
    // original is opened without it, so there a link is followed.
    const int CFd = ::open(C.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (CFd < 0) {
        // Saved first, because close may overwrite errno.
        const int Err = errno;
        ::close(OFd);
        return Err;
    }
    int Result = 0;
    if (::fstat(OFd, &OSt) != 0 || ::fstat(CFd, &CSt) != 0)
        Result = errno;
    else if (OSt.st_size != CSt.st_size)
        Result = ECANCELED;
    else {
        static constexpr int Chunk = 1 << 16;
        QByteArray BA(Chunk, '\0'), BB(Chunk, '\0');
        for (;;) {
            const ssize_t NA = ::read(OFd, BA.data(), Chunk);
            if (NA < 0) {
                if (errno == EINTR)
                    continue;
                Result = errno;
                break;
            }
            ssize_t Got = 0;
            // A read may return fewer bytes than asked for, so the copy is read until it has as
            // many as the original gave; otherwise equal files could be compared out of step.
            while (Got < NA) {
                const ssize_t NB = ::read(CFd, BB.data() + Got, size_t(NA - Got));
                if (NB < 0 && errno == EINTR)
                    continue;
                if (NB <= 0)
                    break;
                Got += NB;
            }
            // A copy that ends early or fails to read leaves Got below NA and is treated as
            // different, which keeps it from being removed.
            if (Got != NA || std::memcmp(BA.constData(), BB.constData(), size_t(NA)) != 0) {
                Result = ECANCELED;
                break;
            }
            if (NA == 0)
                break;
        }
    }
    ::close(OFd);
    ::close(CFd);
    return Result;
}

void Report(TFileOpResult *Result, int Error, bool IsFolder)
{
    // Replaces the whole result, so anything extra, such as Note, has to be set after this call.
    if (Result)
        *Result = FileOpResultFromError(Error, IsFolder);
}

} // namespace

QString BatchModeToKey(TBatchMode Mode)
{
    switch (Mode) {
    case bmRename: return QStringLiteral("Rename");
    case bmMove: return QStringLiteral("Move");
    case bmCopy: return QStringLiteral("Copy");
    }
    RaiseUnknownMode(int(Mode));
}

QString BatchModeToCaption(TBatchMode Mode)
{
    switch (Mode) {
    case bmRename: return LangText("txtbatchmoderename");
    case bmMove: return LangText("txtbatchmodemove");
    case bmCopy: return LangText("txtbatchmodecopy");
    }
    RaiseUnknownMode(int(Mode));
}

TBatchMode KeyToBatchMode(const QString &Key)
{
    const QString Lower = Key.toLower();
    if (Lower == QLatin1String("rename"))
        return bmRename;
    if (Lower == QLatin1String("copy"))
        return bmCopy;
    if (Lower == QLatin1String("move"))
        return bmMove;
    throw EBatchModeError(QStringLiteral("Batch mode not recognized (%1)").arg(Lower));
}

TFileOpResult FileOpResultFromError(int Error, bool IsFolder)
{
    TFileOpResult R;
    R.Error = Error;
    if (Error == 0) {
        R.StatusCode = scOk;
        return R;
    }
    // ENOTEMPTY is what a rename can give when a filled folder is in the way, so it too is
    // reported as an existing target. EXDEV for a plain file falls through to the unknown error.
    if (Error == EEXIST || Error == ENOTEMPTY)
        R.StatusCode = scFileExists;
    else if (Error == EXDEV && IsFolder)
        R.StatusCode = scDifferentDrive;
    else
        R.StatusCode = scUnknownError;
    R.Message = QStringLiteral("Error");
    R.SystemText = NoReplaceErrorText(Error);
    return R;
}

bool PerformFileOperation(
    TBatchMode Mode, const QString &SourcePath, const QString &TargetPath, TFileOpResult *Result, TOpenFolder *Folder)
{
    if (Folder && (Mode == bmRename || Mode == bmMove)) {
        // Within one folder: one rename relative to the open folder, no path walk. Anything
        // else, or any failure (which changes nothing), takes the full way below.
        const qsizetype SourceSlash = SourcePath.lastIndexOf(QLatin1Char('/'));
        const qsizetype TargetSlash = TargetPath.lastIndexOf(QLatin1Char('/'));
        // "/a/x" and "/a/y" both have their last slash at 2 and the same text before it. Requiring
        // more than 0 leaves out bare names and entries directly under the root.
        if (SourceSlash > 0 && SourceSlash == TargetSlash
            && QStringView(SourcePath).left(SourceSlash) == QStringView(TargetPath).left(TargetSlash)) {
            const int Fd = Folder->Descriptor(QStringView(SourcePath).left(SourceSlash));
            if (Fd >= 0
                && NoReplaceRenameInFolder(
                    Fd, QStringView(SourcePath).mid(SourceSlash + 1), QStringView(TargetPath).mid(TargetSlash + 1))) {
                Report(Result, 0, false);
                return true;
            }
        }
    }
    // Copies and invalid modes arrive here too, so the mode check is still made, and after a
    // failed quick rename the error reported is the one found on this full route.
    return PerformFileOperation(Mode, SourcePath, TargetPath, Result);
}

bool PerformFileOperation(TBatchMode Mode, const QString &SourcePath, const QString &TargetPath,
                          TFileOpResult *Result)
{
    CheckMode(Mode);
    int Err = PrepareTarget(Mode, SourcePath, TargetPath);
    int XattrErr = 0;
    if (Err == 0)
        Err = Mode == bmCopy ? NoReplaceCopyFile(SourcePath, TargetPath)
                             : NoReplaceRename(SourcePath, TargetPath, &XattrErr);
    // The folder test costs a system call and matters only for choosing an error status, so it is
    // skipped on success.
    Report(Result, Err, Err != 0 && IsFolderEntry(SourcePath));
    if (Result && Err == 0 && XattrErr != 0)
        Result->Note = QStringLiteral("Moved, but its extended attributes could not all be copied: ")
                       + NoReplaceErrorText(XattrErr);
    return Err == 0;
}

bool RevertFileOperation(TBatchMode Mode, const QString &CurrentPath, const QString &PreviousPath,
                         TFileOpResult *Result)
{
    CheckMode(Mode);
    // For a move this also recreates the folder of PreviousPath if it has gone since the batch
    // ran.
    int Err = PrepareTarget(Mode, CurrentPath, PreviousPath);
    if (Err == 0) {
        if (Mode != bmCopy) {
            Err = NoReplaceRename(CurrentPath, PreviousPath);
        } else if (!IsExistingFile(PreviousPath)) {
            Err = ENOENT;   // the original is gone: the copy is all that is left
        } else if (IsSameEntry(CurrentPath, PreviousPath)) {
            Err = ECANCELED;  // a record naming the original as its own copy
        } else {
            // Has to follow the IsSameEntry test: a file compared with itself matches and would
            // then be deleted. Only 0 leads to removal, so a read error keeps the copy just as a
            // difference does.
            Err = CopyStillMatches(CurrentPath, PreviousPath);
            if (Err == 0)
                Err = RemoveFileEntry(CurrentPath);
        }
    }
    Report(Result, Err, Err != 0 && IsFolderEntry(CurrentPath));
    return Err == 0;
}

QString TrimTrailingDotsAndControls(const QString &Name)
{
    // Most names have nothing to trim: they are handed back shared, not rebuilt.
    if (!Name.endsWith(QLatin1Char('.'))
        && std::none_of(Name.cbegin(), Name.cend(), [](QChar C) { return C.unicode() < 32; }))
        return Name;
    // Dots are cut only from the end, while characters below 32 are dropped anywhere in the name.
    // A name made up of dots alone comes back empty, which callers must expect.
    QString S = Name;
    while (S.endsWith(QLatin1Char('.')))
        S.chop(1);
    QString Out;
    Out.reserve(S.size());
    for (const QChar C : S)
        if (C.unicode() >= 32)
            Out += C;
    return Out;
}

QString MakeUniqueFileName(const QString &Path)
{
    if (!PathEntryExists(Path))
        return Path;
    const int Slash = Path.lastIndexOf(QLatin1Char('/'));
    const QString Folder = Path.left(Slash + 1);
    const QString Name = Path.mid(Slash + 1);
    // Only the last dot starts the extension: "a.tar.gz" becomes "a.tar2.gz", and ".profile" has
    // an empty base and becomes "2.profile".
    const int Dot = Name.lastIndexOf(QLatin1Char('.'));
    const QString Base = Dot < 0 ? Name : Name.left(Dot);
    const QString Ext = Dot < 0 ? QString() : Name.mid(Dot);
    for (qint64 N = 2;; ++N) {
        // The name is free only at the moment of the test; nothing reserves it for the caller.
        const QString Candidate = Folder + Base + QString::number(N) + Ext;
        if (!PathEntryExists(Candidate))
            return Candidate;
    }
}

bool FileNameFitsFolder(const QString &Folder, const QString &Name)
{
    // The limit is in bytes, not characters: "é" as a single code point counts as two.
    return Name.toUtf8().size() <= MaxNameBytes(Folder);
}

void SetRunningBatchList(TBatchList *List)
{
    GRunningBatchList = List;
}

TBatchList *RunningBatchList()
{
    return GRunningBatchList;
}

int CountFlaggedItems(int N)
{
    if (!GRunningBatchList)
        return 0;
    // A negative N also ends in 0, because the loop then never starts.
    const int Last = qMin(N, GRunningBatchList->Count());
    int Count = 0;
    for (int I = 0; I < Last; ++I)
        if (GRunningBatchList->GetItem(I)->Checked())
            ++Count;
    return Count;
}
