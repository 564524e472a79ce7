#include "metadata/metadata.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include "metadata/ByteReader.h"

QHash<QString, TMetaKey> &MetaKeys()
{
    static QHash<QString, TMetaKey> keys;
    return keys;
}

void MetadataUnitInit()
{
    (void)MetaKeys();
}

QString MetaAsciiLower(const QString &s)
{
    QString r = s;
    for (QChar &c : r) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + 32));
    }
    return r;
}

// ---- TMetaDataDictionary ----

void TMetaDataDictionary::AddValue(const QString &key, const QString &value)
{
    const QString lower = MetaAsciiLower(key);
    if (index_.contains(lower))
        return;
    index_.insert(lower, pairs_.size());
    pairs_.append({lower, value});

    auto &reg = MetaKeys();
    auto it = reg.find(lower);
    if (it == reg.end())
        reg.insert(lower, TMetaKey{key, FileTypes});
    else
        it->FileTypes |= FileTypes;
}

bool TMetaDataDictionary::Contains(const QString &key) const
{
    return index_.contains(MetaAsciiLower(key));
}

bool TMetaDataDictionary::TryGetValue(const QString &key, QString &value) const
{
    const auto it = index_.constFind(MetaAsciiLower(key));
    if (it == index_.constEnd())
        return false;
    value = pairs_[*it].second;
    return true;
}

QString TMetaDataDictionary::Value(const QString &key) const
{
    QString v;
    TryGetValue(key, v);
    return v;
}

// ---- TMetaDataList ----

void TMetaDataList::AddSorted(std::unique_ptr<TMetaData> child, std::int32_t priority)
{
    child->Priority = priority;
    child->SetFileTypes(FileTypes);
    items_.push_back(std::move(child));
    std::stable_sort(items_.begin(), items_.end(),
                     [](const auto &a, const auto &b) { return a->Priority < b->Priority; });
}

// ---- TMetaData ----

QString TMetaData::NormalizeKey(const QString &name) const
{
    QString rest = name;
    const qsizetype colon = rest.indexOf(u':');
    if (colon >= 0)
        rest = rest.mid(colon + 1);
    if (rest == u"#comment")
        return {};
    QString out;
    out.reserve(rest.size());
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

void TMetaData::AddValue(const QString &key, const QString &value)
{
    qsizetype n = value.size();
    while (n > 0 && value.at(n - 1).unicode() <= 32)
        --n;
    if (key.isEmpty() || n == 0)
        return;
    Values.AddValue(key, value.left(n));
}

void TMetaData::AddIntValue(const QString &key, std::int32_t value)
{
    if (key.isEmpty() || value == 0)
        return;
    Values.AddValue(key, QString::number(value));
}

void TMetaData::ReadFromStream(TByteReader &) {}

void TMetaData::LoadFromFile(const QString &fileName)
{
    TByteReader stream = TByteReader::FromFile(fileName);
    ReadFromStream(stream);
}

void TMetaData::SetFileTypes(TMetaFileTypes types)
{
    FileTypes = types;
    Values.FileTypes = types;
    Children.FileTypes = types;
}

QString TMetaData::GetValue(const QString &key) const
{
    QString v;
    if (Values.TryGetValue(key, v))
        return v;
    for (const auto &child : Children) {
        v = child->GetValue(key);
        if (!v.isEmpty())
            return v;
    }
    return {};
}

std::int32_t MetaStrToInt(const QString &s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok, 10);
    return ok ? std::int32_t(v) : 0;
}

std::int32_t TMetaData::GetIntValue(const QString &key) const
{
    return MetaStrToInt(GetValue(key));
}

TDateTime TMetaData::GetDateValue(const QString &key) const
{
    return MetaStrToDateTime(GetValue(key));
}

QString TMetaData::GetFirstValue(const QStringList &keys) const
{
    for (const QString &k : keys) {
        QString v = GetValue(k);
        if (!v.isEmpty())
            return v;
    }
    return {};
}

std::int32_t TMetaData::GetFirstIntValue(const QStringList &keys) const
{
    return MetaStrToInt(GetFirstValue(keys));
}

// ---- dates ----

namespace {

// A date part: optional leading blanks, then digits only.
bool datePart(const QString &s, qsizetype from, qsizetype len, int &out)
{
    if (from + len > s.size())
        return false;
    qsizetype i = from;
    const qsizetype end = from + len;
    while (i < end && s.at(i) == u' ')
        ++i;
    if (i == end)
        return false;
    int v = 0;
    for (; i < end; ++i) {
        const char16_t u = s.at(i).unicode();
        if (u < u'0' || u > u'9')
            return false;
        v = v * 10 + int(u - u'0');
    }
    out = v;
    return true;
}

const QDate kDayZero(1899, 12, 30);

TDateTime toDayCount(const QDate &d, const QTime &t)
{
    const double days = double(kDayZero.daysTo(d));
    const double frac = t.msecsSinceStartOfDay() / 86400000.0;
    // Before day zero the fraction still counts forward in time from the
    // day's start, so it is subtracted from the negative day number.
    return days < 0 ? days - frac : days + frac;
}

} // namespace

TDateTime MetaStrToDateTime(const QString &text)
{
    QString s = text;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    if (s.size() == 10) {
        if (!datePart(s, 0, 4, y) || !datePart(s, 5, 2, mo) || !datePart(s, 8, 2, d))
            return 0;
        const QDate date(y, mo, d);
        if (!date.isValid() || y < 1)
            return 0;
        return toDayCount(date, QTime(0, 0));
    }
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

    if (!datePart(s, 0, 4, y) || !datePart(s, 5, 2, mo) || !datePart(s, 8, 2, d)
        || !datePart(s, 11, 2, h) || !datePart(s, 14, 2, mi) || !datePart(s, 17, 2, se))
        return 0;
    const QDate date(y, mo, d);
    const QTime time(h, mi, se);
    if (y < 1 || !date.isValid() || !time.isValid())
        return 0;
    if (!utc)
        return toDayCount(date, time);
    const QDateTime local = QDateTime(date, time, QTimeZone::utc()).toLocalTime();
    if (!local.isValid())
        return 0;
    return toDayCount(local.date(), local.time());
}

// ---- key lists ----

namespace {

void sortCaseInsensitive(QStringList &list)
{
    std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

} // namespace

QStringList MetaDataToStringList(const TMetaDataDictionary &dict)
{
    const auto &reg = MetaKeys();
    QStringList lines;
    lines.reserve(dict.Count());
    for (const auto &[key, value] : dict) {
        const auto it = reg.constFind(key);
        lines.append((it != reg.constEnd() ? it->Name : key) + u'=' + value);
    }
    sortCaseInsensitive(lines);
    return lines;
}

QStringList GetKnownMetaKeys()
{
    const TMetaFileTypes onlyExifTool{mftExifTool};
    QStringList names;
    for (const TMetaKey &k : MetaKeys())
        if (!(k.FileTypes == onlyExifTool))
            names.append(k.Name);
    sortCaseInsensitive(names);
    return names;
}

QStringList GetKnownMetaKeysEx(TMetaFileType kind)
{
    QStringList names;
    for (const TMetaKey &k : MetaKeys())
        if (k.FileTypes.Contains(kind))
            names.append(k.Name);
    sortCaseInsensitive(names);
    return names;
}
