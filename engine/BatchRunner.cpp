#include "engine/BatchRunner.h"

#include "core/BatchList.h"
#include "core/CodePoints.h"
#include "core/PascalDate.h"
#include "core/PlatformUtils.h"
#include "core/StuffSearch.h"
#include "core/StuffText.h"
#include "core/uConfig.h"
#include "engine/NameCollisionRule.h"
#include "engine/RunContext.h"
#include "engine/TagsCounters.h"
#include "engine/Undo.h"
#include "platform/NoReplace.h"

#include <QSet>
#include <algorithm>
#include <typeinfo>

namespace {

TBatchRunner::TRunListLoader &GpsHandler()
{
    static TBatchRunner::TRunListLoader handler;
    return handler;
}

TBatchRunner::TRunListLoader &ExifToolHandler()
{
    static TBatchRunner::TRunListLoader handler;
    return handler;
}

bool ContainsForbiddenChar(const QString &Name)
{
    // Every forbidden character is ASCII: one table look-up per character.
    static const std::array<bool, 128> forbidden = [] {
        std::array<bool, 128> table {};
        for (const QChar c : ForbiddenFileNameChars)
            table[c.unicode()] = true;
        return table;
    }();
    for (const QChar c : Name)
        if (c.unicode() < 128 && forbidden[c.unicode()])
            return true;
    return false;
}

// ExtractFileName and ExtractFilePath without a copy.
QStringView FileNameView(const QString &Path)
{
    return QStringView(Path).mid(Path.lastIndexOf(u'/') + 1);
}

QStringView FilePathView(const QString &Path)
{
    return QStringView(Path).left(Path.lastIndexOf(u'/') + 1);
}

// NameExtension without a copy.
QStringView ExtensionView(QStringView Name)
{
    const qsizetype dot = Name.lastIndexOf(u'.');
    return dot > 0 ? Name.mid(dot) : QStringView();
}

// LowerCaseAZ(Item->GetNewFullPath()), built in one allocation.
QString FoldedNewFullPath(const TRenInfo *Item)
{
    const QString &path = Item->NewPath();
    const QString &name = Item->NewName();
    const bool slash = !path.endsWith(u'/');
    QString key(path.size() + (slash ? 1 : 0) + name.size(), Qt::Uninitialized);
    QChar *out = key.data();
    const auto fold = [&out](const QString &Text) {
        for (const QChar c : Text) {
            const char16_t u = c.unicode();
            *out++ = QChar((u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u);
        }
    };
    fold(path);
    if (slash)
        *out++ = u'/';
    fold(name);
    return key;
}

} // namespace

// Everything that lives for one run only.
struct TBatchRunner::TRunState
{
    quint64 StartTick = 0;
    TRenInfoList WorkList;
    QList<TRenInfoPair> Pairs;
    TRenInfoDictionary Names;
    std::unique_ptr<TUndoList> Undo;
    QList<TRenInfo *> Flagged;              // items with FCollision set, in the order flagged
    // Flagged by folded target; FlaggedIndexed: no flagged item's target changed since it was indexed.
    QHash<QString, QList<TRenInfo *>> FlaggedByTarget;
    bool FlaggedIndexed = false;
    QHash<QString, int> FirstByFilename;    // exact Filename -> first position
    QHash<QString, int> NameLimits;         // folder -> NAME_MAX in bytes
    QString LastLimitFolder;                // the folder last asked for, and its limit
    int LastLimit = 0;
    bool HasLastLimit = false;
    bool CollisionFlag = false;
    bool ExtensionChanged = false;
    TOpenFolder Folder;  // the folder of the last operation, kept open for the next
};

void TBatchRunner::SetGpsLookupHandler(TRunListLoader Handler)
{
    GpsHandler() = std::move(Handler);
}

void TBatchRunner::SetExifToolLoadHandler(TRunListLoader Handler)
{
    ExifToolHandler() = std::move(Handler);
}

TBatchRunner::TBatchRunner()
{
    // A new runner starts with a fresh per-folder counter state.
    RunContext().DirCounterKeys.clear();
    RunContext().DirCounters.clear();
}

TBatchRunner::~TBatchRunner()
{
    RunContext().DirCounterKeys.clear();
    RunContext().DirCounters.clear();
}

void TBatchRunner::GpsLookupCallback(TRenInfo *Item)
{
    Q_UNUSED(Item);
    if (GpsHandler())
        GpsHandler()(Items);
}

void TBatchRunner::ExifToolLoaderCallback(TRenInfo *Item)
{
    Q_UNUSED(Item);
    if (ExifToolHandler())
        ExifToolHandler()(Items);
}

QString TBatchRunner::GetAllTagText() const
{
    QString result;
    for (const TBatchMethod *method : Methods) {
        const QString text = method->GetTagText();
        if (text.isEmpty())
            continue;
        if (!result.isEmpty())
            result += u':';
        result += text;
    }
    return result;
}

bool TBatchRunner::DetectNeeds()
{
    const QString text = GetAllTagText().toLower();
    NeedsGps = text.contains(u"<gps") || text.contains(u"item.gps") || text.contains(u"debugitem(");
    return true;
}

bool TBatchRunner::Prepare()
{
    // Built once: every item gets a copy, which costs no allocation.
    const TRenInfoCallback onGpsLookup = [this](TRenInfo *i) { GpsLookupCallback(i); };
    const TRenInfoCallback onExifToolLoad = [this](TRenInfo *i) { ExifToolLoaderCallback(i); };
    for (TRenInfo *item : Items->Items()) {
        item->SetErrorCode(100);
        // A name and folder that are already the current ones are kept, not built again.
        const QStringView name = FileNameView(item->Filename());
        if (item->NewName() != name)
            item->SetNewName(name.toString());
        const QStringView folder = FilePathView(item->Filename());
        if (item->NewPath() != folder)
            item->SetNewPath(item->Path() == folder ? item->Path() : folder.toString());  // shared, not copied
        // The date setters rewrite display texts; an unchanged date keeps its text.
        if (item->NewAccessedDate() != item->AccessedDate())
            item->SetNewAccessedDate(item->AccessedDate());
        if (item->NewCreatedDate() != item->CreatedDate())
            item->SetNewCreatedDate(item->CreatedDate());
        if (item->NewModifiedDate() != item->ModifiedDate())
            item->SetNewModifiedDate(item->ModifiedDate());
        item->FScriptLog.clear();
        item->FOnGpsLookup = onGpsLookup;
        item->FOnExifToolLoad = onExifToolLoad;
    }
    return true;
}

void TBatchRunner::Run(bool ATest)
{
    FRun = std::make_unique<TRunState>();
    FRun->StartTick = TPlatformUtils::TickCount();
    Test = ATest;

    // The clean-up runs however Run is left: after the end, a stop or an exception.
    struct TGuard
    {
        TBatchRunner *Runner;
        ~TGuard() { Runner->Cleanup(); }
    } guard{this};

    SetRunMarkedCounts(true);
    RunSteps();
}

void TBatchRunner::RunSteps()
{
    TRunState &run = *FRun;
    if (!Items)
        return;
    const QList<TRenInfo *> &all = Items->Items();
    const int count = int(all.size());

    // 1. Number the items.
    for (int i = 0; i < count; ++i)
        all.at(i)->FOriginalIndex = i;

    // 2. Pairs by pair group in key order; the work list is every other item in list order.
    // Without pairs it is the list itself, shared, not sorted again.
    const bool pairRename = Config().RenamePairRename && FileMode;
    if (pairRename) {
        for (const TPairGroup &group : Items->PairGroups()) {
            if (group.size() < 2)
                continue;
            for (int m = 1; m < group.size(); ++m)
                if (group.at(m)->isFile())
                    run.Pairs.append(TRenInfoPair {group.at(m), group.at(0)});
        }
    }
    if (run.Pairs.isEmpty()) {
        run.WorkList = all;
    } else {
        QSet<const TRenInfo *> paired;
        paired.reserve(run.Pairs.size());
        for (const TRenInfoPair &pair : run.Pairs)
            paired.insert(pair.Item);
        run.WorkList.reserve(count - run.Pairs.size());
        for (TRenInfo *item : all)
            if (!paired.contains(item))
                run.WorkList.append(item);
    }

    // 3. Reset.
    CodeCounts.fill(0);
    ErrorCount = 0;
    SuccessCount = 0;
    UndoFileName.clear();
    run.Undo = std::make_unique<TUndoList>();
    run.Undo->UndoType = FileMode ? utFiles : utFolders;
    run.Undo->BatchMode = BatchMode;

    TRunContext &context = RunContext();
    context.Items = Items;
    quint32 runCount = quint32(run.WorkList.size());
    if (Config().RenameIncNrSkipUnchecked) {
        quint32 marked = 0;
        for (quint32 i = 0; i < runCount && i < quint32(count); ++i)
            if (all.at(int(i))->Checked())
                ++marked;
        runCount = marked;
    }
    context.ItemCount = runCount;
    context.StartTime = Now();
    DecodeDateTime(context.StartTime, context.Year, context.Month, context.Day, context.Hour, context.Minute,
                   context.Second, context.MilliSecond);
    SetRunningBatchList(Items);
    run.Names.reserve(count);
    if (CollisionRule)
        CollisionRule->Items = Items;
    Prepare();

    // 4. and 5.
    DetectNeeds();
    BeginRun();

    // 6. The output folder first, over the whole list (pair members too).
    if (BatchMode != bmRename && OutputFolderMethod) {
        OutputFolderMethod->Execute(all, Test);
        MethodApplied();
    }

    // 7. The methods in list order.
    for (TBatchMethod *method : Methods) {
        method->Execute(run.WorkList, Test);
        MethodApplied();
    }

    // 8. Pair members follow their lead (again after pass 2, once the lead's name is final).
    for (const TRenInfoPair &pair : run.Pairs) {
        TRenInfo *item = pair.Item;
        const TRenInfo *lead = pair.Lead;
        item->SetErrorCode(IsSuccessCode(lead->ErrorCode()) ? scOkFilePair : lead->ErrorCode());
        item->FScriptLog = lead->FScriptLog;
        item->SetNewName(lead->NewBasename() + item->Extension());
        item->SetNewPath(lead->NewPath());
        if (lead->NewAccessedDate() != lead->AccessedDate())
            item->SetNewAccessedDate(lead->NewAccessedDate());
        if (lead->NewCreatedDate() != lead->CreatedDate())
            item->SetNewCreatedDate(lead->NewCreatedDate());
        if (lead->NewModifiedDate() != lead->ModifiedDate())
            item->SetNewModifiedDate(lead->NewModifiedDate());
    }

    // 9. Pass 1: clean names, overrides, duplicate targets.
    for (TRenInfo *item : all) {
        item->FCollision = false;
        // Only names the methods made are cleaned: a name left as it was stays untouched.
        if (IsSuccessCode(item->ErrorCode()) && item->Checked() && item->NewName() != FileNameView(item->Filename()))
            item->SetNewName(TrimTrailingDotsAndControls(item->NewName()));
        if (!item->NewNameOverride().isEmpty()) {
            item->SetNewName(TrimTrailingDotsAndControls(item->NewNameOverride()));
            item->SetErrorCode(129);
        }
        // Collision keys fold only A to Z, so a key never depends on the locale.
        const QString key = FoldedNewFullPath(item);
        const auto holder = run.Names.constFind(key);
        if (holder != run.Names.constEnd()) {
            Flag(item);
            Flag(holder.value());
        } else {
            run.Names.insert(key, item);
        }
    }

    // 10. Pass 2: check every new name. Pair members come last: they take the name their lead
    // ends with after the collision rule, and the lead's fate when the rule fails or ignores it.
    QSet<const TRenInfo *> members;
    for (const TRenInfoPair &pair : run.Pairs)
        members.insert(pair.Item);
    for (int i = 0; i < count; ++i) {
        TRenInfo *item = all.at(i);
        if (!members.contains(item) && IsSuccessCode(item->ErrorCode()) && item->Checked())
            CheckItem(i, item, true);
    }
    // All members move first, so none is checked against another's provisional name.
    for (const TRenInfoPair &pair : run.Pairs)
        FollowLead(pair);
    for (const TRenInfoPair &pair : run.Pairs)
        if (IsSuccessCode(pair.Item->ErrorCode()) && pair.Item->Checked())
            CheckItem(pair.Item->FOriginalIndex, pair.Item, false);
    for (TRenInfo *item : all) {
        const qint32 code = item->ErrorCode();
        if (!IsSuccessCode(code))
            ++ErrorCount;
        if (code >= 100 && code < 100 + RunnerCodeCount)
            ++CodeCounts[code - 100];
    }

    // 11. A real batch asks before it touches anything.
    if (!Test) {
        if (ErrorCount > 0 && !ShowErrors())
            return;
        if (run.ExtensionChanged && !ConfirmExtensionChange())
            return;
        // The record exists before the first operation and follows each one.
        UndoFileName = UndoFolder.isEmpty() ? run.Undo->ReserveFile() : run.Undo->ReserveFile(UndoFolder);
    }

    // 12. Pass 3: the file operations.
    ErrorCount = 0;
    for (TRenInfo *item : Test ? all : OperationOrder(all)) {
        if (!item->Checked())
            continue;
        if (!Test && IsSuccessCode(item->ErrorCode()) && item->ErrorCode() != 127) {
            const QString target = item->GetNewFullPath();
            ApplyTimestamps(item);
            RenameItem(item, target);
        }
        if (IsSuccessCode(item->ErrorCode()))
            ++SuccessCount;
        else
            ++ErrorCount;
        ItemDone(item);
    }

    // 15. The record, also when nothing was renamed.
    if (!Test)
        run.Undo->Flush();

    // 16.
    EndRun();
}

void TBatchRunner::FollowLead(const TRenInfoPair &Pair)
{
    TRenInfo *item = Pair.Item;
    const TRenInfo *lead = Pair.Lead;
    if (!item->NewNameOverride().isEmpty())
        return;  // the user's own name wins over the lead's
    FRun->FlaggedIndexed = false;  // the member's target may change below
    if (lead->ErrorCode() == scIgnoredDuplicate) {
        item->SetNewName(ExtractFileName(item->Filename()));
        item->SetNewPath(item->Path());
        item->SetErrorCode(scIgnoredDuplicate);
        return;
    }
    item->SetErrorCode(IsSuccessCode(lead->ErrorCode()) ? scOkFilePair : lead->ErrorCode());
    const QString name = lead->NewBasename() + item->Extension();
    if (name == item->NewName() && lead->NewPath() == item->NewPath())
        return;
    item->SetNewName(name);
    item->SetNewPath(lead->NewPath());
    // The new target takes part in the duplicate test like any other.
    const QString key = FoldedNewFullPath(item);
    const auto holder = FRun->Names.constFind(key);
    if (holder == FRun->Names.constEnd()) {
        FRun->Names.insert(key, item);
    } else if (holder.value() != item) {
        Flag(item);
        Flag(holder.value());
    }
}

QList<TRenInfo *> TBatchRunner::OperationOrder(const QList<TRenInfo *> &All) const
{
    // Renaming a folder first would leave its listed children under a path
    // that no longer exists: they go first, deepest first.
    QList<QPair<QString, int>> folders;
    for (int i = 0; i < All.size(); ++i) {
        const TRenInfo *item = All.at(i);
        if (!item->isFile() && item->Checked() && item->GetNewFullPath() != item->Filename())
            folders.append({item->Filename() + QLatin1Char('/'), i});
    }
    if (folders.isEmpty())
        return All;
    QList<QPair<QString, int>> byPath;
    byPath.reserve(All.size());
    for (int i = 0; i < All.size(); ++i)
        byPath.append({All.at(i)->Filename(), i});
    std::sort(byPath.begin(), byPath.end());
    QList<bool> placed(All.size(), false);
    QList<TRenInfo *> order;
    order.reserve(All.size());
    const auto depth = [&](int i) { return All.at(i)->Filename().count(QLatin1Char('/')); };
    for (int i = 0; i < All.size(); ++i) {
        if (placed.at(i))
            continue;
        const TRenInfo *item = All.at(i);
        if (!item->isFile() && item->Checked() && item->GetNewFullPath() != item->Filename()) {
            const QString prefix = item->Filename() + QLatin1Char('/');
            QList<int> inside;
            auto it = std::lower_bound(byPath.begin(), byPath.end(), QPair<QString, int>(prefix, -1));
            for (; it != byPath.end() && it->first.startsWith(prefix); ++it)
                if (!placed.at(it->second))
                    inside.append(it->second);
            std::stable_sort(inside.begin(), inside.end(), [&](int a, int b) {
                return depth(a) != depth(b) ? depth(a) > depth(b) : a < b;
            });
            for (const int j : inside) {
                placed[j] = true;
                order.append(All.at(j));
            }
        }
        placed[i] = true;
        order.append(All.at(i));
    }
    return order;
}

void TBatchRunner::Flag(TRenInfo *Item)
{
    if (!Item->FCollision) {
        Item->FCollision = true;
        FRun->Flagged.append(Item);
        if (FRun->FlaggedIndexed)
            FRun->FlaggedByTarget[FoldedNewFullPath(Item)].append(Item);
    }
}

bool TBatchRunner::SharedWithOtherFlagged(const TRenInfo *Item, const QString &FoldedTarget) const
{
    // A walk over every flagged item per check made many duplicates quadratic: the
    // flagged items are looked up by target, each candidate checked against its current one.
    TRunState &run = *FRun;
    if (!run.FlaggedIndexed) {
        run.FlaggedByTarget.clear();
        for (TRenInfo *other : run.Flagged)
            run.FlaggedByTarget[FoldedNewFullPath(other)].append(other);
        run.FlaggedIndexed = true;
    }
    const auto bucket = run.FlaggedByTarget.constFind(FoldedTarget);
    if (bucket == run.FlaggedByTarget.constEnd())
        return false;
    for (const TRenInfo *other : bucket.value())
        if (other != Item && other->FCollision && FoldedNewFullPath(other) == FoldedTarget)
            return true;
    return false;
}

void TBatchRunner::Resolve(TRenInfo *Item, int Position)
{
    FRun->CollisionFlag = true;
    if (CollisionRule) {
        CollisionRule->Resolve(Item, Position);
        // A rule may rename any item that shared the target; only "fail" renames none.
        if (typeid(*CollisionRule) != typeid(TNameCollisionRuleFail))
            FRun->FlaggedIndexed = false;
    }
}

bool TBatchRunner::TargetIsItem(const TRenInfo *Item, const QString &Target) const
{
    const QString &filename = Item->Filename();
    if (Target == filename)
        return true;
    // Only a file system that folds case makes two spellings one entry. Folding keeps
    // the length, so texts of different lengths are never two spellings.
    return Target.size() == filename.size() && Target.compare(filename, Qt::CaseInsensitive) == 0
        && IsSameEntry(Target, filename);
}

bool TBatchRunner::TargetExists(const QString &Target) const
{
    return PathEntryExists(Target);
}

int TBatchRunner::MaxNameBytesOf(QStringView Folder)
{
    TRunState &run = *FRun;
    // Most items of a run share one folder.
    if (run.HasLastLimit && run.LastLimitFolder == Folder)
        return run.LastLimit;
    const QString folder = Folder.toString();
    auto it = run.NameLimits.constFind(folder);
    if (it == run.NameLimits.constEnd())
        it = run.NameLimits.insert(folder, MaxNameBytes(folder));
    run.HasLastLimit = true;
    run.LastLimitFolder = folder;
    run.LastLimit = it.value();
    return run.LastLimit;
}

void TBatchRunner::CheckItem(int Position, TRenInfo *Item, bool MayResolve)
{
    TRunState &run = *FRun;

    // a. An empty name.
    qsizetype length = Utf8Length(Item->NewName());
    QString target = Item->GetNewFullPath();
    if (length == 0) {
        Item->SetErrorCode(108);
        return;
    }

    // b. The target exists on disk and is not freed first.
    bool isItem = TargetIsItem(Item, target);
    bool exists = !isItem && TargetExists(target);
    QString checked = target;   // the path isItem and exists were found for
    // A pair member gets no rule of its own: it would part it from its lead.
    if (MayResolve && exists && !IsTargetFreedByEarlierItem(Position, target)) {
        Resolve(Item, Position);
        length = Utf8Length(Item->NewName());
        target = Item->GetNewFullPath();
        Flag(Item);
        const QString key = LowerCaseAZ(target);
        const auto holder = run.Names.constFind(key);
        if (holder != run.Names.constEnd())
            Flag(holder.value());
        else
            run.Names.insert(key, Item);
    }

    // c. A target shared with another item.
    if (MayResolve && Item->FCollision && SharedWithOtherFlagged(Item, LowerCaseAZ(target))) {
        Resolve(Item, Position);
        length = Utf8Length(Item->NewName());
        target = Item->GetNewFullPath();
    }

    // d. Still shared after the rule.
    if (IsSuccessCode(Item->ErrorCode()) && (run.CollisionFlag || !MayResolve)
        && SharedWithOtherFlagged(Item, LowerCaseAZ(target)))
        Item->SetErrorCode(scPossibleDuplicate);

    // e. More than a change of letter case on a file system that folds it.
    if (target != checked) {
        isItem = TargetIsItem(Item, target);
        exists = !isItem && TargetExists(target);
    }
    if (isItem) {
        // A copy onto its own source would only fail in the batch.
        if (BatchMode == bmCopy && IsSuccessCode(Item->ErrorCode()))
            Item->SetErrorCode(scFileExists);
        return;
    }
    // A name that was not valid UTF-8 read back as U+FFFD names another file.
    if (Item->Filename().contains(QChar(QChar::ReplacementCharacter))
        || target.contains(QChar(QChar::ReplacementCharacter))) {
        Item->SetErrorCode(scUnknownError);
        Item->SetErrorMessage(QStringLiteral("The name is not valid UTF-8 and is never renamed"));
        return;
    }
    if (ContainsForbiddenChar(Item->NewName()))
        Item->SetErrorCode(102);
    if (IsSuccessCode(Item->ErrorCode())) {
        const QStringView folder = FilePathView(target);
        if (length > MaxNameBytesOf(folder))
            Item->SetErrorCode(104);
        else if (!Item->isFile() && FilePathView(Item->Filename()) != folder
                 && !IsSameFileSystem(Item->Filename(), target))
            Item->SetErrorCode(123);
        else if (exists && !IsTargetFreedByEarlierItem(Position, target))
            Item->SetErrorCode(105);
    }
    if (IsSuccessCode(Item->ErrorCode()) && Item->isFile()) {
        // Removing an extension is no change here, nor is a change of its letter case.
        const QStringView newExt = ExtensionView(Item->NewName());
        if (!newExt.isEmpty()
            && newExt.compare(ExtensionView(FileNameView(Item->Filename())), Qt::CaseInsensitive) != 0) {
            Item->SetErrorCode(115);
            run.ExtensionChanged = true;
        }
    }
}

bool TBatchRunner::IsTargetFreedByEarlierItem(int Index, const QString &Target)
{
    // A copy leaves its source where it was.
    if (BatchMode == bmCopy || !Items)
        return false;
    const QList<TRenInfo *> &all = Items->Items();
    int found = -1;
    if (FRun) {
        if (FRun->FirstByFilename.isEmpty() && !all.isEmpty()) {
            FRun->FirstByFilename.reserve(all.size());
            for (int i = int(all.size()) - 1; i >= 0; --i)
                FRun->FirstByFilename.insert(all.at(i)->Filename(), i);
        }
        found = FRun->FirstByFilename.value(Target, -1);
    } else {
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i)->Filename() == Target) {
                found = i;
                break;
            }
    }
    if (found < 0 || found > Index)
        return false;
    const TRenInfo *earlier = all.at(found);
    // An unmarked or failing item never moves, so its file stays in the way.
    if (!earlier->Checked() || !IsSuccessCode(earlier->ErrorCode()) || earlier->ErrorCode() == 127)
        return false;
    return earlier->GetNewFullPath() != earlier->Filename();
}

void TBatchRunner::ApplyTimestamps(TRenInfo *Item)
{
    if (!IsSuccessCode(Item->ErrorCode()))
        return;
    const bool accessed = Item->NewAccessedDate() != Item->AccessedDate();
    const bool created = Item->NewCreatedDate() != Item->CreatedDate();
    const bool modified = Item->NewModifiedDate() != Item->ModifiedDate();
    if (!accessed && !created && !modified)
        return;
    try {
        if (Item->isFile()) {
            // 0 leaves a time as it is, so unchanged times keep their full precision.
            TPlatformUtils::SetFileTimes(Item->Filename(), created ? Item->NewCreatedDate() : 0,
                                         accessed ? Item->NewAccessedDate() : 0,
                                         modified ? Item->NewModifiedDate() : 0);
        } else if (modified) {
            // A folder gets only its last-write time; rewriting an unchanged one would round it.
            TPlatformUtils::SetFileDate(Item->Filename(), Item->NewModifiedDate());
        }
    } catch (const std::exception &e) {
        Item->SetErrorCode(101);
        const QString message = QString::fromUtf8(e.what());
        Item->SetErrorMessage(message.isEmpty() ? QStringLiteral("Error") : message);
    }
}

void TBatchRunner::RenameItem(TRenInfo *Item, const QString &Target)
{
    // Nothing to move: a rename onto itself would only be refused as "exists".
    if (BatchMode != bmCopy && Target == Item->Filename())
        return;
    TFileOpResult result;
    // In the journal before it is done: a crash at any point leaves it recorded.
    TUndoList *undo = FRun ? FRun->Undo.get() : nullptr;
    if (undo)
        undo->BeginOperation(Item->Filename(), Target);
    TOpenFolder *folder = FRun ? &FRun->Folder : nullptr;
    const bool done = PerformFileOperation(BatchMode, Item->Filename(), Target, &result, folder);
    if (undo)
        undo->EndOperation(done);
    // A folder that moved (or an entry on the open folder's path, such as a link) may leave
    // the open folder somewhere its path no longer names.
    if (folder && !folder->Path().isEmpty()
        && (!Item->isFile() || folder->Path() == Item->Filename()
            || (folder->Path().startsWith(Item->Filename()) && folder->Path().at(Item->Filename().size()) == u'/')))
        folder->Close();
    if (done && !result.Note.isEmpty())
        Item->SetErrorMessage(result.Note);
    if (!done) {
        // The system's reason tells a read-only folder from a full disk; a source gone meanwhile has its own code.
        Item->SetErrorCode(PathEntryExists(Item->Filename()) ? scUnknownError : scSourceNotFound);
        if (!result.SystemText.isEmpty())
            Item->SetErrorMessage(result.SystemText);
        else
            Item->SetErrorMessage(result.Message.isEmpty() ? QStringLiteral("Error") : result.Message);
    }
}

void TBatchRunner::Cleanup()
{
    if (Items) {
        for (TRenInfo *item : Items->Items()) {
            item->FOnGpsLookup = nullptr;
            item->FOnExifToolLoad = nullptr;
        }
    }
    if (FRun && FRun->Undo && !FRun->Undo->FileName.isEmpty()) {
        // A batch left halfway still leaves the pairs it did.
        try {
            FRun->Undo->Flush();
        } catch (...) {
        }
    }
    SetRunMarkedCounts(false);
    RunContext().Clear();
    SetRunningBatchList(nullptr);
    ClearItemCounters();
    const quint64 start = FRun ? FRun->StartTick : TPlatformUtils::TickCount();
    ElapsedMs = qint32(qMin<quint64>(TPlatformUtils::TickCount() - start, quint64(INT32_MAX)));
    FRun.reset();
}
