#include "engine/BatchMethod_NewName.h"

#include "core/RenInfo.h"
#include "core/lang.h"
#include "engine/uTagParser.h"

QString TBatchMethodNewName::GetDisplayName() const
{
    return LangText("methodname_newname");
}

void TBatchMethodNewName::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    TTagParser &parser = TagParser();
    const QString pattern = parser.Normalize(Mask);
    const qint32 code = TTagParser::Validate(pattern);
    // Split once; every item expands the same form.
    TTagPattern prepared;
    if (code == scOk && !pattern.isEmpty())
        prepared = parser.Prepare(pattern);

    for (qsizetype i = 0; i < Items.size(); ++i) {
        TRenInfo *item = Items.at(i);
        if (!ItemToApply(Condition, item, code))
            continue;
        if (pattern.isEmpty())
            continue;
        SetApplyToText(item, ApplyTo, parser.Expand(prepared, qint32(i), *item));
    }
}

void TBatchMethodNewName::LoadFromStrings(const QStringList &List)
{
    Mask = StringsValue(List, QStringLiteral("mask"));
    TagPage = LegacyInt(StringsValue(List, QStringLiteral("tagpage")), 0);
    ApplyTo = StrToApplyTo(StringsValue(List, QStringLiteral("applyto")));
}

void TBatchMethodNewName::SaveToStrings(QStringList &List) const
{
    SetStringsValue(List, QStringLiteral("mask"), Mask);
    SetStringsValue(List, QStringLiteral("tagpage"), QString::number(TagPage));
    SetStringsValue(List, QStringLiteral("applyto"), ApplyToToStr(ApplyTo));
}

void TBatchMethodNewName::LoadFromJSON(const nlohmann::ordered_json &Object)
{
    TBatchMethod::LoadFromJSON(Object);
    Mask = JsonGetString(Object, "mask", QString());
    TagPage = JsonGetInt(Object, "tagpage", 0);
    ApplyTo = StrToApplyTo(JsonGetString(Object, "applyto", QStringLiteral("name")));
}

nlohmann::ordered_json TBatchMethodNewName::SaveToJSON() const
{
    nlohmann::ordered_json o = TBatchMethod::SaveToJSON();
    o["mask"] = ToJsonText(Mask);
    o["tagpage"] = TagPage;
    o["applyto"] = ToJsonText(ApplyToToStr(ApplyTo));
    return o;
}
