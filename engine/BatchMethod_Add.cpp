#include "engine/BatchMethod_Add.h"

#include "core/CodePoints.h"
#include "core/RenInfo.h"
#include "core/StuffText.h"
#include "engine/TextPositions.h"
#include "core/lang.h"
#include "engine/Batchmethod_Replace.h"
#include "engine/Regex.h"
#include "engine/uTagParser.h"

#include <limits>

namespace {

constexpr qint32 StatusFilenameTooLong = 104;

// A stored position that is empty means the first one.
QString StoredPosition(const QString &Text)
{
    return Text.isEmpty() ? QStringLiteral("1") : Text;
}

} // namespace

QString TBatchMethodAdd::GetDisplayName() const
{
    return LangText("methodname_add");
}

void TBatchMethodAdd::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    TTagParser &parser = TagParser();
    const QString added = parser.Normalize(AddText);
    const QString position = ClampPositionSpec(parser.Normalize(Position));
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
            SetFirstError(item, StatusFilenameTooLong);
            continue;
        }
        UpdateApplyToText(item, ApplyTo, before, text);
    }
}

void TBatchMethodAdd::LoadFromStrings(const QStringList &List)
{
    Position = StoredPosition(UnescapeLineBreaks(StringsValue(List, QStringLiteral("position"))));
    AddText = UnescapeLineBreaks(StringsValue(List, QStringLiteral("add")));
    Backwards = LegacyBool(StringsValue(List, QStringLiteral("backwards")));
    ApplyTo = StrToApplyTo(StringsValue(List, QStringLiteral("applyto")));
    RegularExpressions = LegacyBool(StringsValue(List, QStringLiteral("regularexpressions")));
}

void TBatchMethodAdd::SaveToStrings(QStringList &List) const
{
    SetStringsValue(List, QStringLiteral("position"), EscapeLineBreaks(Position));
    SetStringsValue(List, QStringLiteral("add"), EscapeLineBreaks(AddText));
    SetStringsValue(List, QStringLiteral("backwards"), LegacyBoolText(Backwards));
    SetStringsValue(List, QStringLiteral("applyto"), ApplyToToStr(ApplyTo));
    SetStringsValue(List, QStringLiteral("regularexpressions"), LegacyBoolText(RegularExpressions));
}

void TBatchMethodAdd::LoadFromJSON(const nlohmann::ordered_json &Object)
{
    TBatchMethod::LoadFromJSON(Object);
    Position = StoredPosition(JsonGetString(Object, "position", QString()));
    AddText = JsonGetString(Object, "add", QString());
    Backwards = JsonGetBool(Object, "backwards", false);
    ApplyTo = StrToApplyTo(JsonGetString(Object, "applyto", QStringLiteral("name")));
    RegularExpressions = JsonGetBool(Object, "regularexpressions", false);
}

nlohmann::ordered_json TBatchMethodAdd::SaveToJSON() const
{
    nlohmann::ordered_json o = TBatchMethod::SaveToJSON();
    o["position"] = ToJsonText(Position);
    o["add"] = ToJsonText(AddText);
    o["backwards"] = Backwards;
    o["applyto"] = ToJsonText(ApplyToToStr(ApplyTo));
    o["regularexpressions"] = RegularExpressions;
    return o;
}
