#include "core/BatchList.h"

#include "core/MaskMatch.h"
#include "core/StuffText.h"
#include "core/RenInfo.h"
#include "core/lang.h"

#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <utility>

TBatchList::TBatchList() = default;

TBatchList::~TBatchList()
{
    Clear();
}

QString TBatchList::PairKey(const QString &FileName)
{
    // ".bashrc" and ".profile" are names, not two extensions of one stem.
    // An ASCII name keeps its length when lower-cased: one copy does.
    const bool ascii = std::all_of(FileName.cbegin(), FileName.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        const qsizetype dot = ExtensionStart(FileName);
        QString key(dot < 0 ? FileName.size() : dot, Qt::Uninitialized);
        const QChar *from = FileName.constData();
        QChar *to = key.data();
        for (qsizetype i = 0; i < key.size(); ++i) {
            const char16_t c = from[i].unicode();
            to[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        }
        return key;
    }
    const QString key = FileName.toLower();
    const qsizetype dot = ExtensionStart(key);
    if (dot < 0)
        return key;
    return key.left(dot);
}

void TBatchList::Add(TRenInfo *Item)
{
    if (!Item)
        return;
    // One lookup both tests and records membership; a refused item is taken out again.
    const qsizetype membersBefore = FMembers.size();
    FMembers.insert(Item);
    if (FMembers.size() == membersBefore)
        throw EAlreadyInListException();
    TPairGroup *found = nullptr;
    try {
        const QString stem = PairKey(Item->Filename());
        // Items mostly come in key order: a new last key goes in without a search.
        const bool last = FPairGroups.isEmpty() || (FPairGroups.lastKey() < stem);
        found = last ? &*FPairGroups.insert(FPairGroups.cend(), stem, TPairGroup()) : &FPairGroups[stem];
        for (const TRenInfo *member : std::as_const(*found)) {
            if (member->Filename() == Item->Filename())
                throw EAlreadyInListException();
        }
    } catch (...) {
        FMembers.remove(Item);
        throw;
    }
    TPairGroup &group = *found;

    // The lead is a video when the group has one, else an audio item, else
    // the image added last.
    bool front = false;
    if (!group.isEmpty() && Item->isFile()) {
        const TRenInfo *first = group.first();
        if (first->IsVideo())
            front = false;
        else if (Item->IsVideo())
            front = true;
        else if (first->IsAudio())
            front = false;
        else if (Item->IsAudio() || Item->IsImage())
            front = true;
    }
    if (group.isEmpty())
        group = TPairGroup(1, Item);  // most groups keep their one item: no room for more
    else if (front)
        group.prepend(Item);
    else
        group.append(Item);

    const bool leadIsMedia = group.first()->IsMedia();
    for (qsizetype i = 0; i < group.size(); ++i)
        group[i]->FPairMember = i > 0 && leadIsMedia;

    FItems.append(Item);
    // The first ExifTool-only item analysed then reads the whole list in one process.
    Item->FExifToolGroup = &FItems;
}

int TBatchList::CheckedCount() const
{
    return int(std::count_if(FItems.cbegin(), FItems.cend(), [](const TRenInfo *i) { return i->Checked(); }));
}

int TBatchList::IndexOf(const TRenInfo *Item) const
{
    return int(FItems.indexOf(const_cast<TRenInfo *>(Item)));
}

void TBatchList::Remove(TRenInfo *Item)
{
    const auto member = FMembers.constFind(Item);
    if (member == FMembers.cend())
        return;
    auto groupIt = FPairGroups.find(PairKey(Item->Filename()));
    if (groupIt == FPairGroups.end() || !groupIt.value().contains(Item)) {
        // The item was renamed in place after it was added: look through every group.
        groupIt = std::find_if(
            FPairGroups.begin(), FPairGroups.end(), [Item](const TPairGroup &Group) { return Group.contains(Item); });
    }
    if (groupIt != FPairGroups.end()) {
        TPairGroup &group = groupIt.value();
        group.removeOne(Item);
        if (group.isEmpty())
            FPairGroups.erase(groupIt);
        else
            group.first()->FPairMember = false;
    }
    FMembers.erase(member);
    FItems.removeOne(Item);
    if (Item->FExifToolGroup == &FItems)
        Item->FExifToolGroup = nullptr;
}

void TBatchList::Delete(TRenInfo *Item)
{
    if (!Contains(Item))
        return;
    Remove(Item);
    delete Item;
}

void TBatchList::Clear()
{
    const QList<TRenInfo *> items = std::exchange(FItems, {});
    FPairGroups.clear();
    FMembers.clear();
    qDeleteAll(items);
}

void TBatchList::Move(int From, int To)
{
    if (From == To || From < 0 || To < 0 || From >= Count() || To >= Count())
        return;
    FItems.move(From, To);
}

bool TBatchList::AllSameExtension() const
{
    for (qsizetype i = 1; i < FItems.size(); ++i)
        if (FItems[i]->Extension() != FItems[i - 1]->Extension())
            return false;
    return true;
}

void TBatchList::CheckByPattern(bool UncheckMode, bool NotMatching, const QString &Pattern, bool IsRegex)
{
    QRegularExpression regex;
    std::unique_ptr<TMaskMatcher> mask;
    if (IsRegex) {
        regex.setPattern(Pattern);
        if (!regex.isValid())
            throw ENimbrelException(LangText("err_117") + QStringLiteral(": ") + regex.errorString());
    } else {
        mask = std::make_unique<TMaskMatcher>(Pattern.contains(u'*') ? Pattern : u'*' + Pattern + u'*');
    }

    for (TRenInfo *item : std::as_const(FItems)) {
        if (!UncheckMode && item->Checked())
            continue;
        QString name = item->Filename().mid(item->Filename().lastIndexOf(u'/') + 1);
        bool match;
        if (IsRegex) {
            match = regex.match(name).hasMatch();
        } else {
            if (!name.contains(u'.'))
                name += u'.';
            match = mask->Matches(name);
        }
        if (NotMatching)
            match = !match;
        if (UncheckMode)
            item->SetChecked(!match);
        else if (match)
            item->SetChecked(true);
    }
}

void TBatchList::Sort(const std::function<int(TRenInfo *, TRenInfo *)> &Compare)
{
    // stable_sort stays in bounds even when a comparison is not a strict order.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&Compare](TRenInfo *a, TRenInfo *b) { return Compare(a, b) < 0; });
}
