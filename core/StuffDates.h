#pragma once

#include "platform/Types.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <vector>

// Date texts of undo files, date columns and date tags, and play-time texts.

// "yyyy-mm-dd hh:nn:ss" (undo files, script values). Empty for a value
// outside the years 1 to 9999.
QString FormatDateTimeISO(TDateTime Value);
// The same form, for the date columns and the undo window.
QString FormatDateTimeText(TDateTime Value);

// Exactly 19 characters, fields at the fixed positions of
// "yyyy-mm-dd hh:nn:ss" (separators not tested); any other length gives 0.
// Non-digits or an impossible date raise EConvertError (core/PascalDate.h).
TDateTime ParseISODateTime(const QString &Text);

// 19 or more characters: a leading "utc" (any case) marks UTC, the rest is
// trimmed and read at the fixed positions above (EXIF "2024:05:01 10:11:12"
// works); a UTC value is converted to local time. Shorter or malformed texts
// give 0 (no date); never raises.
TDateTime ParseDateTimeText(const QString &Text);

// A date value taken apart the way FormatDateTimePascal does (core/PascalDate.h).
struct TDateTimeParts
{
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};
// False (all zeros) for a value outside the years 1 to 9999.
bool DecodeDateTimeParts(TDateTime Value, TDateTimeParts &Parts);

// A date pattern of plain numeric codes (y yy yyyy, m mm, d dd, h hh, n nn,
// s ss, z zzz, '/' and ':' and any other character or letter copied),
// compiled once and then written for many values with the same text as
// FormatDateTimePascal and the default separators. Names (mmm, ddd), the
// composite codes (ddddd, t, c), am/pm and quoted text are not plain: Compile
// refuses them and the caller takes the general formatter.
class TFixedDateFormat
{
public:
    // False when Pattern (already in lower case) needs the general formatter.
    bool Compile(QStringView Pattern);
    void AppendTo(QString &Out, const TDateTimeParts &Parts) const;

private:
    enum TKind : unsigned char
    {
        fkText,
        fkYear2,
        fkYear4,
        fkMonth1,
        fkMonth2,
        fkDay1,
        fkDay2,
        fkHour1,
        fkHour2,
        fkMinute1,
        fkMinute2,
        fkSecond1,
        fkSecond2,
        fkMsec1,
        fkMsec3
    };
    struct TStep
    {
        TKind Kind = fkText;
        qsizetype From = 0, Length = 0;  // fkText: the piece of FText
    };
    std::vector<TStep> FSteps;
    QString FText;
};

// Integer split of a play time in milliseconds.
void MillisecondsToHMS(qint64 Milliseconds, qint64 &Hours, qint64 &Minutes, qint64 &Seconds);
// "1hr, 5min, 3sec", "2mins, 5sec", "5secs", "" for all zero.
QString DurationToText(qint64 Hours, qint64 Minutes, qint64 Seconds);
