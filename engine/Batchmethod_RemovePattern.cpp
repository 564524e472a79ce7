#include "engine/Batchmethod_RemovePattern.h"

#include "core/RenInfo.h"
#include "core/lang.h"
#include "engine/BatchMethod_Remove.h"
#include "engine/Regex.h"
#include "engine/uTagParser.h"

namespace {


} // namespace

QString TBatchMethodRemovePattern::GetDisplayName() const
{
    return LangText("methodname_removepattern");
}

void TBatchMethodRemovePattern::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    if (!RegularExpressions) {
        RemovePatternParts(Items, Condition, Pattern, CaseSensitive, ApplyTo);
        return;
    }

    TTagParser &parser = TagParser();
    const QString pattern = parser.Normalize(Pattern);
    const qint32 code = TTagParser::Validate(pattern);
    // The expansion only decides whether there is anything to remove; the
    // expression itself is the pattern as written (normalised).
    TRegex re(pattern, !CaseSensitive);

    for (qsizetype i = 0; i < Items.size(); ++i) {
        TRenInfo *item = Items.at(i);
        if (!ItemToApply(Condition, item, code))
            continue;
        if (parser.Expand(pattern, qint32(i), *item).isEmpty())
            continue;
        const QString before = GetApplyToText(item, ApplyTo);
        QString text;
        try {
            text = re.Replace(before, QString(), false);
        } catch (const ERegexError &e) {
            // Stored whatever the earlier code; the next items go on.
            SetRegexError(item, e);
            continue;
        }
        UpdateApplyToText(item, ApplyTo, before, text);
    }
}

void TBatchMethodRemovePattern::LoadFromStrings(const QStringList &List)
{
    Pattern = UnescapeLineBreaks(StringsValue(List, QStringLiteral("pattern")));
    CaseSensitive = LegacyBool(StringsValue(List, QStringLiteral("casesensitive")));
    RegularExpressions = LegacyBool(StringsValue(List, QStringLiteral("regularexpressions")));
    ApplyTo = StrToApplyTo(StringsValue(List, QStringLiteral("applyto")));
}

void TBatchMethodRemovePattern::SaveToStrings(QStringList &List) const
{
    SetStringsValue(List, QStringLiteral("pattern"), EscapeLineBreaks(Pattern));
    SetStringsValue(List, QStringLiteral("casesensitive"), LegacyBoolText(CaseSensitive));
    SetStringsValue(List, QStringLiteral("regularexpressions"), LegacyBoolText(RegularExpressions));
    SetStringsValue(List, QStringLiteral("applyto"), ApplyToToStr(ApplyTo));
}

void TBatchMethodRemovePattern::LoadFromJSON(const nlohmann::ordered_json &Object)
{
    TBatchMethod::LoadFromJSON(Object);
    Pattern = JsonGetString(Object, "pattern", QString());
    CaseSensitive = JsonGetBool(Object, "casesensitive", false);
    RegularExpressions = JsonGetBool(Object, "regularexpressions", false);
    ApplyTo = StrToApplyTo(JsonGetString(Object, "applyto", QStringLiteral("name")));
}

nlohmann::ordered_json TBatchMethodRemovePattern::SaveToJSON() const
{
    nlohmann::ordered_json o = TBatchMethod::SaveToJSON();
    o["pattern"] = ToJsonText(Pattern);
    o["casesensitive"] = CaseSensitive;
    o["regularexpressions"] = RegularExpressions;
    o["applyto"] = ToJsonText(ApplyToToStr(ApplyTo));
    return o;
}
