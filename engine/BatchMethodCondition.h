#pragma once

// The condition every rename method owns: a test on one text of an item that
// decides whether the method changes the item at all. An inactive condition,
// or one with an empty pattern, lets every item through.

#include "platform/Exceptions.h"
#include "engine/Regex.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <nlohmann/json.hpp>

class TRenInfo;

// The item text tested; JSON texts in brackets.
enum TConditionField : quint8
{
    cfName = 0,           // "name": Name (files without extension)
    cfNewName = 1,        // "newname": NewName with extension
    cfExt = 2,            // "ext": Extension without its dot
    cfNewExt = 3,         // "newext": NewExt without its dot
    cfPath = 4,           // "path": Path with its trailing delimiter
    cfPathAndName = 5,    // "pathandname": Filename
    cfNewPathAndName = 6  // "newpathandname": GetNewFullPath
};

enum TConditionMatchType : quint8
{
    cmContains = 0,       // "contains"
    cmStartsWith = 1,     // "startswith"
    cmEndsWith = 2,       // "endswith"
    cmEquals = 3,         // "equals"
    cmRegex = 4,          // "regex"
    cmLengthShorter = 5,  // "lengthshorter" (UTF-8 bytes)
    cmLengthLonger = 6    // "lengthlonger" (UTF-8 bytes)
};

// "Unknown ConditionField (%s)", "Unknown ConditionMatchType (%d)", ...
class EConditionError : public ENimbrelException
{
public:
    using ENimbrelException::ENimbrelException;
};

// Lower-cases the text first; an empty text gives the first value.
TConditionField ConditionFieldFromString(const QString &Text);
QString ConditionFieldToString(TConditionField Value);
TConditionMatchType ConditionMatchTypeFromString(const QString &Text);
QString ConditionMatchTypeToString(TConditionMatchType Value);

class TBatchMethodCondition
{
public:
    TBatchMethodCondition() = default;
    TBatchMethodCondition(const TBatchMethodCondition &) = delete;
    TBatchMethodCondition &operator=(const TBatchMethodCondition &) = delete;

    // The three setters that rebuild the matcher, in the order the caller sets them.
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    const QString &Pattern() const { return FPattern; }
    void SetPattern(const QString &Value);
    TConditionMatchType MatchType() const { return FMatchType; }
    void SetMatchType(TConditionMatchType Value);

    TConditionField Field() const { return FField; }
    void SetField(TConditionField Value) { FField = Value; }
    bool NotMatching() const { return FNotMatching; }
    void SetNotMatching(bool Value) { FNotMatching = Value; }

    // True when the method may change the item. A regular expression that
    // does not compile, or that gives up on the item's text, gives the item
    // 117 with the reason (first error wins) and answers false, so one bad
    // condition never ends the whole preview.
    bool IsMatch(TRenInfo *Item);

    // The text of Field for the item.
    QString FieldText(const TRenInfo *Item) const;

    void LoadFromJSON(const nlohmann::ordered_json &Object);
    nlohmann::ordered_json SaveToJSON() const;

    // A compiled expression is held (only while active with match type regex).
    bool HasRegex() const { return FRegex != nullptr; }
    qint32 Length() const { return FLength; }

private:
    void Rebuild();

    bool FActive = false;
    QString FPattern;
    TConditionField FField = cfName;
    TConditionMatchType FMatchType = cmContains;
    bool FNotMatching = false;
    std::unique_ptr<TRegex> FRegex;
    qint32 FLength = 0;
    QString FUpperPattern;
    qsizetype FPatternCodePoints = 0;
};
