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

    QString GetDisplayName() const override;
    void Apply(const TRenInfoList &Items, bool Test) override;
    void LoadFromStrings(const QStringList &List) override;
    void SaveToStrings(QStringList &List) const override;
    QString GetMethodId() const override { return QStringLiteral("newname"); }
    QString GetTagText() const override { return Mask; }
    void LoadFromJSON(const nlohmann::ordered_json &Object) override;
    nlohmann::ordered_json SaveToJSON() const override;

    QString Mask;                       // the new-name pattern (tags allowed)
    TApplyTo ApplyTo = TApplyTo::Name;
    qint32 TagPage = 0;                 // editor state only: the tag page shown last
};
