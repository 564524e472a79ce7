#pragma once

// The one way the program writes a file that must be whole or not at all
// (settings, method sets, undo records, exports, copies of settings).
//
// The data go into a new temporary file in the target's folder (created
// exclusively, named ".nimbrel-*.tmp"); every write is checked, the file is
// fsync'ed and closed with the result checked, and only then is it renamed
// over the old file and the folder fsync'ed. Any failure removes the
// temporary file, keeps the old file as it was and raises EAtomicFileError.
//
// QSaveFile is not used: on a full file system it reports a cut-short file
// as written.
//
// Decisions:
// - The new file takes the mode of the file it replaces, else Mode (the
//   umask applies to Mode only through the caller's choice of it).
// - A symlink at the target is replaced by the file, not followed.

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <sys/types.h>

class EAtomicFileError : public ENimbrelException
{
public:
    EAtomicFileError(const QString &Message, int Error)
        : ENimbrelException(Message)
        , FError(Error)
    {
    }
    // errno-style reason (ENOSPC, EACCES, ...).
    int Error() const { return FError; }

private:
    int FError;
};

class TAtomicFile
{
public:
    // Mode: for a new file; an existing file keeps its own.
    explicit TAtomicFile(const QString &Path, mode_t Mode = 0644);
    ~TAtomicFile();  // without Commit, the temporary file is removed
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    // Creates the temporary file. Raises EAtomicFileError.
    void Open();
    // Appends Data (buffered). Raises EAtomicFileError.
    void Write(QByteArrayView Data);
    // Replaces bytes already written at Offset (a fixed-width field of a
    // streamed head); the appending goes on where it was. Raises EAtomicFileError.
    void Overwrite(qint64 Offset, QByteArrayView Data);
    // Flushes, fsyncs, closes, renames over Path, fsyncs the folder.
    // Raises EAtomicFileError; the old file is then untouched.
    void Commit();
    // Drops the temporary file; the old file stays.
    void Cancel();

    const QString &Path() const { return FPath; }

private:
    [[noreturn]] void Fail(const char *What, int Error);
    void FlushBuffer();
    // Every byte of Data at the file's position (Offset < 0) or at Offset.
    void WriteAll(QByteArrayView Data, qint64 Offset);

    QString FPath;
    QByteArray FTarget;
    QByteArray FTemp;
    mode_t FMode;
    int FFd = -1;
    QByteArray FBuffer;
};

// Writes Data as the whole new content of Path (see above).
void WriteFileAtomic(const QString &Path, QByteArrayView Data, mode_t Mode = 0644);

// True for a name the writer (or a cross-file-system move) uses for a
// temporary file: ".nimbrel-" ... ".tmp".
bool IsNimbrelTempName(const QString &FileName);

// A fresh temporary name in Folder (no check that it is free):
// ".nimbrel-<pid>-<random>.tmp", so a leftover tells whose it was.
QByteArray NimbrelTempNameIn(const QByteArray &Folder);

// The process id a temporary name carries; 0 for none (an older name).
qint64 NimbrelTempOwner(const QString &FileName);

// Leftover temporary files in Folder that nothing else could own: a
// regular file of ours by name, its pid not ours and gone, last written
// before NotAfter (seconds since 1970; the start of this process when
// negative). Names without a pid are never taken: a live process may
// still write them.
QStringList StaleNimbrelTemps(const QString &Folder, qint64 NotAfter = -1);
// Removes those; answers the names removed.
QStringList RemoveStaleNimbrelTemps(const QString &Folder, qint64 NotAfter = -1);
