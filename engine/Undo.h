#pragma once

// Undo records: the pairs of old and new paths of one batch, kept as one
// JSON file per batch in the "UndoLists" folder, and the listing of that
// folder.
//
// Decisions:
// - Reverting goes newest pair first, with the no-replace operations of
//   core/StuffFileOps, so a chain a->b, b->c comes back whole.
// - Undo files are read from outside: a pair is acted on only when both of
//   its paths are absolute and clean (QDir::cleanPath gives the same text,
//   no ".." part).
// - Undoing a copy removes the copy only while the original still exists
//   and the copy still has the original's size and content.
// - While a batch runs its record is written early and kept current
//   (ReserveFile / Record / Flush), so a crash leaves a record of what was
//   done. Small records are rewritten after every pair; a large one at most
//   every 100 ms, and always by Flush at the end.
// - In a listing, a file that is not a readable undo file is skipped (not
//   deleted); jobs are ordered by date, newest first.

#include "platform/Exceptions.h"
#include "core/StuffFileOps.h"
#include "platform/Types.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>

// "Old filename cannot be blank", "Unknown undotype", ...
class EUndoError : public ENimbrelException
{
public:
    explicit EUndoError(const QString &Message) : ENimbrelException(Message) {}
};

enum TUndoType : quint8
{
    utFiles = 0,
    utFolders = 1
};

class TUndoItem
{
public:
    // Raises EUndoError when either path is empty.
    TUndoItem(const QString &Old, const QString &New);

    QString OldFilename;
    QString NewFilename;
};

class TUndoList
{
public:
    TUndoList();
    ~TUndoList();
    TUndoList(const TUndoList &) = delete;
    TUndoList &operator=(const TUndoList &) = delete;

    quint8 UndoType = utFiles;
    QString FileName;              // last saved to or loaded from
    TBatchMode BatchMode = bmRename;

    void Add(const QString &Old, const QString &New);
    TUndoItem *GetItem(int Index) const;
    int Count() const;
    void Delete(int Index);
    void Clear();                  // also empties FileName

    // Writes the undo file (through QSaveFile) and sets FileName.
    // Raises EUndoError when it cannot be written.
    void SaveToFile(const QString &Path);
    // Clear, then read Path. Raises EUndoError for a file that cannot be
    // read or is not a JSON object, and the format's own errors for bad values.
    void LoadFromFile(const QString &Path);

    // "datetime" of an undo file; 0 when it has not exactly 19 characters.
    // Raises EUndoError when the file is not a JSON object or the digits
    // are not a date.
    static TDateTime ReadDateTime(const QString &Path);
    // The file's top-level JSON object; raises EUndoError otherwise.
    static nlohmann::ordered_json ParseFile(const QString &Path);

    static QString UndoTypeToStr(quint8 Type);          // "files" / "folders"
    static quint8 StrToUndoType(const QString &Text);   // exact; raises

    // --- Recording a running batch ---
    // Set UndoType and BatchMode first: the reserved file holds them at once.
    // Creates Folder (with its parents) and in it the first free one of
    // N.json, N2.json, N3.json, ... exclusively (N = the local clock read as
    // seconds since 1970), writes the current record there and sets
    // FileName. Returns the path. Raises EUndoError on failure.
    QString ReserveFile(const QString &Folder);
    // The same with N given (for a clock that has been read already).
    QString ReserveFile(const QString &Folder, qint64 Seconds);
    // The undo folder of the data folder ("UndoLists").
    QString ReserveFile();
    // Adds a pair and keeps the reserved file current (see above).
    void Record(const QString &Old, const QString &New);
    // Writes any pairs not yet on disk to FileName.
    void Flush();

    // --- Reverting ---
    // Reverts pair Index (New back to Old, or removes the copy). False when
    // a path is not absolute and clean, or the operation fails.
    bool RevertItem(int Index, TFileOpResult *Result = nullptr) const;
    // Reverts the pairs whose indexes are given (all when empty), newest
    // first; removes the reverted pairs from the list. Answers the number of
    // pairs that could not be reverted. Failed gets the indexes (as they
    // were before the call) of the pairs that stay, in ascending order.
    int Revert(const QList<int> &Indexes = {}, QList<int> *Failed = nullptr);

    // True when Path is absolute and clean.
    static bool IsSafePath(const QString &Path);

private:
    QList<TUndoItem *> FItems;
    int FUnsaved = 0;
    quint64 FLastSaveTick = 0;
};

class TUndoJob
{
public:
    QString FileName;
    TDateTime Date = 0;
};

class TUndoJobList
{
public:
    TUndoJobList() = default;
    ~TUndoJobList();
    TUndoJobList(const TUndoJobList &) = delete;
    TUndoJobList &operator=(const TUndoJobList &) = delete;

    // Refills the list from the undo folder: records of the last 30 days,
    // newest first; older records and records without a readable date are
    // deleted; files that are no undo record are skipped.
    void LoadFolder();
    void LoadFolder(const QString &Folder);
    // As above with the clock given (tests).
    void LoadFolder(const QString &Folder, TDateTime Now);
    void Clear();

    int Count() const { return FJobs.size(); }
    TUndoJob *GetItem(int Index) const { return FJobs.at(Index); }

private:
    QList<TUndoJob *> FJobs;
};
