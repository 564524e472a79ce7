/*
 * Provides shared conversions between numbers and text, GPS parsing, bounded file reads and JSON
 * load and save. Text parsers report bad input through zeros, empty strings or an Ok flag, while
 * file and JSON routines raise exceptions. The file readers open through OpenRegularFile and word
 * their errors with FileError; JSON loading adds size and depth limits before handing the bytes to
 * ParseJsonLimited. Nothing here keeps state between calls apart from the accent table that
 * StuffInit builds.
 */
#include "core/Stuff.h"
#include "platform/SafeRead.h"

#include "platform/Exceptions.h"
#include "platform/AtomicFile.h"
#include "core/lang.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

void StuffInit()
{
    InitAccentTable();
}

// ---------------------------------------------------------------------------
// Sizes and numbers in text

namespace {

constexpr double KB = 1024.0;
constexpr double MB = 1048576.0;
// FileSizeToText repeats this value as an integer limit, so the two must change together; sizes
// from 2^30 up to just below it still show as "1024.0 mb".
constexpr double GB = 1073742848.0;   // 2^30 + 1024, as the size texts have always used
constexpr double TB = 1099511627776.0;

// Only builds the exception; the caller has to throw it.
ENimbrelException FileError(const char *what, const QString &fileName, const QString &detail)
{
    return ENimbrelException(QString::fromUtf8(what) + QLatin1StringView(" \"") + fileName
                             + QLatin1StringView("\": ") + detail);
}

} // namespace

QString FormatFixedLocale(double Value, int Decimals)
{
    QLocale loc;
    // Adds to the locale's own options instead of replacing them. Without it 1024 mb could show a
    // group separator inside the number.
    loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
    return loc.toString(Value, 'f', Decimals);
}

QString FormatFixedPoint(double Value, int Decimals)
{
    return QString::number(Value, 'f', Decimals);
}

// An unknown unit divides by 1, so BytesToUnit then returns the plain byte count.
double BytesUnitDivisor(int Unit)
{
    switch (Unit) {
    case 1: return KB;
    case 2: return MB;
    case 3: return GB;
    case 4: return TB;
    default: return 1.0;
    }
}

double BytesToUnit(qint64 Bytes, int Unit)
{
    return double(Bytes) / BytesUnitDivisor(Unit);
}

QString FileSizeToText(qint64 Bytes)
{
    // Each limit is exclusive: 1023 stays "1023 b" and 1024 becomes "1.0 kb". A negative size also
    // ends here and is printed as plain bytes.
    if (Bytes < 1024)
        return QString::number(Bytes) + QLatin1StringView(" b");
    if (Bytes < 1048576)
        return FormatFixedLocale(double(Bytes) / KB, 1) + QLatin1StringView(" kb");
    if (Bytes < 1073742848)
        return FormatFixedLocale(double(Bytes) / MB, 1) + QLatin1StringView(" mb");
    // Terabytes are tested before gigabytes, so the last return covers just what lies between the
    // two limits.
    if (Bytes >= qint64(1) << 40)
        return FormatFixedLocale(double(Bytes) / TB, 1) + QLatin1StringView(" tb");
    return FormatFixedLocale(double(Bytes) / GB, 1) + QLatin1StringView(" gb");
}

// ---------------------------------------------------------------------------
// GPS texts

double DmsToDecimal(double Degrees, double Minutes, double Seconds, const QString &Reference)
{
    // 40 degrees, 26 minutes and 46.3 seconds give 40 + 0.43333 + 0.01286 = 40.44619; a reference
    // of S or W makes it negative.
    const double v = Degrees + Minutes / 60.0 + Seconds / 3600.0;
    return (Reference == QLatin1StringView("S") || Reference == QLatin1StringView("W")) ? -v : v;
}

namespace {

double PointNumberOrZero(const QString &Text)
{
    bool ok = false;
    const double v = Text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// The first match of (\d+) deg ([\d|.]+)' ([\d|.]+)" (\w), letter case
// ignored, as a regular expression would find it, without building one per
// item (every photo with a position comes here twice).
bool MatchDegreesText(QStringView T, QStringView (&Parts)[4])
{
    // Without Unicode properties \d and \w are ASCII only.
    const auto IsDigit = [](QChar C) { return C >= u'0' && C <= u'9'; };
    // The bar is allowed because the pattern's character class contains it; a part holding one
    // matches here but later reads as 0 in PointNumberOrZero.
    const auto IsNumberChar = [&](QChar C) { return IsDigit(C) || C == u'.' || C == u'|'; };
    const qsizetype N = T.size();
    // Searches for the fixed word and then checks both sides of it. A failed check moves on to the
    // next occurrence, so an earlier " deg " in the text does not hide a valid position after it.
    for (qsizetype At = T.indexOf(QLatin1StringView(" deg "), 0, Qt::CaseInsensitive); At >= 0;
         At = T.indexOf(QLatin1StringView(" deg "), At + 1, Qt::CaseInsensitive)) {
        // Walks back over the whole run of digits before the word, as the greedy \d+ would; no
        // digit there means no match.
        qsizetype Start = At;
        while (Start > 0 && IsDigit(T.at(Start - 1)))
            --Start;
        if (Start == At)
            continue;
        // Skips the five characters of " deg ". In 40 deg 26' 46.30" N the word is at 2, minutes
        // start at 7, seconds at 11 and the reference is at 18.
        qsizetype P = At + 5;
        const qsizetype MinFrom = P;
        while (P < N && IsNumberChar(T.at(P)))
            ++P;
        // The length test comes before the two at() calls, which must not go past the end of the
        // text.
        if (P == MinFrom || P + 1 >= N || T.at(P) != u'\'' || T.at(P + 1) != u' ')
            continue;
        const qsizetype MinTo = P;
        P += 2;
        const qsizetype SecFrom = P;
        while (P < N && IsNumberChar(T.at(P)))
            ++P;
        // Asks for one character more than the minutes check, since the reference letter has to
        // follow the quote and the blank.
        if (P == SecFrom || P + 2 >= N || T.at(P) != u'"' || T.at(P + 1) != u' ')
            continue;
        const qsizetype SecTo = P;
        P += 2;
        const QChar C = T.at(P);
        if (!IsDigit(C) && !(C >= u'a' && C <= u'z') && !(C >= u'A' && C <= u'Z') && C != u'_')
            continue;
        // The parts are views into the caller's text, so that string must outlive them and stay
        // unchanged.
        Parts[0] = T.mid(Start, At - Start);
        Parts[1] = T.mid(MinFrom, MinTo - MinFrom);
        Parts[2] = T.mid(SecFrom, SecTo - SecFrom);
        Parts[3] = T.mid(P, 1);
        return true;
    }
    return false;
}

} // namespace

void ParseGPSDegreesText(const QString &Text, double &Degrees, double &Minutes, double &Seconds,
                         QString &Reference)
{
    // Clears the outputs first, so text in neither form leaves zeros and an empty reference, not
    // the caller's old values.
    Degrees = Minutes = Seconds = 0;
    Reference.clear();
    if (Text.contains(QLatin1StringView("deg"), Qt::CaseInsensitive)) {
        QString t = Text;
        // Decimal commas become points before matching, as the matcher and the number reader
        // accept only points. The copy t also has to live as long as the views in Parts.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        QStringView Parts[4];
        if (MatchDegreesText(t, Parts)) {
            Degrees = PointNumberOrZero(Parts[0].toString());
            Minutes = PointNumberOrZero(Parts[1].toString());
            Seconds = PointNumberOrZero(Parts[2].toString());
            Reference = Parts[3].toString();
        }
        // Text containing "deg" never falls through to the comma form, even when the match failed.
        return;
    }
    if (Text.contains(QLatin1Char(',')) && Text.contains(QLatin1Char('.'))) {
        const qsizetype comma = Text.indexOf(QLatin1Char(','));
        bool ok = false;
        const int deg = Text.left(comma).toInt(&ok);
        Degrees = ok ? deg : 0;
        // Takes what lies between the comma and the final reference letter. For "40,26.7717N" that
        // is 11 - 2 - 2 = 7 characters, "26.7717", which splits into 26 minutes and 0.7717 * 60 =
        // 46.302 seconds.
        const double minutes = PointNumberOrZero(Text.mid(comma + 1, Text.size() - comma - 2));
        double whole = 0;
        const double frac = std::modf(minutes, &whole);
        Minutes = whole;
        Seconds = frac * 60.0;
        Reference = Text.right(1);
    }
}

double ParseLeadingFloat(const QString &Text)
{
    const qsizetype blank = Text.indexOf(QLatin1Char(' '));
    QString t = blank < 0 ? Text : Text.left(blank);
    // Commas go as thousands separators, so "1,234.5 m" reads as 1234.5. Text that starts with a
    // blank has nothing before it and gives 0.
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return 0;
    return PointNumberOrZero(t);
}

// ---------------------------------------------------------------------------
// Numbers and letters

int CountDigits64(quint64 Value, int Base)
{
    const quint64 b = Base < 2 ? 10 : quint64(Base);
    int n = 1;
    // Starting from one digit makes 0 count as 1; 999 in base 10 is divided twice and gives 3.
    while (Value >= b) {
        Value /= b;
        ++n;
    }
    return n;
}

int CountDigits(quint32 Value, int Base)
{
    return CountDigits64(Value, Base);
}

QString IntToRoman(int Value)
{
    // Must stay in falling order with the subtractive pairs included, because the loop takes the
    // largest value that fits: 1994 becomes M, CM, XC, IV.
    static constexpr struct { int Value; const char *Text; } Table[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"},
    };
    QString r;
    if (Value <= 0)
        return r;
    // One M per thousand plus room for the rest, whose longest form is the 12 letters of 888.
    r.reserve(Value / 1000 + 16);
    for (const auto &e : Table)
        while (Value >= e.Value) {
            r += QLatin1StringView(e.Text);
            Value -= e.Value;
        }
    return r;
}

QString IntToAlpha(qint64 Value, bool Lower)
{
    QString r;
    const char16_t a = Lower ? u'a' : u'A';
    while (Value > 0) {
        // Base 26 without a zero digit, hence the minus 1 in both steps. 28 gives 27 % 26 = 1,
        // "B", then 27 / 26 = 1, "A", so "AB". Letters come out last first and are therefore
        // prepended.
        r.prepend(QChar(char16_t(a + (Value - 1) % 26)));
        Value = (Value - 1) / 26;
    }
    return r;
}

// Reverses IntToAlpha: "AB" is 1 * 26 + 2 = 28. Text without letters gives 0 with Ok true, so
// callers that need a letter must check for 0.
qint64 AlphaToInt(const QString &Text, bool Lower, bool *Ok)
{
    Q_UNUSED(Lower);
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    qint64 v = 0;
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= 'A' && u <= 'Z')
            digit = u - 'A' + 1;
        else if (u >= 'a' && u <= 'z')
            digit = u - 'a' + 1;
        else
            continue;
        // Tests before multiplying, since signed overflow would be undefined; v passes exactly
        // when v * 26 + digit still fits.
        if (v > (Max - digit) / 26) {
            if (Ok)
                *Ok = false;
            return -1;
        }
        v = v * 26 + digit;
    }
    if (Ok)
        *Ok = true;
    return v;
}

QString AudioChannelsToText(int Channels)
{
    switch (Channels) {
    case 1: return QStringLiteral("Mono");
    case 2: return QStringLiteral("Stereo");
    case 3: return QStringLiteral("2.1");
    case 4: return QStringLiteral("Quad");
    case 5: return QStringLiteral("4.1");
    case 6: return QStringLiteral("5.1 Surround");
    case 7: return QStringLiteral("6.1 Surround");
    case 8: return QStringLiteral("7.1 Surround");
    default:
        // Zero and negative counts give an empty string.
        return Channels > 8 ? QString::number(Channels) + QLatin1StringView(" Channels") : QString();
    }
}

QString VersionNumberToText(qint64 Number)
{
    // Padding to eight places puts the major number in the first two and the minor in the next
    // two: 4130000 becomes " 4130000", so " 4" and "13" give "4.13".
    const QString s = QString::number(Number).rightJustified(8, QLatin1Char(' '));
    bool ok = false;
    const int major = s.left(2).trimmed().toInt(&ok);
    return QString::number(ok ? major : 0) + QLatin1Char('.') + s.mid(2, 2);
}

// ---------------------------------------------------------------------------
// Files

QString ReadFileContentPart(const QString &FileName, qint64 Position, qint64 Count)
{
    QFile f;
    QString why;
    if (!OpenRegularFile(f, FileName, &why))
        throw FileError("Cannot open file", FileName, why);
    // Checked after opening, so a file that cannot be opened raises even when the range is
    // invalid.
    if (Count < 1 || Position < 0)
        return QString();
    if (!f.isSequential()) {
        const qint64 size = f.size();
        // Compares with size - Position because Position + Count could overflow. Checking the
        // range before reading also keeps a huge Count from reserving memory the file cannot fill.
        if (Position >= size || Count > size - Position || !f.seek(Position))
            return QString();
        const QByteArray data = f.read(Count);
        return data.size() == Count ? QString::fromUtf8(data) : QString();
    }
    // pipes and devices: skip and read in pieces, growing only with what arrives
    constexpr qint64 Chunk = 65536;
    // A sequential source cannot seek, so the bytes before Position are read and dropped; running
    // out early gives an empty result.
    for (qint64 skipped = 0; skipped < Position;) {
        const QByteArray d = f.read(std::min(Chunk, Position - skipped));
        if (d.isEmpty())
            return QString();
        skipped += d.size();
    }
    QByteArray data;
    while (data.size() < Count) {
        const QByteArray d = f.read(std::min(Chunk, Count - qint64(data.size())));
        if (d.isEmpty())
            return QString();
        data += d;
    }
    return QString::fromUtf8(data);
}

QString ReadFileLine(const QString &FileName, qint64 LineIndex)
{
    QFile f;
    QString why;
    if (!OpenRegularFile(f, FileName, &why))
        throw FileError("Cannot open file", FileName, why);
    if (LineIndex < 0)
        return QString();
    qint64 line = 0;
    // Kept outside the read loop so that a CR at the end of one buffer still pairs with an LF at
    // the start of the next.
    bool afterCR = false;
    bool first = true;
    QByteArray wanted;
    char buf[65536];
    for (;;) {
        const qint64 n = f.read(buf, sizeof buf);
        if (n <= 0)
            break;
        qint64 i = 0;
        if (first) {
            first = false;
            if (n >= 3 && buf[0] == '\xEF' && buf[1] == '\xBB' && buf[2] == '\xBF')
                i = 3;
        }
        // Scanning single bytes is enough, as CR and LF never occur inside a multi-byte UTF-8
        // sequence.
        for (; i < n; ++i) {
            const char c = buf[i];
            if (c == '\n' && afterCR) {   // the LF of a CR LF pair
                afterCR = false;
                continue;
            }
            afterCR = c == '\r';
            if (c == '\n' || c == '\r') {
                if (line == LineIndex)
                    return QString::fromUtf8(wanted);
                ++line;
                continue;
            }
            // Bytes past the limit are dropped, but the scan runs on to the line's end and returns
            // the part kept.
            if (line == LineIndex && wanted.size() < MaxFileLineBytes)
                wanted += c;
        }
    }
    // Reached at the end of the data: the last line needs no line end, and an index beyond it
    // gives an empty string.
    return line == LineIndex ? QString::fromUtf8(wanted) : QString();
}

// ---------------------------------------------------------------------------
// JSON

std::string ToUtf8(const QString &Text)
{
    const QByteArray b = Text.toUtf8();
    // Passes the length along, so a null character inside the text does not cut it short.
    return std::string(b.constData(), size_t(b.size()));
}

QString FromUtf8(const std::string &Text)
{
    return QString::fromUtf8(Text.data(), qsizetype(Text.size()));
}

nlohmann::ordered_json LoadJSONFile(const QString &FileName)
{
    constexpr qint64 MaxBytes = qint64(256) << 20;
    constexpr int MaxDepth = 512;
    QFile f;
    QString why;
    if (!OpenRegularFile(f, FileName, &why))
        throw FileError("Cannot open file", FileName, why);
    if (!f.isSequential() && f.size() > MaxBytes)
        throw FileError("JSON file too large", FileName, QString::number(f.size()) + QLatin1StringView(" bytes"));
    // Asks for one byte over the limit, so a source without a known size, or a file that grew
    // after the check, is still caught as too large.
    const QByteArray data = f.read(MaxBytes + 1);
    if (data.size() > MaxBytes)
        throw FileError("JSON file too large", FileName, QStringLiteral("more than 256 MiB"));
    nlohmann::ordered_json j;
    try {
        j = ParseJsonLimited(data.constBegin(), data.constEnd(), MaxDepth);
    } catch (const std::exception &e) {
        throw FileError("Invalid JSON in", FileName, QString::fromUtf8(e.what()));
    }
    if (!j.is_object())
        throw FileError("Invalid JSON in", FileName, QStringLiteral("the top level is not an object"));
    return j;
}

nlohmann::ordered_json ParseJsonLimited(const char *Begin, const char *End, int MaxDepth, int MaxKeys)
{
    using TJson = nlohmann::ordered_json;
    std::vector<int> keys;   // members so far of the open object at each depth
    // The parser calls this for each event while it reads, so a limit stops the work at once
    // instead of after the whole tree is built. The exception leaves through parse().
    return TJson::parse(Begin, End, [&](int depth, TJson::parse_event_t event, TJson &) {
        if (depth > MaxDepth)
            throw std::runtime_error("nesting deeper than " + std::to_string(MaxDepth) + " levels");
        if (event == TJson::parse_event_t::object_start) {
            if (keys.size() < size_t(depth) + 2)
                keys.resize(size_t(depth) + 2);
            // An object's start is reported at the depth outside it, its keys one deeper, hence
            // the + 1: the root starts at 0 and counts in slot 1. Resetting the slot keeps
            // siblings at the same depth from adding up.
            keys[size_t(depth) + 1] = 0;
        } else if (event == TJson::parse_event_t::key && depth >= 0 && size_t(depth) < keys.size()
                   && ++keys[size_t(depth)] > MaxKeys) {
            throw std::runtime_error("an object with more than " + std::to_string(MaxKeys) + " members");
        }
        // True tells the parser to keep the element; false would drop it from the result.
        return true;
    });
}

void SaveJSONToFile(const QString &FileName, const nlohmann::ordered_json &Value, int Indentation)
{
    // -1 is the library's value for output without line breaks. The replace handler turns invalid
    // UTF-8 into U+FFFD, where the default would throw, and non-ASCII text is written unescaped.
    const std::string text = Value.dump(Indentation < 0 ? -1 : Indentation, ' ', false,
                                        nlohmann::ordered_json::error_handler_t::replace);
    try {
        WriteFileAtomic(FileName, QByteArrayView(text.data(), qsizetype(text.size())));
    } catch (const EAtomicFileError &e) {
        throw FileError("Cannot write file", FileName, e.Message());
    }
}

nlohmann::ordered_json StringsToArray(const QStringList &List)
{
    // Created as an array explicitly, so an empty list gives [] and not null.
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const QString &s : List)
        a.push_back(ToUtf8(s));
    return a;
}
