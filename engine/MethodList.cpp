/*
 * Keeps an ordered list of methods, each wrapped in an entry that the container creates and the
 * list owns. Changes of order go through FEntries first, then the container where it takes part,
 * and end in Reindex, so that each entry knows its position. Other calls walk the entries to
 * refresh, count or title them, or to store their settings as defaults before clearing.
 */
#include "engine/MethodList.h"

#include "core/uConfig.h"

TMethodListEntry::TMethodListEntry(std::unique_ptr<TBatchMethod> Method)
    : FMethod(std::move(Method))
{
}

TMethodListEntry::~TMethodListEntry() = default;

TMethodListContainer::~TMethodListContainer() = default;

TMethodList::~TMethodList()
{
    Clear();
}

TMethodListEntry *TMethodList::Entry(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EMethodListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FEntries[size_t(Index)].get();
}

int TMethodList::IndexOf(const TMethodListEntry *Entry) const
{
    for (int I = 0; I < Count(); ++I)
        if (FEntries[size_t(I)].get() == Entry)
            return I;
    return -1;
}

QList<TBatchMethod *> TMethodList::Methods() const
{
    // The pointers are borrowed and must not be used once their entry is deleted.
    QList<TBatchMethod *> Result;
    Result.reserve(qsizetype(FEntries.size()));
    for (const auto &E : FEntries)
        Result.append(E->Method());
    return Result;
}

TMethodListEntry *TMethodList::AddMethod(std::unique_ptr<TBatchMethod> Method, int Index)
{
    // The method was passed by value, so it is destroyed when this raises.
    if (!Container)
        throw EMethodListError(QStringLiteral("Container is not assigned"));
    // An index out of range, such as -1, means append.
    if (Index < 0 || Index > Count())
        Index = Count();
    std::unique_ptr<TMethodListEntry> E = Container->CreateEntry(std::move(Method));
    // Taken before the move below, which leaves E empty.
    TMethodListEntry *Result = E.get();
    FEntries.insert(FEntries.begin() + Index, std::move(E));
    Container->PlaceEntry(Result, Index);
    Reindex();
    return Result;
}

void TMethodList::Move(int From, int To)
{
    if (From < 0 || From >= Count() || To < 0 || To >= Count() || From == To)
        return;
    // To is the position after the removal: moving 0 to 2 in A B C D gives B C D, then B C A D.
    std::unique_ptr<TMethodListEntry> E = std::move(FEntries[size_t(From)]);
    FEntries.erase(FEntries.begin() + From);
    FEntries.insert(FEntries.begin() + To, std::move(E));
    if (Container)
        Container->MoveEntry(From, To);
    Reindex();
}

void TMethodList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    // Erasing destroys the entry; those behind it move up one place and need new indexes.
    FEntries.erase(FEntries.begin() + Index);
    Reindex();
}

int TMethodList::ActiveCount() const
{
    int N = 0;
    for (const auto &E : FEntries)
        if (E->Method()->Active)
            ++N;
    return N;
}

void TMethodList::RefreshAll()
{
    for (const auto &E : FEntries)
        E->RefreshFrame();
}

void TMethodList::Renumber()
{
    // Three separate passes: merged into one, an entry's title would be updated while later
    // entries were still uncounted.
    for (const auto &E : FEntries)
        E->ResetKindCount();
    for (const auto &E : FEntries)
        E->AddKindCount();
    for (const auto &E : FEntries)
        E->UpdateTitle();
}

int TMethodList::GetExpandedIndex() const
{
    // If several entries are expanded, the first one counts.
    for (int I = 0; I < Count(); ++I)
        if (FEntries[size_t(I)]->IsExpanded())
            return I;
    return -1;
}

void TMethodList::ClearAndStoreDefaults()
{
    // Remembered before Clear empties the list, so that the configuration is saved only if
    // something was stored. The settings must also be read before that, while the methods still
    // exist. Of several methods with the same id, the last in the list is stored last.
    const bool Any = !FEntries.empty();
    for (const auto &E : FEntries)
        Config().SetMethodDefaults(E->Method()->GetMethodId(), E->Method()->SaveToJSON());
    Clear();
    if (Any)
        Config().Save();
}

void TMethodList::Clear()
{
    // Later entries first, so the earlier ones keep their places meanwhile.
    while (!FEntries.empty())
        FEntries.pop_back();
}

void TMethodList::Reindex()
{
    // Needed after each insertion, move or deletion, since an entry does not notice its own shift.
    for (int I = 0; I < Count(); ++I)
        FEntries[size_t(I)]->SetIndex(I);
}
