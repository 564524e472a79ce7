/*
 * Turns date values into fixed-width text and back, and play times into short phrases. Both
 * readers take the same path: ReadFixed picks digits from set positions, TryEncodeDateTime checks
 * that they form a real date, and each reader decides whether a failure raises or becomes 0. For
 * writing many values with one pattern, Compile first turns the pattern into a list of steps, and
 * AppendTo then replays those steps on parts filled by DecodeDateTimeParts. MillisecondsToHMS
 * produces the three numbers that DurationToText puts into words.
 */
#include "core/StuffDates.h"

#include "core/PascalDate.h"
#include "core/StuffText.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

// Digits of Text[From, From + Count) as a number; false on any non-digit.
bool ReadDigits(const QString &Text, qsizetype From, qsizetype Count, int &Value)
{
    Value = 0;
    for (qsizetype i = From; i < From + Count; ++i) {
        // at() needs a valid index, so the caller must have checked that From + Count lies within
        // Text. "0412" builds up as 0, 4, 41, 412.
        const char16_t c = Text.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
        Value = Value * 10 + (c - '0');
    }
    return true;
}

// The fixed positions of "yyyy-mm-dd hh:nn:ss"; Text holds at least 19 characters.
bool ReadFixed(const QString &Text, int &y, int &m, int &d, int &h, int &n, int &s)
{
    // Only digits are checked here: month 13 or hour 99 passes and is left for TryEncodeDateTime
    // to refuse. The chain stops at the first bad field, so later fields stay unset and must not
    // be read after false.
    return ReadDigits(Text, 0, 4, y) && ReadDigits(Text, 5, 2, m) && ReadDigits(Text, 8, 2, d)
           && ReadDigits(Text, 11, 2, h) && ReadDigits(Text, 14, 2, n) && ReadDigits(Text, 17, 2, s);
}

} // namespace

QString FormatDateTimeISO(TDateTime Value)
{
    int y, m, d, h, n, s, z;
    if (!DecodeDateTime(Value, y, m, d, h, n, s, z))
        return QString();
    // z is decoded but not written, so a fraction is cut off rather than rounded: 12.999 seconds
    // print as 12.
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
}

QString FormatDateTimeText(TDateTime Value)
{
    return FormatDateTimeISO(Value);
}

TDateTime ParseISODateTime(const QString &Text)
{
    if (Text.size() != 19)
        return 0;
    int y, m, d, h, n, s;
    if (!ReadFixed(Text, y, m, d, h, n, s))
        throw EConvertError(QLatin1Char('\'') + Text + QLatin1StringView("' is not a valid date and time"));
    TDateTime v;
    if (!TryEncodeDateTime(y, m, d, h, n, s, 0, v))
        throw EConvertError(QLatin1Char('\'') + Text + QLatin1StringView("' is not a valid date and time"));
    return v;
}

TDateTime ParseDateTimeText(const QString &Text)
{
    if (Text.size() < 19)
        return 0;
    QString rest = Text;
    const bool utc = Text.startsWith(QLatin1StringView("utc"), Qt::CaseInsensitive);
    if (utc)
        rest.remove(0, 3);
    rest = TrimBlanksAndControls(rest);
    // Measured again because the prefix and blanks counted towards the first test: "utc 2024-05-01
    // 10:11" has 20 characters but leaves only 16, and ReadFixed would read past the end.
    if (rest.size() < 19)
        return 0;
    int y, m, d, h, n, s;
    TDateTime v;
    if (!ReadFixed(rest, y, m, d, h, n, s) || !TryEncodeDateTime(y, m, d, h, n, s, 0, v))
        return 0;
    if (!utc)
        return v;
    // The fields have already passed TryEncodeDateTime, so they form a real date. The shift to
    // local time uses the zone rules for that date, not today's offset.
    const QDateTime asUtc(QDate(y, m, d), QTime(h, n, s), Qt::UTC);
    return QDateTimeToDateTime(asUtc.toLocalTime());
}

bool DecodeDateTimeParts(TDateTime Value, TDateTimeParts &Parts)
{
    return DecodeDateTime(
        Value, Parts.Year, Parts.Month, Parts.Day, Parts.Hour, Parts.Minute, Parts.Second, Parts.MilliSecond);
}

namespace {

bool IsAsciiLetter(char16_t C)
{
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

char16_t UpperAscii(char16_t C)
{
    return (C >= u'a' && C <= u'z') ? char16_t(C - 32) : C;
}

// Decimal digits of Value (0 to 9999), at least Width of them.
void AppendNumber(QString &Out, int Value, int Width)
{
    char16_t Digits[12];
    int N = 0;
    unsigned V = unsigned(Value);
    // Digits come out lowest first and are turned round below: 7 with Width 2 gives '7', '0', then
    // "07". The loop body runs at least once, so 0 still yields a digit.
    do {
        Digits[N++] = char16_t(u'0' + V % 10);
        V /= 10;
    } while (V != 0 && N < 12);
    while (N < Width && N < 12)
        Digits[N++] = u'0';
    char16_t Text[12];
    for (int I = 0; I < N; ++I)
        Text[I] = Digits[N - 1 - I];
    Out.append(reinterpret_cast<const QChar *>(Text), N);
}

}  // namespace

// The same reading of the pattern as the general formatter: letters in runs,
// 'm' is the minute right after an hour or before a second.
bool TFixedDateFormat::Compile(QStringView Pattern)
{
    // Clearing lets one object be compiled again. After a false return the steps hold only the
    // part read so far, so AppendTo must wait for a Compile that succeeds.
    FSteps.clear();
    FText.clear();
    auto AddText = [this](QStringView Text) {
        // Text is added only at the end of FText, so a text step that is last also ends there and
        // can simply grow: the two dashes of "yyyy--mm" become one step of length 2.
        if (!FSteps.empty() && FSteps.back().Kind == fkText)
            FSteps.back().Length += Text.size();
        else
            FSteps.push_back({fkText, FText.size(), Text.size()});
        FText.append(Text);
    };
    auto NextLetter = [&Pattern](qsizetype I) -> char16_t {
        for (; I < Pattern.size(); ++I)
            if (IsAsciiLetter(Pattern[I].unicode()))
                return UpperAscii(Pattern[I].unicode());
        return 0;
    };
    char16_t Last = 0;
    qsizetype I = 0;
    while (I < Pattern.size()) {
        const char16_t C = Pattern[I].unicode();
        if (C == u'"' || C == u'\'')
            return false;
        if (!IsAsciiLetter(C)) {
            // '/' and ':' are the default date and time separators themselves.
            AddText(Pattern.mid(I, 1));
            ++I;
            continue;
        }
        const char16_t U = UpperAscii(C);
        if (U == u'A' || U == u'T' || U == u'C')
            return false;
        qsizetype Count = 1;
        while (I + Count < Pattern.size() && UpperAscii(Pattern[I + Count].unicode()) == U)
            ++Count;
        char16_t Token = U;
        TKind Kind = fkText;
        switch (U) {
        // Longer runs fall to the widest form: yyy writes four digits and hhh two.
        case u'Y': Kind = Count <= 2 ? fkYear2 : fkYear4; break;
        case u'M':
            if (Count > 2)
                return false;
            // In "hh:mm" the m follows an hour, in "mm:ss" the next letter is s, so both are
            // minutes; in "yyyy-mm-dd" neither holds and it is a month.
            if (Last == u'H' || NextLetter(I + Count) == u'S') {
                Token = u'N';
                Kind = Count == 1 ? fkMinute1 : fkMinute2;
            } else {
                Kind = Count == 1 ? fkMonth1 : fkMonth2;
            }
            break;
        case u'D':
            if (Count > 2)
                return false;
            Kind = Count == 1 ? fkDay1 : fkDay2;
            break;
        case u'H': Kind = Count == 1 ? fkHour1 : fkHour2; break;
        case u'N': Kind = Count == 1 ? fkMinute1 : fkMinute2; break;
        case u'S': Kind = Count == 1 ? fkSecond1 : fkSecond2; break;
        case u'Z': Kind = Count < 3 ? fkMsec1 : fkMsec3; break;
        default: break;
        }
        if (Kind == fkText)
            AddText(Pattern.mid(I, Count));
        else
            FSteps.push_back({Kind, 0, 0});
        // Separators never get here, so Last still names the hour after the colon in "hh:mm". A
        // copied letter does get here, so in "hxm" the m is a month.
        Last = Token;
        I += Count;
    }
    return true;
}

// Appends without clearing Out, so several values can be written into one string. Widths are
// minimums: month 12 under a single m still gives "12".
void TFixedDateFormat::AppendTo(QString &Out, const TDateTimeParts &Parts) const
{
    for (const TStep &Step : FSteps) {
        switch (Step.Kind) {
        case fkText: Out.append(QStringView(FText).mid(Step.From, Step.Length)); break;
        case fkYear2: AppendNumber(Out, Parts.Year % 100, 2); break;
        case fkYear4: AppendNumber(Out, Parts.Year, 4); break;
        case fkMonth1: AppendNumber(Out, Parts.Month, 1); break;
        case fkMonth2: AppendNumber(Out, Parts.Month, 2); break;
        case fkDay1: AppendNumber(Out, Parts.Day, 1); break;
        case fkDay2: AppendNumber(Out, Parts.Day, 2); break;
        case fkHour1: AppendNumber(Out, Parts.Hour, 1); break;
        case fkHour2: AppendNumber(Out, Parts.Hour, 2); break;
        case fkMinute1: AppendNumber(Out, Parts.Minute, 1); break;
        case fkMinute2: AppendNumber(Out, Parts.Minute, 2); break;
        case fkSecond1: AppendNumber(Out, Parts.Second, 1); break;
        case fkSecond2: AppendNumber(Out, Parts.Second, 2); break;
        case fkMsec1: AppendNumber(Out, Parts.MilliSecond, 1); break;
        case fkMsec3: AppendNumber(Out, Parts.MilliSecond, 3); break;
        }
    }
}

void MillisecondsToHMS(qint64 Milliseconds, qint64 &Hours, qint64 &Minutes, qint64 &Seconds)
{
    // The order matters, since minutes need Hours and seconds need both. 3723004 gives 1 hour,
    // (3723 - 3600) / 60 = 2 minutes and 3 seconds; the last 4 milliseconds are dropped.
    Hours = Milliseconds / 3600000;
    Minutes = (Milliseconds / 1000 - Hours * 3600) / 60;
    Seconds = Milliseconds / 1000 - Minutes * 60 - Hours * 3600;
}

QString DurationToText(qint64 Hours, qint64 Minutes, qint64 Seconds)
{
    QString r;
    if (Hours == 1)
        r += QLatin1StringView("1hr, ");
    else if (Hours >= 2)
        r += QString::number(Hours) + QLatin1StringView("hrs, ");
    // A larger unit above zero forces the smaller ones in, even at zero and in the short spelling:
    // 2, 5, 3 gives "2hrs, 5min, 3sec" and 0, 2, 0 gives "2mins, 0sec".
    if (Minutes == 1 || Hours >= 1)
        r += QString::number(Minutes) + QLatin1StringView("min, ");
    else if (Minutes >= 2)
        r += QString::number(Minutes) + QLatin1StringView("mins, ");
    if (Seconds == 1 || Minutes >= 1 || Hours >= 1)
        r += QString::number(Seconds) + QLatin1StringView("sec");
    else if (Seconds >= 2)
        r += QString::number(Seconds) + QLatin1StringView("secs");
    return r;
}
