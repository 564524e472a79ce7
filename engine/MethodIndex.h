#pragma once

// The method index: the kinds of engine/MethodRegistry the user can add, in
// the order of the "add method" menus, each with its display name, and the
// separators the rows ask for.
// One process-wide instance, built on first use and never rebuilt: its
// captions are those of the language active at that moment.
//
// An entry's class may not be available yet (its module has not registered
// with the method factory); menus can leave such entries out.

#include "engine/MethodRegistry.h"

#include <QList>
#include <QString>
#include <memory>

class TBatchMethod;

class TMethodIndexEntry
{
public:
    QString Caption;                   // empty for a separator
    TMethodClass MethodClass = nullptr; // null for a separator

    bool IsSeparator() const { return MethodClass == nullptr; }
    // The kind can be created in this build.
    bool Available() const { return MethodClass && MethodClass->Create; }
    // A new method of the entry's kind; raises EMethodSetError for a
    // separator or a kind that is not available.
    std::unique_ptr<TBatchMethod> CreateMethod() const;
};

class TMethodIndexList
{
public:
    TMethodIndexList() = default;

    // A null class adds a separator.
    void AddEntry(const QString &Caption, TMethodClass MethodClass);

    int Count() const { return int(FEntries.size()); }
    // Raises EMethodSetError for an index outside the list.
    const TMethodIndexEntry &GetEntry(int Index) const;
    const QList<TMethodIndexEntry> &Entries() const { return FEntries; }
    // Position of the entry of a method id, -1 when none.
    int IndexOfMethodId(const QString &MethodId) const;

private:
    QList<TMethodIndexEntry> FEntries;
};

// The process-wide registry in menu order (16 entries, separators at 13 and 15).
const TMethodIndexList &GetMethodIndex();
