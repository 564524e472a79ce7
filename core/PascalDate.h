#pragma once

#include "platform/Exceptions.h"
#include "platform/Types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The day-count date value (TDateTime, platform/Types.h) and its conversions.
// Valid values cover the years 1 to 9999; anything else (NaN, infinities,
// far-off numbers) converts to an invalid QDateTime or an empty text, never
// to undefined behaviour. Negative values keep the day count's convention:
// the integer part is the day, the fraction's magnitude the time of day.

// Raised where a text or a date part cannot become a date (conversion error).
class EConvertError : public ENimbrelException
{
public:
    using ENimbrelException::ENimbrelException;
};

constexpr double MSecsPerDay = 86400000.0;
constexpr TDateTime UnixDateDelta = 25569.0;   // 1970-01-01 as a day count

bool IsValidDateTime(TDateTime Value);

// Day numbers: whole days from 1899-12-30, the day 0 of TDateTime. An
// invalid date gives 0; a day outside QDate's range an invalid date.
qint64 DateToDayNumber(const QDate &Date);
QDate DayNumberToDate(qint64 Day);

// Local time both ways. An invalid QDateTime gives 0 (no date).
QDateTime DateTimeToQDateTime(TDateTime Value);
TDateTime QDateTimeToDateTime(const QDateTime &Value);
QDate DateTimeToQDate(TDateTime Value);
TDateTime QDateToDateTime(const QDate &Value);

TDateTime Now();   // current local date and time
TDateTime Today(); // today, time 00:00

// Building and splitting. Encode* raise EConvertError on an impossible
// value; TryEncode* return false instead.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Value);
bool TryEncodeTime(int Hour, int Minute, int Second, int MilliSecond, TDateTime &Value);
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second,
                       int MilliSecond, TDateTime &Value);
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Minute, int Second, int MilliSecond);
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second,
                         int MilliSecond);
// Out-of-range values give all zeros (and false).
bool DecodeDate(TDateTime Value, int &Year, int &Month, int &Day);
bool DecodeTime(TDateTime Value, int &Hour, int &Minute, int &Second, int &MilliSecond);
bool DecodeDateTime(TDateTime Value, int &Year, int &Month, int &Day, int &Hour, int &Minute,
                    int &Second, int &MilliSecond);

int DayOfTheWeek(TDateTime Value);   // 1 = Monday ... 7 = Sunday; 0 when invalid
bool IsLeapYear(int Year);
int DaysInAMonth(int Year, int Month);

// Months added with the day clamped to the target month's last day (so
// 29 February plus a year is 28 February); the time of day stays.
TDateTime IncMonth(TDateTime Value, int Months);
TDateTime IncYear(TDateTime Value, int Years);

// Seconds since 1970-01-01 00:00 of the value read as if it were UTC
// (no time-zone shift), rounded; and back.
qint64 DateTimeToUnix(TDateTime Value);
TDateTime UnixToDateTime(qint64 Seconds);

// What the Pascal-style formatter needs besides the pattern. Empty name
// lists mean the message catalogue's names (month_01_long ..., day_long_1
// ... with 1 = Monday), read at each use so a language switch shows at once.
struct TPascalFormatSettings
{
    QStringList ShortMonthNames, LongMonthNames;   // 12 each, January first
    QStringList ShortDayNames, LongDayNames;       // 7 each, Monday first
    QChar DateSeparator = QLatin1Char('/');         // written for '/'
    QChar TimeSeparator = QLatin1Char(':');         // written for ':'
    QString TimeAMString = QStringLiteral("AM");    // for "ampm"
    QString TimePMString = QStringLiteral("PM");
    QString ShortDateFormat = QStringLiteral("yyyy-mm-dd");    // "ddddd", "c"
    QString LongDateFormat = QStringLiteral("dddd, d mmmm yyyy"); // "dddddd"
    QString ShortTimeFormat = QStringLiteral("hh:nn");         // "t"
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");       // "tt", "c"
};

// The user's locale for the separators and the AM/PM texts; names from the
// catalogue, fixed date and time formats as above.
TPascalFormatSettings LocaleFormatSettings();

// The date and time of Value written by a Pascal-style pattern:
//   y/yy two-digit year, yyy/yyyy four digits; m mm month, mmm mmmm its
//   short and long name; d dd day, ddd dddd day names, ddddd short date,
//   dddddd long date; h hh, n nn, s ss, z zzz; t tt short and long time;
//   c short date and long time; am/pm and a/p (written in the pattern's own
//   letter case), ampm (the settings' texts) switch h to a 12-hour clock;
//   '/' the date separator, ':' the time separator; '...' and "..." literal;
//   m or mm right after h/hh, or followed by s/ss, are minutes.
// Letters are read in any case; every other character is copied. An
// invalid Value gives an empty text.
QString FormatDateTimePascal(const QString &Pattern, TDateTime Value,
                             const TPascalFormatSettings &Settings = TPascalFormatSettings());
