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

    // One buffer for every name; each item gets a copy of its own size.
    QString name;
    for (qsizetype i = 0; i < Items.size(); ++i) {
        TRenInfo *item = Items.at(i);
        if (!ItemToApply(Condition, item, code))
            continue;
        if (pattern.isEmpty())
            continue;
        name.resize(0);
        parser.ExpandInto(name, prepared, qint32(i), *item);
        if (item->isFile() && ApplyTo == TApplyTo::Name) {
            // SetApplyToText's case of a file's name, without its two temporary texts.
            const QString &old = item->NewName();
            const qsizetype dot = old.lastIndexOf(u'.');
            if (dot > 0)
                name.append(QStringView(old).mid(dot));
            item->SetNewName(QString(name.constData(), name.size()));
        } else {
            SetApplyToText(item, ApplyTo, QString(name.constData(), name.size()));
        }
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
