#include "engine/BatchMethod_NewName.h"

#include "core/RenInfo.h"
#include "engine/uTagParser.h"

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

const TMethodFields &TBatchMethodNewName::Fields() const
{
    using M = TBatchMethodNewName;
    static const TMethodFields fields {
        TextField("mask", &M::Mask),
        IntField("tagpage", &M::TagPage, 0),
        ApplyToField(&M::ApplyTo),
    };
    return fields;
}
