#pragma once

// The new-case method: changes the letter case of the working text of each
// item (small letters, capitals, inverted or title case) for the whole
// text, its first letter, the first letter of every word, the occurrences
// of a pattern, or a range of positions. Word boundaries and the title-case
// exceptions come from the settings ("rename.wordseparator",
// "rename.titlecaseexceptions").
//
// First letters are whole characters: a word starting with an accented
// letter gets its accented capital.

#include "platform/Exceptions.h"
#include "engine/BatchMethod.h"

#include <QString>
#include <QtGlobal>

enum class TNewCaseType : quint8
{
    Lower = 0,    // "lower"
    Upper = 1,    // "upper"
    Inverse = 2,  // "inverse"
    Title = 3     // "title"
};

enum class TNewCaseLocation : quint8
{
    All = 0,              // "all"
    FirstLetter = 1,      // "firstletter"
    FirstLetterWord = 2,  // "firstletter_word"
    Pattern = 3,          // "pattern"
    Position = 4          // "position"
};

// "Unknown NewCaseType (%d)", "NewCaseType not recognized (%s)",
// "CaseType not recognized (%s)", ...
class ENewCaseError : public ENimbrelException
{
public:
    using ENimbrelException::ENimbrelException;
};

QString NewCaseTypeToStr(TNewCaseType Value);
// Lower-cases the text; an empty text gives Lower.
TNewCaseType StrToNewCaseType(const QString &Text);
QString NewCaseLocationToStr(TNewCaseLocation Value);
// Lower-cases the text; an empty text gives All.
TNewCaseLocation StrToNewCaseLocation(const QString &Text);
// The combined key "casetype" of older method sets ("uppercase_firstletter"
// ...); an empty text reads as "lowercase".
void CaseTypeToNewCase(const QString &Text, TNewCaseType &Type, TNewCaseLocation &Location);

// The case change of a whole text by Type (title case by the settings' word
// separators and exceptions).
QString ChangeCase(const QString &Text, TNewCaseType Type);

class TBatchMethodNewCase : public TBatchMethod
{
public:
    TBatchMethodNewCase() = default;

    void Apply(const TRenInfoList &Items, bool Test) override;
    void LoadFromStrings(const QStringList &List) override;
    void SaveToStrings(QStringList &List) const override;
    QString GetTagText() const override { return QString(); }
    void LoadFromJSON(const nlohmann::ordered_json &Object) override;
    QStringList OtherJsonKeys() const override { return {QStringLiteral("casetype")}; }
    const TMethodFields &Fields() const override;

    TNewCaseType NewCaseType = TNewCaseType::Lower;
    TNewCaseLocation NewCaseLocation = TNewCaseLocation::All;
    TApplyTo ApplyTo = TApplyTo::Name;
    QString Pattern;                  // location "pattern"; tags allowed
    bool RegularExpressions = false;  // Pattern is a regular expression
    QString PosStart;                 // location "position": a number or a text to find; no tags
    QString PosCount;                 // a number or a text whose distance from the start counts
};
