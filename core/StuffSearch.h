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
// reversed by NotMatching. Each folder's own paths are sorted naturally.
// An invalid Regex raises ENimbrelException with the library's message.
void FindFiles(const QString &Folder, bool Recursive, QStringList &Output, const QStringList &Masks,
               const QString &Regex, bool NotMatching);
void FindFilesByMask(const QString &Folder, bool Recursive, QStringList &Output, const QString &Mask,
                     const QString &Regex, bool NotMatching);

// The first file of Folder (mask "*", not recursive, sorted), or "".
QString FirstFileOfFolder(const QString &Folder);

// Appends every subfolder's full path (no trailing "/"); with Recursive each
// subfolder's own subfolders follow right after it.
void FindFolders(const QString &Folder, QStringList &Output, bool Recursive);

// Files (anything that is not a folder) and folders directly in Folder.
void CountFolderContents(const QString &Folder, qint32 &FileCount, qint32 &DirCount);

// True when the name ends with ".lnk" (any letter case).
bool IsShortcutFile(const QString &FileName);

// Folder-count cache: key = the item's folder path with its trailing "/"
// for a file item, the folder's own path for a folder item (exact keys).
// GetFolderItemCount answers the cached entry, counting Key's folder first
// when there is none.
TItemCount GetFolderItemCount(const QString &Key);
bool FindCachedItemCount(const QString &Key, TItemCount &Count);
void ClearItemCounters();
