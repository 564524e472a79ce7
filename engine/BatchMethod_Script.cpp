#include "engine/BatchMethod_Script.h"

#include "core/RenInfo.h"
#include "core/lang.h"
#include "engine/BatchMethod_Script_QuickJS.h"

namespace {

QString ScriptOrDefault(const QString &Text)
{
    return Text.isEmpty() ? TBatchMethodScript::DefaultScript() : Text;
}

}  // namespace

TBatchMethodScript::TBatchMethodScript()
    : Script(DefaultScript())
{
}

void TBatchMethodScript::Apply(const TRenInfoList &Items, bool Test)
{
    // Every item goes to the script: the condition and the test flag do not
    // change what it computes.
    Q_UNUSED(Test);
    TBatchMethod_Script_QuickJS run;
    run.Items = Items;
    run.Script = Script;
    run.PreScript = PreScript;
    run.ApplyTo = ApplyTo;
    run.Execute();
    const QString &error = TBatchMethod_Script_QuickJS::LastError();
    if (error.isEmpty())
        return;
    for (TRenInfo *item : Items) {
        item->SetErrorCode(scInvalidScript);
        item->SetErrorMessage(error);
    }
}

void TBatchMethodScript::LoadFromStrings(const QStringList &List)
{
    Script = ScriptOrDefault(UnescapeLineBreaks(StringsValue(List, QStringLiteral("script"))));
    PreScript = UnescapeLineBreaks(StringsValue(List, QStringLiteral("prescript")));
    ApplyTo = StrToApplyTo(StringsValue(List, QStringLiteral("applyto")));
}

void TBatchMethodScript::SaveToStrings(QStringList &List) const
{
    SetStringsValue(List, QStringLiteral("script"), EscapeLineBreaks(Script));
    SetStringsValue(List, QStringLiteral("prescript"), EscapeLineBreaks(PreScript));
    SetStringsValue(List, QStringLiteral("applyto"), ApplyToToStr(ApplyTo));
}

void TBatchMethodScript::LoadFromJSON(const nlohmann::ordered_json &Object)
{
    TBatchMethod::LoadFromJSON(Object);
    Script = ScriptOrDefault(JsonGetString(Object, "script", QString()));
    PreScript = JsonGetString(Object, "prescript", QString());
    ApplyTo = StrToApplyTo(JsonGetString(Object, "applyto", QStringLiteral("name")));
}

nlohmann::ordered_json TBatchMethodScript::SaveToJSON() const
{
    nlohmann::ordered_json o = TBatchMethod::SaveToJSON();
    o["script"] = ToJsonText(Script);
    o["prescript"] = ToJsonText(PreScript);
    o["applyto"] = ToJsonText(ApplyToToStr(ApplyTo));
    return o;
}
