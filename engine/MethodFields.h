#pragma once

// A method's settings as one table: a row per setting (key, kind, default,
// the member it lives in), walked by the JSON and legacy reads and writes of
// TBatchMethod and, through GetField/SetField, by the method frames. A key is
// written once, in the row.
//
// Values travel as QVariant: bool, qint32, QString, QStringList; a choice
// (apply-to, case kind, ...) as its stored key text ("name", "extension").
// The quirks of the stored forms are per-row exceptions: no legacy form, a
// legacy form with escaped line breaks, a fix-up of what was read, a
// condition for writing the row at all.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

class TBatchMethod;

enum class TFieldKind
{
    Bool,
    Int,
    Text,
    Lines,
    Choice
};

struct TMethodField
{
    const char *Key = nullptr;  // JSON key and legacy name
    TFieldKind Kind = TFieldKind::Text;
    QVariant Default;  // the value of a missing key
    std::function<QVariant(const TBatchMethod &)> Get;
    std::function<void(TBatchMethod &, const QVariant &)> Set;

    // --- exceptions of the stored forms
    bool Legacy = true;  // the legacy form holds it
    bool LegacyResets = false;  // without a legacy form, a legacy read sets the default
    bool LegacyLineBreaks = false;  // CR and LF escaped in the legacy form
    bool LinesAsText = false;  // Lines: JSON holds one text, CR LF after every line, not an array
    std::function<QVariant(const QVariant &)> Fix;  // applied to every value read
    std::function<bool(const TBatchMethod &)> SavedIf;  // the row is written only when true
    bool SavedIfJsonOnly = false;  // SavedIf holds for the JSON form only
    std::function<QVariant(const TBatchMethod &)> LegacyGet;  // the legacy form stores this, not Get

    TMethodField &NoLegacy(bool Resets = false)
    {
        Legacy = false;
        LegacyResets = Resets;
        return *this;
    }
    TMethodField &LineBreaks()
    {
        LegacyLineBreaks = true;
        return *this;
    }
    TMethodField &AsText()
    {
        LinesAsText = true;
        return *this;
    }
    TMethodField &Fixed(std::function<QVariant(const QVariant &)> F)
    {
        Fix = std::move(F);
        return *this;
    }
    // An empty text read, in either form, stands for Text.
    TMethodField &EmptyAs(const QString &Text)
    {
        Fix = [Text](const QVariant &V) { return V.toString().isEmpty() ? QVariant(Text) : V; };
        return *this;
    }
    TMethodField &OnlyIf(std::function<bool(const TBatchMethod &)> F, bool JsonOnly = false)
    {
        SavedIf = std::move(F);
        SavedIfJsonOnly = JsonOnly;
        return *this;
    }
    TMethodField &LegacyStores(std::function<QVariant(const TBatchMethod &)> F)
    {
        LegacyGet = std::move(F);
        return *this;
    }

    // Reads and writes the row on Method.
    void LoadJSON(TBatchMethod &Method, const nlohmann::ordered_json &Object) const;
    void SaveJSON(const TBatchMethod &Method, nlohmann::ordered_json &Object) const;
    void LoadLegacy(TBatchMethod &Method, const QStringList &List) const;
    void SaveLegacy(const TBatchMethod &Method, QStringList &List) const;
};

using TMethodFields = std::vector<TMethodField>;

// The row of Key in Fields, or null.
const TMethodField *FindMethodField(const TMethodFields &Fields, QStringView Key);

// --- Rows on members of a method class M

inline TMethodField MakeMethodField(const char *Key, TFieldKind Kind, const QVariant &Default,
    std::function<QVariant(const TBatchMethod &)> Get, std::function<void(TBatchMethod &, const QVariant &)> Set)
{
    TMethodField field;
    field.Key = Key;
    field.Kind = Kind;
    field.Default = Default;
    field.Get = std::move(Get);
    field.Set = std::move(Set);
    return field;
}

template <class M> TMethodField BoolField(const char *Key, bool M::*Member, bool Default = false)
{
    return MakeMethodField(
        Key, TFieldKind::Bool, Default,
        [Member](const TBatchMethod &Method) { return QVariant(static_cast<const M &>(Method).*Member); },
        [Member](TBatchMethod &Method, const QVariant &V) { static_cast<M &>(Method).*Member = V.toBool(); });
}

template <class M> TMethodField IntField(const char *Key, qint32 M::*Member, qint32 Default)
{
    return MakeMethodField(
        Key, TFieldKind::Int, Default,
        [Member](const TBatchMethod &Method) { return QVariant(static_cast<const M &>(Method).*Member); },
        [Member](TBatchMethod &Method, const QVariant &V) { static_cast<M &>(Method).*Member = V.toInt(); });
}

template <class M> TMethodField TextField(const char *Key, QString M::*Member)
{
    return MakeMethodField(
        Key, TFieldKind::Text, QString(),
        [Member](const TBatchMethod &Method) { return QVariant(static_cast<const M &>(Method).*Member); },
        [Member](TBatchMethod &Method, const QVariant &V) { static_cast<M &>(Method).*Member = V.toString(); });
}

template <class M> TMethodField LinesField(const char *Key, QStringList M::*Member)
{
    return MakeMethodField(
        Key, TFieldKind::Lines, QStringList(),
        [Member](const TBatchMethod &Method) { return QVariant(static_cast<const M &>(Method).*Member); },
        [Member](TBatchMethod &Method, const QVariant &V) { static_cast<M &>(Method).*Member = V.toStringList(); });
}

// A choice stored as key text: ToText and FromText are the type's own
// (FromText raises the type's error for a text outside the set). Default is
// the text a missing key reads as.
template <class M, class V, class TTo, class TFrom>
TMethodField ChoiceField(const char *Key, V M::*Member, TTo ToText, TFrom FromText, const QString &Default = QString())
{
    return MakeMethodField(
        Key, TFieldKind::Choice, Default,
        [Member, ToText](
            const TBatchMethod &Method) { return QVariant(QString(ToText(static_cast<const M &>(Method).*Member))); },
        [Member, FromText](TBatchMethod &Method, const QVariant &Value) {
            static_cast<M &>(Method).*Member = FromText(Value.toString());
        });
}
