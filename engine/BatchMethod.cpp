/*
 * Holds what the rename methods share: loading and saving settings, reading and writing the part
 * of a name they change, and recording errors. The rows of Fields() drive the JSON form, the
 * legacy form and access by key, so one row serves all three. KeepStoredMembers must follow
 * LoadFromJSON, because it compares the loaded state with the file to find what SaveToJSON has to
 * write back. For one item, ItemToApply decides whether to work on it, GetApplyToText gives the
 * text and UpdateApplyToText stores the result.
 */
#include "engine/BatchMethod.h"

#include "core/RenInfo.h"
#include "engine/MethodRegistry.h"
#include "engine/Regex.h"

// --- apply-to texts

QString ApplyToToStr(TApplyTo Value)
{
    switch (Value) {
    case TApplyTo::Name: return QStringLiteral("name");
    case TApplyTo::Extension: return QStringLiteral("extension");
    case TApplyTo::NameAndExtension: return QStringLiteral("nameandextension");
    }
    // Reached only by a number cast to TApplyTo that is none of its values.
    throw EApplyToError(QStringLiteral("Unknown ApplyTo (%1)").arg(int(Value)));
}

TApplyTo StrToApplyTo(const QString &Text)
{
    const QString lower = Text.toLower();
    if (lower.isEmpty() || lower == u"name")
        return TApplyTo::Name;
    if (lower == u"extension")
        return TApplyTo::Extension;
    if (lower == u"nameandextension")
        return TApplyTo::NameAndExtension;
    throw EApplyToError(QStringLiteral("ApplyTo not recognized (%1)").arg(Text));
}

// --- the method base

TBatchMethod::TBatchMethod() = default;
TBatchMethod::~TBatchMethod() = default;

QString TBatchMethod::GetDisplayName() const
{
    const TMethodClass kind = MethodKindOf(*this);
    // A method without a row in the registry gets an empty caption here, and likewise an empty id
    // in GetMethodId.
    return kind ? kind->Caption() : QString();
}

QString TBatchMethod::GetMethodId() const
{
    const TMethodClass kind = MethodKindOf(*this);
    return kind ? kind->MethodId : QString();
}

void TBatchMethod::Execute(const TRenInfoList &Items, bool Test)
{
    if (Items.isEmpty() || !Active)
        return;
    Apply(Items, Test);
}

void TBatchMethod::LoadCommonLegacy(const QString &Text)
{
    QStringList list;
    DecodeLegacySettings(list, Text);
    Description = StringsValue(list, QStringLiteral("methoddescription"));
    const QString active = StringsValue(list, QStringLiteral("active"));
    // A missing entry means active. DecodeLegacySettings drops empty values, so an empty "active"
    // arrives here as missing too.
    Active = active.isEmpty() || active == u"1";
    LoadFromStrings(list);
}

void TBatchMethod::LoadFromJSON(const nlohmann::ordered_json &Object)
{
    Description = JsonGetString(Object, "description", QString());
    // A member that is missing or of another type reads as the default, so the load itself does
    // not fail on it.
    Active = JsonGetBool(Object, "active", true);
    if (const nlohmann::ordered_json *condition = JsonFind(Object, "condition"))
        Condition.LoadFromJSON(*condition);
    for (const TMethodField &field : Fields())
        field.LoadJSON(*this, Object);
}

nlohmann::ordered_json TBatchMethod::SaveToJSON() const
{
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["methodname"] = GetMethodId().toStdString();
    if (!Description.isEmpty())
        o["description"] = Description.toStdString();
    o["active"] = Active;
    if (Condition.Active())
        o["condition"] = Condition.SaveToJSON();
    for (const TMethodField &field : Fields())
        field.SaveJSON(*this, o);
    // Puts the file's own value back while the setting is as it was loaded. If the file has
    // "active": "yes", it loads as true and the pair ["yes", true] is kept: saving writes "yes"
    // while Active is true, and false once it is switched off.
    for (auto It = FMistyped.begin(); It != FMistyped.end(); ++It) {
        const auto Own = o.find(It.key());
        if (Own != o.end() && *Own == It.value()[1])
            *Own = It.value()[0];
    }
    // Unknown members come last and never replace a key the method has written itself.
    for (auto It = FUnknown.begin(); It != FUnknown.end(); ++It)
        if (!o.contains(It.key()))
            o[It.key()] = It.value();
    return o;
}

void TBatchMethod::KeepStoredMembers(const nlohmann::ordered_json &Object)
{
    // Both stores must be emptied before SaveToJSON is called below, since it would mix members of
    // an earlier file into the comparison.
    FUnknown = nlohmann::ordered_json::object();
    FMistyped = nlohmann::ordered_json::object();
    if (!Object.is_object())
        return;
    // Keys that SaveToJSON may leave out must be listed here, or they would count as unknown. An
    // empty "description" in the file is one: it is not written, yet it is no foreign member.
    QStringList known = {QStringLiteral("methodname"), QStringLiteral("description"), QStringLiteral("active"),
                         QStringLiteral("condition")};
    for (const TMethodField &field : Fields())
        known << QString::fromLatin1(field.Key);
    known << OtherJsonKeys();
    const nlohmann::ordered_json asRead = SaveToJSON();
    // Numbers of any kind count as one type, as the typed reads take them.
    const auto kind = [](const nlohmann::ordered_json &V) { return V.is_number() ? 1 : int(V.type()) + 2; };
    for (auto It = Object.begin(); It != Object.end(); ++It) {
        const auto own = asRead.find(It.key());
        if (own != asRead.end()) {
            // The pair's order matters: SaveToJSON compares with the second element and writes
            // back the first.
            if (kind(*own) != kind(It.value()))
                FMistyped[It.key()] = nlohmann::ordered_json::array({It.value(), *own});
        } else if (!known.contains(QString::fromStdString(It.key()))) {
            FUnknown[It.key()] = It.value();
        }
    }
}

void TBatchMethod::LoadFromStrings(const QStringList &List)
{
    for (const TMethodField &field : Fields())
        field.LoadLegacy(*this, List);
}

void TBatchMethod::SaveToStrings(QStringList &List) const
{
    for (const TMethodField &field : Fields())
        field.SaveLegacy(*this, List);
}

const TMethodFields &TBatchMethod::Fields() const
{
    // Returned by reference, so the empty list has to outlive the call.
    static const TMethodFields none;
    return none;
}

QVariant TBatchMethod::GetField(QStringView Key) const
{
    const TMethodField *field = FindMethodField(Fields(), Key);
    // Both "no such row" and a row's value come back as a QVariant; only the invalid one means
    // there is no row.
    return field ? field->Get(*this) : QVariant();
}

bool TBatchMethod::SetField(QStringView Key, const QVariant &Value)
{
    const TMethodField *field = FindMethodField(Fields(), Key);
    if (!field)
        return false;
    field->Set(*this, Value);
    return true;
}

// --- line breaks

QString EscapeLineBreaks(const QString &Text)
{
    QString s = Text;
    s.replace(u'\r', QStringLiteral("$?$13$:$"));
    s.replace(u'\n', QStringLiteral("$?$10$:$"));
    return s;
}

QString UnescapeLineBreaks(const QString &Text)
{
    QString s = Text;
    s.replace(QStringLiteral("$?$13$:$"), QStringLiteral("\r"));
    s.replace(QStringLiteral("$?$10$:$"), QStringLiteral("\n"));
    return s;
}

// --- JSON

void JSONArrayToStrings(const nlohmann::ordered_json *Array, QStringList &Strings)
{
    Strings.clear();
    if (!Array || !Array->is_array())
        return;
    for (const auto &element : *Array) {
        if (element.is_string())
            Strings.append(QString::fromStdString(element.get<std::string>()));
        else if (element.is_null())
            Strings.append(QString());
        else
            Strings.append(QString::fromStdString(element.dump()));
    }
}

void JSONArrayToStrings(const nlohmann::ordered_json &Object, const char *Key, QStringList &Strings)
{
    JSONArrayToStrings(JsonFind(Object, Key), Strings);
}

nlohmann::ordered_json StringsToJSONArray(const QStringList &Strings)
{
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const QString &s : Strings)
        a.push_back(s.toStdString());
    return a;
}

// The pointer leads into Object itself, so it holds only while Object exists and is not changed.
const nlohmann::ordered_json *JsonFind(const nlohmann::ordered_json &Object, const char *Key)
{
    if (!Object.is_object())
        return nullptr;
    const auto it = Object.find(Key);
    return it == Object.end() ? nullptr : &*it;
}

QString JsonGetString(const nlohmann::ordered_json &Object, const char *Key, const QString &Default)
{
    const nlohmann::ordered_json *v = JsonFind(Object, Key);
    return v && v->is_string() ? QString::fromStdString(v->get<std::string>()) : Default;
}

bool JsonGetBool(const nlohmann::ordered_json &Object, const char *Key, bool Default)
{
    const nlohmann::ordered_json *v = JsonFind(Object, Key);
    return v && v->is_boolean() ? v->get<bool>() : Default;
}

qint32 JsonGetInt(const nlohmann::ordered_json &Object, const char *Key, qint32 Default)
{
    const nlohmann::ordered_json *v = JsonFind(Object, Key);
    if (!v || !v->is_number_integer())
        return Default;
    // A stored number outside 32 bits is not one of ours: keep the default.
    if (v->is_number_unsigned()) {
        // Parsed whole numbers from 0 up are stored unsigned, so they are tested in that type
        // before narrowing: 2147483648 gives Default instead of wrapping to a negative number.
        const auto u = v->get<std::uint64_t>();
        return u <= std::uint64_t(INT32_MAX) ? qint32(u) : Default;
    }
    const auto i = v->get<std::int64_t>();
    return i >= INT32_MIN && i <= INT32_MAX ? qint32(i) : Default;
}

// --- legacy name=value lists

namespace {

// Finds the first entry of that name, ignoring case. An entry without '=' is all name, and of
// duplicates only the first is seen.
qsizetype FindEntry(const QStringList &List, const QString &Name)
{
    for (qsizetype i = 0; i < List.size(); ++i) {
        const QString &entry = List.at(i);
        const qsizetype eq = entry.indexOf(u'=');
        const QStringView name = eq < 0 ? QStringView(entry) : QStringView(entry).left(eq);
        if (name.compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

QString StringsValue(const QStringList &List, const QString &Name)
{
    const qsizetype i = FindEntry(List, Name);
    if (i < 0)
        return QString();
    const QString &entry = List.at(i);
    const qsizetype eq = entry.indexOf(u'=');
    // Only the first '=' separates, so the value may hold more of them: "a=b=c" gives "b=c".
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

void SetStringsValue(QStringList &List, const QString &Name, const QString &Value)
{
    const qsizetype i = FindEntry(List, Name);
    // An empty value is stored as no entry at all; StringsValue reads both as an empty text.
    if (Value.isEmpty()) {
        if (i >= 0)
            List.removeAt(i);
        return;
    }
    const QString entry = Name + u'=' + Value;
    // Replacing in place keeps the entry's position in the list.
    if (i >= 0)
        List[i] = entry;
    else
        List.append(entry);
}

bool LegacyBool(const QString &Text)
{
    return Text == u"1";
}

QString LegacyBoolText(bool Value)
{
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

qint32 LegacyInt(const QString &Text, qint32 Default)
{
    bool ok = false;
    // Spaces around the number are accepted, but "12a" or a number too large for an int gives
    // Default.
    const int v = Text.trimmed().toInt(&ok);
    return ok ? v : Default;
}

void DecodeLegacySettings(QStringList &Strings, const QString &Text)
{
    Strings.clear();
    // The marks around a value take four characters by themselves, so a text this short can hold
    // no name with a value.
    if (Text.size() <= 4)
        return;
    qsizetype p = 0;
    const qsizetype n = Text.size();
    while (p < n) {
        // Spaces between pairs are skipped, or they would become part of the next name.
        while (p < n && Text.at(p) == u' ')
            ++p;
        const qsizetype colon = Text.indexOf(QStringLiteral(":\""), p);
        if (colon < 0)
            break;
        const QString name = Text.mid(p, colon - p);
        const qsizetype valueStart = colon + 2;
        const qsizetype end = Text.indexOf(QStringLiteral("\";"), valueStart);
        // With no closing mark the scan goes on behind the opening one. Each round moves p
        // forward, so the loop ends.
        if (end < 0) {
            p = valueStart;
            continue;
        }
        QString value = Text.mid(valueStart, end - valueStart);
        if (!value.isEmpty()) {
            // Decoded only after the end of the value was found, so an escaped quote and semicolon
            // cannot end it early: a:"x$?$59$:$y"; gives the entry a=x;y.
            value.replace(QStringLiteral("$?$34$:$"), QStringLiteral("\""));
            value.replace(QStringLiteral("$?$59$:$"), QStringLiteral(";"));
            // When a name occurs twice, the later non-empty value replaces the earlier one.
            SetStringsValue(Strings, name, value);
        }
        p = end + 2;
    }
}

// --- apply-to working texts

QString NameExtension(const QString &Name)
{
    const qsizetype dot = Name.lastIndexOf(u'.');
    // Only the last dot counts: "a.tar.gz" gives ".gz".
    return dot > 0 ? Name.mid(dot) : QString();
}

QString NameBase(const QString &Name)
{
    const qsizetype dot = Name.lastIndexOf(u'.');
    // Must use the same dot rule as NameExtension, so that base and extension joined give the name
    // again.
    return dot > 0 ? Name.left(dot) : Name;
}

QString ReplaceNameExtension(const QString &Name, const QString &Ext)
{
    const QString ext = Ext.startsWith(u'.') ? Ext : u'.' + Ext;
    return NameBase(Name) + ext;
}

QString GetApplyToText(const TRenInfo *Item, TApplyTo ApplyTo)
{
    const QString &name = Item->NewName();
    if (!Item->isFile() || ApplyTo == TApplyTo::NameAndExtension)
        return name;
    // Drops the dot; a name without an extension gives an empty text.
    if (ApplyTo == TApplyTo::Extension)
        return NameExtension(name).mid(1);
    return NameBase(name);
}

void SetApplyToText(TRenInfo *Item, TApplyTo ApplyTo, const QString &Text)
{
    // For the file "photo.jpg", the text "trip" under Name gives "trip.jpg", and "png" under
    // Extension gives "photo.png". A folder takes the text as its whole name, dots included.
    if (!Item->isFile() || ApplyTo == TApplyTo::NameAndExtension) {
        Item->SetNewName(Text);
    } else if (ApplyTo == TApplyTo::Extension) {
        Item->SetNewName(ReplaceNameExtension(Item->NewName(), Text));
    } else {
        Item->SetNewName(Text + NameExtension(Item->NewName()));
    }
}

void SetFirstError(TRenInfo *Item, qint32 Code, const QString &Message)
{
    if (Item->ErrorCode() >= 101)
        return;
    Item->SetErrorCode(Code);
    // Without a message, one already on the item stays.
    if (!Message.isEmpty())
        Item->SetErrorMessage(Message);
}

void SetRegexError(TRenInfo *Item, const ERegexError &Error)
{
    Item->SetErrorCode(117);
    Item->SetErrorMessage(StripRegexCompilePrefix(Error.Message()));
}

bool ItemToApply(TBatchMethodCondition &Condition, TRenInfo *Item, qint32 SettingsCode)
{
    // The condition comes first, so an item the method would not touch does not get the error of
    // its settings.
    if (!Condition.IsMatch(Item))
        return false;
    if (SettingsCode != scOk) {
        SetFirstError(Item, SettingsCode);
        return false;
    }
    return true;
}

void UpdateApplyToText(TRenInfo *Item, TApplyTo ApplyTo, const QString &Before, const QString &Text)
{
    // For "readme" under Extension the text read is empty, and writing it back would give
    // "readme.".
    if (Text != Before)
        SetApplyToText(Item, ApplyTo, Text);
}
