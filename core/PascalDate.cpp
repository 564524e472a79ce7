/*
 * Converts between day-count values and calendar dates, and writes them as text by a Pascal-style
 * pattern. Split and Combine hold the rules for range, rounding and negative values, and most
 * conversions go through them or repeat their sign rule. The formatter decodes a value once into
 * TParts, then Format walks the pattern and calls itself for the short and long formats named in
 * the settings. Names come from the settings or, failing that, from the message catalogue.
 */
#include "core/PascalDate.h"

#include "core/lang.h"

#include <QLocale>
#include <QTime>
#include <QTimeZone>
#include <cmath>
#include <string>

namespace {

constexpr qint64 MsPerDay = 86400000;
constexpr qint64 FirstDay = -693593;   // 0001-01-01
constexpr qint64 LastDay = 2958465;    // 9999-12-31

// Built on first use, so it is ready even when called while other static objects are being set up.
const QDate &DayZero()
{
    static const QDate zero(1899, 12, 30);
    return zero;
}

// Day number and milliseconds into that day; false when out of range.
bool Split(TDateTime v, qint64 &day, qint64 &ms)
{
    // The range is tested on the double, since converting a NaN or an oversized value to an
    // integer is undefined. These bounds are a little wide; the check on the final day number
    // settles the edges after rounding.
    if (!std::isfinite(v) || v < double(FirstDay) - 1.0 || v >= double(LastDay) + 1.0)
        return false;
    if (v >= 0) {
        // Rounding the whole value lets the time carry into the next day: 1.9999999999 becomes
        // 172800000 ms, which is day 2 at 00:00.
        const qint64 total = std::llround(v * MSecsPerDay);
        day = total / MsPerDay;
        ms = total % MsPerDay;
    } else {
        double whole = 0;
        // modf cuts towards zero, so -1.25 splits into day -1 and 0.25 of a day, which is
        // 1899-12-29 06:00. Flooring would give day -2 instead.
        const double frac = std::modf(v, &whole);
        day = qint64(whole);
        ms = std::llround(-frac * MSecsPerDay);
        // A fraction that rounds up to a full day is held at 23:59:59.999 of the same day rather
        // than carried over.
        if (ms >= MsPerDay)
            ms = MsPerDay - 1;
    }
    return day >= FirstDay && day <= LastDay;
}

// The inverse of Split. Before day 0 the time is subtracted: day -1 at 06:00 is -1.25, whereas
// adding would give -0.75, which Split reads as day 0 at 18:00.
TDateTime Combine(qint64 day, qint64 ms)
{
    const double t = double(ms) / MSecsPerDay;
    return day >= 0 ? double(day) + t : double(day) - t;
}

} // namespace

qint64 DateToDayNumber(const QDate &Date)
{
    return DayZero().daysTo(Date);
}

QDate DayNumberToDate(qint64 Day)
{
    return DayZero().addDays(Day);
}

bool IsValidDateTime(TDateTime Value)
{
    qint64 d, ms;
    return Split(Value, d, ms);
}

QDate DateTimeToQDate(TDateTime Value)
{
    qint64 d, ms;
    if (!Split(Value, d, ms))
        return QDate();
    return DayNumberToDate(d);
}

QDateTime DateTimeToQDateTime(TDateTime Value)
{
    qint64 d, ms;
    if (!Split(Value, d, ms))
        return QDateTime();
    return QDateTime(DayNumberToDate(d), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::LocalTime);
}

TDateTime QDateToDateTime(const QDate &Value)
{
    // The 0 returned for an invalid date is also the value of 1899-12-30, so the result alone
    // cannot tell the two apart.
    if (!Value.isValid())
        return 0;
    return double(DateToDayNumber(Value));
}

TDateTime QDateTimeToDateTime(const QDateTime &Value)
{
    if (!Value.isValid())
        return 0;
    // The date and time fields are read as they stand, so a value in UTC or another zone must be
    // turned into local time first.
    const QDateTime local = Value.timeSpec() == Qt::LocalTime ? Value : Value.toLocalTime();
    const qint64 day = DateToDayNumber(local.date());
    // QDate reaches far beyond the years 1 to 9999, and the shift to local time can itself cross
    // either end.
    if (day < FirstDay || day > LastDay)
        return 0;
    return Combine(day, local.time().msecsSinceStartOfDay());
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Today()
{
    return QDateToDateTime(QDate::currentDate());
}

bool IsLeapYear(int Year)
{
    return QDate::isLeapYear(Year);
}

int DaysInAMonth(int Year, int Month)
{
    if (Month < 1 || Month > 12 || Year < 1 || Year > 9999)
        return 0;
    return QDate(Year, Month, 1).daysInMonth();
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Value)
{
    // The year and month are tested before DaysInAMonth is asked. On failure Value is left
    // untouched, as in the other TryEncode functions.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInAMonth(Year, Month))
        return false;
    Value = double(DateToDayNumber(QDate(Year, Month, Day)));
    return true;
}

bool TryEncodeTime(int Hour, int Minute, int Second, int MilliSecond, TDateTime &Value)
{
    if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59
        || MilliSecond < 0 || MilliSecond > 999)
        return false;
    // The parts are gathered into whole milliseconds before the single division: 18:00 is 64800000
    // ms, giving 0.75.
    Value = double(((qint64(Hour) * 60 + Minute) * 60 + Second) * 1000 + MilliSecond) / MSecsPerDay;
    return true;
}

bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond,
                       TDateTime &Value)
{
    TDateTime d, t;
    if (!TryEncodeDate(Year, Month, Day, d) || !TryEncodeTime(Hour, Minute, Second, MilliSecond, t))
        return false;
    // The same sign rule as in Combine, so that Split can read the result back.
    Value = d >= 0 ? d + t : d - t;
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day)
{
    TDateTime v;
    if (!TryEncodeDate(Year, Month, Day, v))
        throw EConvertError("Invalid argument to date encode");
    return v;
}

TDateTime EncodeTime(int Hour, int Minute, int Second, int MilliSecond)
{
    TDateTime v;
    if (!TryEncodeTime(Hour, Minute, Second, MilliSecond, v))
        throw EConvertError("Invalid argument to time encode");
    return v;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond)
{
    TDateTime v;
    if (!TryEncodeDateTime(Year, Month, Day, Hour, Minute, Second, MilliSecond, v))
        throw EConvertError("Invalid argument to date encode");
    return v;
}

bool DecodeDateTime(TDateTime Value, int &Year, int &Month, int &Day, int &Hour, int &Minute, int &Second,
                    int &MilliSecond)
{
    qint64 d, ms;
    if (!Split(Value, d, ms)) {
        Year = Month = Day = Hour = Minute = Second = MilliSecond = 0;
        return false;
    }
    DayNumberToDate(d).getDate(&Year, &Month, &Day);
    // The milliseconds are peeled off from the smallest unit up: 45296789 leaves 789 ms, then
    // 45296 s leaves 56 s, then 754 minutes leave 34, and 12 hours remain.
    MilliSecond = int(ms % 1000);
    ms /= 1000;
    Second = int(ms % 60);
    ms /= 60;
    Minute = int(ms % 60);
    Hour = int(ms / 60);
    return true;
}

bool DecodeDate(TDateTime Value, int &Year, int &Month, int &Day)
{
    int h, n, s, z;
    return DecodeDateTime(Value, Year, Month, Day, h, n, s, z);
}

bool DecodeTime(TDateTime Value, int &Hour, int &Minute, int &Second, int &MilliSecond)
{
    int y, m, d;
    return DecodeDateTime(Value, y, m, d, Hour, Minute, Second, MilliSecond);
}

int DayOfTheWeek(TDateTime Value)
{
    const QDate d = DateTimeToQDate(Value);
    return d.isValid() ? d.dayOfWeek() : 0;
}

TDateTime IncMonth(TDateTime Value, int Months)
{
    qint64 day, ms;
    if (!Split(Value, day, ms))
        return Value;
    int y, m, d;
    DayNumberToDate(day).getDate(&y, &m, &d);
    // Months are counted as one running number with January as 0. For 31 January 2024 plus one
    // month, total is 24289, so ny is 2024, nm is 2 and the day is cut from 31 to 29.
    const qint64 total = qint64(y) * 12 + (m - 1) + Months;
    // Division that rounds down for negative totals too: -1 gives year -1 and month 12, where
    // plain division would give year 0 and month 0.
    const qint64 ny = total >= 0 ? total / 12 : -((-total + 11) / 12);
    const int nm = int(total - ny * 12) + 1;
    // A result outside the supported years returns the value unchanged, so the caller gets no sign
    // that nothing was added.
    if (ny < 1 || ny > 9999)
        return Value;
    const int nd = std::min(d, DaysInAMonth(int(ny), nm));
    return Combine(DateToDayNumber(QDate(int(ny), nm, nd)), ms);
}

TDateTime IncYear(TDateTime Value, int Years)
{
    // Keeps Years * 12 within an int. Larger steps would leave the years 1 to 9999 from any valid
    // start anyway.
    if (Years > 10000 || Years < -10000)
        return Value;
    return IncMonth(Value, Years * 12);
}

qint64 DateTimeToUnix(TDateTime Value)
{
    // The 0 for an invalid value is also the answer for 1970-01-01 00:00.
    if (!IsValidDateTime(Value))
        return 0;
    return std::llround((Value - UnixDateDelta) * 86400.0);
}

TDateTime UnixToDateTime(qint64 Seconds)
{
    return double(Seconds) / 86400.0 + UnixDateDelta;
}

// ---------------------------------------------------------------------------
// Pascal-style formatter

namespace {

// Only ASCII letters can be format letters; Format copies other letters as plain text.
inline bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

inline char16_t Upper(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') ? char16_t(u - 32) : u;
}

bool MatchesAt(const QString &p, qsizetype i, QLatin1StringView word)
{
    return p.size() - i >= word.size() && QStringView(p).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Index just past a quoted literal that starts at i (or the end when the
// quote is never closed).
qsizetype SkipQuote(const QString &p, qsizetype i)
{
    // Only the same kind of quote closes a literal, so an apostrophe may stand inside double
    // quotes.
    const qsizetype close = p.indexOf(p.at(i), i + 1);
    return close < 0 ? p.size() : close + 1;
}

// A 12-hour clock is asked for by an am/pm form anywhere after the hour.
bool HasAmPmAfter(const QString &p, qsizetype i)
{
    while (i < p.size()) {
        const QChar c = p.at(i);
        if (c == u'"' || c == u'\'') {
            i = SkipQuote(p, i);
            continue;
        }
        if (Upper(c) == u'A'
            && (MatchesAt(p, i, QLatin1StringView("am/pm")) || MatchesAt(p, i, QLatin1StringView("a/p"))
                || MatchesAt(p, i, QLatin1StringView("ampm"))))
            return true;
        ++i;
    }
    return false;
}

// The next format letter after i, skipping separators and quoted text.
char16_t NextLetter(const QString &p, qsizetype i)
{
    while (i < p.size()) {
        const QChar c = p.at(i);
        if (c == u'"' || c == u'\'') {
            i = SkipQuote(p, i);
            continue;
        }
        if (IsAsciiLetter(c))
            return Upper(c);
        ++i;
    }
    // Zero equals no format letter, so callers can compare the result without a separate test for
    // the end.
    return 0;
}

// The decoded value, shared by the nested Format calls. HasTime lets the letter c leave out the
// time at midnight.
struct TParts
{
    int Year, Month, Day, Hour, Minute, Second, MSec, DayOfWeek;
    bool HasTime;
};

// Width is a minimum: longer numbers are written in full, not cut.
QString Padded(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// The fallback is decided for each name: a list holding three months serves January to March, and
// the catalogue supplies the rest. The index counts from 1.
QString NameFrom(const QStringList &list, int index1, const char *entry)
{
    if (list.size() >= index1 && index1 >= 1)
        return list.at(index1 - 1);
    return LangText(entry);
}

QString MonthName(const TPascalFormatSettings &fs, int month, bool longName)
{
    // The key is zero-padded with the length last, as in "month_03_long"; the day keys put the
    // length before an unpadded number, as in "day_long_3".
    const std::string entry = "month_" + std::string(month < 10 ? "0" : "") + std::to_string(month)
                              + (longName ? "_long" : "_short");
    return NameFrom(longName ? fs.LongMonthNames : fs.ShortMonthNames, month, entry.c_str());
}

QString DayName(const TPascalFormatSettings &fs, int dayOfWeek, bool longName)
{
    const std::string entry = std::string(longName ? "day_long_" : "day_short_") + std::to_string(dayOfWeek);
    return NameFrom(longName ? fs.LongDayNames : fs.ShortDayNames, dayOfWeek, entry.c_str());
}

void Format(QString &out, const QString &p, const TParts &t, const TPascalFormatSettings &fs, int depth)
{
    // The caller's pattern runs at depth 0 and settings formats at 1 and 2; a reference nested
    // deeper writes nothing.
    if (depth > 2)   // settings formats may name each other; stop the loop
        return;
    // The last format letter handled in this call. Separators and quoted text leave it alone,
    // which is how the mm in "hh:mm" still sees the hour; a nested format starts afresh.
    char16_t last = 0;
    qsizetype i = 0;
    while (i < p.size()) {
        const QChar c = p.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype end = SkipQuote(p, i);
            // The end is pulled back by one only when a closing quote is there. An unclosed
            // literal keeps its last character, and a lone quote at the end of the pattern writes
            // nothing.
            const qsizetype stop = (end <= p.size() && end > i + 1 && p.at(end - 1) == c) ? end - 1 : end;
            out += QStringView(p).mid(i + 1, stop - i - 1);
            i = end;
            continue;
        }
        if (c == u'/') {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == u':') {
            out += fs.TimeSeparator;
            ++i;
            continue;
        }
        if (!IsAsciiLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        const char16_t u = Upper(c);
        // The am/pm forms mix different letters, so they are matched as words before runs of one
        // letter are counted.
        if (u == u'A') {
            if (MatchesAt(p, i, QLatin1StringView("am/pm"))) {
                // The text is copied from the pattern to keep its letter case: at 15:00 "AM/PM"
                // gives "PM" and "am/pm" gives "pm".
                out += t.Hour >= 12 ? QStringView(p).mid(i + 3, 2) : QStringView(p).mid(i, 2);
                i += 5;
            } else if (MatchesAt(p, i, QLatin1StringView("a/p"))) {
                out += t.Hour >= 12 ? p.at(i + 2) : p.at(i);
                i += 3;
            } else if (MatchesAt(p, i, QLatin1StringView("ampm"))) {
                out += t.Hour >= 12 ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            last = u;
            continue;
        }
        qsizetype count = 1;
        while (i + count < p.size() && Upper(p.at(i + count)) == u)
            ++count;
        char16_t token = u;
        switch (u) {
        case u'Y':
            out += count <= 2 ? Padded(t.Year % 100, 2) : Padded(t.Year, 4);
            break;
        case u'M':
            // In "hh:mm" the previous letter is H and in "mm:ss" the next is S, so both mean
            // minutes; in "yyyy-mm-dd" neither holds and mm is the month. Three or more letters
            // always mean the month name.
            if (count <= 2 && (last == u'H' || NextLetter(p, i + count) == u'S')) {
                token = u'N';
                out += count == 1 ? QString::number(t.Minute) : Padded(t.Minute, 2);
            } else if (count <= 2) {
                out += count == 1 ? QString::number(t.Month) : Padded(t.Month, 2);
            } else {
                out += MonthName(fs, t.Month, count >= 4);
            }
            break;
        case u'D':
            switch (count) {
            case 1: out += QString::number(t.Day); break;
            case 2: out += Padded(t.Day, 2); break;
            case 3: out += DayName(fs, t.DayOfWeek, false); break;
            case 4: out += DayName(fs, t.DayOfWeek, true); break;
            case 5: Format(out, fs.ShortDateFormat, t, fs, depth + 1); break;
            default: Format(out, fs.LongDateFormat, t, fs, depth + 1); break;
            }
            break;
        case u'H': {
            int h = t.Hour;
            // Only the rest of this pattern is searched, so an am/pm form placed before the hour,
            // or in the pattern that led here, does not change the clock. Hour 0 becomes 12 and 13
            // becomes 1.
            if (HasAmPmAfter(p, i + count)) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += count == 1 ? QString::number(h) : Padded(h, 2);
            break;
        }
        case u'N':
            out += count == 1 ? QString::number(t.Minute) : Padded(t.Minute, 2);
            break;
        case u'S':
            out += count == 1 ? QString::number(t.Second) : Padded(t.Second, 2);
            break;
        case u'Z':
            // One or two letters write the plain number: 7 ms is "7" with z and "007" with zzz.
            out += count < 3 ? QString::number(t.MSec) : Padded(t.MSec, 3);
            break;
        case u'T':
            Format(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, t, fs, depth + 1);
            break;
        case u'C':
            Format(out, fs.ShortDateFormat, t, fs, depth + 1);
            if (t.HasTime) {
                out += QLatin1Char(' ');
                Format(out, fs.LongTimeFormat, t, fs, depth + 1);
            }
            break;
        default:
            // A run of letters with no meaning here is copied whole, in its own case.
            out += QStringView(p).mid(i, count);
            break;
        }
        last = token;
        i += count;
    }
}

} // namespace

TPascalFormatSettings LocaleFormatSettings()
{
    TPascalFormatSettings fs;
    const QLocale loc;
    // the first character of the short formats that is no letter or quote
    auto separator = [](const QString &format, QChar fallback) {
        // For a short date format such as "dd.MM.yyyy" this finds '.'; spaces are passed over, and
        // the default separator stays when nothing else is found.
        for (QChar c : format)
            if (!c.isLetter() && c != u'\'' && c != u'"' && c != u' ')
                return c;
        return fallback;
    };
    fs.DateSeparator = separator(loc.dateFormat(QLocale::ShortFormat), fs.DateSeparator);
    fs.TimeSeparator = separator(loc.timeFormat(QLocale::ShortFormat), fs.TimeSeparator);
    if (!loc.amText().isEmpty())
        fs.TimeAMString = loc.amText();
    if (!loc.pmText().isEmpty())
        fs.TimePMString = loc.pmText();
    return fs;
}

QString FormatDateTimePascal(const QString &Pattern, TDateTime Value, const TPascalFormatSettings &Settings)
{
    TParts t{};
    if (!DecodeDateTime(Value, t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.MSec))
        return QString();
    // Asked after decoding has succeeded, so the day is 1 to 7 and fits the name lists.
    t.DayOfWeek = DayOfTheWeek(Value);
    // Judged on the rounded parts, so a fraction under half a millisecond past midnight counts as
    // no time.
    t.HasTime = t.Hour || t.Minute || t.Second || t.MSec;
    QString out;
    Format(out, Pattern, t, Settings, 0);
    return out;
}
