#pragma once

// The new-name method: replaces the name, the extension or both of every item
// that meets the condition by the expansion of a tag pattern.

#include "engine/BatchMethod.h"

#include <QString>
#include <QtGlobal>

class TBatchMethodNewName : public TBatchMethod
{
public:
    TBatchMethodNewName() = default;

    void Apply(const TRenInfoList &Items, bool Test) override;
    const TMethodFields &Fields() const override;
    QString GetTagText() const override { return Mask; }

    QString Mask;                       // the new-name pattern (tags allowed)
    TApplyTo ApplyTo = TApplyTo::Name;
    qint32 TagPage = 0;                 // editor state only: the tag page shown last
};
