/*
 * Strips characters from item texts and converts the trim location to and from its stored key.
 * Apply takes the text selected by ApplyTo from each item that meets the condition, passes it
 * through TrimText and hands both the old and the new text to UpdateApplyToText. Fields ties the
 * stored keys to the members and uses the two location converters.
 */
#include "engine/BatchMethod_Trim.h"

#include "core/CodePoints.h"
#include "core/RenInfo.h"

#include <QSet>

namespace {

char32_t FoldAsciiLetter(char32_t C)
{
    return C >= U'A' && C <= U'Z' ? C + (U'a' - U'A') : C;
}

} // namespace

QString TrimLocationToStr(TTrimLocation Value)
{
    switch (Value) {
    case TTrimLocation::StartAndEnd: return QStringLiteral("start_and_end");
    case TTrimLocation::Start: return QStringLiteral("start");
    case TTrimLocation::End: return QStringLiteral("end");
    case TTrimLocation::All: return QStringLiteral("all");
    }
    throw ETrimError(QStringLiteral("Unknown Location (%1)").arg(int(Value)));
}

TTrimLocation StrToTrimLocation(const QString &Text)
{
    const QString t = Text.toLower();
    if (t.isEmpty() || t == u"start_and_end")
        return TTrimLocation::StartAndEnd;
    if (t == u"start")
        return TTrimLocation::Start;
    if (t == u"end")
        return TTrimLocation::End;
    if (t == u"all")
        return TTrimLocation::All;
    // The message carries the text as given, not its lower-cased form.
    throw ETrimError(QStringLiteral("Location not recognized (%1)").arg(Text));
}

QString TrimText(const QString &Text, const QString &Characters, TTrimLocation Location, bool CaseSensitive,
                 bool InverseMatch)
{
    QSet<char32_t> set;
    for (char32_t c : Characters.toUcs4())
        set.insert(CaseSensitive ? c : FoldAsciiLetter(c));
    // The set was folded the same way, so both sides compare alike. The inequality flips the test
    // for an inverse match: an empty set then trims everything, and otherwise nothing.
    auto isTrim = [&](char32_t c) { return set.contains(CaseSensitive ? c : FoldAsciiLetter(c)) != InverseMatch; };
    const qsizetype n = Text.size();
    qsizetype units = 0;

    if (Location == TTrimLocation::All) {
        QString result;
        result.reserve(n);
        // CodePointAt sets units before the append and the step use it, so a surrogate pair is
        // kept or dropped whole.
        for (qsizetype i = 0; i < n; i += units)
            if (!isTrim(CodePointAt(Text, i, units)))
                result += QStringView(Text).mid(i, units);
        return result.size() == n ? Text : result;
    }
    qsizetype first = 0;
    qsizetype last = n;   // exclusive
    if (Location != TTrimLocation::End)
        for (; first < n && isTrim(CodePointAt(Text, first, units)); first += units) {
        }
    // Stopping at first keeps the range valid when the first loop has already consumed the whole
    // text; the result is then empty.
    if (Location != TTrimLocation::Start)
        while (last > first) {
            // Only a complete surrogate pair is stepped over as two units; a lone surrogate counts
            // as one.
            const qsizetype back = last >= 2 && Text.at(last - 1).isLowSurrogate() && Text.at(last - 2).isHighSurrogate()
                                       ? 2
                                       : 1;
            if (!isTrim(CodePointAt(Text, last - back, units)))
                break;
            last -= back;
        }
    // With "-" as the set, "--ab-" gives first 2 and last 4, hence "ab".
    return first == 0 && last == n ? Text : Text.mid(first, last - first);
}

void TBatchMethodTrim::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    // Every matching item, whatever its status: trimming sets no codes.
    for (TRenInfo *item : Items) {
        if (!Condition.IsMatch(item))
            continue;
        const QString before = GetApplyToText(item, ApplyTo);
        const QString text = TrimText(before, Characters, Location, CaseSensitive, InverseMatch);
        UpdateApplyToText(item, ApplyTo, before, text);
    }
}

const TMethodFields &TBatchMethodTrim::Fields() const
{
    using M = TBatchMethodTrim;
    // Built on the first call and shared by all instances, as it holds member pointers, not
    // values.
    static const TMethodFields fields {
        TextField("characters", &M::Characters).LineBreaks().EmptyAs(QString::fromLatin1(DefaultTrimCharacters)),
        // The legacy form knows neither the location nor the inversion.
        ChoiceField("location", &M::Location, TrimLocationToStr, StrToTrimLocation).NoLegacy(true),
        ApplyToField(&M::ApplyTo),
        BoolField("casesensitive", &M::CaseSensitive),
        BoolField("inversematch", &M::InverseMatch).NoLegacy(true),
    };
    return fields;
}
