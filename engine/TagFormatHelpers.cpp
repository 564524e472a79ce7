/*
 * Turns day-count dates and plain numbers into the text of tags. A date is split into a whole day
 * and the milliseconds of that day, moved by offset texts, then joined again or formatted. Before
 * day 0 the fraction still counts forward from midnight, so ordinary addition on the raw value
 * gives wrong times there; splitting and joining go through one pair of helpers. Decoded dates are
 * remembered per thread in DecodeTagDate, while AppendTagDate keeps its pattern and parts in
 * objects the caller owns.
 */
#include "engine/TagFormatHelpers.h"

#include "core/CodePoints.h"
#include "core/PascalDate.h"
#include "core/lang.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr qint64 MsPerDay = 86400000;
constexpr qint64 JulianDayOfZero = 2415019; // 1899-12-30

// Larger amounts cannot move any date within the years 1 to 9999 in any unit
// (9999 years are about 3.2e11 seconds); stop reading before they overflow.
constexpr qint64 MaxOffsetAmount = 1000000000000LL;

bool IsOffsetText(const QString &Text)
{
    return !Text.isEmpty() && (Text[0] == u'+' || Text[0] == u'-');
}

QString TrimControl(const QString &Text)
{
    qsizetype Start = 0, End = Text.size();
    while (Start < End && Text[Start].unicode() <= 32)
        ++Start;
    while (End > Start && Text[End - 1].unicode() <= 32)
        --End;
    return Text.mid(Start, End - Start);
}

// Day number and millisecond of that day, the way the day count stores them.
void SplitValue(TDateTime Value, qint64 &Day, qint64 &MsecOfDay)
{
    // Out-of-range values (no real date) decode as day 0 instead of overflowing.
    if (!(std::fabs(Value) < 1e9))
        Value = 0;
    // modf cuts towards zero, and the size of the fraction is the time of day. So -1.25 is day -1
    // at 06:00 (21600000 ms), not day -2 at 18:00.
    double IntPart = 0;
    double Frac = std::modf(Value, &IntPart);
    Day = qint64(IntPart);
    MsecOfDay = std::llround(std::fabs(Frac) * double(MsPerDay));
    // Rounding can reach a full day: 1.999999999999 gives 86400000 ms, which becomes midnight of
    // day 2. Without this step the hour would come out as 24.
    if (MsecOfDay >= MsPerDay) {
        MsecOfDay -= MsPerDay;
        Day += 1;
    }
}

// The inverse of SplitValue: before day 0 the time is subtracted, so day -1 with 21600000 ms gives
// -1.25 again.
TDateTime JoinValue(qint64 Day, qint64 MsecOfDay)
{
    const double Time = double(MsecOfDay) / double(MsPerDay);
    return Day >= 0 ? double(Day) + Time : double(Day) - Time;
}

qint64 MinDay()
{
    return DateToDayNumber(QDate(1, 1, 1));
}
qint64 MaxDay()
{
    return DateToDayNumber(QDate(9999, 12, 31));
}

[[noreturn]] void ThrowOutOfRange()
{
    throw ETagError("Date offset out of range");
}

QString FormatNamePart(int Number, const QString &Format, const char *LongKey, const char *ShortKey)
{
    if (Format == u"0")
        return QString::number(Number);
    if (Format == u"00")
        return QStringLiteral("%1").arg(Number, 2, 10, QChar(u'0'));
    // A format that is neither a number form nor begins with x or X gives the empty text.
    if (Format.isEmpty() || (Format[0] != u'x' && Format[0] != u'X'))
        return QString();
    // Length picks the name and the first two characters pick the case. For March, "Xxxx" reads
    // month_03_long with a capital first letter, and "XX" reads month_03_short in capitals. "xX"
    // or a single "x" leaves the catalogue's spelling.
    const std::string Key = std::string(CodePointLength(Format) >= 4 ? LongKey : ShortKey);
    QString Name = LangText(Key);
    const QStringView Head = QStringView(Format).left(2);
    if (Head == u"xx")
        Name = Name.toLower();
    else if (Head == u"XX")
        Name = Name.toUpper();
    else if (Head == u"Xx" && !Name.isEmpty())
        Name = Name.left(1).toUpper() + Name.mid(1).toLower();
    return Name;
}

// An offset in first place is no format, so "+1d" falls back to "00". The date is not moved here;
// callers pass one already shifted.
QString NameFormat(const QStringList &Params)
{
    if (Params.isEmpty() || IsOffsetText(Params[0]))
        return QStringLiteral("00");
    return Params[0];
}

} // namespace

TTagDateParts DecodeTagDate(TDateTime Value)
{
    // The part tags of one item ("<year modified>-<month modified>") ask for
    // the same value one after another: take it apart once.
    thread_local TDateTime LastValue = 0;
    thread_local TTagDateParts LastParts;
    // LastValue starts at 0, which is itself a real date value. Without this flag a first call
    // with 0 would return the empty parts.
    thread_local bool HasLast = false;
    if (HasLast && Value == LastValue)
        return LastParts;
    qint64 Day = 0, Msec = 0;
    SplitValue(Value, Day, Msec);
    TTagDateParts Parts;
    const QDate Date = DayNumberToDate(Day);
    // For a day without a valid date, year, month, day and weekday stay 0, while the time is still
    // filled in.
    if (Date.isValid()) {
        Parts.Year = Date.year();
        Parts.Month = Date.month();
        Parts.Day = Date.day();
        Parts.DayOfWeek = Date.dayOfWeek();
    }
    // For example, 45296789 ms is 12:34:56.789.
    Parts.Hour = int(Msec / 3600000);
    Parts.Minute = int(Msec / 60000 % 60);
    Parts.Second = int(Msec / 1000 % 60);
    Parts.MilliSecond = int(Msec % 1000);
    LastValue = Value;
    LastParts = Parts;
    HasLast = true;
    return Parts;
}

// Date must be valid, as an invalid QDate has no usable Julian day; ApplyDateOffset checks that
// before it calls. 1900-01-01 at noon gives 2.5.
TDateTime EncodeTagDate(const QDate &Date, qint64 MsecOfDay)
{
    return JoinValue(Date.toJulianDay() - JulianDayOfZero, MsecOfDay);
}

TDateTime ApplyDateOffset(TDateTime Value, qint64 Amount, int Sign, QChar Unit)
{
    // An amount without a sign does nothing, so "5d" leaves the date alone.
    if (Amount < 1 || Sign == 0)
        return Value;
    if (Amount > MaxOffsetAmount)
        ThrowOutOfRange();
    const qint64 Delta = Sign < 0 ? -Amount : Amount;
    qint64 Day = 0, Msec = 0;
    SplitValue(Value, Day, Msec);

    qint64 UnitMs = 0;
    switch (Unit.unicode()) {
    case u'd': UnitMs = MsPerDay; break;
    case u'h': UnitMs = 3600000; break;
    case u'n': UnitMs = 60000; break;
    case u's': UnitMs = 1000; break;
    case u'm':
    case u'y': {
        // Months and years move the calendar date; the time of day stays.
        // Beyond 120,000 months every result leaves the years 1 to 9999.
        const qint64 Months = Unit == u'y' ? Delta * 12 : Delta;
        // This limit also keeps the casts to int below in range.
        if (Months > 120000 || Months < -120000)
            ThrowOutOfRange();
        const QDate Date = DayNumberToDate(Day);
        // Qt moves to the last day of the month when the target day does not exist: 31 January
        // plus one month is 28 or 29 February.
        const QDate Moved = Unit == u'y' ? Date.addYears(int(Delta)) : Date.addMonths(int(Delta));
        if (!Moved.isValid() || Moved.year() < 1 || Moved.year() > 9999)
            ThrowOutOfRange();
        return EncodeTagDate(Moved, Msec);
    }
    // An unknown unit, QChar() included, leaves the value unchanged.
    default:
        return Value;
    }
    // Amount <= 1e12 and UnitMs <= 8.64e7 could overflow 64 bits: go through days.
    const long double Total = (long double)Day * MsPerDay + Msec + (long double)Delta * UnitMs;
    // floor, not truncation, puts a negative total on the earlier day. Day 0 at 06:00 minus 7
    // hours is -3600000 ms: day -1 with 82800000 ms left, which is 23:00.
    const long double NewDay = std::floor(Total / MsPerDay);
    if (NewDay < MinDay() || NewDay > MaxDay())
        ThrowOutOfRange();
    const qint64 D = qint64(NewDay);
    const qint64 M = qint64(Total - (long double)D * MsPerDay);
    return JoinValue(D, M);
}

// Reads the text from left to right and applies each amount at its unit letter, so order matters:
// 30 January 2023 with "+1m+1d" gives 1 March, with "+1d+1m" 28 February. Characters that are no
// sign, digit or lower-case unit are skipped.
TDateTime ParseDateOffset(TDateTime Value, const QString &Offset, QChar DefaultUnit)
{
    qint64 Amount = 0;
    int Sign = 0;
    QChar Unit = DefaultUnit;
    for (const QChar Ch : Offset) {
        const char16_t C = Ch.unicode();
        if (C == u'+')
            Sign = 1;
        else if (C == u'-')
            Sign = -1;
        else if (C >= u'0' && C <= u'9') {
            Amount = Amount * 10 + (C - u'0');
            // Tested after each digit, so that a long run of digits is refused before Amount can
            // overflow.
            if (Amount > MaxOffsetAmount)
                ThrowOutOfRange();
        } else if (C == u'd' || C == u'h' || C == u'm' || C == u'n' || C == u's' || C == u'y') {
            Unit = Ch;
            Value = ApplyDateOffset(Value, Amount, Sign, Unit);
            // The sign is cleared with the amount, so each part needs its own: "+1d2h" moves by
            // one day only. A letter before its digits is kept as the unit, so "+d5" moves by five
            // days.
            if (Amount >= 1) {
                Amount = 0;
                Sign = 0;
                Unit = DefaultUnit;
            }
        }
    }
    // Digits left at the end take the default unit, or do nothing when there is none.
    return ApplyDateOffset(Value, Amount, Sign, Unit);
}

TDateTime ApplyDateOffsets(TDateTime Value, const QStringList &Params, QChar DefaultUnit)
{
    for (const QString &Param : Params)
        if (IsOffsetText(Param))
            Value = ParseDateOffset(Value, Param, DefaultUnit);
    return Value;
}

QString FormatTagDate(TDateTime Value, const QStringList &Params, const QString &DefaultPattern)
{
    QString Pattern = DefaultPattern;
    // A first parameter of blanks counts as absent; any other is used untrimmed.
    if (!Params.isEmpty() && !TrimControl(Params[0]).isEmpty())
        Pattern = Params[0];
    // Tested before the offset, so an unset date stays empty whatever the second parameter says.
    if (Value <= 0)
        return QString();
    // No default unit here: "+1" changes nothing, "+1d" adds a day.
    if (Params.size() >= 2 && IsOffsetText(Params[1]))
        Value = ParseDateOffset(Value, Params[1], QChar());
    return FormatDateTimePascal(Pattern.toLower(), Value);
}

bool TDatePartsMemo::Decode(TDateTime Value, TDateTimeParts &Parts)
{
    // A failed decode is remembered too, and Parts is filled in either case, so callers have to
    // check the result.
    if (!FHas || Value != FValue) {
        FValid = DecodeDateTimeParts(Value, FParts);
        FValue = Value;
        FHas = true;
    }
    Parts = FParts;
    return FValid;
}

void AppendTagDate(QString &Out, TDateTime Value, const QStringList &Params, const QString &DefaultPattern,
    TTagDateFormat &Format, TDatePartsMemo &Memo)
{
    // Runs before the empty-date test, so the pattern is prepared even if the first item has no
    // date. The choice of pattern and the tests below mirror FormatTagDate; change both together
    // or their texts will differ.
    if (!Format.Ready) {
        const QString &Pattern = (!Params.isEmpty() && !TrimControl(Params[0]).isEmpty()) ? Params[0] : DefaultPattern;
        Format.Pattern = Pattern.toLower();
        Format.Fixed = Format.Format.Compile(Format.Pattern);
        Format.Ready = true;
    }
    if (Value <= 0)
        return;
    if (Params.size() >= 2 && IsOffsetText(Params[1]))
        Value = ParseDateOffset(Value, Params[1], QChar());
    if (!Format.Fixed) {
        Out.append(FormatDateTimePascal(Format.Pattern, Value));
        return;
    }
    TDateTimeParts Parts;
    if (Memo.Decode(Value, Parts))
        Format.Format.AppendTo(Out, Parts);
}

QString FormatPaddedNumber(qint64 Number, const QStringList &Params)
{
    // The width is a minimum: 7 gives "07", or "7" with a one-character parameter, and 123 stays
    // whole.
    const int Width = (!Params.isEmpty() && CodePointLength(Params[0]) == 1) ? 1 : 2;
    return QStringLiteral("%1").arg(Number, Width, 10, QChar(u'0'));
}

QString FormatYear(int Year, const QStringList &Params)
{
    QString Text = QString::number(Year);
    // "+1" is two characters long as well, hence the offset test. With "yy", 2024 gives "24".
    if (!Params.isEmpty() && CodePointLength(Params[0]) == 2 && !IsOffsetText(Params[0]))
        Text.remove(0, 2);
    return Text;
}

QString FormatDayName(TDateTime Value, const QStringList &Params)
{
    const TTagDateParts Parts = DecodeTagDate(Value);
    const QString Format = NameFormat(Params);
    // Numbers show the day of the month and need no weekday, so they return before the weekday
    // test; the empty keys are not read on this path.
    if (Format == u"0" || Format == u"00")
        return FormatNamePart(Parts.Day, Format, "", "");
    if (Parts.DayOfWeek < 1 || Parts.DayOfWeek > 7)
        return QString();
    const std::string N = std::to_string(Parts.DayOfWeek);
    const std::string Long = "day_long_" + N, Short = "day_short_" + N;
    return FormatNamePart(Parts.Day, Format, Long.c_str(), Short.c_str());
}

QString FormatMonthName(int Month, const QStringList &Params)
{
    const QString Format = NameFormat(Params);
    if (Format == u"0" || Format == u"00")
        return FormatNamePart(Month, Format, "", "");
    if (Month < 1 || Month > 12)
        return QString();
    // Month keys have two digits, such as month_03_long, unlike the day keys.
    const std::string N = (Month < 10 ? "0" : "") + std::to_string(Month);
    const std::string Long = "month_" + N + "_long", Short = "month_" + N + "_short";
    return FormatNamePart(Month, Format, Long.c_str(), Short.c_str());
}

QString FormatNumberParam(qint64 Number, const QStringList &Params)
{
    if (Params.isEmpty())
        return QString::number(Number);
    // Unsigned subtraction also handles the smallest 64-bit value, whose positive counterpart does
    // not fit in qint64.
    const quint64 Magnitude = Number < 0 ? quint64(0) - quint64(Number) : quint64(Number);
    QString Digits = QString::number(Magnitude);
    // Only the length of the parameter counts, and the sign comes on top: -7 with "000" gives
    // "-007".
    const qsizetype Width = CodePointLength(Params[0]);
    if (Digits.size() < Width)
        Digits.prepend(QString(Width - Digits.size(), u'0'));
    return Number < 0 ? u'-' + Digits : Digits;
}
