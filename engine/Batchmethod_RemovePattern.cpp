/*
 * Removes text matching a pattern from the working text of each item. Apply hands the plain and
 * wildcard cases whole to RemovePatternParts; for a regular expression it builds one expression
 * and walks the items itself, so a failure stays with its item. Fields ties the stored keys to the
 * members.
 */
#include "engine/Batchmethod_RemovePattern.h"

#include "core/RenInfo.h"
#include "engine/BatchMethod_Remove.h"
#include "engine/Regex.h"
#include "engine/uTagParser.h"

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
        // Tags can expand to something different for each item, so this is asked per item; an
        // empty expansion leaves the item untouched.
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

const TMethodFields &TBatchMethodRemovePattern::Fields() const
{
    using M = TBatchMethodRemovePattern;
    // Built once for all instances: the rows hold member pointers, not addresses inside one
    // object.
    static const TMethodFields fields {
        TextField("pattern", &M::Pattern).LineBreaks(),
        BoolField("casesensitive", &M::CaseSensitive),
        BoolField("regularexpressions", &M::RegularExpressions),
        ApplyToField(&M::ApplyTo),
    };
    return fields;
}
