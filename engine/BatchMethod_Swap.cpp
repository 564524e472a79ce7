/*
 * Cuts the working text of each matching item at the chosen separator and writes it back with the
 * two sides exchanged. A text with too few separators stays as it is.
 */
#include "engine/BatchMethod_Swap.h"

#include "core/RenInfo.h"

namespace {

// A stored 0 or 11 becomes 1, not the nearest limit.
qint32 StoredOccurrence(qint32 Value)
{
    return Value >= 1 && Value <= 10 ? Value : 1;
}

} // namespace

QString SwapAtSeparator(const QString &Text, const QString &Separator, qint32 Occurrence)
{
    if (Separator.isEmpty() || Occurrence < 1)
        return Text;
    qsizetype at = -1;
    qsizetype from = 0;
    for (qint32 k = 0; k < Occurrence; ++k) {
        at = Text.indexOf(Separator, from, Qt::CaseSensitive);
        if (at < 0)
            return Text;
        // Going on behind the whole match keeps matches from overlapping: "aa" is found once in
        // "aaa".
        from = at + Separator.size();
    }
    // "a-b-c" with Occurrence 2 has at = 3 and gives "c-a-b".
    return Text.mid(at + Separator.size()) + Separator + Text.left(at);
}

void TBatchMethodSwap::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    if (Separator.isEmpty())
        return;
    if (Occurrence < 1)
        Occurrence = 1;
    for (TRenInfo *item : Items) {
        if (!Condition.IsMatch(item) || item->ErrorCode() != scOk)
            continue;
        const QString before = GetApplyToText(item, ApplyTo);
        const QString text = SwapAtSeparator(before, Separator, Occurrence);
        UpdateApplyToText(item, ApplyTo, before, text);
    }
}

const TMethodFields &TBatchMethodSwap::Fields() const
{
    using M = TBatchMethodSwap;
    static const TMethodFields fields {
        TextField("separator", &M::Separator).LineBreaks(),
        ApplyToField(&M::ApplyTo),
        IntField("occurrence", &M::Occurrence, 1).Fixed([](const QVariant &V) {
            return QVariant(StoredOccurrence(V.toInt()));
        }),
    };
    return fields;
}
