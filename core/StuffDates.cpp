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
    return ReadDigits(Text, 0, 4, y) && ReadDigits(Text, 5, 2, m) && ReadDigits(Text, 8, 2, d)
           && ReadDigits(Text, 11, 2, h) && ReadDigits(Text, 14, 2, n) && ReadDigits(Text, 17, 2, s);
}

} // namespace

QString FormatDateTimeISO(TDateTime Value)
{
    int y, m, d, h, n, s, z;
    if (!DecodeDateTime(Value, y, m, d, h, n, s, z))
        return QString();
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
    if (rest.size() < 19)
        return 0;
    int y, m, d, h, n, s;
    TDateTime v;
    if (!ReadFixed(rest, y, m, d, h, n, s) || !TryEncodeDateTime(y, m, d, h, n, s, 0, v))
        return 0;
    if (!utc)
        return v;
    const QDateTime asUtc(QDate(y, m, d), QTime(h, n, s), Qt::UTC);
    return QDateTimeToDateTime(asUtc.toLocalTime());
}

void MillisecondsToHMS(qint64 Milliseconds, qint64 &Hours, qint64 &Minutes, qint64 &Seconds)
{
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
