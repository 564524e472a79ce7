#pragma once

// Shared set-up for the rename methods' tests.

#include "core/RenInfo.h"
#include "engine/BatchMethod.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <vector>

// Lets GoogleTest print QString values in failure messages.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

// Items as the runner leaves them before the methods: new name and folder
// from the current ones, status 100. Owns the items it hands out.
class MethodItems
{
public:
    TRenInfo *Add(const QString &Path, bool IsFile = true);

    // The items' new names, in list order.
    QStringList NewNames() const;

    TRenInfoList List;

private:
    std::vector<std::unique_ptr<TRenInfo>> Owned;
};

// UTF-8 literal to QString, for case tables.
QString U(const char *Text);
