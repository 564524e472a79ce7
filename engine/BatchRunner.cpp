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
#include "platform/FolderNames.h"
#include "platform/NoReplace.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <vector>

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

// IsSuccessCode of the runner's codes from a table: the run asks it several times per item.
bool Succeeds(qint32 Code)
{
    static const std::array<bool, RunnerCodeCount> table = [] {
        std::array<bool, RunnerCodeCount> codes {};
        for (int i = 0; i < RunnerCodeCount; ++i)
            codes[size_t(i)] = IsSuccessCode(100 + i);
        return codes;
    }();
    const quint32 index = quint32(Code) - 100u;
    return index < quint32(RunnerCodeCount) ? table[index] : IsSuccessCode(Code);
}

// ExtractFilePath without a copy.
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

// ExtensionView of Path's last part, from one walk back over that part only.
QStringView PathExtensionView(const QString &Path)
{
    const QChar *begin = Path.constData();
    const QChar *end = begin + Path.size();
    const QChar *at = end;
    while (at != begin && at[-1] != u'.' && at[-1] != u'/')
        --at;
    // at is just past the last '.' or '/'; a dot that starts the name starts no extension.
    if (at == begin || at[-1] != u'.' || at - 1 == begin || at[-2] == u'/')
        return QStringView();
    return QStringView(at - 1, end);
}

// Name is Path's last part: compared from the end, without looking for the slash first.
bool IsFileNameOf(const QString &Name, const QString &Path)
{
    const qsizetype n = Name.size();
    const qsizetype p = Path.size();
    if (n > p || (n < p && Path.at(p - n - 1) != u'/'))
        return false;
    return QStringView(Path).mid(p - n) == QStringView(Name) && !Name.contains(u'/');
}

// Path, a slash when asked, then Name, with A-Z lowered, from Out on; the end.
char16_t *FoldAZPathInto(char16_t *Out, const QString &Path, bool Slash, const QString &Name)
{
    const auto fold = [&Out](const QString &Text) {
        for (const QChar c : Text) {
            const char16_t u = c.unicode();
            *Out++ = (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
        }
    };
    fold(Path);
    if (Slash)
        *Out++ = u'/';
    fold(Name);
    return Out;
}

// LowerCaseAZ(Item->GetNewFullPath()), built in one allocation.
QString FoldedNewFullPath(const TRenInfo *Item)
{
    const QString &path = Item->NewPath();
    const QString &name = Item->NewName();
    const bool slash = !path.endsWith(u'/');
    QString key(path.size() + (slash ? 1 : 0) + name.size(), Qt::Uninitialized);
    FoldAZPathInto(reinterpret_cast<char16_t *>(key.data()), path, slash, name);
    return key;
}

// FoldedNewFullPath(Item) == Folded, without building the text.
bool HasFoldedTarget(const TRenInfo *Item, QStringView Folded)
{
    const QString &path = Item->NewPath();
    const QString &name = Item->NewName();
    const bool slash = !path.endsWith(u'/');
    if (path.size() + (slash ? 1 : 0) + name.size() != Folded.size())
        return false;
    const QChar *in = Folded.data();
    const auto same = [&in](const QString &Text) {
        for (const QChar c : Text) {
            const char16_t u = c.unicode();
            if (*in++ != QChar((u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u))
                return false;
        }
        return true;
    };
    return same(path) && (!slash || *in++ == u'/') && same(name);
}

// Items filed under one folded target. An item that moves on is filed under
// its new target too; its old entry is skipped where met and dropped from the front.
struct TTargetBucket
{
    QList<TRenInfo *> Items;
    qsizetype Head = 0;
};

// The first item filed under each folded target, found by the target as it
// was when filed (as a hash of folded texts would). A key is split at its last
// '/': the folder part is filed once and numbered (most items share one), the
// rest goes into one buffer with the keys of every item, not a text of its own.
class TFirstByTarget
{
public:
    // Room for Count items whose keys are about KeyLength long.
    void Reserve(qsizetype Count, qsizetype KeyLength)
    {
        FEntries.reserve(size_t(Count));
        Grow(size_t(Count));
        Room(size_t(Count) * size_t(std::min<qsizetype>(KeyLength, 256) + 8));
    }

    // The item filed under Item's folded target; when there is none, Item is filed and null returned.
    TRenInfo *FindOrAdd(TRenInfo *Item)
    {
        const QString &name = Item->NewName();
        const size_t offset = FUsed;
        Room(FUsed + size_t(name.size()));
        char16_t *const begin = FKeys.get() + offset;
        char16_t *out = begin;
        char16_t *leaf = begin;  // just past the name's last '/'
        for (const QChar c : name) {
            const char16_t u = c.unicode();
            *out++ = (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
            if (u == u'/')
                leaf = out;
        }
        // A '/' in the name moves the folder part of the key into the name.
        const quint32 folder = FolderOf(Item->NewPath(), QStringView(begin, leaf));
        const size_t length = size_t(out - leaf);
        if (leaf != begin)
            std::memmove(begin, leaf, length * sizeof(char16_t));
        const char16_t *key = begin;
        const size_t hash = qHashBits(key, length * sizeof(char16_t), folder);
        size_t slot = hash & FMask;
        for (; FSlots[slot].Entry != 0; slot = (slot + 1) & FMask) {
            if (FSlots[slot].Hash != hash)
                continue;
            const TEntry &entry = FEntries[FSlots[slot].Entry - 1];
            if (entry.Folder == folder && entry.Length == length
                && std::memcmp(FKeys.get() + entry.Offset, key, length * sizeof(char16_t)) == 0)
                return entry.Item;
        }
        FUsed = offset + length;
        FEntries.push_back(TEntry {offset, length, folder, Item});
        FSlots[slot] = TSlot {hash, FEntries.size()};
        if (FEntries.size() * 2 > FSlots.size())
            Grow(FEntries.size());
        return nullptr;
    }

private:
    struct TEntry
    {
        size_t Offset, Length;  // in FKeys
        quint32 Folder;  // number of the folder part
        TRenInfo *Item;
    };
    struct TSlot
    {
        size_t Hash = 0;
        size_t Entry = 0;  // index + 1, 0 = free
    };

    // The number of Path, a slash when it has none at its end, then NamePart (already folded), folded.
    quint32 FolderOf(const QString &Path, QStringView NamePart)
    {
        // Items come folder by folder: the last folder is known by its text as given.
        if (NamePart.isEmpty() && FHasLast && Path == FLastPath)
            return FLastFolder;
        FFolderText.resize(0);
        for (const QChar c : Path) {
            const char16_t u = c.unicode();
            FFolderText.append(QChar((u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u));
        }
        if (!Path.endsWith(u'/'))
            FFolderText.append(u'/');
        FFolderText.append(NamePart);
        auto it = FFolders.constFind(FFolderText);
        if (it == FFolders.cend())
            it = FFolders.insert(FFolderText, quint32(FFolders.size()));
        if (NamePart.isEmpty()) {
            FLastPath = Path;
            FLastFolder = it.value();
            FHasLast = true;
        }
        return it.value();
    }

    // Keys take Size units at least.
    void Room(size_t Size)
    {
        if (Size <= FCapacity)
            return;
        const size_t capacity = std::max(Size, FCapacity * 2);
        std::unique_ptr<char16_t[]> keys(new char16_t[capacity]);
        if (FUsed)
            std::memcpy(keys.get(), FKeys.get(), FUsed * sizeof(char16_t));
        FKeys = std::move(keys);
        FCapacity = capacity;
    }

    // Room for Count entries with at most half the table full.
    void Grow(size_t Count)
    {
        size_t size = 16;
        while (size < Count * 2 + 2)
            size *= 2;
        if (size <= FSlots.size())
            return;
        std::vector<TSlot> table(size);
        const size_t mask = size - 1;
        for (const TSlot &old : FSlots) {
            if (old.Entry == 0)
                continue;
            size_t slot = old.Hash & mask;
            while (table[slot].Entry != 0)
                slot = (slot + 1) & mask;
            table[slot] = old;
        }
        FSlots = std::move(table);
        FMask = mask;
    }

    std::unique_ptr<char16_t[]> FKeys;  // every key's part after the folder, folded, back to back
    size_t FUsed = 0, FCapacity = 0;
    std::vector<TEntry> FEntries;
    std::vector<TSlot> FSlots {std::vector<TSlot>(16)};
    size_t FMask = 15;
    QHash<QString, quint32> FFolders;  // folded folder parts and their numbers
    QString FFolderText;  // the folder part being looked up
    QString FLastPath;  // the path last numbered as given, and its number
    quint32 FLastFolder = 0;
    bool FHasLast = false;
};

// Targets looked up one by one in a folder before its names are read at once.
constexpr int ListingThreshold = 64;

} // namespace

// Everything that lives for one run only.
struct TBatchRunner::TRunState
{
    quint64 StartTick = 0;
    TRenInfoList WorkList;
    QList<TRenInfoPair> Pairs;
    TFirstByTarget Names;
    std::unique_ptr<TUndoList> Undo;
    QList<TRenInfo *> Flagged;              // items with FCollision set, in the order flagged
    // Flagged items by folded target, built at the first need and kept current as rules and pairs rename.
    QHash<QString, TTargetBucket> FlaggedByTarget;
    bool FlaggedIndexed = false;
    // Every item by folded target, for the rules that rename an item's later sharers.
    QHash<QString, TTargetBucket> AllByTarget;
    bool AllIndexed = false;
    QList<TRenInfo *> Sharers;  // what LaterSharers gave the rule being run
    // Target folders: lookups so far and, past the threshold, the names the folder holds.
    struct TFolderState
    {
        int Lookups = 0;
        bool Read = false;
        std::unique_ptr<TFolderNames> Names;
    };
    std::unordered_map<QString, TFolderState> Folders;
    QString LastFolder;
    TFolderState *LastFolderState = nullptr;
    QHash<QString, int> FirstByFilename;    // exact Filename -> first position
    QHash<QString, int> NameLimits;         // folder -> NAME_MAX in bytes
    QString LastLimitFolder;                // the folder last asked for, and its limit
    int LastLimit = 0;
    bool HasLastLimit = false;
    bool CollisionFlag = false;
    bool ExtensionChanged = false;
    TOpenFolder Folder;  // the folder of the last operation, kept open for the next
    // The check pass's target folder, held open so that a lookup skips the walk of its path;
    // closed when the pass ends. A folder that cannot be opened is looked up by path.
    TOpenFolder CheckFolder;
    QString CheckFolderRefused;
    int FolderStreak = 0;  // lookups in LastFolder since the folder last changed
    QString Target;  // the target CheckItem works on, one buffer for every item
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
        const qsizetype slash = item->Filename().lastIndexOf(u'/');
        const QStringView name = QStringView(item->Filename()).mid(slash + 1);
        if (item->NewName() != name)
            item->SetNewName(item->Name() == name ? item->Name() : name.toString());  // shared, not copied
        const QStringView folder = QStringView(item->Filename()).left(slash + 1);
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

    // 2. Work list and pairs, by pair group in key order.
    // The work list is in list order: each item counted where the groups give it, then taken in that order.
    const bool pairRename = Config().RenamePairRename && FileMode;
    std::vector<quint8> inWork(size_t(count), 0);
    QList<TRenInfo *> strays;  // in a group but not in the list, at their old place in the order
    for (const TPairGroup &group : Items->PairGroups()) {
        for (int m = 0; m < group.size(); ++m) {
            TRenInfo *member = group.at(m);
            if (pairRename && group.size() > 1 && member->isFile() && m != 0)
                run.Pairs.append(TRenInfoPair{member, group.at(0)});
            else if (member->FOriginalIndex >= 0 && member->FOriginalIndex < count
                && all.at(member->FOriginalIndex) == member && inWork[size_t(member->FOriginalIndex)] < 255)
                ++inWork[size_t(member->FOriginalIndex)];
            else
                strays.append(member);
        }
    }
    // Every item once and nothing else: the list itself, shared, not copied.
    const bool wholeList
        = strays.isEmpty() && std::all_of(inWork.begin(), inWork.end(), [](quint8 n) { return n == 1; });
    if (wholeList) {
        run.WorkList = all;
    } else {
        run.WorkList.reserve(count);
        for (int i = 0; i < count; ++i)
            for (quint8 n = 0; n < inWork[size_t(i)]; ++n)
                run.WorkList.append(all.at(i));
    }
    if (!strays.isEmpty()) {
        run.WorkList.append(strays);
        std::stable_sort(run.WorkList.begin(), run.WorkList.end(),
            [](const TRenInfo *a, const TRenInfo *b) { return a->FOriginalIndex < b->FOriginalIndex; });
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
    if (CollisionRule) {
        CollisionRule->Items = Items;
        CollisionRule->FindLaterSharers = [this](TRenInfo *Item, int Index) { return LaterSharers(Item, Index); };
    }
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
        item->SetErrorCode(Succeeds(lead->ErrorCode()) ? scOkFilePair : lead->ErrorCode());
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
    // Sized by the first new name as the methods left it: a pattern that lengthens every
    // name would otherwise make the keys' buffer grow and be copied on the way.
    if (!all.isEmpty())
        run.Names.Reserve(count, all.first()->NewName().size());
    for (TRenInfo *item : all) {
        item->FCollision = false;
        // Only names the methods made are cleaned: a name left as it was stays untouched.
        if (Succeeds(item->ErrorCode()) && item->Checked() && !IsFileNameOf(item->NewName(), item->Filename()))
            item->SetNewName(TrimTrailingDotsAndControls(item->NewName()));
        if (!item->NewNameOverride().isEmpty()) {
            item->SetNewName(TrimTrailingDotsAndControls(item->NewNameOverride()));
            item->SetErrorCode(129);
        }
        // Collision keys fold only A to Z, so a key never depends on the locale.
        if (TRenInfo *holder = run.Names.FindOrAdd(item)) {
            Flag(item);
            Flag(holder);
        }
    }

    // 10. Pass 2: check every new name. Pair members come last: they take the name their lead
    // ends with after the collision rule, and the lead's fate when the rule fails or ignores it.
    QSet<const TRenInfo *> members;
    for (const TRenInfoPair &pair : run.Pairs)
        members.insert(pair.Item);
    for (int i = 0; i < count; ++i) {
        TRenInfo *item = all.at(i);
        if (!members.contains(item) && Succeeds(item->ErrorCode()) && item->Checked())
            CheckItem(i, item, true);
    }
    // All members move first, so none is checked against another's provisional name.
    for (const TRenInfoPair &pair : run.Pairs)
        FollowLead(pair);
    for (const TRenInfoPair &pair : run.Pairs)
        if (Succeeds(pair.Item->ErrorCode()) && pair.Item->Checked())
            CheckItem(pair.Item->FOriginalIndex, pair.Item, false);
    // The operations below may move what it names.
    run.CheckFolder.Close();
    run.CheckFolderRefused.clear();
    for (TRenInfo *item : all) {
        const qint32 code = item->ErrorCode();
        if (!Succeeds(code))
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
        if (!Test && Succeeds(item->ErrorCode()) && item->ErrorCode() != 127) {
            const QString target = item->GetNewFullPath();
            ApplyTimestamps(item);
            RenameItem(item, target);
        }
        if (Succeeds(item->ErrorCode()))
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
    // The member's target may change below: it is filed under the new one.
    const QString before = FRun->FlaggedIndexed || FRun->AllIndexed ? FoldedNewFullPath(item) : QString();
    if (lead->ErrorCode() == scIgnoredDuplicate) {
        item->SetNewName(ExtractFileName(item->Filename()));
        item->SetNewPath(item->Path());
        item->SetErrorCode(scIgnoredDuplicate);
        Retarget(item, before);
        return;
    }
    item->SetErrorCode(Succeeds(lead->ErrorCode()) ? scOkFilePair : lead->ErrorCode());
    const QString name = lead->NewBasename() + item->Extension();
    if (name == item->NewName() && lead->NewPath() == item->NewPath())
        return;
    item->SetNewName(name);
    item->SetNewPath(lead->NewPath());
    Retarget(item, before);
    // The new target takes part in the duplicate test like any other.
    TRenInfo *holder = FRun->Names.FindOrAdd(item);
    if (holder && holder != item) {
        Flag(item);
        Flag(holder);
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
            FRun->FlaggedByTarget[FoldedNewFullPath(Item)].Items.append(Item);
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
            run.FlaggedByTarget[FoldedNewFullPath(other)].Items.append(other);
        run.FlaggedIndexed = true;
    }
    const auto found = run.FlaggedByTarget.find(FoldedTarget);
    if (found == run.FlaggedByTarget.end())
        return false;
    TTargetBucket &bucket = found.value();
    // Rules rename sharers mostly in list order: those gone are at the front.
    while (bucket.Head < bucket.Items.size() && !HasFoldedTarget(bucket.Items.at(bucket.Head), FoldedTarget))
        ++bucket.Head;
    for (qsizetype i = bucket.Head; i < bucket.Items.size(); ++i) {
        const TRenInfo *other = bucket.Items.at(i);
        if (other != Item && other->FCollision && HasFoldedTarget(other, FoldedTarget))
            return true;
    }
    return false;
}

QList<TRenInfo *> TBatchRunner::LaterSharers(TRenInfo *Item, int Position)
{
    TRunState &run = *FRun;
    if (!run.AllIndexed) {
        run.AllByTarget.clear();
        run.AllByTarget.reserve(Items->Count());
        for (TRenInfo *item : Items->Items())
            run.AllByTarget[FoldedNewFullPath(item)].Items.append(item);
        run.AllIndexed = true;
    }
    QList<TRenInfo *> later;
    const QString key = FoldedNewFullPath(Item);
    const auto found = run.AllByTarget.find(key);
    if (found != run.AllByTarget.end()) {
        // The entries of items gone elsewhere are dropped on the way.
        TTargetBucket &bucket = found.value();
        qsizetype kept = 0;
        for (qsizetype i = bucket.Head; i < bucket.Items.size(); ++i) {
            TRenInfo *other = bucket.Items.at(i);
            if (!HasFoldedTarget(other, key))
                continue;
            bucket.Items[kept++] = other;
            if (other != Item && other->FOriginalIndex > Position)
                later.append(other);
        }
        bucket.Items.resize(kept);
        bucket.Head = 0;
        const auto byPosition
            = [](const TRenInfo *a, const TRenInfo *b) { return a->FOriginalIndex < b->FOriginalIndex; };
        std::sort(later.begin(), later.end(), byPosition);
        later.erase(std::unique(later.begin(), later.end()), later.end());
    }
    run.Sharers = later;
    return later;
}

void TBatchRunner::Retarget(TRenInfo *Item, const QString &OldKey)
{
    TRunState &run = *FRun;
    if (!run.FlaggedIndexed && !run.AllIndexed)
        return;
    const QString key = FoldedNewFullPath(Item);
    if (key == OldKey)
        return;
    if (run.AllIndexed)
        run.AllByTarget[key].Items.append(Item);
    if (run.FlaggedIndexed && Item->FCollision)
        run.FlaggedByTarget[key].Items.append(Item);
}

void TBatchRunner::Resolve(TRenInfo *Item, int Position)
{
    TRunState &run = *FRun;
    run.CollisionFlag = true;
    if (!CollisionRule)
        return;
    const TNameCollisionRule::TReach reach = CollisionRule->Reach();
    if (reach == TNameCollisionRule::rrAny) {
        CollisionRule->Resolve(Item, Position);
        // Any item may have a new target: the indexes are built again when next asked.
        run.FlaggedIndexed = false;
        run.AllIndexed = false;
        return;
    }
    // Only the item and the sharers the rule was given can have moved.
    const QString before = reach == TNameCollisionRule::rrNone ? QString() : FoldedNewFullPath(Item);
    run.Sharers.clear();
    CollisionRule->Resolve(Item, Position);
    if (reach == TNameCollisionRule::rrNone)
        return;
    Retarget(Item, before);
    for (TRenInfo *other : std::as_const(run.Sharers))
        Retarget(other, before);
    run.Sharers.clear();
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

bool TBatchRunner::TargetExists(const QString &Target, qsizetype Slash)
{
    const qsizetype slash = Slash;
    if (!FRun || slash < 0 || slash + 1 == Target.size())
        return PathEntryExists(Target);
    // Many targets in one folder: a name its listing lacks is not there, without a lookup.
    TRunState &run = *FRun;
    const QStringView folder = QStringView(Target).left(slash + 1);
    if (!run.LastFolderState || run.LastFolder != folder) {
        run.LastFolder = folder.toString();
        run.LastFolderState = &run.Folders[run.LastFolder];
        run.FolderStreak = 0;
    } else {
        ++run.FolderStreak;
    }
    TRunState::TFolderState &state = *run.LastFolderState;
    if (!state.Read) {
        if (++state.Lookups < ListingThreshold)
            return EntryOnDisk(Target, slash);
        state.Read = true;
        state.Names = TFolderNames::Read(QFile::encodeName(run.LastFolder));
    }
    if (!state.Names)
        return EntryOnDisk(Target, slash);
    // The listing holds the bytes the file system has: the name is encoded as a lookup would.
    const QStringView name = QStringView(Target).mid(slash + 1);
    char ascii[256];
    bool plain = name.size() <= qsizetype(sizeof ascii);
    for (qsizetype i = 0; plain && i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        plain = u != 0 && u < 0x80;
        ascii[i] = char(u);
    }
    const bool listed
        = plain ? state.Names->Contains(ascii, name.size()) : state.Names->Contains(QFile::encodeName(name.toString()));
    // A listed name is looked up as always: a symlink, a folder, an entry gone meanwhile.
    return listed && EntryOnDisk(Target, slash);
}

bool TBatchRunner::EntryOnDisk(const QString &Target, qsizetype Slash)
{
    // A path too long for the system is refused by a lookup of the whole path: only
    // shorter ones go to the open folder (a UTF-16 unit is at most 3 bytes of UTF-8).
    if (Target.size() * 3 >= PATH_MAX)
        return PathEntryExists(Target);
    TRunState &run = *FRun;
    const QStringView folder = QStringView(Target).left(Slash + 1);
    // Opening costs a walk too: only a folder met several times in a row is opened.
    if (run.CheckFolder.Path() != folder && run.FolderStreak < 2)
        return PathEntryExists(Target);
    if (!run.CheckFolderRefused.isNull() && run.CheckFolderRefused == folder)
        return PathEntryExists(Target);
    const int fd = run.CheckFolder.Descriptor(folder);
    if (fd < 0) {
        run.CheckFolderRefused = folder.toString();
        return PathEntryExists(Target);
    }
    return EntryExistsInFolder(fd, QStringView(Target).mid(Slash + 1));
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
    if (length == 0) {
        Item->SetErrorCode(108);
        return;
    }
    // Built into the run's buffer: most items never need a text of their own for it.
    QString &target = run.Target;
    Item->NewFullPathInto(target);
    qsizetype slash = target.lastIndexOf(u'/');

    // b. The target exists on disk and is not freed first.
    bool isItem = TargetIsItem(Item, target);
    bool exists = !isItem && TargetExists(target, slash);
    QString checked;  // the path isItem and exists were found for, kept once a rule may change it
    bool resolved = false;
    // A pair member gets no rule of its own: it would part it from its lead.
    if (MayResolve && exists && !IsTargetFreedByEarlierItem(Position, target)) {
        checked = target;
        resolved = true;
        Resolve(Item, Position);
        length = Utf8Length(Item->NewName());
        target = Item->GetNewFullPath();
        Flag(Item);
        if (TRenInfo *holder = run.Names.FindOrAdd(Item))
            Flag(holder);
    }

    // c. A target shared with another item.
    if (MayResolve && Item->FCollision && SharedWithOtherFlagged(Item, LowerCaseAZ(target))) {
        if (!resolved)
            checked = target;
        resolved = true;
        Resolve(Item, Position);
        length = Utf8Length(Item->NewName());
        target = Item->GetNewFullPath();
    }

    // d. Still shared after the rule.
    if (Succeeds(Item->ErrorCode()) && (run.CollisionFlag || !MayResolve)
        && SharedWithOtherFlagged(Item, LowerCaseAZ(target)))
        Item->SetErrorCode(scPossibleDuplicate);

    // e. More than a change of letter case on a file system that folds it.
    if (resolved && target != checked) {
        slash = target.lastIndexOf(u'/');
        isItem = TargetIsItem(Item, target);
        exists = !isItem && TargetExists(target, slash);
    }
    if (isItem) {
        // A copy onto its own source would only fail in the batch.
        if (BatchMode == bmCopy && Succeeds(Item->ErrorCode()))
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
    if (Succeeds(Item->ErrorCode())) {
        const QStringView folder = QStringView(target).left(slash + 1);
        if (length > MaxNameBytesOf(folder))
            Item->SetErrorCode(104);
        else if (!Item->isFile() && FilePathView(Item->Filename()) != folder
                 && !IsSameFileSystem(Item->Filename(), target))
            Item->SetErrorCode(123);
        else if (exists && !IsTargetFreedByEarlierItem(Position, target))
            Item->SetErrorCode(105);
    }
    if (Succeeds(Item->ErrorCode()) && Item->isFile()) {
        // Removing an extension is no change here, nor is a change of its letter case.
        const QStringView newExt = ExtensionView(Item->NewName());
        if (!newExt.isEmpty() && newExt.compare(PathExtensionView(Item->Filename()), Qt::CaseInsensitive) != 0) {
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
    if (!earlier->Checked() || !Succeeds(earlier->ErrorCode()) || earlier->ErrorCode() == 127)
        return false;
    return earlier->GetNewFullPath() != earlier->Filename();
}

void TBatchRunner::ApplyTimestamps(TRenInfo *Item)
{
    if (!Succeeds(Item->ErrorCode()))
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
    if (CollisionRule)
        CollisionRule->FindLaterSharers = nullptr;
    SetRunMarkedCounts(false);
    RunContext().Clear();
    SetRunningBatchList(nullptr);
    ClearItemCounters();
    const quint64 start = FRun ? FRun->StartTick : TPlatformUtils::TickCount();
    ElapsedMs = qint32(qMin<quint64>(TPlatformUtils::TickCount() - start, quint64(INT32_MAX)));
    FRun.reset();
}
