/*
 * Replaces search text in the working text of each item, and offers the single replacement step
 * for use elsewhere. Apply normalises and validates both texts, picks the mode and splits the
 * search text into parts. For each item it then expands each part and passes it to
 * ReplaceSearchPart, feeding the outcome of one part into the next. The item is updated only after
 * its last part went through within the length limit. Compiled expressions are shared through a
 * cache that lives as long as one Apply.
 */
#include "engine/Batchmethod_Replace.h"

#include "core/RenInfo.h"
#include "core/StuffText.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/Regex.h"
#include "engine/uTagParser.h"

#include <algorithm>

namespace {

// Non-overlapping occurrences as QString::replace finds them.
qint64 CountPlain(const QString &Text, const QString &Find, Qt::CaseSensitivity Cs, qint64 Limit)
{
    // Counting stops at Limit + 1, which is enough to tell the caller that the limit is passed:
    // with Limit 50 the result is at most 51. Find must not be empty, as the search would then not
    // move forward.
    qint64 n = 0;
    for (qsizetype at = Text.indexOf(Find, 0, Cs); at >= 0 && n <= Limit; at = Text.indexOf(Find, at + Find.size(), Cs))
        ++n;
    return n;
}

// An upper bound of the length the regex replacement builds, or -1 once it
// passes Limit. Every "$" of the replacement is counted as a reference to the
// longest group of its match, so the bound never undershoots.
qint64 RegexResultBound(TRegex &Re, const QString &Text, const QString &Replacement, int Occurrence, qint64 Limit)
{
    // Example: a text of 10 units, the replacement "$1-" and one match of 4 units give 10 + 3 + 1
    // * 4 - 4 = 13. The real result is at most 11, since the two units of "$1" are counted as well
    // as the group they stand for.
    const qint64 refs = Replacement.count(u'$');
    qint64 bound = Text.size();
    int k = 0;
    for (bool found = Re.Exec(Text); found; found = Re.ExecNext()) {
        ++k;
        if (Occurrence == 0 || Occurrence == k) {
            // Starting at 0 keeps a negative length of a group from lowering the bound.
            qint64 longest = 0;
            if (refs > 0)
                for (int g = 0; g <= Re.SubExprMatchCount(); ++g)
                    longest = std::max<qint64>(longest, Re.MatchLen(g));
            bound += Replacement.size() + refs * longest - std::max<qint64>(0, Re.MatchLen(0));
            if (bound > Limit)
                return -1;
        }
        // Matches before the wanted one only advance k; those after it cannot change the length.
        if (Occurrence != 0 && k >= Occurrence)
            break;
    }
    return bound;
}

} // namespace

TRegexCache::TRegexCache() = default;
TRegexCache::~TRegexCache() = default;

TRegex &TRegexCache::Get(const QString &Expression, bool CaseInsensitive)
{
    // The leading letter keeps the two case modes apart: "abc" is stored as "iabc" or "cabc",
    // because the same expression compiles differently for each.
    const QString key = (CaseInsensitive ? u'i' : u'c') + Expression;
    auto it = FItems.find(key);
    if (it == FItems.end()) {
        // Clearing destroys the expressions, so a reference from an earlier Get must not be used
        // after another call. Growth of the hash alone does no harm, as the entries are held by
        // pointer.
        if (FItems.size() >= 256)
            FItems.clear();
        // The expression is compiled before the insertion, so one that raises an error leaves no
        // entry behind.
        it = FItems.insert(key, std::make_shared<TRegex>(Expression, CaseInsensitive));
    }
    return **it;
}

QString RegexReplacementText(const QString &Replacement)
{
    // Only a backslash directly before a digit changes: "a\1\x" becomes "a$1\x". A backslash at
    // the very end has no successor and stays.
    QString s = Replacement;
    for (qsizetype i = 0; i + 1 < s.size(); ++i)
        if (s.at(i) == u'\\' && s.at(i + 1).unicode() >= '0' && s.at(i + 1).unicode() <= '9')
            s[i] = u'$';
    return s;
}

bool ReplaceSearchPart(QString &Text, const QString &Search, const QString &Replacement, TReplaceMode Mode,
                       bool CaseSensitive, int Occurrence, TRegexCache &Cache)
{
    // The result is built apart from Text and assigned at the very end, so each early return
    // leaves Text as it was.
    const qint64 limit = MaxReplaceResultLength;
    QString result;
    switch (Mode) {
    case TReplaceMode::Regex: {
        TRegex &re = Cache.Get(Search, !CaseSensitive);
        // Walk the matches first only when the result could possibly grow
        // past the limit (one match per position, each taking every group).
        const double refs = double(Replacement.count(u'$'));
        // Computed as double because the product of the sizes could overflow an integer. With the
        // replacement "$1", a text of 254 units gives 254 + 255 * 256 = 65534, within the limit of
        // 65536, and the walk is skipped; 255 units give 66047 and the matches are walked.
        const double size = double(Text.size());
        const double worst = size + (size + 1) * (double(Replacement.size()) + refs * size);
        if (worst > double(limit) && Occurrence >= 0 && RegexResultBound(re, Text, Replacement, Occurrence, limit) < 0)
            return false;
        result = re.ReplaceOccurrence(Text, Replacement, true, Occurrence);
        break;
    }
    case TReplaceMode::Wildcard:
        result = ApplyWildcardPattern(Text, Search, Replacement, CaseSensitive);
        break;
    case TReplaceMode::Plain:
        // Only replacing every occurrence by something longer can multiply the growth, so only
        // that case is counted beforehand.
        if (Occurrence == 0 && Replacement.size() > Search.size() && !Search.isEmpty()) {
            const qint64 grow = Replacement.size() - Search.size();
            const qint64 room = limit - Text.size();
            // Example: 60536 units of text leave room for 5000; at 100 units of growth each, 50
            // occurrences fit. A 51st gives 65636, over the limit. A text already too long has
            // negative room, which is taken as 0 and still ends in false.
            const qint64 n = CountPlain(Text, Search, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive,
                                        room < 0 ? 0 : room / grow);
            if (Text.size() + n * grow > limit)
                return false;
        }
        result = ReplaceTextOccurrences(Text, Search, Replacement, CaseSensitive, Occurrence);
        break;
    }
    // Measures the results that were not counted beforehand, such as those of the wildcard mode.
    if (result.size() > limit)
        return false;
    Text = result;
    return true;
}

void TBatchMethodReplace::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    TTagParser &parser = TagParser();
    const QString search = parser.Normalize(Replace);
    const QString with = parser.Normalize(ReplaceWith);
    // The replacement is checked first; if it is invalid, parts stays empty and the loop below has
    // nothing to replace.
    qint32 code = TTagParser::Validate(with);

    QStringList parts;
    TReplaceMode mode = TReplaceMode::Plain;
    if (code == scOk) {
        if (RegularExpressions) {
            mode = TReplaceMode::Regex;
            parts.append(search);
            code = TTagParser::Validate(search);
        } else {
            QString s = search;
            // Both separators become one, so "a/b" is split into "a", "b" and an empty last part.
            // Parts that expand to nothing are skipped per item.
            s.replace(u'/', u'\\');
            s += u'\\';
            parts = s.split(u'\\');
            for (const QString &part : parts) {
                if (code != scOk)
                    break;
                code = TTagParser::Validate(part);
            }
            // Looks at the search text before tags are expanded: a '*' that comes out of a tag
            // does not switch the mode, while a written one switches it for all parts.
            if (search.contains(u'*'))
                mode = TReplaceMode::Wildcard;
        }
    }

    TRegexCache cache;
    for (qsizetype i = 0; i < Items.size(); ++i) {
        TRenInfo *item = Items.at(i);
        if (!ItemToApply(Condition, item, code))
            continue;
        const QString before = GetApplyToText(item, ApplyTo);
        QString text = before;
        bool fits = true;
        try {
            // Each part works on what the previous ones left. Searching "a/b" with the replacement
            // "bc" turns "a" into "bc" and then into "bcc", so the order of the parts matters.
            for (const QString &part : parts) {
                const QString find = parser.Expand(part, qint32(i), *item);
                if (find.isEmpty())
                    continue;
                QString replacement = parser.Expand(with, qint32(i), *item);
                if (mode == TReplaceMode::Regex)
                    replacement = RegexReplacementText(replacement);
                if (!ReplaceSearchPart(text, find, replacement, mode, CaseSensitive, Occurrence, cache)) {
                    fits = false;
                    break;
                }
            }
        } catch (const ERegexError &e) {
            // Stored whatever the earlier code; the rest of the list is left
            // alone, as every item would fail the same way.
            SetRegexError(item, e);
            return;
        }
        // The changes of earlier parts are dropped with text, and the next item is still tried,
        // unlike after an expression error.
        if (!fits) {
            SetFirstError(item, scFilenameTooLong);
            continue;
        }
        UpdateApplyToText(item, ApplyTo, before, text);
    }
}

const TMethodFields &TBatchMethodReplace::Fields() const
{
    using M = TBatchMethodReplace;
    static const TMethodFields fields {
        TextField("replace", &M::Replace),
        TextField("replacewith", &M::ReplaceWith),
        BoolField("casesensitive", &M::CaseSensitive),
        BoolField("regularexpressions", &M::RegularExpressions),
        ApplyToField(&M::ApplyTo),
        IntField("occurrence", &M::Occurrence, 0),
    };
    return fields;
}
