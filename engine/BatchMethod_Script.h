#pragma once

// The script method: a user's JavaScript function of (index, item) computes
// the new names. A failed run (syntax error, exception, time or memory
// limit) marks every item of the list "Invalid script" with the engine's
// message, so the same script gives the same result in the preview and the
// real batch.

#include "engine/BatchMethod.h"

#include <QString>

class TBatchMethodScript : public TBatchMethod
{
public:
    TBatchMethodScript();

    void Apply(const TRenInfoList &Items, bool Test) override;
    const TMethodFields &Fields() const override;
    QString GetTagText() const override { return PreScript + u':' + Script; }

    // The body of a function of (index, item); its result is the new name.
    QString Script;
    QString PreScript;  // run once before the items
    TApplyTo ApplyTo = TApplyTo::Name;

    static QString DefaultScript() { return QStringLiteral("return item.newBasename;"); }
};
