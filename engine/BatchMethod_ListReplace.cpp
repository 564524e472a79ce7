/*
 * Runs a list of search texts, paired by line with a list of replacements, over the working text
 * of the items that pass the condition. Apply prepares both lists once per run: it normalises
 * them, pads the replacements, validates, and calls SplitDelimitedNonStrict to break up entries
 * holding '*'. Through all of this a search text and its replacement keep the same index. The item
 * loop then expands each pair for the item and hands the result of one entry to the next, so list
 * order matters.
 */
#include "engine/BatchMethod_ListReplace.h"

#include "core/RenInfo.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/BatchMethod_List.h"
#include "engine/Batchmethod_Replace.h"
#include "engine/Regex.h"
#include "engine/uTagParser.h"

#include <algorithm>

namespace {

inline bool IsBlank(QChar C)
{
    return C.unicode() <= u' ';
}

} // namespace

QStringList SplitDelimitedNonStrict(const QString &Text, QChar Delimiter)
{
    QStringList parts;
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n && IsBlank(Text.at(i)))
        ++i;
    // Each turn starts on a non-blank character and takes one part. With '\' as delimiter, "a\\b"
    // gives a, an empty part and b, while "a  b" gives only a and b.
    while (i < n) {
        QString part;
        // A quote opens a quoted part only as its first character; further in it is ordinary text.
        // Without a closing quote the part runs to the end of Text.
        if (Text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (Text.at(i) == u'"') {
                    if (i + 1 < n && Text.at(i + 1) == u'"') {
                        part += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part += Text.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && !IsBlank(Text.at(i)) && Text.at(i) != Delimiter)
                ++i;
            part = Text.mid(start, i - start);
        }
        parts.append(part);
        while (i < n && IsBlank(Text.at(i)))
            ++i;
        if (i < n && Text.at(i) == Delimiter) {
            // A delimiter as the very last character ends one more, empty part: "a\" gives a and
            // an empty part.
            if (i + 1 == n)
                parts.append(QString());
            ++i;
            while (i < n && IsBlank(Text.at(i)))
                ++i;
        }
    }
    return parts;
}

QString TBatchMethodListReplace::GetTagText() const
{
    const QString lf = QStringLiteral("\n");
    return ListMethodLinesText(Replace, lf) + u':' + ListMethodLinesText(ReplaceWith, lf);
}

void TBatchMethodListReplace::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    TTagParser &parser = TagParser();
    QStringList search, with;
    search.reserve(Replace.size());
    for (const QString &s : Replace)
        search.append(parser.Normalize(s));
    with.reserve(std::max(Replace.size(), ReplaceWith.size()));
    for (const QString &s : ReplaceWith)
        with.append(parser.Normalize(s));
    // Makes with.at(k) valid for each search index; surplus replacements are never reached by the
    // item loop.
    while (with.size() < search.size())
        with.append(QString());

    qint32 code = TTagParser::Validate(with.join(u'\n'));
    TReplaceMode mode = TReplaceMode::Plain;
    if (code == scOk) {
        if (RegularExpressions) {
            mode = TReplaceMode::Regex;
            code = TTagParser::Validate(search.join(u'\n'));
        } else {
            for (qsizetype k = 0; k < search.size();) {
                if (!search.at(k).contains(u'*')) {
                    ++k;
                    continue;
                }
                // The entry "a*\b" with replacement x becomes two entries, "a*" and "b", both
                // replaced by x.
                const QStringList parts = SplitDelimitedNonStrict(search.at(k), u'\\');
                const QString replacement = with.at(k);
                search.removeAt(k);
                with.removeAt(k);
                for (qsizetype p = 0; p < parts.size(); ++p) {
                    search.insert(k + p, parts.at(p));
                    with.insert(k + p, replacement);
                    if (code == scOk)
                        code = TTagParser::Validate(parts.at(p));
                }
                // Steps past the parts just inserted: "a*" is its own only part and would
                // otherwise be split again without end.
                k += parts.size();
            }
            // A single '*' left in the list puts the whole list in wildcard mode, entries without
            // one included.
            for (const QString &s : search)
                if (s.contains(u'*')) {
                    mode = TReplaceMode::Wildcard;
                    break;
                }
        }
    }

    TRegexCache cache;
    for (qsizetype i = 0; i < Items.size(); ++i) {
        TRenInfo *item = Items.at(i);
        if (!ItemToApply(Condition, item, code))
            continue;
        const QString before = GetApplyToText(item, ApplyTo);
        // Later entries search what earlier ones left: a to b followed by b to c turns "a" into
        // "c".
        QString text = before;
        bool fits = true;
        for (qsizetype k = 0; k < search.size() && fits; ++k) {
            const QString find = parser.Expand(search.at(k), qint32(i), *item);
            if (find.isEmpty())
                continue;
            QString replacement = parser.Expand(with.at(k), qint32(i), *item);
            if (mode == TReplaceMode::Regex)
                replacement = RegexReplacementText(replacement);
            try {
                fits = ReplaceSearchPart(text, find, replacement, mode, CaseSensitive, 0, cache);
            } catch (const ERegexError &e) {
                // Stored whatever the earlier code; the other entries still apply.
                SetRegexError(item, e);
            }
        }
        // The update is skipped, so replacements already made in text are dropped as well.
        if (!fits) {
            SetFirstError(item, scFilenameTooLong);
            continue;
        }
        UpdateApplyToText(item, ApplyTo, before, text);
    }
}

const TMethodFields &TBatchMethodListReplace::Fields() const
{
    using M = TBatchMethodListReplace;
    static const TMethodFields fields {
        LinesField("replace", &M::Replace).LineBreaks(),
        LinesField("replacewith", &M::ReplaceWith).LineBreaks(),
        BoolField("casesensitive", &M::CaseSensitive),
        BoolField("regularexpressions", &M::RegularExpressions),
        ApplyToField(&M::ApplyTo),
    };
    return fields;
}
