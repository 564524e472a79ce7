/*
 * Tests one text of an item against a condition and converts the condition's field and match kinds
 * to and from their JSON names. The setters for pattern, match type and active flag go through
 * Rebuild, which derives what matching needs: the upper-cased pattern, its code point count, a
 * length limit or an expression. IsMatch picks the item's text with FieldText and compares it
 * using those derived values. Loading uses the same setters, so a loaded condition can match at
 * once.
 */
#include "engine/BatchMethodCondition.h"

#include "core/CodePoints.h"
#include "core/RenInfo.h"
#include "engine/BatchMethod.h"

namespace {

// The order must follow the enum values, because the converters cast the index to the enum and
// back: "ext" at index 2 is cfExt. A new entry also needs the loop bound 7 and the limit 6 raised.
const char *const FieldNames[] = {"name", "newname", "ext", "newext", "path", "pathandname", "newpathandname"};
const char *const MatchNames[] = {"contains", "startswith", "endswith", "equals",
                                  "regex", "lengthshorter", "lengthlonger"};

// Extension without its dot, at most 255 characters.
QString ExtensionText(const QString &Ext)
{
    // Drops the first character whatever it is, so ".txt" gives "txt" and an empty extension stays
    // empty.
    return CodePointLeft(Ext.mid(1), 255);
}

// Compares folding only A to Z.
bool EqualsAsciiFold(const QString &A, const QString &B)
{
    // This folding maps one UTF-16 unit to one unit, so texts of different length cannot be equal.
    // Accented letters keep their case here, unlike in the other comparisons of IsMatch.
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i) {
        char16_t a = A.at(i).unicode(), b = B.at(i).unicode();
        if (a >= 'A' && a <= 'Z')
            a += 32;
        if (b >= 'A' && b <= 'Z')
            b += 32;
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

TConditionField ConditionFieldFromString(const QString &Text)
{
    const QString lower = Text.toLower();
    if (lower.isEmpty())
        return cfName;
    for (int i = 0; i < 7; ++i)
        if (lower == QLatin1String(FieldNames[i]))
            return TConditionField(i);
    throw EConditionError(QStringLiteral("Unknown ConditionField (%1)").arg(Text));
}

QString ConditionFieldToString(TConditionField Value)
{
    // The enum is stored in a quint8 and can hold values up to 255, so the check must come before
    // the array is indexed.
    if (int(Value) > 6)
        throw EConditionError(QStringLiteral("Unknown ConditionField (%1)").arg(int(Value)));
    return QString::fromLatin1(FieldNames[Value]);
}

TConditionMatchType ConditionMatchTypeFromString(const QString &Text)
{
    const QString lower = Text.toLower();
    if (lower.isEmpty())
        return cmContains;
    for (int i = 0; i < 7; ++i)
        if (lower == QLatin1String(MatchNames[i]))
            return TConditionMatchType(i);
    throw EConditionError(QStringLiteral("Unknown ConditionMatchType (%1)").arg(Text));
}

QString ConditionMatchTypeToString(TConditionMatchType Value)
{
    if (int(Value) > 6)
        throw EConditionError(QStringLiteral("Unknown ConditionMatchType (%1)").arg(int(Value)));
    return QString::fromLatin1(MatchNames[Value]);
}

void TBatchMethodCondition::SetActive(bool Value)
{
    FActive = Value;
    Rebuild();
}

void TBatchMethodCondition::SetPattern(const QString &Value)
{
    FPattern = Value;
    Rebuild();
}

void TBatchMethodCondition::SetMatchType(TConditionMatchType Value)
{
    FMatchType = Value;
    Rebuild();
}

void TBatchMethodCondition::Rebuild()
{
    // Dropped before the active check, so an inactive condition or another match type holds no
    // expression.
    FRegex.reset();
    FUpperPattern = FPattern.toUpper();
    // Counted in code points, the unit IsMatch cuts the text in for the starts-with and ends-with
    // tests.
    FPatternCodePoints = CodePointLength(FPattern);
    if (!FActive)
        return;
    if (FMatchType == cmRegex) {
        // Compiled on first use, so setting the values one by one never raises.
        FRegex = std::make_unique<TRegex>(FPattern, true);
    } else if (FMatchType == cmLengthShorter || FMatchType == cmLengthLonger) {
        // Text that is no whole number gives 0, which both length tests in IsMatch refuse; " 12 "
        // gives 12.
        bool ok = false;
        const int n = FPattern.trimmed().toInt(&ok);
        FLength = ok ? n : 0;
    }
}

QString TBatchMethodCondition::FieldText(const TRenInfo *Item) const
{
    switch (FField) {
    case cfName: return Item->Name();
    case cfNewName: return Item->NewName();
    case cfExt: return ExtensionText(Item->Extension());
    case cfNewExt: return ExtensionText(Item->NewExt());
    case cfPath: return Item->Path();
    case cfPathAndName: return Item->Filename();
    case cfNewPathAndName: return Item->GetNewFullPath();
    }
    return QString();
}

bool TBatchMethodCondition::IsMatch(TRenInfo *Item)
{
    // Returns before FNotMatching is looked at, so negating an inactive or empty condition still
    // lets the item through.
    if (!FActive || FPattern.isEmpty())
        return true;
    if (int(FField) > 6 || int(FMatchType) > 6)
        return true;
    const QString text = FieldText(Item);
    bool result = false;
    switch (FMatchType) {
    case cmContains:
        result = text.toUpper().contains(FUpperPattern);
        break;
    case cmStartsWith:
        // Pattern "IMG" against "img_01" compares the first three code points, "img", and matches.
        result = QString::compare(CodePointLeft(text, FPatternCodePoints), FPattern, Qt::CaseInsensitive) == 0;
        break;
    case cmEndsWith:
        result = QString::compare(CodePointRight(text, FPatternCodePoints), FPattern, Qt::CaseInsensitive) == 0;
        break;
    case cmEquals:
        result = EqualsAsciiFold(text, FPattern);
        break;
    case cmRegex:
        if (!FRegex)
            FRegex = std::make_unique<TRegex>(FPattern, true);
        try {
            result = FRegex->Exec(text);
        } catch (const ERegexError &e) {
            // Codes from 101 up count as errors already set and are kept.
            if (Item->ErrorCode() < 101) {
                SetRegexError(Item, e);
            }
            // Leaves without the negation below, otherwise a failed expression would let the item
            // through when FNotMatching is set.
            return false;
        }
        break;
    case cmLengthShorter:
        // Both length tests are strict: with a limit of 5, a text of 5 bytes is neither shorter
        // nor longer.
        result = FLength >= 1 && Utf8Length(text) < FLength;
        break;
    case cmLengthLonger:
        result = FLength >= 1 && Utf8Length(text) > FLength;
        break;
    }
    return FNotMatching ? !result : result;
}

void TBatchMethodCondition::LoadFromJSON(const nlohmann::ordered_json &Object)
{
    SetPattern(JsonGetString(Object, "pattern", QString()));
    SetField(ConditionFieldFromString(JsonGetString(Object, "field", QString())));
    SetMatchType(ConditionMatchTypeFromString(JsonGetString(Object, "match", QString())));
    SetNotMatching(JsonGetBool(Object, "notmatching", false));
    // Set last, so a new condition builds its expression once, with pattern and match type already
    // in place.
    SetActive(JsonGetBool(Object, "active", false));
}

nlohmann::ordered_json TBatchMethodCondition::SaveToJSON() const
{
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["pattern"] = FPattern.toStdString();
    o["field"] = ConditionFieldToString(FField).toStdString();
    o["match"] = ConditionMatchTypeToString(FMatchType).toStdString();
    o["notmatching"] = FNotMatching;
    o["active"] = FActive;
    return o;
}
