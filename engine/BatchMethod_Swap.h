#pragma once

// The swap method: exchanges the parts before and after the N-th occurrence
// of a separator in the working text of each item ("Artist - Title" becomes
// "Title - Artist"). The separator is plain text, compared exactly; it holds
// no tags. Only items whose status is exactly 100 are changed.

#include "engine/BatchMethod.h"

#include <QString>
#include <QtGlobal>

class TBatchMethodSwap : public TBatchMethod
{
public:
    TBatchMethodSwap() = default;

    void Apply(const TRenInfoList &Items, bool Test) override;
    const TMethodFields &Fields() const override;
    QString GetTagText() const override { return QString(); }

    TApplyTo ApplyTo = TApplyTo::Name;
    QString Separator;      // plain text; empty: the method does nothing
    // 1 as a reader gives it, so a new method stores what it applies.
    qint32 Occurrence = 1;  // 1 to 10; Apply raises a value below 1 to 1, reading maps values outside to 1
};

// Text with the parts before and after the Occurrence-th (1-based,
// non-overlapping) occurrence of Separator exchanged; unchanged with fewer.
QString SwapAtSeparator(const QString &Text, const QString &Separator, qint32 Occurrence);
