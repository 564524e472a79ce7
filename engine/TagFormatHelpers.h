#pragma once

// Formatting routines shared by the date, time and number tags.

#include "core/StuffDates.h"
#include "platform/Exceptions.h"
#include "platform/Types.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// A tag parameter that cannot be used (not a number, an offset out of range).
// The tag parser catches it: the item gets "Invalid tag" and the tag stays.
class ETagError : public ENimbrelException
{
public:
    using ENimbrelException::ENimbrelException;
};

// One date-time value taken apart. DayOfWeek: 1 = Monday to 7 = Sunday.
struct TTagDateParts
{
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
    int DayOfWeek = 0;
};

// Day count <-> parts. Values keep the day-count convention for dates before
// 1899-12-30 (the integer part is the day, the fraction the time of day).
TTagDateParts DecodeTagDate(TDateTime Value);
TDateTime EncodeTagDate(const QDate &Date, qint64 MsecOfDay);

// The date text of the date and time tags: the first parameter is the
// pattern (else DefaultPattern), the second may move the date ("+1d").
// Empty for a date of 0 or less.
QString FormatTagDate(TDateTime Value, const QStringList &Params, const QString &DefaultPattern);

// The last date value taken apart, so that the tags of one item that show
// the same date decode it once.
class TDatePartsMemo
{
public:
    // DecodeDateTimeParts, remembered for the last value.
    bool Decode(TDateTime Value, TDateTimeParts &Parts);

private:
    bool FHas = false, FValid = false;
    TDateTime FValue = 0;
    TDateTimeParts FParts;
};

// The date pattern of one date tag of a prepared pattern, read on first use.
struct TTagDateFormat
{
    bool Ready = false;
    bool Fixed = false;  // plain codes only: no general formatter
    QString Pattern;  // in lower case
    TFixedDateFormat Format;
};

// FormatTagDate appended to Out (the same text), the pattern kept in Format:
// Params and DefaultPattern must be the same at every call with one Format.
void AppendTagDate(QString &Out, TDateTime Value, const QStringList &Params, const QString &DefaultPattern,
    TTagDateFormat &Format, TDatePartsMemo &Memo);

// Moves Value by every parameter that begins with '+' or '-'.
TDateTime ApplyDateOffsets(TDateTime Value, const QStringList &Params, QChar DefaultUnit);

// Applies one offset text such as "+1d+2h"; DefaultUnit may be QChar() (none).
// Throws ETagError when an amount is absurdly large or the result leaves
// the years 1 to 9999.
TDateTime ParseDateOffset(TDateTime Value, const QString &Offset, QChar DefaultUnit);

// Adds Sign * Amount of Unit to Value; nothing when Amount is below 1.
TDateTime ApplyDateOffset(TDateTime Value, qint64 Amount, int Sign, QChar Unit);

// Two digits, or one when the first parameter is one character long.
QString FormatPaddedNumber(qint64 Number, const QStringList &Params);

// The year; a two-character first parameter (not an offset) keeps the last two digits.
QString FormatYear(int Year, const QStringList &Params);

// "0", "00", or names ("Xxxx", "XX", "xx", ...) from the catalogue.
QString FormatDayName(TDateTime Value, const QStringList &Params);
QString FormatMonthName(int Month, const QStringList &Params);

// Decimal, zero-padded to as many digits as the first parameter has characters.
QString FormatNumberParam(qint64 Number, const QStringList &Params);
