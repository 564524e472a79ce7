#include "engine/BatchMethod_Swap.h"

#include "core/RenInfo.h"
#include "core/lang.h"

namespace {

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
        from = at + Separator.size();
    }
    return Text.mid(at + Separator.size()) + Separator + Text.left(at);
}

QString TBatchMethodSwap::GetDisplayName() const
{
    return LangText("methodname_swap");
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

void TBatchMethodSwap::LoadFromStrings(const QStringList &List)
{
    Separator = UnescapeLineBreaks(StringsValue(List, QStringLiteral("separator")));
    ApplyTo = StrToApplyTo(StringsValue(List, QStringLiteral("applyto")));
    Occurrence = StoredOccurrence(LegacyInt(StringsValue(List, QStringLiteral("occurrence")), 1));
}

void TBatchMethodSwap::SaveToStrings(QStringList &List) const
{
    SetStringsValue(List, QStringLiteral("separator"), EscapeLineBreaks(Separator));
    SetStringsValue(List, QStringLiteral("applyto"), ApplyToToStr(ApplyTo));
    SetStringsValue(List, QStringLiteral("occurrence"), QString::number(Occurrence));
}

void TBatchMethodSwap::LoadFromJSON(const nlohmann::ordered_json &Object)
{
    TBatchMethod::LoadFromJSON(Object);
    Separator = JsonGetString(Object, "separator", QString());
    ApplyTo = StrToApplyTo(JsonGetString(Object, "applyto", QStringLiteral("name")));
    Occurrence = StoredOccurrence(JsonGetInt(Object, "occurrence", 1));
}

nlohmann::ordered_json TBatchMethodSwap::SaveToJSON() const
{
    nlohmann::ordered_json o = TBatchMethod::SaveToJSON();
    o["separator"] = ToJsonText(Separator);
    o["applyto"] = ToJsonText(ApplyToToStr(ApplyTo));
    o["occurrence"] = Occurrence;
    return o;
}
