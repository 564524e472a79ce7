#pragma once

#include "platform/Exceptions.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>

class TRenInfo;

// Raised by TBatchList::Add for a path that is already in the list.
class EAlreadyInListException : public ENimbrelException
{
public:
    EAlreadyInListException() : ENimbrelException("File already in list") {}
};

// One pair group: items whose full paths differ only by extension, the lead first.
using TPairGroup = QList<TRenInfo *>;
// Pair groups by their key: the lower-cased full path without its extension.
using TPairGroups = QMap<QString, TPairGroup>;

// The ordered list of items a batch works on. The list owns its items.
//
// Duplicates are refused by exact full path: on Linux Photo.jpg and photo.jpg
// are two files and both may be listed. Pair groups fold case, so such files
// share a group; folding there errs on the safe side.
class TBatchList
{
public:
    TBatchList();
    ~TBatchList();   // frees the items
    TBatchList(const TBatchList &) = delete;
    TBatchList &operator=(const TBatchList &) = delete;

    // Appends Item and takes ownership. Throws EAlreadyInListException for a
    // path already listed; the item is then not added and stays the caller's.
    void Add(TRenInfo *Item);

    int Count() const { return int(FItems.size()); }
    TRenInfo *GetItem(int Index) const { return FItems.at(Index); }
    int CheckedCount() const;
    int IndexOf(const TRenInfo *Item) const;
    bool Contains(const TRenInfo *Item) const { return FMembers.contains(Item); }

    // Takes the item out of its group and of the list without freeing it.
    // An item that is not in the list is left alone.
    void Remove(TRenInfo *Item);
    // Remove, then free the item (only when it was in the list).
    void Delete(TRenInfo *Item);
    // Frees every item and every group.
    void Clear();
    // Moves an item when both indexes lie inside the list and differ.
    void Move(int From, int To);

    // True for fewer than 2 items or when every Extension equals its
    // predecessor's (case-sensitive).
    bool AllSameExtension() const;

    // Sets check marks by a file mask (MaskMatch) or a regular expression
    // matched against the name with extension. Without UncheckMode matching
    // unchecked items become checked; with it matching items become unchecked
    // and all others checked. Throws ENimbrelException for an invalid regex.
    void CheckByPattern(bool UncheckMode, bool NotMatching, const QString &Pattern, bool IsRegex);

    // In-place sort of the items; Compare returns <0, 0 or >0.
    void Sort(const std::function<int(TRenInfo *, TRenInfo *)> &Compare);

    const QList<TRenInfo *> &Items() const { return FItems; }
    const TPairGroups &PairGroups() const { return FPairGroups; }

    // Group key of a path: lower-cased, extension removed.
    static QString PairKey(const QString &FileName);

private:
    QList<TRenInfo *> FItems;
    TPairGroups FPairGroups;
    QSet<const TRenInfo *> FMembers;  // the items, for a quick test; each one's group is under PairKey(Filename)
};
