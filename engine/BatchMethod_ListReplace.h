#pragma once

// The list-replace method: the entries of a list of search texts are
// replaced, in list order and every occurrence, by the entries on the same
// lines of a list of replacements (missing replacements are empty). Plain,
// wildcard and regular-expression modes as in the replace method; an entry
// holding '*' stands for several wildcard searches separated by '\'.

#include "engine/BatchMethod.h"

#include <QString>
#include <QStringList>

class TBatchMethodListReplace : public TBatchMethod
{
public:
    TBatchMethodListReplace() = default;

    void Apply(const TRenInfoList &Items, bool Test) override;
    const TMethodFields &Fields() const override;
    // Both lists as text, a line break after each line, joined by ':'.
    QString GetTagText() const override;

    QStringList Replace;       // search texts, one per line; tags allowed
    QStringList ReplaceWith;   // replacements on the same lines; tags allowed
    bool CaseSensitive = false;
    TApplyTo ApplyTo = TApplyTo::Name;
    bool RegularExpressions = false;
};

// Splits Text at Delimiter the way the list-replace entries are split:
// blanks and control characters also separate, a part in double quotes may
// hold them (a doubled quote inside stands for one).
QStringList SplitDelimitedNonStrict(const QString &Text, QChar Delimiter);
