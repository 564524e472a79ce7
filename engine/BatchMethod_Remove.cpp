/*
 * Deletes one kind of character, match or range from the working text of each item that meets the
 * condition. Apply hands a pattern without regular expressions to RemovePatternParts and returns;
 * for the other kinds it first prepares what the whole list shares, either checked position texts
 * or one compiled expression, and then walks the items. Each item's text is read once, edited in a
 * copy by the helpers at the top, and passed on together with the text as read. A failure is
 * stored on the item and the loop goes on, so one bad item does not stop the rest.
 */
#include "engine/BatchMethod_Remove.h"

#include "core/CodePoints.h"
#include "core/RenInfo.h"
#include "core/StuffText.h"
#include "engine/Batchmethod_Replace.h"
#include "engine/Regex.h"
#include "engine/TextPositions.h"
#include "engine/uTagParser.h"

#include <QSet>
#include <limits>
#include <optional>

namespace {

constexpr qint32 StatusInvalidTag = 116;
// Given both for an expression that does not compile and for an error raised while an item is
// being worked on.
constexpr qint32 StatusInvalidRegex = 117;

// Indexed by the numeric value of TRemoveType, so the order must follow the enum: "charlist"
// stands at index 7 because CharList is 7. Fields uses these keys through the two converters, so
// changing a text makes StrToRemoveType read the old one as Position.
const char16_t *const RemoveTypeKeys[] = {u"position",     u"pattern",   u"diacritics",
                                          u"wordchars",    u"nonwordchars", u"uppercase",
                                          u"lowercase",    u"charlist",  u"numbers"};

bool IsCombiningMark(char32_t C)
{
    return C >= 0x300 && C <= 0x36F;
}

QString RemoveDiacritics(const QString &Text)
{
    // Combining marks are dropped wherever they stand, even at the start of the text, and other
    // characters are replaced by what AccentBase gives. An "e" followed by U+0301 therefore loses
    // the mark.
    QString result;
    result.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size();) {
        qsizetype units = 0;
        const char32_t c = CodePointAt(Text, i, units);
        if (!IsCombiningMark(c))
            AppendCodePoint(result, AccentBase(c));
        // Steps by the UTF-16 units the character took, so a surrogate pair is read as one
        // character and not as two halves.
        i += units;
    }
    return result;
}

// Upper: removes capitals (characters whose small form differs); else small
// letters. A combining mark shares the fate of the character before it.
QString RemoveLetterCase(const QString &Text, bool Upper)
{
    QString result;
    result.reserve(Text.size());
    bool dropping = false;
    for (qsizetype i = 0; i < Text.size();) {
        qsizetype units = 0;
        const char32_t c = CodePointAt(Text, i, units);
        // A mark normally skips this test and keeps the decision made for its base. At index 0 it
        // has no base and is judged by itself. With Upper, "A", U+0301, "b" becomes "b": the
        // capital sets dropping, the mark inherits it, and the small letter clears it. Characters
        // without case, such as digits, equal both forms and stay.
        if (!IsCombiningMark(c) || i == 0)
            dropping = Upper ? QChar::toLower(c) != c : QChar::toUpper(c) != c;
        if (!dropping)
            result += QStringView(Text).mid(i, units);
        i += units;
    }
    return result;
}

QString RemoveCharList(const QString &Text, const QString &List, bool CaseSensitive)
{
    // Without CaseSensitive the set holds folded characters, so the lookup below must fold in the
    // same way. The list "aB" then removes a, A, b and B.
    QSet<char32_t> set;
    for (qsizetype i = 0; i < List.size();) {
        qsizetype units = 0;
        const char32_t c = CodePointAt(List, i, units);
        set.insert(CaseSensitive ? c : QChar::toCaseFolded(c));
        i += units;
    }
    QString result;
    result.reserve(Text.size());
    bool dropped = false;
    for (qsizetype i = 0; i < Text.size();) {
        qsizetype units = 0;
        const char32_t c = CodePointAt(Text, i, units);
        const bool listed = set.contains(CaseSensitive ? c : QChar::toCaseFolded(c));
        // The flag survives only through marks that follow a removed character; an unlisted
        // character that is not a mark clears it. With "e" listed, "e", U+0301, "a" becomes "a". A
        // mark that is itself listed goes without its base, because the base was already written
        // to the result.
        if (listed)
            dropped = true;
        else if (!(dropped && IsCombiningMark(c)))
            dropped = false;
        if (!dropped)
            result += QStringView(Text).mid(i, units);
        i += units;
    }
    return result;
}

// Count characters (bytes with ByBytes) from the 1-based From; a From below
// 1 removes nothing, a range past the end stops at the end.
QString RemoveRange(const QString &Text, qint64 From, qint64 Count, bool ByBytes)
{
    if (From < 1 || Count < 1)
        return Text;
    if (ByBytes) {
        const qint64 total = Utf8Length(Text);
        if (From > total)
            return Text;
        const qsizetype begin = Utf8OffsetToIndex(Text, From - 1);
        // The end is limited to the text's byte length before it is turned into an index. For
        // "abcdef" with From 5 and Count 10 the end offset is min(6, 14) = 6, which leaves "abcd".
        const qsizetype end = Utf8OffsetToIndex(Text, qMin(total, From - 1 + Count));
        QString result = Text;
        result.remove(begin, end - begin);
        return result;
    }
    // Joins what lies before and after the range: "abcdef" with From 2 and Count 3 keeps one
    // character on the left and all after the fourth, giving "aef".
    return CodePointLeft(Text, From - 1) + CodePointMid(Text, From - 1 + Count);
}

} // namespace

// --- keys

QString RemoveTypeToStr(TRemoveType Value)
{
    // A value outside the enum gets the first key, "position", instead of reading past the table.
    const auto index = std::size_t(Value);
    return index < std::size(RemoveTypeKeys) ? QString::fromUtf16(RemoveTypeKeys[index])
                                             : QString::fromUtf16(RemoveTypeKeys[0]);
}

TRemoveType StrToRemoveType(const QString &Text)
{
    for (std::size_t i = 0; i < std::size(RemoveTypeKeys); ++i)
        if (Text == QStringView(RemoveTypeKeys[i]))
            return TRemoveType(i);
    return TRemoveType::Position;
}

// --- pattern removal

void RemovePatternParts(const TRenInfoList &Items, TBatchMethodCondition &Condition, const QString &Pattern,
                        bool CaseSensitive, TApplyTo ApplyTo)
{
    TTagParser &parser = TagParser();
    const QString pattern = parser.Normalize(Pattern);
    QString cut = pattern;
    cut.replace(u'/', u'\\');
    // The added separator leaves an empty last part: "a/b" is cut into "a", "b" and "". Empty
    // parts do no harm, since an empty search text is skipped below.
    cut += u'\\';
    const QStringList parts = cut.split(u'\\');
    qint32 code = scOk;
    for (const QString &part : parts) {
        // Stops at the first part that fails, so its code is the one ItemToApply receives for each
        // item.
        code = TTagParser::Validate(part);
        if (code != scOk)
            break;
    }
    const TReplaceMode mode = pattern.contains(u'*') ? TReplaceMode::Wildcard : TReplaceMode::Plain;

    TRegexCache cache;   // not used by plain and wildcard parts
    for (qsizetype i = 0; i < Items.size(); ++i) {
        TRenInfo *item = Items.at(i);
        if (!ItemToApply(Condition, item, code))
            continue;
        const QString before = GetApplyToText(item, ApplyTo);
        QString text = before;
        for (const QString &part : parts) {
            // Expanded anew for each item, because a tag's value can differ between items. The
            // parts run in order on what the earlier ones left: "b/ac" empties "abc", since
            // removing "b" first brings "ac" together.
            const QString find = parser.Expand(part, qint32(i), *item);
            if (!find.isEmpty())
                ReplaceSearchPart(text, find, QString(), mode, CaseSensitive, 0, cache);
        }
        UpdateApplyToText(item, ApplyTo, before, text);
    }
}

// --- the method

void TBatchMethodRemove::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    // With regular expressions on, the pattern goes on below as one expression: it is not cut at
    // separators and its tags are not expanded.
    if (RemoveType == TRemoveType::Pattern && !RegularExpressions) {
        RemovePatternParts(Items, Condition, Pattern, CaseSensitive, ApplyTo);
        return;
    }

    TTagParser &parser = TagParser();
    qint32 code = scOk;
    QString start, count;
    // Only this kind reads tags from here on; the others keep scOk. Count is checked only when
    // Start passed, so an error in Start is the one reported.
    if (RemoveType == TRemoveType::Position) {
        start = ClampPositionSpec(parser.Normalize(Start));
        count = ClampPositionSpec(parser.Normalize(Count));
        code = TTagParser::Validate(start);
        if (code == scOk)
            code = TTagParser::Validate(count);
    }

    // One expression for the whole list. One that does not compile marks
    // every matching item instead of ending the run.
    std::optional<TRegex> re;
    // Kinds not listed leave re empty, and the item loop uses that to choose between replacing
    // matches and calling a helper. A new expression kind needs its case here, a new helper kind
    // needs one in the inner switch.
    switch (RemoveType) {
    case TRemoveType::Pattern: re.emplace(Pattern, !CaseSensitive); break;
    case TRemoveType::WordChars: re.emplace(QStringLiteral("\\w"), !CaseSensitive); break;
    case TRemoveType::NonWordChars: re.emplace(QStringLiteral("\\W"), !CaseSensitive); break;
    case TRemoveType::Numbers: re.emplace(QStringLiteral("\\d"), !CaseSensitive); break;
    default: break;
    }
    QString compileError;
    if (re) {
        try {
            re->Compile();
        } catch (const ERegexError &e) {
            // A text that is not empty is what tells the item loop that the expression failed to
            // compile.
            compileError = StripRegexCompilePrefix(e.Message());
        }
    }

    for (qsizetype i = 0; i < Items.size(); ++i) {
        TRenInfo *item = Items.at(i);
        if (!ItemToApply(Condition, item, code))
            continue;
        if (!compileError.isEmpty()) {
            item->SetErrorCode(StatusInvalidRegex);
            item->SetErrorMessage(compileError);
            continue;
        }
        const QString before = GetApplyToText(item, ApplyTo);
        QString text = before;
        try {
            if (re) {
                text = re->Replace(text, QString(), false);
            } else {
                switch (RemoveType) {
                case TRemoveType::Position: {
                    // The start must be resolved before the count, which takes it as an argument:
                    // a count given as text is looked for relative to that start.
                    const int from = ResolvePositionSpec(text, start, qint32(i), 1, *item, false, Backwards,
                                                         RegularExpressions);
                    const int length = ResolvePositionSpec(text, count, qint32(i), from, *item, true, Backwards,
                                                           RegularExpressions);
                    // Counting backwards, a start resolved to 8 with length 3 gives 8 - 3 + 1 = 6,
                    // so characters 6 to 8 go. A start of 2 with length 5 gives -2, and
                    // RemoveRange then leaves the text unchanged.
                    qint64 first = from;
                    if (Backwards && !RegularExpressions)
                        first = qint64(from) - length + 1;   // the range ends at the resolved start
                    text = RemoveRange(text, first, length, RegularExpressions);
                    break;
                }
                case TRemoveType::Diacritics: text = RemoveDiacritics(text); break;
                case TRemoveType::UpperCase: text = RemoveLetterCase(text, true); break;
                case TRemoveType::LowerCase: text = RemoveLetterCase(text, false); break;
                case TRemoveType::CharList: text = RemoveCharList(text, CharList, CaseSensitive); break;
                default: break;
                }
            }
        } catch (const ERegexError &e) {
            // Stored whatever the earlier code; the name stays as it was.
            item->SetErrorCode(StatusInvalidRegex);
            // A position expression's error keeps its prefix, as it always read.
            item->SetErrorMessage(re ? StripRegexCompilePrefix(e.Message()) : e.Message());
            continue;
        }
        UpdateApplyToText(item, ApplyTo, before, text);
    }
}

const TMethodFields &TBatchMethodRemove::Fields() const
{
    using M = TBatchMethodRemove;
    // Built on the first call and shared by all objects. That works because the entries hold
    // pointers to members, not the values of one object.
    static const TMethodFields fields {
        // Older method sets knew removal by position only.
        ChoiceField("removetype", &M::RemoveType, RemoveTypeToStr, StrToRemoveType).NoLegacy(true),
        TextField("start", &M::Start).LineBreaks().EmptyAs(QStringLiteral("1")),
        TextField("count", &M::Count).LineBreaks().EmptyAs(QStringLiteral("1")),
        TextField("pattern", &M::Pattern).NoLegacy(),
        BoolField("backwards", &M::Backwards),
        ApplyToField(&M::ApplyTo),
        BoolField("regularexpressions", &M::RegularExpressions),
        BoolField("casesensitive", &M::CaseSensitive).NoLegacy(),
        TextField("charlist", &M::CharList).NoLegacy(),
    };
    return fields;
}
