/*
 * Builds the menu's list of method kinds and creates methods from its entries. GetMethodIndex
 * fills the list from MethodKinds on first use; the entries keep pointers to those rows, which
 * must therefore stay in place. Positions count separators too.
 */
#include "engine/MethodIndex.h"

#include "engine/BatchMethod.h"

std::unique_ptr<TBatchMethod> TMethodIndexEntry::CreateMethod() const
{
    // A separator has no class to create from.
    if (!MethodClass)
        throw EMethodSetError(QStringLiteral("Unknown method (%1)").arg(Caption));
    return CreateMethodOfKind(MethodClass->MethodId);
}

void TMethodIndexList::AddEntry(const QString &Caption, TMethodClass MethodClass)
{
    TMethodIndexEntry entry;
    entry.Caption = MethodClass ? Caption : QString();
    entry.MethodClass = MethodClass;
    FEntries.append(entry);
}

const TMethodIndexEntry &TMethodIndexList::GetEntry(int Index) const
{
    if (Index < 0 || Index >= FEntries.size())
        throw EMethodSetError(QStringLiteral("Method index out of range (%1)").arg(Index));
    return FEntries.at(Index);
}

int TMethodIndexList::IndexOfMethodId(const QString &MethodId) const
{
    // The class is tested first because separators hold null.
    for (int i = 0; i < FEntries.size(); ++i)
        if (FEntries.at(i).MethodClass && FEntries.at(i).MethodClass->MethodId == MethodId)
            return i;
    return -1;
}

const TMethodIndexList &GetMethodIndex()
{
    static const TMethodIndexList index = [] {
        TMethodIndexList list;
        for (const TMethodClassInfo &kind : MethodKinds()) {
            // Skipping comes before the separator check, so a hidden kind also drops the separator
            // it asks for.
            if (!kind.InMenu)
                continue;
            if (kind.SeparatorBefore)
                list.AddEntry(QString(), nullptr);
            list.AddEntry(kind.Caption(), &kind);
        }
        return list;
    }();
    return index;
}
