#pragma once

// The one routine that turns an item list and a method list into new names
// and, in a real batch, into renamed, moved or copied files and folders. The
// same Run serves the preview (test run) and the real batch. Everything
// visible happens in the hooks, which a window-bound subclass fills in.
//
// On Linux:
// - "Is the target the item itself" is exact path equality, or the same
//   entry (st_dev, st_ino) for a name that differs only by letter case, which
//   happens only on a file system that folds case. a.txt and A.txt are two
//   files otherwise, and renaming one onto the other is refused (105).
// - A target "exists" when anything is at the path (file, folder or a
//   dangling symlink), so the preview shows what the no-replace file
//   operation would refuse anyway. Where a run has many targets in one
//   folder, a name missing from the folder's listing (read once per run,
//   on file systems that never fold case) is taken as free without a
//   lookup; the no-replace operation still refuses one created since.
// - The name-length limit is the target folder's NAME_MAX in UTF-8 bytes.
// - The "drive" of a folder move is its file system.
// - An earlier item frees its path only when it is marked, passes and moves
//   away; in copy mode nothing is freed, because a copy leaves its source.
// - An item whose target is its own path is not passed to the file
//   operation (renaming a file onto itself would be refused as "exists").
// - The undo record is created exclusively (N.json, N2.json, ...) before the
//   first file operation and kept current as operations succeed, so a batch
//   that stops halfway still leaves its record.

#include "core/RenInfo.h"
#include "core/StuffFileOps.h"
#include "engine/BatchMethod.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <array>
#include <functional>
#include <memory>

class TBatchList;
class TNameCollisionRule;
class TUndoList;

// Number of status codes counted, 100 to 130.
inline constexpr int RunnerCodeCount = 31;

class TBatchRunner
{
public:
    TBatchRunner();
    virtual ~TBatchRunner();
    TBatchRunner(const TBatchRunner &) = delete;
    TBatchRunner &operator=(const TBatchRunner &) = delete;

    // --- set by the creator before Run
    TNameCollisionRule *CollisionRule = nullptr;   // not owned; null behaves as "fail"
    TBatchList *Items = nullptr;                   // not owned
    QList<TBatchMethod *> Methods;                 // in list order, active or not; not owned
    TBatchMode BatchMode = bmRename;
    TBatchMethod *OutputFolderMethod = nullptr;    // not owned; applied in move and copy mode only
    bool FileMode = true;                          // Items is the file list
    bool UpdateMainList = true;                    // read by the window-bound hooks
    QString UndoFolder;                            // empty: the data folder's "UndoLists"

    // --- set by Run
    bool Test = false;
    qint32 ErrorCount = 0;
    qint32 SuccessCount = 0;
    bool NeedsGps = false;
    qint32 ElapsedMs = 0;
    std::array<qint32, RunnerCodeCount> CodeCounts{};   // index = status code - 100
    QString UndoFileName;                                // record written by the last real batch

    // The batch. Exceptions of methods, rules and the undo file leave Run
    // after the clean-up.
    void Run(bool Test);

    // Resets every item of Items: status 100, new name, folder and dates from
    // the current ones, the callbacks of this runner installed.
    bool Prepare();
    // GetTagText of every method, joined by ':' between non-empty parts.
    QString GetAllTagText() const;
    // Sets NeedsGps from the methods' texts.
    bool DetectNeeds();
    // True when an item at positions 0 to Index whose Filename is Target is
    // marked, passes and moves away from it (never in copy mode).
    bool IsTargetFreedByEarlierItem(int Index, const QString &Target);
    // Sets the item's new timestamps (real batch, before the file operation).
    void ApplyTimestamps(TRenInfo *Item);
    // The file operation of the batch mode from Filename to Target.
    void RenameItem(TRenInfo *Item, const QString &Target);

    // --- hooks; in the base all do nothing and the two questions answer true
    virtual void BeginRun() {}
    virtual void EndRun() {}
    virtual void ItemDone(TRenInfo *Item) { Q_UNUSED(Item); }
    virtual bool ConfirmExtensionChange() { return true; }
    virtual bool ShowErrors() { return true; }
    virtual void MethodApplied() {}

    // --- callbacks installed into the items for the run
    virtual void GpsLookupCallback(TRenInfo *Item);
    virtual void ExifToolLoaderCallback(TRenInfo *Item);

    // The work behind the two callbacks, installed once by the modules that
    // do it (reverse geocoding, ExifTool bridge): each is called with the
    // run's item list and reads all of it at once. Unset: nothing happens.
    using TRunListLoader = std::function<void(TBatchList *Items)>;
    static void SetGpsLookupHandler(TRunListLoader Handler);
    static void SetExifToolLoadHandler(TRunListLoader Handler);

private:
    struct TRunState;
    void RunSteps();
    void Cleanup();
    // MayResolve: the collision rule may change the name (false for pair members).
    void CheckItem(int Position, TRenInfo *Item, bool MayResolve);
    // After pass 2: a pair member takes its lead's final name and fate.
    void FollowLead(const TRenInfoPair &Pair);
    // The items in list order, except that listed children of a folder
    // that is renamed come before it.
    QList<TRenInfo *> OperationOrder(const QList<TRenInfo *> &All) const;
    bool TargetIsItem(const TRenInfo *Item, const QString &Target) const;
    // Slash: the last '/' in Target (-1 for none).
    bool TargetExists(const QString &Target, qsizetype Slash);
    // PathEntryExists(Target), looked up inside its folder held open for the check pass.
    bool EntryOnDisk(const QString &Target, qsizetype Slash);
    int MaxNameBytesOf(QStringView Folder);
    void Resolve(TRenInfo *Item, int Position);
    void Flag(TRenInfo *Item);
    bool SharedWithOtherFlagged(const TRenInfo *Item, const QString &FoldedTarget) const;
    // The items after Position whose folded target is Item's, in list order (the rules' FindLaterSharers).
    QList<TRenInfo *> LaterSharers(TRenInfo *Item, int Position);
    // Files Item under its target again after it changed from OldKey.
    void Retarget(TRenInfo *Item, const QString &OldKey);

    std::unique_ptr<TRunState> FRun;   // objects that live for one run
};
