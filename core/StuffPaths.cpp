/*
 * Works out where the program's folders and files live, and copies a settings folder from one
 * place to another. GetAppPath joins a fixed name to the program folder or the data folder; the
 * data folder is read from the global settings on first need and kept in DataFolderCache until it
 * is cleared. Code that changes the stored location must therefore call ClearDataFolderCache
 * before asking again. CopySettingsFolder compares real paths first, then CopyTree walks the
 * folders and hands each file to CopyOneFile.
 */
#include "core/StuffPaths.h"

#include "core/uGlobalSettings.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards DataFolderCache, where an empty string means not yet resolved. The mutex is not
// recursive, so GetAppPath must not be called while holding it.
QMutex PathMutex;
QString DataFolderCache;

bool IsInside(const QString &Child, const QString &Parent)
{
    // The slash keeps "/a/bc" from passing as inside "/a/b". A folder counts as inside itself.
    const QString P = WithTrailingSlash(Parent);
    return WithTrailingSlash(Child) == P || Child.startsWith(P);
}

// Writes Src to a temporary name beside Dst (O_EXCL), then renames it into
// place, so an existing Dst is only ever replaced by a whole copy.
bool CopyOneFile(const QString &Src, const QString &Dst, bool UseCopyTime)
{
    const QByteArray S = QFile::encodeName(Src);
    const QByteArray D = QFile::encodeName(Dst);
    struct stat DstSt;
    // A link at Dst is let through because the final rename replaces the link itself and leaves
    // the file it points to alone.
    if (lstat(D.constData(), &DstSt) == 0 && !S_ISREG(DstSt.st_mode) && !S_ISLNK(DstSt.st_mode))
        return false; // never put a file where a folder or device is
    const int In = open(S.constData(), O_RDONLY | O_CLOEXEC);
    if (In < 0)
        return false;
    struct stat SrcSt;
    if (fstat(In, &SrcSt) != 0 || !S_ISREG(SrcSt.st_mode)) {
        close(In);
        return false;
    }
    QByteArray Tmp;
    int Out = -1;
    // A leftover file with the same temporary name gives EEXIST and the next number is tried, up
    // to 100 times; any other error would only repeat, so it ends the loop.
    for (int i = 0; i < 100 && Out < 0; ++i) {
        Tmp = D + ".nimtmp" + QByteArray::number(getpid()) + "_" + QByteArray::number(i);
        Out = open(Tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, SrcSt.st_mode & 07777);
        if (Out < 0 && errno != EEXIST)
            break;
    }
    if (Out < 0) {
        close(In);
        return false;
    }
    bool Ok = true;
    char Buf[65536];
    for (;;) {
        const ssize_t N = read(In, Buf, sizeof Buf);
        if (N == 0)
            break;
        if (N < 0) {
            if (errno == EINTR)
                continue;
            Ok = false;
            break;
        }
        ssize_t Done = 0;
        while (Done < N) {
            // write may take only part of the block, so Done moves on by what was really written.
            const ssize_t W = write(Out, Buf + Done, size_t(N - Done));
            if (W < 0) {
                if (errno == EINTR)
                    continue;
                Ok = false;
                break;
            }
            Done += W;
        }
        if (!Ok)
            break;
    }
    // Must follow the last write, which would set a new modification time. The result is not
    // tested: a copy whose times could not be set still counts as good.
    if (Ok && !UseCopyTime) {
        const struct timespec Times[2] = {SrcSt.st_atim, SrcSt.st_mtim};
        futimens(Out, Times);
    }
    // The data is flushed before the rename, so that a crash does not leave the final name on an
    // incomplete file.
    if (Ok && fsync(Out) != 0)
        Ok = false;
    // Closed even after an earlier failure, and checked because some file systems report write
    // errors only here.
    if (close(Out) != 0)
        Ok = false;
    close(In);
    if (Ok && rename(Tmp.constData(), D.constData()) != 0)
        Ok = false;
    if (!Ok)
        unlink(Tmp.constData());
    return Ok;
}

// Source and Dest must end in a slash, since names are appended directly. A failure is added to
// Failed, when given, and the walk goes on with the next entry.
void CopyTree(const QString &Source, const QString &Dest, bool UseCopyTime, QStringList *Failed)
{
    if (!QDir().mkpath(Dest) && Failed)
        *Failed << Dest;
    const QFileInfoList Entries = QDir(Source).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo &E : Entries) {
        const QString Name = E.fileName();
        if (Name.startsWith(QLatin1Char('.')))
            continue; // hidden entries are never copied
        if (E.isDir()) {
            if (E.isSymLink())
                continue; // never follow a folder link out of the tree
            CopyTree(WithTrailingSlash(Source + Name), WithTrailingSlash(Dest + Name), UseCopyTime, Failed);
        } else if (E.isFile()) {
            // Links to files pass isFile and are copied as the contents they point to; sockets,
            // pipes and dangling links pass neither test and are skipped without an entry in
            // Failed.
            if (!CopyOneFile(Source + Name, Dest + Name, UseCopyTime) && Failed)
                *Failed << Source + Name;
        }
    }
}

} // namespace

void SetProgramFolderOverride(const QString &Folder)
{
    SetProgramFolderPath(Folder);
    QMutexLocker Lock(&PathMutex);
    // Cleared after the folder is changed: the other way round, a lookup in between could store
    // the old folder's answer again.
    DataFolderCache.clear();
}

void ClearDataFolderCache()
{
    QMutexLocker Lock(&PathMutex);
    DataFolderCache.clear();
}

QString GetDataFolderForLocation(int Location)
{
    // Any value other than 1 selects the user's configuration folder.
    if (Location == 1)
        return ProgramFolder() + QStringLiteral("NimData/");
    return WithTrailingSlash(XdgConfigHome()) + QStringLiteral("Plovance/Nimbrel 4/Data/");
}

QString ReadSettingsLocation()
{
    TGlobalSettings G;
    G.Load();
    const QString Folder = GetDataFolderForLocation(G.Location);
    // Looking up the location also creates the folder, so a first start finds it in place.
    QDir().mkpath(Folder);
    return Folder;
}

QString GetAppPath(std::uint8_t Kind)
{
    // Answered before the data folder is looked up, so this request neither reads the settings nor
    // creates a folder.
    if (Kind == apGlobalSettings)
        return ProgramFolder() + QStringLiteral("globalsettings");
    if (Kind == apUnknown)
        throw std::runtime_error("Unknown file type");

    QString D;
    {
        QMutexLocker Lock(&PathMutex);
        D = DataFolderCache;
    }
    if (D.isEmpty()) {
        // Resolve outside the lock: it reads the ini through ProgramFolder().
        D = ReadSettingsLocation();
        QMutexLocker Lock(&PathMutex);
        // Another thread may have stored its answer meanwhile; the first one stays, and this call
        // returns it too.
        if (DataFolderCache.isEmpty())
            DataFolderCache = D;
        D = DataFolderCache;
    }
    const QString P = ProgramFolder();
    switch (Kind) {
    case apDataFolder: return D;
    case apUndoLists: return D + QStringLiteral("UndoLists/");
    case apLang: return P + QStringLiteral("Lang/");
    case apBatchMethods: return P + QStringLiteral("BatchMethods/");
    case apMethodsQorv: return D + QStringLiteral("methods.qorv");
    case apUpdate: return D + QStringLiteral("update");
    case apWriteable: return P + QStringLiteral("writeable.txt");
    case apWtst: return D + QStringLiteral("wtst");
    case apProgramFolder: return P;
    case apProfile: {
        const QString Home = QDir::homePath();
        QDir().mkpath(Home);
        return WithTrailingSlash(Home);
    }
    case apConfigJson: return D + QStringLiteral("config.json");
    // A kind without a case gets the data folder, not an exception.
    default: return D;
    }
}

bool IsProgramFolderInProgramFiles()
{
    const QString P = ProgramFolder();
    if (P.startsWith(QLatin1String("/usr/")) || P.startsWith(QLatin1String("/opt/")))
        return true;
    // Despite the name, a folder anywhere counts when the user cannot write to it, or when access
    // fails because it does not exist.
    return access(QFile::encodeName(P).constData(), W_OK) != 0;
}

bool CanUseProgramFolder()
{
    return QFileInfo::exists(GetAppPath(apGlobalSettings)) && !IsProgramFolderInProgramFiles();
}

bool CopySettingsFolder(const QString &Source, const QString &Dest, bool UseCopyTime, QStringList *Failed)
{
    const QFileInfo SrcInfo(Source);
    if (Source.isEmpty() || Dest.isEmpty() || !SrcInfo.isDir())
        return false;
    const QString Src = WithTrailingSlash(SrcInfo.canonicalFilePath());
    // Compare real paths so a link or ".." cannot hide that Dest is inside Source.
    QString DstAbs = QDir::cleanPath(QDir(Dest).absolutePath());
    QString Existing = DstAbs, Rest;
    // A path that does not exist has no canonical form, so names are peeled off until an existing
    // folder is left. With /l linking to /s, "/l/new/x" splits into "/l" and "new/x" and becomes
    // "/s/new/x".
    while (!QFileInfo::exists(Existing) && Existing != QLatin1String("/")) {
        Rest = QFileInfo(Existing).fileName() + (Rest.isEmpty() ? QString() : QLatin1Char('/') + Rest);
        Existing = QFileInfo(Existing).path();
    }
    QString DstReal = QFileInfo(Existing).canonicalFilePath();
    if (!Rest.isEmpty())
        DstReal = WithTrailingSlash(DstReal) + Rest;
    // A target inside the source, or equal to it, would make the walk meet its own output.
    if (IsInside(DstReal, Src))
        return false;
    CopyTree(Src, WithTrailingSlash(DstAbs), UseCopyTime, Failed);
    // True means the copy was carried out; single files that failed are known only through Failed.
    return true;
}
