/*
 * Collects rename items for tests and reads their new names back.
 */
#include "support/EngineFixtures.h"

TRenInfo *MethodItems::Add(const QString &Path, bool IsFile)
{
    auto item = std::make_unique<TRenInfo>(Path, IsFile);
    item->SetNewName(Path.mid(Path.lastIndexOf(u'/') + 1));
    item->SetNewPath(item->Path());
    item->SetErrorCode(100);
    List.append(item.get());
    // The move leaves the item at its address, so the raw pointer in List stays valid.
    Owned.push_back(std::move(item));
    return List.last();
}

QStringList MethodItems::NewNames() const
{
    QStringList names;
    for (const TRenInfo *item : List)
        names << item->NewName();
    return names;
}

QString U(const char *Text)
{
    return QString::fromUtf8(Text);
}
