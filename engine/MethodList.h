#pragma once

// The ordered list of methods in use in the main window. Each entry owns one
// method; the window side derives its entries (header and editor frame) from
// TMethodListEntry and lays them out through a TMethodListContainer, so the
// list keeps the container's order equal to its own and numbers the methods
// of each kind for their titles without knowing any widget.

#include "engine/BatchMethod.h"
#include "engine/MethodIndex.h"

#include <memory>
#include <vector>

// "Container is not assigned".
class EMethodListError : public ENimbrelException
{
public:
    using ENimbrelException::ENimbrelException;
};

class TMethodListEntry
{
public:
    explicit TMethodListEntry(std::unique_ptr<TBatchMethod> Method);
    virtual ~TMethodListEntry();
    TMethodListEntry(const TMethodListEntry &) = delete;
    TMethodListEntry &operator=(const TMethodListEntry &) = delete;

    TBatchMethod *Method() const { return FMethod.get(); }
    int Index() const { return FIndex; }
    virtual void SetIndex(int Index) { FIndex = Index; }
    // The editor frame is shown (the selected method).
    virtual bool IsExpanded() const { return false; }
    // Kind counts: the count of this entry's kind, shared by every entry of it.
    virtual void ResetKindCount() { }
    virtual void AddKindCount() { }
    virtual void UpdateTitle() { }
    // After a colour-scheme change.
    virtual void RefreshFrame() { }

private:
    std::unique_ptr<TBatchMethod> FMethod;
    int FIndex = 0;
};

// Where the entries are shown: creates them and keeps their order.
class TMethodListContainer
{
public:
    virtual ~TMethodListContainer();
    // An entry for Method; raises when the kind has no editor.
    virtual std::unique_ptr<TMethodListEntry> CreateEntry(std::unique_ptr<TBatchMethod> Method) = 0;
    // Shows Entry at position Index among the entries.
    virtual void PlaceEntry(TMethodListEntry *Entry, int Index) = 0;
    virtual void MoveEntry(int From, int To) = 0;
};

class TMethodList
{
public:
    TMethodList() = default;
    ~TMethodList();
    TMethodList(const TMethodList &) = delete;
    TMethodList &operator=(const TMethodList &) = delete;

    static const TMethodIndexList &GetMethodIndex() { return ::GetMethodIndex(); }

    TMethodListContainer *Container = nullptr;  // not owned

    int Count() const { return int(FEntries.size()); }
    TMethodListEntry *Entry(int Index) const;
    TBatchMethod *Method(int Index) const { return Entry(Index)->Method(); }
    int IndexOf(const TMethodListEntry *Entry) const;
    // The methods in list order (not owned by the caller).
    QList<TBatchMethod *> Methods() const;

    // Raises EMethodListError without a container; an Index outside the
    // list appends. Returns the new entry.
    TMethodListEntry *AddMethod(std::unique_ptr<TBatchMethod> Method, int Index);
    void Move(int From, int To);
    // Frees the entry and its method.
    void Delete(int Index);
    int ActiveCount() const;
    void RefreshAll();
    // Counts the methods of each kind, then updates every title.
    void Renumber();
    // The first expanded entry, -1 when none.
    int GetExpandedIndex() const;
    // Every method's settings become its kind's defaults (the settings are
    // saved when there was any), then the list is emptied.
    void ClearAndStoreDefaults();
    // Empties the list without storing anything.
    void Clear();

private:
    void Reindex();
    std::vector<std::unique_ptr<TMethodListEntry>> FEntries;
};
