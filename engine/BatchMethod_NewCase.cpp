/*
 * Changes letter case in the working text of matching items, either throughout or only at first
 * letters, pattern matches or a range of positions. Apply picks the part by NewCaseLocation and
 * leaves the change itself to two routes: ChangeCharAt for single letters, which keeps the text's
 * width, and ChangeCase for whole strings, which may alter it. The key functions translate both
 * enumerations to and from stored text, including an older combined key. Loading and saving treat
 * that key apart from the fields listed in Fields.
 */
#include "engine/BatchMethod_NewCase.h"

#include "core/CodePoints.h"
#include "core/RenInfo.h"
#include "core/StuffFileOps.h"
#include "core/StuffText.h"
#include "core/uConfig.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/Batchmethod_Replace.h"
#include "engine/Regex.h"
#include "engine/TextPositions.h"
#include "engine/uTagParser.h"

#include <algorithm>
#include <limits>

namespace {

// Stored on an item when the pattern does not validate, in place of the validator's own code.
constexpr qint32 StatusInvalidTag = 116;

// The case change of one character; always one character.
char32_t ChangeCharCase(char32_t C, TNewCaseType Type)
{
    switch (Type) {
    case TNewCaseType::Lower: return QChar::toLower(C);
    case TNewCaseType::Upper: return QChar::toUpper(C);
    // A character with a different small form counts as a capital; the others are tried as small
    // letters. Digits and signs have neither form and come back unchanged.
    case TNewCaseType::Inverse: {
        const char32_t lower = QChar::toLower(C);
        return lower != C ? lower : QChar::toUpper(C);
    }
    case TNewCaseType::Title: return QChar::toTitleCase(C);
    }
    return C;
}

// Text with the character at Index replaced by its case change. The width
// in UTF-16 units never changes, so indexes into the text stay valid.
void ChangeCharAt(QString &Text, qsizetype Index, TNewCaseType Type)
{
    // Index must lie inside Text and on the first unit of a character. The callers see to this by
    // skipping empty texts and low surrogates.
    qsizetype units = 0;
    const char32_t c = CodePointAt(Text, Index, units);
    const char32_t changed = ChangeCharCase(c, Type);
    // A change that would need one UTF-16 unit instead of two, or the reverse, is dropped: callers
    // go on using indexes taken before the call.
    if (changed == c || QChar::requiresSurrogates(changed) != (units == 2))
        return;
    QString replacement;
    AppendCodePoint(replacement, changed);
    Text.replace(Index, units, replacement);
}

QString InverseCase(const QString &Text)
{
    // Only where the capital and the small form keep the text's length:
    // otherwise the letters do not pair up one to one.
    const qsizetype length = Utf8Length(Text);
    if (Utf8Length(Text.toUpper()) != length || Utf8Length(Text.toLower()) != length)
        return Text;
    QString result;
    result.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size();) {
        qsizetype units = 0;
        const char32_t c = CodePointAt(Text, i, units);
        AppendCodePoint(result, ChangeCharCase(c, TNewCaseType::Inverse));
        i += units;
    }
    return result;
}

QString TitleCase(const QString &Text)
{
    const TConfig &config = Config();
    const QString &separators = config.RenameWordSeparator;
    const QStringList &exceptions = config.RenameTitleCaseExceptions;
    // Words are read from Text and written to result. The indexes fit both because ChangeCharAt
    // keeps the width.
    QString result = Text;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (i > 0 && !separators.contains(Text.at(i - 1)))
            continue;
        // A separator made of two UTF-16 units adds its first half to the set, so its second half
        // would look like the start of a word.
        if (Text.at(i).isLowSurrogate())
            continue;
        bool endsAtLast = false;
        const QString word = ReadWordFrom(Text, i + 1, separators, &endsAtLast);
        // An exception keeps its spelling unless it is the first word or endsAtLast is set. With a
        // space as separator and "of" as exception, "lord of rings" becomes "Lord of Rings" but
        // "of mice" becomes "Of Mice". Letters after the first are not touched, so "tHE" becomes
        // "THE".
        if (i == 0 || endsAtLast || !exceptions.contains(word, Qt::CaseInsensitive))
            ChangeCharAt(result, i, TNewCaseType::Title);
    }
    return result;
}

QString CaseTypeKey(TNewCaseType Type, TNewCaseLocation Location)
{
    if (Type == TNewCaseType::Inverse && Location == TNewCaseLocation::All)
        return QStringLiteral("invert");
    // The older key has no form for title case, for inverting only a part, or for a range of
    // positions; these give an empty string.
    if (Type != TNewCaseType::Lower && Type != TNewCaseType::Upper)
        return QString();
    const QString base = Type == TNewCaseType::Lower ? QStringLiteral("lowercase") : QStringLiteral("uppercase");
    switch (Location) {
    case TNewCaseLocation::All: return base;
    case TNewCaseLocation::FirstLetter: return base + QStringLiteral("_firstletter");
    case TNewCaseLocation::FirstLetterWord: return base + QStringLiteral("_firstletter_word");
    case TNewCaseLocation::Pattern: return base + QStringLiteral("_pattern");
    case TNewCaseLocation::Position: break;
    }
    return QString();
}

} // namespace

// --- keys

QString NewCaseTypeToStr(TNewCaseType Value)
{
    switch (Value) {
    case TNewCaseType::Lower: return QStringLiteral("lower");
    case TNewCaseType::Upper: return QStringLiteral("upper");
    case TNewCaseType::Inverse: return QStringLiteral("inverse");
    case TNewCaseType::Title: return QStringLiteral("title");
    }
    // Reached only by a number cast to the type that matches none of its values.
    throw ENewCaseError(QStringLiteral("Unknown NewCaseType (%1)").arg(int(Value)));
}

TNewCaseType StrToNewCaseType(const QString &Text)
{
    const QString t = Text.toLower();
    if (t.isEmpty() || t == u"lower")
        return TNewCaseType::Lower;
    if (t == u"upper")
        return TNewCaseType::Upper;
    if (t == u"inverse")
        return TNewCaseType::Inverse;
    if (t == u"title")
        return TNewCaseType::Title;
    // The message quotes the text as it was given, not the lower-cased copy.
    throw ENewCaseError(QStringLiteral("NewCaseType not recognized (%1)").arg(Text));
}

QString NewCaseLocationToStr(TNewCaseLocation Value)
{
    switch (Value) {
    case TNewCaseLocation::All: return QStringLiteral("all");
    case TNewCaseLocation::FirstLetter: return QStringLiteral("firstletter");
    case TNewCaseLocation::FirstLetterWord: return QStringLiteral("firstletter_word");
    case TNewCaseLocation::Pattern: return QStringLiteral("pattern");
    case TNewCaseLocation::Position: return QStringLiteral("position");
    }
    throw ENewCaseError(QStringLiteral("Unknown NewCaseLocation (%1)").arg(int(Value)));
}

TNewCaseLocation StrToNewCaseLocation(const QString &Text)
{
    const QString t = Text.toLower();
    if (t.isEmpty() || t == u"all")
        return TNewCaseLocation::All;
    if (t == u"firstletter")
        return TNewCaseLocation::FirstLetter;
    if (t == u"firstletter_word")
        return TNewCaseLocation::FirstLetterWord;
    if (t == u"pattern")
        return TNewCaseLocation::Pattern;
    if (t == u"position")
        return TNewCaseLocation::Position;
    // There is no fallback for an unknown key; only an empty one gets the default.
    throw ENewCaseError(QStringLiteral("NewCaseLocation not recognized (%1)").arg(Text));
}

void CaseTypeToNewCase(const QString &Text, TNewCaseType &Type, TNewCaseLocation &Location)
{
    const QString t = Text.toLower();
    if (t == u"invert") {
        Type = TNewCaseType::Inverse;
        Location = TNewCaseLocation::All;
        return;
    }
    const struct
    {
        const char16_t *Suffix;
        TNewCaseLocation Location;
    } suffixes[] = {
        {u"", TNewCaseLocation::All},
        {u"_firstletter", TNewCaseLocation::FirstLetter},
        {u"_firstletter_word", TNewCaseLocation::FirstLetterWord},
        {u"_pattern", TNewCaseLocation::Pattern},
    };
    if (t.isEmpty()) {
        Type = TNewCaseType::Lower;
        Location = TNewCaseLocation::All;
        return;
    }
    // Whole strings are compared, so the order of the table does not matter and "_firstletter"
    // cannot catch "_firstletter_word". "uppercase_firstletter_word" gives Upper and
    // FirstLetterWord.
    for (const auto &s : suffixes) {
        const QString suffix = QString::fromUtf16(s.Suffix);
        if (t == QStringLiteral("lowercase") + suffix || t == QStringLiteral("uppercase") + suffix) {
            Type = t.startsWith(u"lower") ? TNewCaseType::Lower : TNewCaseType::Upper;
            Location = s.Location;
            return;
        }
    }
    // Type and Location are written only on a match, so they keep their values when this throws.
    throw ENewCaseError(QStringLiteral("CaseType not recognized (%1)").arg(Text));
}

QString ChangeCase(const QString &Text, TNewCaseType Type)
{
    // Lower and Upper work on the whole string and may change its length, as the German sharp s
    // becomes SS. Callers must therefore splice the result in and not reuse old indexes.
    switch (Type) {
    case TNewCaseType::Lower: return Text.toLower();
    case TNewCaseType::Upper: return Text.toUpper();
    case TNewCaseType::Inverse: return InverseCase(Text);
    case TNewCaseType::Title: return TitleCase(Text);
    }
    return Text;
}

// --- the method

void TBatchMethodNewCase::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    TTagParser &parser = TagParser();
    // Stays scOk for the other locations, since Pattern is the only text here that is validated.
    qint32 code = scOk;
    QString pattern;
    if (NewCaseLocation == TNewCaseLocation::Pattern) {
        pattern = parser.Normalize(Pattern);
        code = TTagParser::Validate(pattern);
    }
    const bool passing = IsSuccessCode(code);
    const QString &separators = Config().RenameWordSeparator;
    TRegexCache cache;

    for (qsizetype i = 0; i < Items.size(); ++i) {
        TRenInfo *item = Items.at(i);
        if (!Condition.IsMatch(item))
            continue;
        if (!passing) {
            // An error left by an earlier method is kept; only an item still in a success state
            // gets the new code.
            if (IsSuccessCode(item->ErrorCode()))
                item->SetErrorCode(StatusInvalidTag);
            continue;
        }
        const QString before = GetApplyToText(item, ApplyTo);
        // Also guarantees that index 0 exists for the first-letter case below.
        if (before.isEmpty())
            continue;
        QString text = before;
        try {
            switch (NewCaseLocation) {
            case TNewCaseLocation::All:
                text = ChangeCase(text, NewCaseType);
                break;
            case TNewCaseLocation::FirstLetter:
                ChangeCharAt(text, 0, NewCaseType);
                break;
            case TNewCaseLocation::FirstLetterWord:
                // Title case goes through TitleCase and so respects the exceptions. The other
                // types do not look at them: with Upper, "of" becomes "Of" anywhere in the text.
                if (NewCaseType == TNewCaseType::Title) {
                    text = ChangeCase(text, NewCaseType);
                } else {
                    // Word starts are looked up in before, so letters already changed in text
                    // cannot shift them.
                    for (qsizetype k = 0; k < before.size(); ++k)
                        if ((k == 0 || separators.contains(before.at(k - 1))) && !before.at(k).isLowSurrogate())
                            ChangeCharAt(text, k, NewCaseType);
                }
                break;
            case TNewCaseLocation::Pattern: {
                const QString expansion = parser.Expand(pattern, qint32(i), *item);
                if (!RegularExpressions) {
                    // Occurrences are found in any case, and each gets the changed form of the
                    // expansion: "the" with Title turns "THE" into "The". An empty expansion
                    // changes nothing.
                    if (!expansion.isEmpty())
                        text.replace(expansion, ChangeCase(expansion, NewCaseType), Qt::CaseInsensitive);
                    break;
                }
                // Each match as a whole gets its case change.
                TRegex &re = cache.Get(u'(' + expansion + u')', true);
                QString result;
                qsizetype rest = 0;
                // The new text is built in result while text stays as it is, because match
                // positions refer to it and a changed match may differ in length. With [a-z]+ and
                // Upper, "ab1cd" is put together from "AB", "1" and "CD"; rest marks the end of
                // the last match.
                for (bool found = re.Exec(text); found; found = re.ExecNext()) {
                    const qsizetype pos = re.MatchPos(0), len = re.MatchLen(0);
                    result += QStringView(text).mid(rest, pos - rest);
                    result += ChangeCase(text.mid(pos, len), NewCaseType);
                    rest = pos + len;
                }
                result += QStringView(text).mid(rest);
                text = result;
                break;
            }
            case TNewCaseLocation::Position: {
                // Start is 1-based and the count is taken from it. If either resolves to 0 or
                // less, the text stays as it is.
                const int start = FindPositionForward(text, ClampPositionSpec(PosStart), 1, false);
                if (start <= 0)
                    break;
                const int count = FindPositionForward(text, ClampPositionSpec(PosCount), start, true);
                if (count <= 0)
                    break;
                // For "abcdef" with start 3, count 2 and Upper this joins "ab", "CD" and "ef". The
                // start is widened before the sum so that large values do not overflow an int on
                // 64-bit builds.
                text = CodePointLeft(text, start - 1) + ChangeCase(CodePointMid(text, start - 1, count), NewCaseType)
                       + CodePointMid(text, qsizetype(start) - 1 + count);
                break;
            }
            }
        } catch (const ERegexError &e) {
            // A failing expression leaves the item's text alone and does not stop the run.
            SetRegexError(item, e);
            continue;
        }
        UpdateApplyToText(item, ApplyTo, before, text);
    }
}

void TBatchMethodNewCase::LoadFromStrings(const QStringList &List)
{
    // Read before the base class runs, so NewCaseLocation, which the conditions in Fields test,
    // already has its loaded value. An unknown key throws here, before other fields are loaded.
    CaseTypeToNewCase(StringsValue(List, QStringLiteral("casetype")), NewCaseType, NewCaseLocation);
    TBatchMethod::LoadFromStrings(List);
}

void TBatchMethodNewCase::SaveToStrings(QStringList &List) const
{
    // The case kind too where the older key can say it, so a reload keeps it.
    SetStringsValue(List, QStringLiteral("casetype"), CaseTypeKey(NewCaseType, NewCaseLocation));
    TBatchMethod::SaveToStrings(List);
}

void TBatchMethodNewCase::LoadFromJSON(const nlohmann::ordered_json &Object)
{
    TBatchMethod::LoadFromJSON(Object);
    // Looked at after the base class, so a non-empty older key wins over type and location loaded
    // from the newer keys.
    const QString caseType = JsonGetString(Object, "casetype", QString());
    if (!caseType.isEmpty())
        CaseTypeToNewCase(caseType, NewCaseType, NewCaseLocation);
}

const TMethodFields &TBatchMethodNewCase::Fields() const
{
    using M = TBatchMethodNewCase;
    // The table below is built once and shared by all instances, so its conditions get the method
    // as an argument instead of capturing this. The cast relies on the table being used only with
    // methods of this class.
    const auto AtPattern = [](const TBatchMethod &Method) {
        return static_cast<const M &>(Method).NewCaseLocation == TNewCaseLocation::Pattern;
    };
    const auto AtPosition = [](const TBatchMethod &Method) {
        return static_cast<const M &>(Method).NewCaseLocation == TNewCaseLocation::Position;
    };
    static const TMethodFields fields {
        // The legacy form says both in "casetype" (LoadFromStrings).
        ChoiceField("newcasetype", &M::NewCaseType, NewCaseTypeToStr, StrToNewCaseType).NoLegacy(),
        ChoiceField("newcaselocation", &M::NewCaseLocation, NewCaseLocationToStr, StrToNewCaseLocation).NoLegacy(),
        ApplyToField(&M::ApplyTo),
        TextField("pattern", &M::Pattern).OnlyIf(AtPattern, true),
        BoolField("regularexpressions", &M::RegularExpressions).OnlyIf(AtPattern, true),
        TextField("posstart", &M::PosStart).NoLegacy().OnlyIf(AtPosition),
        TextField("poscount", &M::PosCount).NoLegacy().OnlyIf(AtPosition),
    };
    return fields;
}
