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
// - While a batch runs, its record file is written (empty) before the first
//   operation, and each operation is appended as one line to a journal
//   beside it ("N.journal" for "N.json") before it is performed; a failed
//   one is then cancelled by a line of its own. The lines are stored into a
//   shared mapping of the journal (where the file system cannot reserve
//   space, written with write(2)): both survive a killed process, and the
//   store costs no system call. Space for the journal is reserved ahead, so
//   a full disk stops the batch before an operation, never after it; a
//   journal left by a crash ends in the zeros of that space, and is read up
//   to its first NUL. The batch's pairs are kept only as the places of
//   their lines in the journal (items are made from that text when first
//   asked for), and the finished record is streamed from those lines to
//   its temporary file by a thread of its own while the batch runs: Flush
//   then writes only the end and puts the file in place, and removes the
//   journal. The record's "datetime" is the batch's start, as in its
//   journal. When the list is changed during the batch, or the streaming
//   fails, Flush writes the whole record itself; a failed streaming also
//   stops the batch before its next operation.
// - A journal found without its finished record (after a crash) is turned
//   into the record the next time the folder is listed: every operation in
//   it that was not cancelled, the last one only when the disk shows it
//   done (its old path gone and its new one there; for a copy, the new one
//   there). A journal still locked by a running batch is left alone.
// - Records and journals are read with size and depth limits and only when
//   they are regular files.
// - In a listing, a file that is not a readable undo file is skipped (not
//   deleted), and so is a record without a readable date: only records
//   older than 30 days by a readable date are deleted. Jobs are ordered by
//   date, newest first.

#include "platform/Exceptions.h"
#include "core/StuffFileOps.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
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
    // The pairs' paths are read only: the record may be written from a copy.
    TUndoItem *GetItem(int Index) const;
    int Count() const;
    void Delete(int Index);
    void Clear();                  // also empties FileName

    // Writes the undo file (through the checked atomic writer) and sets FileName.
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
    // The same for bytes read already (Path only names them in messages).
    static nlohmann::ordered_json ParseBytes(const QByteArray &Bytes, const QString &Path);
    // Clear, then take the record from a parsed undo file.
    void LoadFromJson(const nlohmann::ordered_json &Root, const QString &Path);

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
    // Writes the operation Old -> New to the journal before it is performed.
    // Raises EUndoError when it cannot be written, no room is left or the
    // streamed record could not be written: the batch must then stop
    // without performing it.
    void BeginOperation(const QString &Old, const QString &New);
    // After the operation: Done adds the pair to the list; otherwise the
    // journal line is cancelled. Raises EUndoError as above.
    void EndOperation(bool Done);
    // BeginOperation and EndOperation(true) for an operation done already.
    void Record(const QString &Old, const QString &New);
    // Puts the whole record in place at FileName (streamed while the batch
    // ran, or written now), then removes the journal. Raises EUndoError
    // (the journal then stays for a later recovery).
    void Flush();

    // The journal that belongs to a record file ("N.json" -> "N.journal").
    static QString JournalPathOf(const QString &RecordPath);
    // Turns every journal in Folder that no running batch holds into its
    // record, then removes the journal. Answers the number turned.
    static int RecoverJournals(const QString &Folder);
    // Reads a journal's text into List (type, mode and pairs); lines that
    // cannot be read are skipped. False when the header cannot be read.
    // The last operation, when not cancelled, goes to LastOld / LastNew and
    // not into List: only the disk can tell whether it was done.
    static bool ReadJournal(const QByteArray &Bytes, TUndoList &List, QString *LastOld = nullptr,
                            QString *LastNew = nullptr);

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

    // Tests: journals are then kept as on a file system without fallocate.
    static void SetFallocateOffForTests(bool Off);

private:
    class TRecordWriter;

    void OpenJournal();
    void MapJournal();
    void CloseJournal(bool Remove);
    // Unmaps and closes the journal (its pairs made into items first).
    void ReleaseJournal();
    bool JournalLive() const { return FJournalFd >= 0 && !FJournalPath.isEmpty(); }
    // Room for Need more bytes (0: the room always kept ahead).
    void ReserveJournalRoom(qint64 Need = 0);
    // The same, raising the batch's stop.
    void ReserveJournalRoomOrStop(qint64 Need = 0);
    void WriteJournal(const QByteArray &Line);
    // The list no longer equals the journal's done pairs: the record is written whole at the end.
    void StopStreaming();
    // Turns the pairs of FPairs into items at the end of FItems.
    void MakeItems() const;
    void AddItem(const QString &Old, const QString &New);

    mutable QList<TUndoItem *> FItems;
    // The pairs recorded by the batch after FItems, as the places of their
    // journal lines: a batch makes no item and keeps no path per operation
    // (nothing asks for them while it runs). The journal stays open (after
    // Flush removed its name too) while any are left.
    struct TPairText
    {
        qint64 Line;               // the line's '['
        int OldSize, NewSize;      // the two JSON strings, quotes included
    };
    mutable QList<TPairText> FPairs;
    int FUnsaved = 0;
    QString FDateText;             // "datetime" to write; empty: the time of writing
    int FJournalFd = -1;
    QString FJournalPath;          // empty once the batch's journal is closed
    qint64 FJournalSize = 0;       // bytes written
    qint64 FJournalRoom = 0;       // bytes reserved on disk (mapped: the file's size and the mapping's)
    char *FJournalMap = nullptr;   // the journal's mapping; null: lines are written with write(2)
    bool FJournalCanReserve = true;
    bool FPending = false;         // an operation begun and not ended
    bool FPendingKeep = false;     // the pending pair is kept as its two paths, not as its line
    QString FPendingOld, FPendingNew;
    QByteArray FLine;              // the journal line being written, when not stored in place
    qsizetype FLineSplit = 0;      // where the new path starts in the line being written
    qsizetype FLineSize = 0;       // its size, '\n' included
    qint64 FLineAt = 0;            // where FLine starts in the journal
    std::unique_ptr<TRecordWriter> FWriter;   // streams the finished record while the batch runs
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

    // Refills the list from the undo folder (after recovering journals):
    // records of the last 30 days, newest first; records older than that by
    // a readable date are deleted; files that are no undo record, and
    // records without a readable date, are skipped and kept.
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
