#include "engine/BatchMethod_Script.h"

#include "core/RenInfo.h"
#include "core/lang.h"
#include "engine/BatchMethod_Script_QuickJS.h"

TBatchMethodScript::TBatchMethodScript()
    : Script(DefaultScript())
{
}

void TBatchMethodScript::Apply(const TRenInfoList &Items, bool Test)
{
    // Every item goes to the script: the condition and the test flag do not
    // change what it computes.
    Q_UNUSED(Test);
    if (TBatchMethod_Script_QuickJS::Running()) {
        // Only an event pump inside a run gets here; the items wait for the next run.
        for (TRenInfo *item : Items) {
            item->SetErrorCode(scInvalidScript);
            item->SetErrorMessage(QStringLiteral("Another script is running"));
        }
        return;
    }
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

const TMethodFields &TBatchMethodScript::Fields() const
{
    using M = TBatchMethodScript;
    static const TMethodFields fields {
        TextField("script", &M::Script).LineBreaks().EmptyAs(DefaultScript()),
        TextField("prescript", &M::PreScript).LineBreaks(),
        ApplyToField(&M::ApplyTo),
    };
    return fields;
}
