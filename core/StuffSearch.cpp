#include "core/StuffSearch.h"

#include "platform/Exceptions.h"
#include "core/MaskMatch.h"
#include "core/StuffText.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QHash<QString, TItemCount> &Cache()
{
    static QHash<QString, TItemCount> Counts;
    return Counts;
}

// The entry asked for last: the items of one folder come one after another,
// and a cached count stays as it is until the cache is cleared.
struct TLastCount
{
    QString Key;
    TItemCount Count;
    bool Valid = false;
};

TLastCount &LastCount()
{
    static TLastCount Last;
    return Last;
}

enum class TEntryKind { File, Folder, FolderLink, Skip };

struct TEntry
{
    QString Name;
    TEntryKind Kind;
};

QString WithSlash(const QString &Folder)
{
    return Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
}

// Folders already searched, by identity, so no bind mount or link loop
// brings the search back.
using TVisited = QSet<QPair<quint64, quint64>>;

// The visible entries of one folder, in the order the system gives them,
// each given to Sink with its raw name, whether that name is valid UTF-8,
// and its kind. Hidden names (a leading "."), dangling symlinks, devices,
// pipes and sockets are left out, as are names that are not valid UTF-8
// unless WithInvalid (they could not be renamed under their own name).
template <class TSink> void ScanFolder(const QString &Folder, TVisited *Visited, bool WithInvalid, TSink &&Sink)
{
    const QByteArray Path = QFile::encodeName(Folder);
    const int Fd = ::open(Path.isEmpty() ? "." : Path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
        return;
    if (Visited) {
        struct stat St;
        if (::fstat(Fd, &St) != 0 || Visited->contains({quint64(St.st_dev), quint64(St.st_ino)})) {
            ::close(Fd);
            return;
        }
        Visited->insert({quint64(St.st_dev), quint64(St.st_ino)});
    }
    DIR *Dir = ::fdopendir(Fd);
    if (!Dir) {
        ::close(Fd);
        return;
    }
    while (struct dirent *E = ::readdir(Dir)) {
        if (E->d_name[0] == '.')
            continue;
        const QByteArrayView Raw(E->d_name);
        // ASCII names are valid as they stand; only the others need the round trip.
        const bool Ascii = std::all_of(Raw.cbegin(), Raw.cend(), [](char C) { return uchar(C) < 0x80; });
        const bool Valid = Ascii || QFile::encodeName(QFile::decodeName(Raw.toByteArray())) == Raw;
        if (!Valid && !WithInvalid)
            continue;
        unsigned char Type = E->d_type;
        struct stat St;
        if (Type == DT_UNKNOWN) {
            if (::fstatat(Fd, E->d_name, &St, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            Type = S_ISREG(St.st_mode) ? DT_REG : S_ISDIR(St.st_mode) ? DT_DIR : S_ISLNK(St.st_mode) ? DT_LNK : DT_FIFO;
        }
        TEntryKind Kind = TEntryKind::Skip;
        if (Type == DT_REG)
            Kind = TEntryKind::File;
        else if (Type == DT_DIR)
            Kind = TEntryKind::Folder;
        else if (Type == DT_LNK && ::fstatat(Fd, E->d_name, &St, 0) == 0) {
            if (S_ISDIR(St.st_mode))
                Kind = TEntryKind::FolderLink;
            else if (S_ISREG(St.st_mode))
                Kind = TEntryKind::File;
        }
        if (Kind != TEntryKind::Skip)
            Sink(Raw, Ascii, Valid, Kind);
    }
    ::closedir(Dir);
}

// The entries of ScanFolder by name; names that are not valid UTF-8 go to
// Refused, when given, with their invalid bytes shown as replacement characters.
QList<TEntry> ListFolder(const QString &Folder, TVisited *Visited, QList<TEntry> *Refused = nullptr)
{
    QList<TEntry> Entries;
    ScanFolder(Folder, Visited, Refused != nullptr, [&](QByteArrayView Raw, bool Ascii, bool Valid, TEntryKind Kind) {
        if (!Valid)
            Refused->append({QString::fromUtf8(Raw), Kind});
        else
            Entries.append({Ascii ? QString::fromLatin1(Raw) : QFile::decodeName(Raw.toByteArray()), Kind});
    });
    return Entries;
}

void FindFilesIn(const QString &Folder, bool Recursive, QStringList &Output, const QList<TMaskMatcher> &Masks,
    const QRegularExpression *Regex, bool NotMatching, TVisited &Visited, QStringList *Refused)
{
    const QString Base = WithSlash(Folder);
    QStringList Taken;
    QStringList Subfolders;
    QList<TEntry> Bad;
    const QList<TEntry> Entries = ListFolder(Folder, &Visited, Refused ? &Bad : nullptr);
    // The first matching mask decides, and then the expression.
    const auto Wanted = [&](const QString &Name) {
        if (IsShortcutFile(Name))
            return false;
        const QString TestName = Name.contains(QLatin1Char('.')) ? Name : Name + QLatin1Char('.');
        for (const TMaskMatcher &Mask : Masks)
            if (Mask.Matches(TestName))
                return !Regex || Regex->match(Name).hasMatch() != NotMatching;
        return false;
    };
    // A file the search would take, or a folder it would enter, that cannot be named.
    for (const TEntry &E : Bad)
        if (E.Kind == TEntryKind::File ? Wanted(E.Name) : Recursive && E.Kind == TEntryKind::Folder)
            Refused->append(Base + E.Name);
    for (const TEntry &E : Entries) {
        if (E.Kind != TEntryKind::File) {
            // A linked folder is not entered: it may lead back up the tree.
            if (Recursive && E.Kind == TEntryKind::Folder)
                Subfolders.append(Base + E.Name);
            continue;
        }
        if (Wanted(E.Name))
            Taken.append(E.Name);
    }
    // Names, not paths: digits in the folder part must not take part.
    std::sort(Taken.begin(), Taken.end(), TNaturalLess());
    for (const QString &Name : Taken)
        Output.append(Base + Name);
    // Subfolders in the same natural order as files, so 2023-2 comes before 2023-10.
    std::sort(Subfolders.begin(), Subfolders.end(), TNaturalLess());
    for (const QString &Sub : Subfolders)
        FindFilesIn(Sub, Recursive, Output, Masks, Regex, NotMatching, Visited, Refused);
}

void FindFoldersIn(const QString &Folder, QStringList &Output, bool Recursive, TVisited &Visited, QStringList *Refused)
{
    const QString Base = WithSlash(Folder);
    QList<TEntry> Bad;
    QList<TEntry> Entries = ListFolder(Folder, &Visited, Refused ? &Bad : nullptr);
    for (const TEntry &E : Bad)
        if (E.Kind != TEntryKind::File)
            Refused->append(Base + E.Name);
    std::sort(Entries.begin(), Entries.end(),
        [](const TEntry &A, const TEntry &B) { return TNaturalLess()(A.Name, B.Name); });
    for (const TEntry &E : Entries) {
        if (E.Kind == TEntryKind::File)
            continue;
        const QString Path = Base + E.Name;
        Output.append(Path);
        if (Recursive && E.Kind == TEntryKind::Folder)
            FindFoldersIn(Path, Output, Recursive, Visited, Refused);
    }
}

} // namespace

void FindFiles(const QString &Folder, bool Recursive, QStringList &Output, const QStringList &Masks,
    const QString &Regex, bool NotMatching, QStringList *Refused)
{
    QRegularExpression Re;
    if (!Regex.isEmpty()) {
        Re.setPattern(Regex);
        if (!Re.isValid())
            throw ENimbrelException(Re.errorString());
        Re.optimize();
    }
    QList<TMaskMatcher> Matchers;
    Matchers.reserve(Masks.size());
    for (const QString &M : Masks)
        Matchers.append(TMaskMatcher(M));
    TVisited Visited;
    FindFilesIn(Folder, Recursive, Output, Matchers, Regex.isEmpty() ? nullptr : &Re, NotMatching, Visited, Refused);
}

void FindFilesByMask(const QString &Folder, bool Recursive, QStringList &Output, const QString &Mask,
                     const QString &Regex, bool NotMatching)
{
    FindFiles(Folder, Recursive, Output, QStringList{Mask}, Regex, NotMatching);
}

QString FirstFileOfFolder(const QString &Folder)
{
    QStringList Files;
    FindFilesByMask(Folder, false, Files, QStringLiteral("*"), QString(), false);
    return Files.isEmpty() ? QString() : Files.first();
}

void FindFolders(const QString &Folder, QStringList &Output, bool Recursive, QStringList *Refused)
{
    TVisited Visited;
    FindFoldersIn(Folder, Output, Recursive, Visited, Refused);
}

void CountFolderContents(const QString &Folder, qint32 &FileCount, qint32 &DirCount)
{
    FileCount = 0;
    DirCount = 0;
    // Counting needs no names: a folder of a million files costs no list of them.
    ScanFolder(Folder, nullptr, false, [&](QByteArrayView, bool, bool, TEntryKind Kind) {
        if (Kind == TEntryKind::File)
            ++FileCount;
        else
            ++DirCount;
    });
}

bool IsUtf8SafePath(const QString &Path)
{
    // Every path is checked before it is added; most are ASCII, which is always safe.
    if (std::all_of(Path.cbegin(), Path.cend(), [](QChar C) { return C.unicode() < 0x80; }))
        return true;
    if (QString::fromUtf8(Path.toUtf8()) != Path)
        return false;
    if (!Path.contains(QChar::ReplacementCharacter))
        return true;
    struct stat St;
    return ::lstat(QFile::encodeName(Path).constData(), &St) == 0;
}

bool IsShortcutFile(const QString &FileName)
{
    // Asked for every added path: the last letter rules out nearly all at
    // once (the Kelvin sign folds to 'k' as well).
    const qsizetype Size = FileName.size();
    const char16_t Last = Size > 0 ? FileName.at(Size - 1).unicode() : 0;
    if (Size < 4 || (Last != u'k' && Last != u'K' && Last != u'\u212A'))
        return false;
    return FileName.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive);
}

QString CleanAddedPath(const QString &Path)
{
    if (!Path.startsWith(u'/'))
        return QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
    // Each part after a '/' must be a plain name: not empty, ".", or "..".
    const QChar *P = Path.constData();
    const qsizetype Size = Path.size();
    bool Clean = Size > 1;
    for (qsizetype I = 0; Clean && I >= 0; I = Path.indexOf(u'/', I + 1)) {
        const qsizetype Next = I + 1;
        if (Next == Size || P[Next] == u'/')
            Clean = false;
        else if (P[Next] == u'.') {
            qsizetype After = Next + 1;
            if (After < Size && P[After] == u'.')
                ++After;
            if (After == Size || P[After] == u'/')
                Clean = false;
        }
    }
    return Clean ? Path : QDir::cleanPath(Path);
}

TItemCount GetFolderItemCount(const QString &Key)
{
    TLastCount &Last = LastCount();
    if (Last.Valid && Last.Key == Key)
        return Last.Count;
    auto It = Cache().constFind(Key);
    TItemCount Count;
    if (It != Cache().constEnd()) {
        Count = *It;
    } else {
        CountFolderContents(Key, Count.FileCount, Count.DirCount);
        Cache().insert(Key, Count);
    }
    Last.Key = Key;
    Last.Count = Count;
    Last.Valid = true;
    return Count;
}

bool FindCachedItemCount(const QString &Key, TItemCount &Count)
{
    auto It = Cache().constFind(Key);
    if (It == Cache().constEnd())
        return false;
    Count = *It;
    return true;
}

void ClearItemCounters()
{
    Cache().clear();
    LastCount() = TLastCount();
}
