/*
 * Inserts a text at a position in the chosen text of each item. Apply prepares and validates the
 * added text and the position once, then resolves and expands both per item and stores the result
 * through UpdateApplyToText. An error ends only the item it occurs on. Fields ties the settings to
 * their stored names.
 */
#include "engine/BatchMethod_Add.h"

#include "core/CodePoints.h"
#include "core/RenInfo.h"
#include "core/StuffText.h"
#include "engine/Batchmethod_Replace.h"
#include "engine/Regex.h"
#include "engine/TextPositions.h"
#include "engine/uTagParser.h"

#include <limits>

void TBatchMethodAdd::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    TTagParser &parser = TagParser();
    const QString added = parser.Normalize(AddText);
    const QString position = ClampPositionSpec(parser.Normalize(Position));
    // The first failing code is kept and given to ItemToApply with each item.
    qint32 code = TTagParser::Validate(added);
    if (code == scOk)
        code = TTagParser::Validate(position);

    for (qsizetype i = 0; i < Items.size(); ++i) {
        TRenInfo *item = Items.at(i);
        if (!ItemToApply(Condition, item, code))
            continue;
        const QString before = GetApplyToText(item, ApplyTo);
        QString text = before;
        try {
            const qint64 pos = ResolvePositionSpec(text, position, qint32(i), 1, *item, false, Backwards,
                                                   RegularExpressions);
            const QString insert = parser.Expand(added, qint32(i), *item);
            // Regular-expression positions count bytes, the others characters.
            const qint64 length = RegularExpressions ? Utf8Length(text) : CodePointLength(text);
            // Positions start at 1: in "abc", 3 inserts before "c" and 4 appends. Without
            // expressions, 0 inserts nothing; with them, qMax raises anything below 1 to the
            // front.
            if (pos > length)
                text += insert;
            else if (RegularExpressions)
                text.insert(Utf8OffsetToIndex(text, qMax<qint64>(pos, 1) - 1), insert);
            else if (pos > 0)
                text.insert(CodePointToIndex(text, pos - 1), insert);
            else if (pos < 0)
                text = Backwards ? insert + text : text + insert;
        } catch (const ERegexError &e) {
            SetRegexError(item, e);
            continue;
        }
        if (text.size() > MaxReplaceResultLength) {
            SetFirstError(item, scFilenameTooLong);
            continue;
        }
        UpdateApplyToText(item, ApplyTo, before, text);
    }
}

const TMethodFields &TBatchMethodAdd::Fields() const
{
    using M = TBatchMethodAdd;
    // Built once and shared by all instances, which works because member pointers name no
    // particular object.
    static const TMethodFields fields {
        TextField("position", &M::Position).LineBreaks().EmptyAs(QStringLiteral("1")),
        TextField("add", &M::AddText).LineBreaks(),
        BoolField("backwards", &M::Backwards),
        ApplyToField(&M::ApplyTo),
        BoolField("regularexpressions", &M::RegularExpressions),
    };
    return fields;
}
