/*
 * Reads the header object of an ASF stream and stores the properties it finds as metadata values.
 * ReadFromStream verifies the leading GUID, cuts out a view of the header and hands each known
 * object to its own reader as a further view; objects with other GUIDs are passed over. GUIDs are
 * compared as the 16 raw bytes found in files, prepared by GuidBytes. A bad header size raises
 * EMetaReadError, while a bad object size just ends the walk with the earlier values kept.
 */
#include "metadata/asfmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"

namespace {

// The static inside each of these functions is built on first call and then reused, so the text is
// converted once.
const QByteArray &GuidHeader()
{
    static const QByteArray g = TAsfMeta::GuidBytes("75B22630-668E-11CF-A6D9-00AA0062CE6C");
    return g;
}
const QByteArray &GuidFileProperties()
{
    static const QByteArray g = TAsfMeta::GuidBytes("8CABDCA1-A947-11CF-8EE4-00C00C205365");
    return g;
}
const QByteArray &GuidStreamProperties()
{
    static const QByteArray g = TAsfMeta::GuidBytes("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
    return g;
}
const QByteArray &GuidExtendedContent()
{
    static const QByteArray g = TAsfMeta::GuidBytes("D2D0A440-E307-11D2-97F0-00A0C95EA850");
    return g;
}
const QByteArray &GuidAudioMedia()
{
    static const QByteArray g = TAsfMeta::GuidBytes("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
    return g;
}
const QByteArray &GuidVideoMedia()
{
    static const QByteArray g = TAsfMeta::GuidBytes("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B");
    return g;
}

// Strips characters up to code 32 at both ends, which includes the terminating zero that stored
// names and values may carry.
QString TrimControl(const QString &S)
{
    qsizetype b = 0, e = S.size();
    while (b < e && S[b].unicode() <= 32)
        ++b;
    while (e > b && S[e - 1].unicode() <= 32)
        --e;
    return S.mid(b, e - b);
}

// Whole units of 100 ns to seconds, a half to the even neighbour.
std::uint64_t TicksToSeconds(std::uint64_t Ticks)
{
    constexpr std::uint64_t perSecond = 10'000'000;
    std::uint64_t q = Ticks / perSecond;
    const std::uint64_t r = Ticks % perSecond;
    // 25,000,000 ticks are exactly 2.5 s and stay at 2, because 2 is even; 35,000,000 become 4.
    if (r > perSecond / 2 || (r == perSecond / 2 && (q & 1) != 0))
        ++q;
    return q;
}

// Civil date of a day count from 1970-01-01.
void CivilFromDays(std::int64_t Z, std::int64_t &Y, unsigned &M, unsigned &D)
{
    // Moves day 0 to 1 March of year 0. With years starting in March the leap day comes last, so
    // month lengths follow one formula; 146097 is the number of days in 400 years. For Z = 0: era
    // 4, yoe 369, doy 306 and mp 10 give 1 January, and the final step raises 1969 to 1970.
    Z += 719468;
    const std::int64_t era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const unsigned doe = unsigned(Z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    Y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    D = doy - (153 * mp + 2) / 5 + 1;
    M = mp < 10 ? mp + 3 : mp - 9;
    if (M <= 2)
        ++Y;
}

// "yyyy-mm-dd hh:nn:ss" of 1601-01-01 00:00:00 plus the seconds; empty past
// the year 9999, which no date value can hold.
QString FormatSince1601(std::uint64_t Seconds)
{
    constexpr std::int64_t days1601To1970 = 134774;
    const std::int64_t days = std::int64_t(Seconds / 86400) - days1601To1970;
    const unsigned secs = unsigned(Seconds % 86400);
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    if (y > 9999)
        return {};
    return QString::asprintf("%04d-%02u-%02u %02u:%02u:%02u", int(y), m, d, secs / 3600, secs / 60 % 60, secs % 60);
}

}  // namespace

QByteArray TAsfMeta::GuidBytes(const char *Text)
{
    const QByteArray hex = QByteArray(Text).replace('-', "");
    const QByteArray raw = QByteArray::fromHex(hex);
    // A text that does not give 16 bytes yields an empty array, which equals no GUID read from a
    // file.
    if (raw.size() != 16)
        return {};
    QByteArray out(16, '\0');
    // The first three groups are stored little-endian, the rest as written.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // "75B22630-668E-11CF-..." comes out as 30 26 B2 75, 8E 66, CF 11, with the remaining bytes in
    // written order.
    for (int i = 0; i < 16; ++i)
        out[i] = raw[order[i]];
    return out;
}

void TAsfMeta::AddNumber(const QString &Key, std::uint64_t Value)
{
    // Zero counts as "not given" and adds no value.
    if (Value != 0)
        AddValue(Key, QString::number(Value));
}

bool TAsfMeta::CheckHeader(TByteReader &Stream)
{
    char guid[16];
    // A stream shorter than 16 bytes gives false. The GUID is consumed, and ReadFromStream goes on
    // from the position this leaves.
    return Stream.Read(guid, 16) == 16 && QByteArrayView(guid, 16) == GuidHeader();
}

void TAsfMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    if (!CheckHeader(Stream))
        return;
    const std::uint64_t headerSize = Stream.ReadU64LE();
    Stream.Skip(6);
    // The declared size includes the 30 bytes read so far: 16 of GUID, 8 of size and 6 skipped.
    // The lower bound must be tested first, as the unsigned subtraction would wrap.
    if (headerSize < 30 || headerSize - 30 > std::uint64_t(Stream.Remaining()))
        throw EMetaReadError();
    TByteReader header = Stream.SubView(std::int64_t(headerSize - 30));

    for (int n = 0; n < MaxObjects && header.Remaining() >= 24; ++n) {
        QByteArray guid(16, '\0');
        header.ReadExact(guid.data(), 16);
        const std::uint64_t size = header.ReadU64LE();
        // The size includes the object's own 24-byte head, so a smaller one is invalid and would
        // wrap in the subtraction.
        if (size < 24 || size - 24 > std::uint64_t(header.Remaining()))
            return;
        TByteReader object = header.SubView(std::int64_t(size - 24));
        if (guid == GuidFileProperties())
            ReadFileProperties(object);
        else if (guid == GuidExtendedContent())
            ReadExtendedContent(object);
        else if (guid == GuidStreamProperties())
            ReadStreamProperties(object);
    }
}

void TAsfMeta::ReadFileProperties(TByteReader &Object)
{
    Object.Skip(24);
    const std::uint64_t created = Object.ReadU64LE();
    Object.Skip(8);
    const std::uint64_t duration = Object.ReadU64LE();
    Object.Skip(8);
    // The play duration counts the preroll (in milliseconds) that players
    // buffer before the first sample is shown; the length heard is without it.
    const std::uint64_t preroll = Object.ReadU64LE();
    Object.Skip(16);
    // One millisecond is 10,000 ticks. A preroll too large to convert is held at the maximum, so
    // the comparison below fails and no duration is stored. A duration of 1,230,000,000 ticks with
    // 3000 ms of preroll gives 1,200,000,000 ticks, or 120 s.
    const std::uint64_t prerollTicks = preroll > UINT64_MAX / 10'000 ? UINT64_MAX : preroll * 10'000;
    AddNumber(QStringLiteral("Duration"), duration > prerollTicks ? TicksToSeconds(duration - prerollTicks) : 0);
    AddValue(QStringLiteral("CreationDate"), FormatSince1601(TicksToSeconds(created)));
}

void TAsfMeta::ReadExtendedContent(TByteReader &Object)
{
    const std::uint16_t count = Object.ReadU16LE();
    for (int i = 0; i < count; ++i) {
        const std::uint16_t nameLength = Object.ReadU16LE();
        // Needed because the string reader accepts short data silently: a name cut off by the
        // object's end would otherwise pass as complete.
        if (nameLength > Object.Remaining())
            throw EMetaReadError();
        QString name = TrimControl(ReadUTF16LEString(Object, nameLength));
        const std::uint16_t type = Object.ReadU16LE();
        const std::uint16_t valueLength = Object.ReadU16LE();
        QString value;
        // Type 0 is text of valueLength bytes. The numeric types take their width from the type: 4
        // bytes for 2 and 3, 8 for 4, 2 for 5. Other types are skipped by length, leaving value
        // empty.
        switch (type) {
        case 0:
            if (valueLength > Object.Remaining())
                throw EMetaReadError();
            value = TrimControl(ReadUTF16LEString(Object, valueLength));
            break;
        case 2:
        case 3: value = QString::number(Object.ReadU32LE()); break;
        case 4: value = QString::number(Object.ReadU64LE()); break;
        case 5: value = QString::number(Object.ReadU16LE()); break;
        default: Object.Skip(valueLength); break;
        }
        // Runs after trimming, so the prefix is at the very start: "WM/Genre" is stored as
        // "Genre".
        if (name.startsWith(u"WM/"))
            name.remove(0, 3);
        AddValue(name, value);
    }
}

void TAsfMeta::ReadStreamProperties(TByteReader &Object)
{
    QByteArray type(16, '\0');
    Object.ReadExact(type.data(), 16);
    Object.Skip(24);
    const std::uint32_t typeDataLength = Object.ReadU32LE();
    const std::uint32_t errorDataLength = Object.ReadU32LE();
    Object.Skip(6);
    if (type == GuidAudioMedia()) {
        Object.Skip(typeDataLength);
        // Each branch moves past exactly typeDataLength bytes, so the skip after them starts at
        // the error correction data.
        AddValue(QStringLiteral("HasAudio"), QStringLiteral("1"));
    } else if (type == GuidVideoMedia() && typeDataLength >= 8) {
        const std::uint32_t width = Object.ReadU32LE();
        const std::uint32_t height = Object.ReadU32LE();
        Object.Skip(typeDataLength - 8);
        AddValue(QStringLiteral("HasVideo"), QStringLiteral("1"));
        AddNumber(QStringLiteral("ImageWidth"), width);
        AddNumber(QStringLiteral("ImageHeight"), height);
    } else {
        Object.Skip(typeDataLength);
    }
    Object.Skip(errorDataLength);
}
