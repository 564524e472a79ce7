#pragma once

// Folder enumeration and the per-folder count cache.
//
// Every enumeration skips hidden entries (names beginning with "."), the
// stand-in for hidden and system files, so they are never listed, counted or
// copied. Symlinked folders are never descended into, so a search cannot loop.

#include <QString>
#include <QStringList>
#include <QtGlobal>

struct TItemCount
{
    qint32 DirCount = 0;
    qint32 FileCount = 0;
};

// Appends the full paths of the matching files of Folder (and, with
// Recursive, of its subfolders after them). A file is tested against Masks in
// order; at the first mask that matches, Regex (when not empty) decides,
// reversed by NotMatching. Each folder's own paths are sorted naturally, and
// so are its subfolders. Names that are not valid UTF-8 are left out and,
// when Refused is given, appended to it (their bad bytes as replacement
// characters) so the caller can report them.
// An invalid Regex raises ENimbrelException with the library's message.
void FindFiles(const QString &Folder, bool Recursive, QStringList &Output, const QStringList &Masks,
    const QString &Regex, bool NotMatching, QStringList *Refused = nullptr);
void FindFilesByMask(const QString &Folder, bool Recursive, QStringList &Output, const QString &Mask,
                     const QString &Regex, bool NotMatching);

// The first file of Folder (mask "*", not recursive, sorted), or "".
QString FirstFileOfFolder(const QString &Folder);

// Appends every subfolder's full path (no trailing "/"), in natural order;
// with Recursive each subfolder's own subfolders follow right after it.
// Refused as for FindFiles.
void FindFolders(const QString &Folder, QStringList &Output, bool Recursive, QStringList *Refused = nullptr);

// Files (anything that is not a folder) and folders directly in Folder.
void CountFolderContents(const QString &Folder, qint32 &FileCount, qint32 &DirCount);

// True when the path survives the trip to UTF-8 bytes and back and holds no
// replacement character where the file system has no such name: a name that
// was not valid UTF-8 arrives with replacement characters, and renaming it
// would address another path.
bool IsUtf8SafePath(const QString &Path);

// True when the name ends with ".lnk" (any letter case).
bool IsShortcutFile(const QString &FileName);

// A path given to an add as the item's full path: made absolute against the
// current folder when it is not, then QDir::cleanPath. A path that is clean
// already (absolute, no empty, "." or ".." part, no trailing '/') is
// answered as it stands, without a copy.
QString CleanAddedPath(const QString &Path);

// Folder-count cache: key = the item's folder path with its trailing "/"
// for a file item, the folder's own path for a folder item (exact keys).
// GetFolderItemCount answers the cached entry, counting Key's folder first
// when there is none.
TItemCount GetFolderItemCount(const QString &Key);
bool FindCachedItemCount(const QString &Key, TItemCount &Count);
void ClearItemCounters();
