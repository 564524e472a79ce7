#pragma once

// Base of every rename method, and the text routines the methods share for
// their settings: line-break escapes, string lists as JSON arrays, typed
// JSON reads, the legacy name=value lists and the apply-to setting.

#include "engine/BatchMethodCondition.h"
#include "engine/MethodFields.h"
#include "platform/Exceptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <nlohmann/json.hpp>

class TRenInfo;

// The plain list of items a method works on, in list order (not owned).
using TRenInfoList = QList<TRenInfo *>;

// Which part of the name a method changes. Folders are always treated as a
// whole name by the methods.
enum class TApplyTo : quint8
{
    Name = 0,             // "name": the base name without extension
    Extension = 1,        // "extension": the extension
    NameAndExtension = 2  // "nameandextension": the whole name
};

// "Unknown ApplyTo (%d)", "ApplyTo not recognized (%s)".
class EApplyToError : public ENimbrelException
{
public:
    using ENimbrelException::ENimbrelException;
};

QString ApplyToToStr(TApplyTo Value);
// Lower-cases the text; an empty text gives Name.
TApplyTo StrToApplyTo(const QString &Text);

class TBatchMethod
{
public:
    TBatchMethod();
    virtual ~TBatchMethod();
    TBatchMethod(const TBatchMethod &) = delete;
    TBatchMethod &operator=(const TBatchMethod &) = delete;

    // The method's translated name for menus and header titles; by default
    // the caption of its kind's row in engine/MethodRegistry.
    virtual QString GetDisplayName() const;
    // Applies the method to the items; Test is true for a test run.
    virtual void Apply(const TRenInfoList &Items, bool Test) = 0;
    // The method's own settings in the legacy name=value form; by default
    // the rows of Fields().
    virtual void LoadFromStrings(const QStringList &List);
    virtual void SaveToStrings(QStringList &List) const;
    // Fixed lower-case identifier, such as "newname" or "replace"; by default
    // the id of its kind's row.
    virtual QString GetMethodId() const;
    // The texts that may hold tags, joined by ':' (empty when none).
    virtual QString GetTagText() const = 0;
    // The common keys, then the rows of Fields(); a method with stored
    // quirks no row can say reads and adds them after calling the base.
    virtual void LoadFromJSON(const nlohmann::ordered_json &Object);
    virtual nlohmann::ordered_json SaveToJSON() const;
    // Called by the method-set reader after LoadFromJSON: members of Object
    // that were not used (unknown keys, or a value of another type than the
    // setting's) are kept and written back by SaveToJSON while the setting
    // they shadow is unchanged, so a re-save loses nothing of the file.
    void KeepStoredMembers(const nlohmann::ordered_json &Object);
    // JSON keys the method reads beyond the common keys and Fields().
    virtual QStringList OtherJsonKeys() const { return {}; }

    // The method's settings, one row each (engine/MethodFields.h); empty by default.
    virtual const TMethodFields &Fields() const;
    // A setting by its key: an invalid QVariant when there is no such row.
    QVariant GetField(QStringView Key) const;
    // False when there is no such row; a choice outside its set raises the
    // choice's own error.
    bool SetField(QStringView Key, const QVariant &Value);
    template <class T> T Field(QStringView Key) const { return GetField(Key).value<T>(); }

    // The runner's entry point: Apply only for an active method and a non-empty list.
    void Execute(const TRenInfoList &Items, bool Test);

    // One method line of a legacy method-set file: the settings string is
    // decoded, "methoddescription" and "active" are read, then LoadFromStrings.
    void LoadCommonLegacy(const QString &Text);

    QString Description;
    bool Active = true;
    TBatchMethodCondition Condition;   // inactive at creation: matches every item

private:
    // Unknown members as read, and mistyped ones as [file value, value as loaded].
    nlohmann::ordered_json FUnknown = nlohmann::ordered_json::object();
    nlohmann::ordered_json FMistyped = nlohmann::ordered_json::object();
};

// --- Line-break escapes of the legacy settings

// Every CR becomes "$?$13$:$", then every LF "$?$10$:$".
QString EscapeLineBreaks(const QString &Text);
// The reverse, CR first.
QString UnescapeLineBreaks(const QString &Text);

// --- JSON helpers. A key that is missing or holds another type reads as the default.

// Empties Strings, then adds each element's text in order (non-text elements
// as their JSON text). A null Array (missing member) leaves Strings empty.
void JSONArrayToStrings(const nlohmann::ordered_json *Array, QStringList &Strings);
// The same for the member Key of Object.
void JSONArrayToStrings(const nlohmann::ordered_json &Object, const char *Key, QStringList &Strings);
nlohmann::ordered_json StringsToJSONArray(const QStringList &Strings);

QString JsonGetString(const nlohmann::ordered_json &Object, const char *Key, const QString &Default);
bool JsonGetBool(const nlohmann::ordered_json &Object, const char *Key, bool Default);
qint32 JsonGetInt(const nlohmann::ordered_json &Object, const char *Key, qint32 Default);
// The member Key when it is present (any type), else nullptr.
const nlohmann::ordered_json *JsonFind(const nlohmann::ordered_json &Object, const char *Key);
inline std::string ToJsonText(const QString &Text) { return Text.toStdString(); }

// --- Legacy name=value lists ("name=value" per entry, names without case)

QString StringsValue(const QStringList &List, const QString &Name);
// Sets (or, for an empty Value, removes) the entry Name.
void SetStringsValue(QStringList &List, const QString &Name, const QString &Value);
// "1" is true, any other text false.
bool LegacyBool(const QString &Text);
QString LegacyBoolText(bool Value);
// A text that is not a whole number gives Default.
qint32 LegacyInt(const QString &Text, qint32 Default = 0);

// Decodes a legacy settings string (pairs of name, ':"', value, '";') into
// name=value entries; "$?$34$:$" and "$?$59$:$" inside a value stand for a
// double quote and a semicolon. Empty values set nothing.
void DecodeLegacySettings(QStringList &Strings, const QString &Text);

// --- The apply-to rule every method shares

// The extension of a name: from its last '.' to the end, where that '.' is
// not the first character (".profile" has none). With the dot.
QString NameExtension(const QString &Name);
// The name without NameExtension.
QString NameBase(const QString &Name);
// Replaces the extension (appends one when there is none); a '.' is put in
// front of Ext unless it starts with one, so an empty Ext leaves a trailing '.'.
QString ReplaceNameExtension(const QString &Name, const QString &Ext);

// The working text of an item's NewName under ApplyTo: a file with Name gives
// the base name, a file with Extension the extension without its dot; a
// folder, or NameAndExtension, the whole NewName.
class ERegexError;

// Records Code (and Message, when given) on Item unless an earlier step has
// already failed it (status 101 or above): the first error is the one shown.
void SetFirstError(TRenInfo *Item, qint32 Code, const QString &Message = QString());

// Marks Item with 117 and the regex engine's own message, whatever its
// earlier status.
void SetRegexError(TRenInfo *Item, const ERegexError &Error);

// Whether a method's Apply works on Item: Condition matches it and the
// method's settings checked sound (SettingsCode 100); otherwise the
// settings' error goes on the item as its first error.
bool ItemToApply(TBatchMethodCondition &Condition, TRenInfo *Item, qint32 SettingsCode);

QString GetApplyToText(const TRenInfo *Item, TApplyTo ApplyTo);
// Puts a working text back into NewName by the same rule.
void SetApplyToText(TRenInfo *Item, TApplyTo ApplyTo, const QString &Text);
// Writes Text back only when it differs from Before, the text read: writing
// back an unchanged text could only add a stray dot.
void UpdateApplyToText(TRenInfo *Item, TApplyTo ApplyTo, const QString &Before, const QString &Text);

// The "applyto" row every method but the timestamp one has.
template <class M> TMethodField ApplyToField(TApplyTo M::*Member)
{
    return ChoiceField("applyto", Member, ApplyToToStr, StrToApplyTo, QStringLiteral("name"));
}
