#pragma once

// The trim method: removes the characters of a set from the start, the end,
// both ends or everywhere in the working text of each item; with an
// inverted set it keeps only the characters of the set at those places.
//
// The set is tested by whole characters (code points), so a character from
// U+0080 on is never cut into bytes; for sets below U+0080 this gives the
// same result as a byte-wise test. Without CaseSensitive only the letters
// A to Z are folded.

#include "platform/Exceptions.h"
#include "engine/BatchMethod.h"

#include <QString>
#include <QtGlobal>

enum class TTrimLocation : quint8
{
    StartAndEnd = 0,  // "start_and_end"
    Start = 1,        // "start"
    End = 2,          // "end"
    All = 3           // "all"
};

// "Unknown Location (%d)", "Location not recognized (%s)".
class ETrimError : public ENimbrelException
{
public:
    using ENimbrelException::ENimbrelException;
};

QString TrimLocationToStr(TTrimLocation Value);
// Lower-cases the text; an empty text gives StartAndEnd.
TTrimLocation StrToTrimLocation(const QString &Text);

// The set a method reads when its stored set is empty or missing.
inline constexpr const char *DefaultTrimCharacters = " .,_-";

// Text trimmed by the rules of the method.
QString TrimText(const QString &Text, const QString &Characters, TTrimLocation Location, bool CaseSensitive,
                 bool InverseMatch);

class TBatchMethodTrim : public TBatchMethod
{
public:
    TBatchMethodTrim() = default;

    void Apply(const TRenInfoList &Items, bool Test) override;
    const TMethodFields &Fields() const override;
    QString GetTagText() const override { return QString(); }

    // The set; read empty or missing as DefaultTrimCharacters. A new method
    // holds that set too, so it trims the same after a save and a load.
    QString Characters = QString::fromLatin1(DefaultTrimCharacters);
    TTrimLocation Location = TTrimLocation::StartAndEnd;
    TApplyTo ApplyTo = TApplyTo::Name;
    bool CaseSensitive = false;
    bool InverseMatch = false;   // trim what is not in the set
};
