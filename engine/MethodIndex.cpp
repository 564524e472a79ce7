#include "engine/MethodIndex.h"

#include "engine/BatchMethod.h"

std::unique_ptr<TBatchMethod> TMethodIndexEntry::CreateMethod() const
{
    if (!MethodClass)
        throw EMethodSetError(QStringLiteral("Unknown method (%1)").arg(Caption));
    return TBatchMethodPersist::CreateMethod(MethodClass->MethodId);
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
    for (int i = 0; i < FEntries.size(); ++i)
        if (FEntries.at(i).MethodClass && FEntries.at(i).MethodClass->MethodId == MethodId)
            return i;
    return -1;
}

const TMethodIndexList &GetMethodIndex()
{
    static const TMethodIndexList index = [] {
        TMethodIndexList list;
        // Menu order; an empty id is a separator.
        static const char *const order[] = {
            "newname", "newcase", "move", "remove", "removepattern", "renumber", "replace", "add",
            "list", "listreplace", "swap", "trim", "", "timestamp", "", "script",
        };
        for (const char *id : order) {
            const TMethodClass cls = *id ? TBatchMethodPersist::MethodClassById(QString::fromLatin1(id)) : nullptr;
            list.AddEntry(cls ? cls->Caption() : QString(), cls);
        }
        return list;
    }();
    return index;
}
