/*
 * Carries single settings between a method object and its two stored forms, JSON and the older
 * list of named texts. The row's Kind selects the conversion to or from a QVariant, and its Get
 * and Set functions reach the member. Loading runs convert, Fix, Set; saving runs condition, Get,
 * convert.
 */
#include "engine/MethodFields.h"

#include "engine/BatchMethod.h"
#include "engine/BatchMethod_List.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");

}  // namespace

const TMethodField *FindMethodField(const TMethodFields &Fields, QStringView Key)
{
    // The comparison is exact, including case, and the first matching row wins. The pointer refers
    // into Fields and is valid only as long as that table is.
    for (const TMethodField &field : Fields)
        if (Key == QLatin1StringView(field.Key))
            return &field;
    return nullptr;
}

void TMethodField::LoadJSON(TBatchMethod &Method, const nlohmann::ordered_json &Object) const
{
    QVariant value;
    switch (Kind) {
    case TFieldKind::Bool: value = JsonGetBool(Object, Key, Default.toBool()); break;
    case TFieldKind::Int: value = JsonGetInt(Object, Key, Default.toInt()); break;
    case TFieldKind::Text:
    case TFieldKind::Choice: value = JsonGetString(Object, Key, Default.toString()); break;
    case TFieldKind::Lines:
        // Lines rows do not consult Default; a missing text is read as an empty one.
        if (LinesAsText) {
            value = ListMethodTextLines(JsonGetString(Object, Key, QString()));
        } else {
            QStringList lines;
            JSONArrayToStrings(Object, Key, lines);
            value = lines;
        }
        break;
    }
    // Fix comes before Set, so the member receives only the corrected value: a row with
    // EmptyAs("x") stores "x" for an empty text.
    Set(Method, Fix ? Fix(value) : value);
}

void TMethodField::SaveJSON(const TBatchMethod &Method, nlohmann::ordered_json &Object) const
{
    // A skipped row leaves its key out of the object, so loading it again goes through the
    // missing-key path.
    if (SavedIf && !SavedIf(Method))
        return;
    const QVariant value = Get(Method);
    switch (Kind) {
    case TFieldKind::Bool: Object[Key] = value.toBool(); break;
    case TFieldKind::Int: Object[Key] = value.toInt(); break;
    case TFieldKind::Text:
    case TFieldKind::Choice: Object[Key] = ToJsonText(value.toString()); break;
    case TFieldKind::Lines:
        if (LinesAsText)
            Object[Key] = ToJsonText(ListMethodLinesText(value.toStringList(), CrLf));
        else
            Object[Key] = StringsToJSONArray(value.toStringList());
        break;
    }
}

void TMethodField::LoadLegacy(TBatchMethod &Method, const QStringList &List) const
{
    // Without a legacy form the member keeps its value unless the row asks for a reset; Default is
    // then set directly, without Fix.
    if (!Legacy) {
        if (LegacyResets)
            Set(Method, Default);
        return;
    }
    QString text = StringsValue(List, QString::fromLatin1(Key));
    // Undone before the conversion, mirroring SaveLegacy, which escapes as its last step.
    if (LegacyLineBreaks)
        text = UnescapeLineBreaks(text);
    QVariant value;
    switch (Kind) {
    case TFieldKind::Bool: value = LegacyBool(text); break;
    case TFieldKind::Int: value = LegacyInt(text, Default.toInt()); break;
    case TFieldKind::Text:
    case TFieldKind::Choice: value = text; break;
    case TFieldKind::Lines: value = ListMethodTextLines(text); break;
    }
    Set(Method, Fix ? Fix(value) : value);
}

void TMethodField::SaveLegacy(const TBatchMethod &Method, QStringList &List) const
{
    // With SavedIfJsonOnly the condition is ignored here: when it is false, the JSON form omits
    // the row but the legacy form still writes it.
    if (!Legacy || (SavedIf && !SavedIfJsonOnly && !SavedIf(Method)))
        return;
    const QVariant value = LegacyGet ? LegacyGet(Method) : Get(Method);
    QString text;
    switch (Kind) {
    case TFieldKind::Bool: text = LegacyBoolText(value.toBool()); break;
    case TFieldKind::Int: text = QString::number(value.toInt()); break;
    case TFieldKind::Text:
    case TFieldKind::Choice: text = value.toString(); break;
    // CR LF as the stored files of the previous version have them.
    case TFieldKind::Lines: text = ListMethodLinesText(value.toStringList(), CrLf); break;
    }
    SetStringsValue(List, QString::fromLatin1(Key), LegacyLineBreaks ? EscapeLineBreaks(text) : text);
}
