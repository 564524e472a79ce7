/*
 * Stores what the readers find and answers lookups on it. A reader's AddValue trims the text and
 * passes it to its dictionary, which lower-cases the key, keeps the first value and records the
 * key's display form and file kinds in the shared registry. Lookups go through the reader's own
 * values and then its children, and the integer and date forms parse the text found that way. The
 * listing functions at the end take their display names from the registry, so they reflect what
 * has been stored so far in the process.
 */
#include "metadata/metadata.h"

#include "metadata/ByteReader.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <iterator>

// A static inside the function is built on the first call, so code running during static
// initialisation can use it too.
QHash<QString, TMetaKey> &MetaKeys()
{
    static QHash<QString, TMetaKey> keys;
    return keys;
}

void MetadataUnitInit()
{
    (void)MetaKeys();
}

QString MetaAsciiLower(const QString &S)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(S.constData());
    const qsizetype n = S.size();
    qsizetype first = 0;
    while (first < n && !(p[first] >= u'A' && p[first] <= u'Z'))
        ++first;
    // Most keys asked for are lower-case already: they are shared, not copied.
    if (first == n)
        return S;
    QString r(n, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(r.data());
    std::copy(p, p + first, out);
    for (qsizetype i = first; i < n; ++i) {
        const char16_t u = p[i];
        out[i] = u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
    }
    return r;
}

namespace {

// A lower-cased key to look up with: short keys are lowered into the
// buffer and looked up without an allocation of their own.
class TLowerKey
{
public:
    // Keys of up to 64 UTF-16 units are lowered into FBuf, and FKey merely points there; longer
    // ones get a string of their own.
    explicit TLowerKey(const QString &Key)
    {
        const qsizetype n = Key.size();
        if (n > qsizetype(std::size(FBuf))) {
            FKey = MetaAsciiLower(Key);
            FRaw = false;
            return;
        }
        const QChar *p = Key.constData();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = p[i].unicode();
            FBuf[i] = u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
        }
        FKey = QString::fromRawData(reinterpret_cast<const QChar *>(FBuf), n);
    }
    // A copy's FKey would still point into the buffer of the object it came from.
    TLowerKey(const TLowerKey &) = delete;
    TLowerKey &operator=(const TLowerKey &) = delete;

    // Valid while this object lives; never to be stored.
    const QString &Probe() const { return FKey; }
    // A copy that owns its characters.
    QString Owned() const { return FRaw ? QString(FKey.constData(), FKey.size()) : FKey; }

private:
    char16_t FBuf[64];
    QString FKey;
    bool FRaw = true;
};

}  // namespace

// ---- TMetaDataDictionary ----

void TMetaDataDictionary::AddValue(const QString &Key, const QString &Value)
{
    const TLowerKey lower(Key);
    // The registry's copy of the key is shared by every store that has it.
    auto &reg = MetaKeys();
    auto it = reg.find(lower.Probe());
    // The probe may point into a buffer that dies with this call, so a new key needs an owned copy
    // before a hash keeps it.
    const QString key = it != reg.end() ? it.key() : lower.Owned();
    // One lookup finds the key or makes its slot.
    const qsizetype before = FIndex.size();
    // The [] operator inserts a missing key, so an unchanged size means the key was there: the
    // first value stays and the registry is left alone.
    qsizetype &slot = FIndex[key];
    if (FIndex.size() == before)
        return;
    // The index holds the pair's position in FPairs, so pairs may be appended but not removed or
    // reordered without rebuilding it.
    slot = FPairs.size();
    FPairs.append({key, Value});
    if (it == reg.end())
        reg.insert(key, TMetaKey {Key, FileTypes});
    else
        it->FileTypes |= FileTypes;
}

bool TMetaDataDictionary::Contains(const QString &Key) const
{
    return FIndex.contains(TLowerKey(Key).Probe());
}

bool TMetaDataDictionary::TryGetValue(const QString &Key, QString &Value) const
{
    const auto it = FIndex.constFind(TLowerKey(Key).Probe());
    // A miss leaves Value untouched; the Value method relies on this to return its empty string.
    if (it == FIndex.constEnd())
        return false;
    Value = FPairs[*it].second;
    return true;
}

QString TMetaDataDictionary::Value(const QString &Key) const
{
    QString v;
    TryGetValue(Key, v);
    return v;
}

// ---- TMetaDataList ----

void TMetaDataList::AddSorted(std::unique_ptr<TMetaData> Child, std::int32_t Priority)
{
    // The kinds are set before the child reads anything, so the keys it stores are registered
    // under them. The stable sort puts a new child after those of equal priority, and lookups ask
    // the earlier one first.
    Child->Priority = Priority;
    Child->SetFileTypes(FileTypes);
    FItems.push_back(std::move(Child));
    std::stable_sort(
        FItems.begin(), FItems.end(), [](const auto &A, const auto &B) { return A->Priority < B->Priority; });
}

// ---- TMetaData ----

QString TMetaData::NormalizeKey(const QString &Name) const
{
    QString rest = Name;
    const qsizetype colon = rest.indexOf(u':');
    if (colon >= 0)
        rest = rest.mid(colon + 1);
    if (rest == u"#comment")
        return {};
    QString out;
    out.reserve(rest.size());
    // Starts true so that the first letter is capitalised as well. Only a to z are raised; other
    // characters pass unchanged but still end the pending upper-casing.
    bool upper = true;
    for (QChar c : rest) {
        if (c == u'-' || c == u'_') {
            upper = true;
            continue;
        }
        const char16_t u = c.unicode();
        if (upper && u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - 32));
        upper = false;
        out.append(c);
    }
    return out;
}

void TMetaData::AddValue(const QString &Key, const QString &Value)
{
    // Only the end is trimmed, which also removes the NUL padding of fixed-length fields; leading
    // blanks stay in the stored text.
    qsizetype n = Value.size();
    while (n > 0 && Value.at(n - 1).unicode() <= 32)
        --n;
    if (Key.isEmpty() || n == 0)
        return;
    Values.AddValue(Key, Value.left(n));
}

void TMetaData::AddIntValue(const QString &Key, std::int32_t Value)
{
    if (Key.isEmpty() || Value == 0)
        return;
    // Goes straight to the store, so an override of AddValue does not see integer values.
    Values.AddValue(Key, QString::number(Value));
}

void TMetaData::ReadFromStream(TByteReader &)
{
}

void TMetaData::LoadFromFile(const QString &FileName)
{
    TByteReader stream = TByteReader::FromFile(FileName);
    ReadFromStream(stream);
}

// Children already added keep their kinds, and keys already stored are not registered again, so
// this has to come before reading.
void TMetaData::SetFileTypes(TMetaFileTypes Types)
{
    FileTypes = Types;
    Values.FileTypes = Types;
    Children.FileTypes = Types;
}

QString TMetaData::GetValue(const QString &Key) const
{
    QString v;
    // An own entry wins even if its text is empty, while an empty answer from a child counts as
    // absent and the search goes on.
    if (Values.TryGetValue(Key, v))
        return v;
    for (const auto &child : Children) {
        v = child->GetValue(Key);
        if (!v.isEmpty())
            return v;
    }
    return {};
}

// The whole trimmed text must be a number in range: "12.5" and "3000000000" both give 0, which
// cannot be told from a stored "0".
std::int32_t MetaStrToInt(const QString &S)
{
    bool ok = false;
    const int v = S.trimmed().toInt(&ok, 10);
    return ok ? std::int32_t(v) : 0;
}

std::int32_t TMetaData::GetIntValue(const QString &Key) const
{
    return MetaStrToInt(GetValue(Key));
}

TDateTime TMetaData::GetDateValue(const QString &Key) const
{
    return MetaStrToDateTime(GetValue(Key));
}

QString TMetaData::GetFirstValue(const QStringList &Keys) const
{
    for (const QString &k : Keys) {
        QString v = GetValue(k);
        if (!v.isEmpty())
            return v;
    }
    return {};
}

std::int32_t TMetaData::GetFirstIntValue(const QStringList &Keys) const
{
    return MetaStrToInt(GetFirstValue(Keys));
}

// ---- dates ----

namespace {

// A date part: optional leading blanks, then digits only.
bool DatePart(const QString &S, qsizetype From, qsizetype Len, int &Out)
{
    // Out is written only on success. " 5" gives 5, while "5 " and an all-blank part fail.
    if (From + Len > S.size())
        return false;
    qsizetype i = From;
    const qsizetype end = From + Len;
    while (i < end && S.at(i) == u' ')
        ++i;
    if (i == end)
        return false;
    int v = 0;
    for (; i < end; ++i) {
        const char16_t u = S.at(i).unicode();
        if (u < u'0' || u > u'9')
            return false;
        v = v * 10 + int(u - u'0');
    }
    Out = v;
    return true;
}

// Dates are counted in days from here: 1900-01-01 is 2.
const QDate DayZero(1899, 12, 30);

TDateTime ToDayCount(const QDate &D, const QTime &T)
{
    const double days = double(DayZero.daysTo(D));
    // Noon is 0.5. For 1899-12-29 06:00 the day is -1 and the fraction 0.25, which gives -1.25.
    const double frac = T.msecsSinceStartOfDay() / 86400000.0;
    // Before day zero the fraction still counts forward in time from the
    // day's start, so it is subtracted from the negative day number.
    return days < 0 ? days - frac : days + frac;
}

}  // namespace

TDateTime MetaStrToDateTime(const QString &Text)
{
    QString s = Text;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    // Exactly 10 characters means a date alone, at midnight; lengths of 11 to 18 give 0.
    if (s.size() == 10) {
        if (!DatePart(s, 0, 4, y) || !DatePart(s, 5, 2, mo) || !DatePart(s, 8, 2, d))
            return 0;
        const QDate date(y, mo, d);
        if (!date.isValid() || y < 1)
            return 0;
        return ToDayCount(date, QTime(0, 0));
    }
    // Length is tested before the prefix and blanks are removed. A text that becomes too short
    // afterwards is caught by the bounds test in DatePart.
    if (s.size() < 19)
        return 0;

    bool utc = false;
    if (s.startsWith(u"utc", Qt::CaseInsensitive)) {
        utc = true;
        s.remove(0, 3);
    }
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a).unicode() <= 32)
        ++a;
    while (b > a && s.at(b - 1).unicode() <= 32)
        --b;
    s = s.mid(a, b - a);

    if (!DatePart(s, 0, 4, y) || !DatePart(s, 5, 2, mo) || !DatePart(s, 8, 2, d) || !DatePart(s, 11, 2, h)
        || !DatePart(s, 14, 2, mi) || !DatePart(s, 17, 2, se))
        return 0;
    const QDate date(y, mo, d);
    const QTime time(h, mi, se);
    if (y < 1 || !date.isValid() || !time.isValid())
        return 0;
    if (!utc)
        return ToDayCount(date, time);
    const QDateTime local = QDateTime(date, time, QTimeZone::utc()).toLocalTime();
    if (!local.isValid())
        return 0;
    // Both parts come from the converted value because the day can change: 23:30 UTC is 01:30 on
    // the next day at two hours ahead.
    return ToDayCount(local.date(), local.time());
}

// ---- key lists ----

namespace {

// Names equal but for case keep the order they arrived in.
void SortCaseInsensitive(QStringList &List)
{
    std::stable_sort(List.begin(), List.end(),
        [](const QString &A, const QString &B) { return QString::compare(A, B, Qt::CaseInsensitive) < 0; });
}

}  // namespace

QStringList MetaDataToStringList(const TMetaDataDictionary &Dict)
{
    const auto &reg = MetaKeys();
    QStringList lines;
    lines.reserve(Dict.Count());
    for (const auto &[key, value] : Dict) {
        const auto it = reg.constFind(key);
        // A key with no registry record is shown in its lower-cased form.
        lines.append((it != reg.constEnd() ? it->Name : key) + u'=' + value);
    }
    SortCaseInsensitive(lines);
    return lines;
}

QStringList GetKnownMetaKeys()
{
    const TMetaFileTypes onlyExifTool {mftExifTool};
    QStringList names;
    for (const TMetaKey &k : MetaKeys())
        if (!(k.FileTypes == onlyExifTool))
            names.append(k.Name);
    SortCaseInsensitive(names);
    return names;
}

QStringList GetKnownMetaKeysEx(TMetaFileType Kind)
{
    QStringList names;
    for (const TMetaKey &k : MetaKeys())
        if (k.FileTypes.Contains(Kind))
            names.append(k.Name);
    SortCaseInsensitive(names);
    return names;
}
