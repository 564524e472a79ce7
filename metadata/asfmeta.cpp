#include "metadata/asfmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"

namespace {

const QByteArray &guidHeader()
{
    static const QByteArray g = TAsfMeta::GuidBytes("75B22630-668E-11CF-A6D9-00AA0062CE6C");
    return g;
}
const QByteArray &guidFileProperties()
{
    static const QByteArray g = TAsfMeta::GuidBytes("8CABDCA1-A947-11CF-8EE4-00C00C205365");
    return g;
}
const QByteArray &guidStreamProperties()
{
    static const QByteArray g = TAsfMeta::GuidBytes("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
    return g;
}
const QByteArray &guidExtendedContent()
{
    static const QByteArray g = TAsfMeta::GuidBytes("D2D0A440-E307-11D2-97F0-00A0C95EA850");
    return g;
}
const QByteArray &guidAudioMedia()
{
    static const QByteArray g = TAsfMeta::GuidBytes("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
    return g;
}
const QByteArray &guidVideoMedia()
{
    static const QByteArray g = TAsfMeta::GuidBytes("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B");
    return g;
}

QString trimControl(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// Whole units of 100 ns to seconds, a half to the even neighbour.
std::uint64_t ticksToSeconds(std::uint64_t ticks)
{
    constexpr std::uint64_t perSecond = 10'000'000;
    std::uint64_t q = ticks / perSecond;
    const std::uint64_t r = ticks % perSecond;
    if (r > perSecond / 2 || (r == perSecond / 2 && (q & 1) != 0))
        ++q;
    return q;
}

// Civil date of a day count from 1970-01-01.
void civilFromDays(std::int64_t z, std::int64_t &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

// "yyyy-mm-dd hh:nn:ss" of 1601-01-01 00:00:00 plus the seconds; empty past
// the year 9999, which no date value can hold.
QString formatSince1601(std::uint64_t seconds)
{
    constexpr std::int64_t days1601To1970 = 134774;
    const std::int64_t days = std::int64_t(seconds / 86400) - days1601To1970;
    const unsigned secs = unsigned(seconds % 86400);
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    if (y > 9999)
        return {};
    return QString::asprintf("%04d-%02u-%02u %02u:%02u:%02u", int(y), m, d, secs / 3600,
                             secs / 60 % 60, secs % 60);
}

} // namespace

QByteArray TAsfMeta::GuidBytes(const char *text)
{
    const QByteArray hex = QByteArray(text).replace('-', "");
    const QByteArray raw = QByteArray::fromHex(hex);
    if (raw.size() != 16)
        return {};
    QByteArray out(16, '\0');
    // The first three groups are stored little-endian, the rest as written.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        out[i] = raw[order[i]];
    return out;
}

void TAsfMeta::AddNumber(const QString &key, std::uint64_t value)
{
    if (value != 0)
        AddValue(key, QString::number(value));
}

bool TAsfMeta::CheckHeader(TByteReader &stream)
{
    char guid[16];
    return stream.Read(guid, 16) == 16 && QByteArrayView(guid, 16) == guidHeader();
}

void TAsfMeta::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    if (!CheckHeader(stream))
        return;
    const std::uint64_t headerSize = stream.ReadU64LE();
    stream.Skip(6);
    if (headerSize < 30 || headerSize - 30 > std::uint64_t(stream.Remaining()))
        throw EMetaReadError();
    TByteReader header = stream.SubView(std::int64_t(headerSize - 30));

    for (int n = 0; n < MaxObjects && header.Remaining() >= 24; ++n) {
        QByteArray guid(16, '\0');
        header.ReadExact(guid.data(), 16);
        const std::uint64_t size = header.ReadU64LE();
        if (size < 24 || size - 24 > std::uint64_t(header.Remaining()))
            return;
        TByteReader object = header.SubView(std::int64_t(size - 24));
        if (guid == guidFileProperties())
            ReadFileProperties(object);
        else if (guid == guidExtendedContent())
            ReadExtendedContent(object);
        else if (guid == guidStreamProperties())
            ReadStreamProperties(object);
    }
}

void TAsfMeta::ReadFileProperties(TByteReader &object)
{
    object.Skip(24);
    const std::uint64_t created = object.ReadU64LE();
    object.Skip(8);
    const std::uint64_t duration = object.ReadU64LE();
    object.Skip(8);
    // The play duration counts the preroll (in milliseconds) that players
    // buffer before the first sample is shown; the length heard is without it.
    const std::uint64_t preroll = object.ReadU64LE();
    object.Skip(16);
    const std::uint64_t prerollTicks = preroll > UINT64_MAX / 10'000 ? UINT64_MAX : preroll * 10'000;
    AddNumber(QStringLiteral("Duration"), duration > prerollTicks ? ticksToSeconds(duration - prerollTicks) : 0);
    AddValue(QStringLiteral("CreationDate"), formatSince1601(ticksToSeconds(created)));
}

void TAsfMeta::ReadExtendedContent(TByteReader &object)
{
    const std::uint16_t count = object.ReadU16LE();
    for (int i = 0; i < count; ++i) {
        const std::uint16_t nameLength = object.ReadU16LE();
        if (nameLength > object.Remaining())
            throw EMetaReadError();
        QString name = trimControl(ReadUTF16LEString(object, nameLength));
        const std::uint16_t type = object.ReadU16LE();
        const std::uint16_t valueLength = object.ReadU16LE();
        QString value;
        switch (type) {
        case 0:
            if (valueLength > object.Remaining())
                throw EMetaReadError();
            value = trimControl(ReadUTF16LEString(object, valueLength));
            break;
        case 2:
        case 3: value = QString::number(object.ReadU32LE()); break;
        case 4: value = QString::number(object.ReadU64LE()); break;
        case 5: value = QString::number(object.ReadU16LE()); break;
        default: object.Skip(valueLength); break;
        }
        if (name.startsWith(u"WM/"))
            name.remove(0, 3);
        AddValue(name, value);
    }
}

void TAsfMeta::ReadStreamProperties(TByteReader &object)
{
    QByteArray type(16, '\0');
    object.ReadExact(type.data(), 16);
    object.Skip(24);
    const std::uint32_t typeDataLength = object.ReadU32LE();
    const std::uint32_t errorDataLength = object.ReadU32LE();
    object.Skip(6);
    if (type == guidAudioMedia()) {
        object.Skip(typeDataLength);
        AddValue(QStringLiteral("HasAudio"), QStringLiteral("1"));
    } else if (type == guidVideoMedia() && typeDataLength >= 8) {
        const std::uint32_t width = object.ReadU32LE();
        const std::uint32_t height = object.ReadU32LE();
        object.Skip(typeDataLength - 8);
        AddValue(QStringLiteral("HasVideo"), QStringLiteral("1"));
        AddNumber(QStringLiteral("ImageWidth"), width);
        AddNumber(QStringLiteral("ImageHeight"), height);
    } else {
        object.Skip(typeDataLength);
    }
    object.Skip(errorDataLength);
}
