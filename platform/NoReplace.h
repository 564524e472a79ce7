#pragma once

// The one place where files and folders are renamed, moved and copied.
// Nothing here ever replaces an existing entry: every call either puts the
// source at a free target or fails and leaves both sides as they were.
//
// Results are errno-style: 0 on success, otherwise the errno value that
// explains the failure. EEXIST means "the target is taken"; EXDEV for a
// folder means "different file system" (folders are never copied across).
//
// Decisions:
// - rename/move uses renameat2(RENAME_NOREPLACE). Where the file system does
//   not know the flag (EINVAL/ENOSYS) a file goes through link + unlink, a
//   folder fails with that error.
// - Across file systems a file is copied to an O_EXCL temporary name in the
//   target folder, mode and times copied, fsync'ed, linked into place without
//   replacing, and only then is the source removed. When the source cannot be
//   removed the copy is taken back, so the file never exists twice.
// - When source and target are the same entry (a case-only rename on a file
//   system that folds case) the rename goes through a unique temporary name
//   in the same folder.
// - A copy goes into an O_EXCL temporary (".nimbrel-*.tmp") in the target
//   folder, data, mode and modification time copied, fsync'ed, and is then
//   hard-linked to the target name (which never replaces anything), so a
//   killed copy never leaves a cut-short file under the real name.
// - Sources are opened non-blocking: a named pipe is refused, not waited on.

#include <QString>
#include <QStringView>
#include <sys/types.h>

// Renames or moves a file or folder to Target; Target must not exist. A
// file moved across file systems takes its extended attributes along (as
// mv does); when some could not be copied the move still stands and
// XattrError gets the reason (0 otherwise).
int NoReplaceRename(const QString &Source, const QString &Target, int *XattrError = nullptr);

// A folder held open so that renames inside it skip the walk of its path
// (a batch renames many names in one folder). It names the folder it was
// opened on even after that folder moves: whoever renames the folder, or
// anything on its path, closes it first. Every 256th use checks that the
// path still names it and opens the path again when not.
class TOpenFolder
{
public:
    TOpenFolder() = default;
    ~TOpenFolder();
    TOpenFolder(const TOpenFolder &) = delete;
    TOpenFolder &operator=(const TOpenFolder &) = delete;

    // The descriptor of Folder, opened when another folder (or none) is
    // open; -1 when it cannot be opened or its path is refused.
    int Descriptor(QStringView Folder);
    // The folder open now; empty when none.
    const QString &Path() const { return FPath; }
    void Close();

private:
    QString FPath;
    int FFd = -1;
    dev_t FDevice = 0;
    ino_t FInode = 0;
    int FUses = 0;
};

// Renames Name to NewName inside the open folder Fd, never replacing. True
// when done. False leaves everything as it was: NoReplaceRename on the full
// paths then gives the result (and takes the slow paths: a case-only
// rename, a file system without RENAME_NOREPLACE, names it does not take).
bool NoReplaceRenameInFolder(int Fd, QStringView Name, QStringView NewName);

// Copies one regular file to Target; Target must not exist (a dangling
// symlink counts as existing). Keeps mode and modification time.
int NoReplaceCopyFile(const QString &Source, const QString &Target);

// True when anything (file, folder, symlink, dangling or not) is at Path.
bool PathEntryExists(const QString &Path);

// PathEntryExists for Name inside the folder open as Fd (TOpenFolder), without
// the walk of the folder's path. Name is one path component; a name with a
// NUL character is never there, as for PathEntryExists.
bool EntryExistsInFolder(int Fd, QStringView Name);

// True when Path is a regular file / a folder (symlinks followed).
bool IsExistingFile(const QString &Path);
bool IsExistingFolder(const QString &Path);

// True when the two paths name the same entry: equal texts, or the same
// (st_dev, st_ino) without following a final symlink.
bool IsSameEntry(const QString &A, const QString &B);

// The st_dev of Path or of its nearest existing ancestor; false when none.
bool NearestExistingDevice(const QString &Path, dev_t &Device);

// True when Source and the target path (or its nearest existing ancestor)
// lie on the same file system.
bool IsSameFileSystem(const QString &Source, const QString &Target);

// The longest file name, in UTF-8 bytes, that the folder (or its nearest
// existing ancestor) takes; 255 when the system does not say.
int MaxNameBytes(const QString &Folder);

// Creates Folder and every missing folder above it (mode 0777 & ~umask).
int MakeFolderPath(const QString &Folder);

// Removes a file (not a folder); errno-style.
int RemoveFileEntry(const QString &Path);

// A short text for an errno-style result, for messages.
QString NoReplaceErrorText(int Error);
