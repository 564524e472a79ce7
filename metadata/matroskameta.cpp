/*
 * Pulls document, track, date, duration and tag values out of an EBML stream. ReadElements takes
 * one ID and size after the other and either stores the payload, skips it, or goes on inside it;
 * Info and SimpleTag have loops of their own because their values must be combined before they are
 * stored. These loops share one element counter, which bounds the work on a file made of countless
 * tiny elements. The store keeps the first value under a key, so with several tracks the earliest
 * one to carry a property decides it.
 */
#include "metadata/matroskameta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exif.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The IDs include their length marker, as ReadElementId returns them: 0x4282 starts with the bits
// 01, so it is a two-byte ID.
enum : std::uint64_t
{
    idEbml = 0x1A45DFA3,
    idSegment = 0x18538067,
    idTracks = 0x1654AE6B,
    idTrackEntry = 0xAE,
    idVideo = 0xE0,
    idAudio = 0xE1,
    idTags = 0x1254C367,
    idTag = 0x7373,
    idCluster = 0x1F43B675,
    idInfo = 0x1549A966,
    idSimpleTag = 0x67C8,
    idDocType = 0x4282,
    idPixelWidth = 0xB0,
    idPixelHeight = 0xBA,
    idDisplayWidth = 0x54B0,
    idDisplayHeight = 0x54BA,
    idDisplayUnit = 0x54B2,
    idTrackType = 0x83,
    idLanguage = 0x22B59C,
    idSamplingFrequency = 0xB5,
    idChannels = 0x9F,
    idBitDepth = 0x6264,
    idCodecId = 0x86,
    idCodecName = 0x258688,
    idDateUtc = 0x4461,
    idDuration = 0x4489,
    idTimecodeScale = 0x2AD7B1,
    idMuxingApp = 0x4D80,
    idWritingApp = 0x5741,
    idTitle = 0x7BA9,
    idTagName = 0x45A3,
    idTagString = 0x4487,
};

// The zero bits before the first set bit of the first byte give the number of bytes that follow.
// For 40 02 there is one such zero, so the length is 2 and the marker 0x40: the result is 2 with
// the marker cleared and 0x4002 with it kept.
std::uint64_t ReadVint(TByteReader &Stream, bool KeepMarker, bool *Unknown)
{
    const std::uint8_t first = Stream.ReadU8();
    if (first == 0)
        throw EMetaDataError("EBML variable-length integer too long");
    const int length = std::countl_zero(first) + 1;
    if (length > 8)
        throw EMetaDataError("Invalid EBML variable-length integer");
    const std::uint8_t marker = std::uint8_t(0x80u >> (length - 1));
    std::uint64_t v = KeepMarker ? first : (first & ~marker);
    // marker - 1 masks the value bits of the first byte. For a lone FF the mask is 7F and all
    // seven bits are set, so the size is unknown; for 01 the mask is 0 and the seven bytes after
    // it decide.
    bool allOnes = (first & (marker - 1)) == marker - 1;
    for (int i = 1; i < length; ++i) {
        const std::uint8_t b = Stream.ReadU8();
        allOnes = allOnes && b == 0xFF;
        v = (v << 8) | b;
    }
    if (Unknown)
        *Unknown = allOnes;
    return v;
}

// An element's bytes big-endian; more than 8 bytes hold no integer.
std::uint64_t ReadUInt(TByteReader &Stream, std::uint64_t Size)
{
    if (Size > 8)
        throw EMetaReadError("Integer element too long");
    // A size of 0 reads nothing and gives 0; the bytes 01 00 give 256.
    std::uint64_t v = 0;
    for (std::uint64_t i = 0; i < Size; ++i)
        v = (v << 8) | Stream.ReadU8();
    return v;
}

// The big-endian bits are copied into the floating-point variable with memcpy, as reading them
// through a cast pointer would break the aliasing rules. Sizes other than 4 and 8 throw, and no
// caller here catches that, so the whole read ends.
double ReadFloat(TByteReader &Stream, std::uint64_t Size)
{
    if (Size == 4) {
        const std::uint32_t bits = Stream.ReadU32BE();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    if (Size == 8) {
        const std::uint64_t bits = Stream.ReadU64BE();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    throw EMetaDataError(QStringLiteral("Invalid ElementSize: %1").arg(Size));
}

// The size is compared while still unsigned: a huge one would turn negative in the cast to a
// signed count.
QString ReadText(TByteReader &Stream, std::uint64_t Size)
{
    if (Size > std::uint64_t(Stream.Remaining()))
        throw EMetaReadError();
    return QString::fromUtf8(Stream.ReadBytes(std::int64_t(Size)));
}

// Civil date of a day count from 1970-01-01.
void CivilFromDays(std::int64_t Z, std::int64_t &Y, unsigned &M, unsigned &D)
{
    // Moves day 0 from 1970-01-01 to 0000-03-01. With years starting in March the leap day comes
    // last, so month lengths need no leap-year case.
    Z += 719468;
    // An era is 400 years or 146097 days. Subtracting 146096 first makes the division round down
    // for negative days: -1 falls in era -1, not 0.
    const std::int64_t era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const unsigned doe = unsigned(Z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    Y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0. For 1970-01-01, Z is 719468, which gives era 4, yoe 369
    // and doy 306; then mp is 10, so D is 1 and M is 1, and the year 1969 is raised to 1970
    // because January belongs to the March year before.
    const unsigned mp = (5 * doy + 2) / 153;
    D = doy - (153 * mp + 2) / 5 + 1;
    M = mp < 10 ? mp + 3 : mp - 9;
    if (M <= 2)
        ++Y;
}

// A Matroska date (signed nanoseconds since 2001-01-01 00:00:00 UTC) as
// "yyyy-mm-dd hh:nn:ss": the whole seconds plus the rest to the nearest
// millisecond, the shown second being the one that moment falls in.
QString FormatMatroskaDate(std::int64_t Ns)
{
    const std::int64_t whole = Ns / 1'000'000'000;
    const std::int64_t rest = Ns % 1'000'000'000;
    // Rounding can carry into the next second: 1999600000 ns is 1 s and 999.6 ms, which becomes
    // 2000 ms and shows as second 2.
    const std::int64_t ms = whole * 1000 + std::int64_t(std::nearbyint(double(rest) / 1e6));
    std::int64_t secs = ms / 1000;
    // Division truncates toward zero, so a negative time with a remainder needs one second less:
    // -1500 ms gives -1, then -2, shown as 23:59:58 on 2000-12-31.
    if (ms % 1000 < 0)
        --secs;
    constexpr std::int64_t epoch2001 = 978307200;  // seconds from 1970 to 2001
    std::int64_t t = secs + epoch2001;
    std::int64_t days = t / 86400;
    std::int64_t sod = t % 86400;
    // The same rounding down for days before 1970: t = -1 becomes day -1, second 86399.
    if (sod < 0) {
        sod += 86400;
        --days;
    }
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    return QString::asprintf(
        "%04d-%02u-%02u %02d:%02d:%02d", int(y), m, d, int(sod / 3600), int(sod / 60 % 60), int(sod % 60));
}

// Zero becomes an empty text, which AddValue drops, so a zero width or channel count is not
// stored.
QString ToText(std::uint64_t V)
{
    return V == 0 ? QString() : QString::number(V);
}

}  // namespace

std::uint64_t TMatroskaMeta::ReadElementId(TByteReader &Stream)
{
    return ReadVint(Stream, true, nullptr);
}

std::uint64_t TMatroskaMeta::ReadElementSize(TByteReader &Stream, bool *Unknown)
{
    return ReadVint(Stream, false, Unknown);
}

QString TMatroskaMeta::TrackTypeName(std::uint64_t Type)
{
    switch (Type) {
    case 1: return QStringLiteral("Video");
    case 2: return QStringLiteral("Audio");
    case 3: return QStringLiteral("Complex");
    case 16: return QStringLiteral("Logo");
    case 17: return QStringLiteral("Subtitle");
    case 18: return QStringLiteral("Buttons");
    case 32: return QStringLiteral("Control");
    case 33: return QStringLiteral("Metadata");
    default: return QString::number(Type);
    }
}

QString TMatroskaMeta::DisplayUnitName(std::uint64_t Unit)
{
    switch (Unit) {
    case 0: return QStringLiteral("Pixels");
    case 1: return QStringLiteral("Centimeters");
    case 2: return QStringLiteral("Inches");
    case 3: return QStringLiteral("Display aspect ratio");
    case 4: return QStringLiteral("Unknown");
    default: return QString::number(Unit);
    }
}

void TMatroskaMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    ReadElements(Stream);
}

void TMatroskaMeta::ReadElements(TByteReader &Stream)
{
    // The counter is never set back, so the cap covers everything one object reads, nested loops
    // included.
    while (!Stream.AtEnd() && CountElement()) {
        const std::uint64_t id = ReadElementId(Stream);
        bool unknown = false;
        const std::uint64_t size = ReadElementSize(Stream, &unknown);
        // An open-ended element reaches to the end of what the file holds.
        const std::uint64_t left = std::uint64_t(Stream.Remaining());
        // Info and SimpleTag get an end that lies inside the stream: with 500 bytes left, a
        // declared size of 800 is cut to 500.
        const std::int64_t bounded = std::int64_t(unknown || size > left ? left : size);

        switch (id) {
        case idEbml:
        case idSegment:
        case idTracks:
        case idTrackEntry:
        case idVideo:
        case idAudio:
        case idTags:
        // Nothing is skipped for these, so the next round reads their first child as if it were a
        // sibling.
        case idTag: break;
        case idCluster: Stream.Seek(Stream.Size()); return;
        case idInfo: ReadInfo(Stream, Stream.Position() + bounded); break;
        case idSimpleTag: ReadSimpleTag(Stream, Stream.Position() + bounded); break;
        case idDocType: AddValue(QStringLiteral("DocType"), ReadText(Stream, size)); break;
        case idPixelWidth: AddValue(QStringLiteral("ImageWidth"), ToText(ReadUInt(Stream, size))); break;
        case idPixelHeight: AddValue(QStringLiteral("ImageHeight"), ToText(ReadUInt(Stream, size))); break;
        case idDisplayWidth: AddValue(QStringLiteral("DisplayWidth"), ToText(ReadUInt(Stream, size))); break;
        case idDisplayHeight: AddValue(QStringLiteral("DisplayHeight"), ToText(ReadUInt(Stream, size))); break;
        // Unit 0 is a real value, stored as "Pixels", so it must not go through ToText.
        case idDisplayUnit: AddValue(QStringLiteral("DisplayUnit"), DisplayUnitName(ReadUInt(Stream, size))); break;
        case idTrackType: AddValue(QStringLiteral("TrackType"), TrackTypeName(ReadUInt(Stream, size))); break;
        case idLanguage: AddValue(QStringLiteral("Language"), ReadText(Stream, size)); break;
        case idSamplingFrequency: {
            const double rate = ReadFloat(Stream, size);
            if (std::isfinite(rate) && rate != 0)
                AddValue(QStringLiteral("AudioSampleRate"), TExif::FormatFloat(rate));
            break;
        }
        case idChannels: AddValue(QStringLiteral("AudioChannels"), ToText(ReadUInt(Stream, size))); break;
        case idBitDepth: AddValue(QStringLiteral("AudioBitDepth"), ToText(ReadUInt(Stream, size))); break;
        case idCodecId: AddValue(QStringLiteral("CodecID"), ReadText(Stream, size)); break;
        case idCodecName: AddValue(QStringLiteral("CodecName"), ReadText(Stream, size)); break;
        default:
            // An element that runs past the file, or has no known end, cannot
            // be stepped over: nothing after it can be found.
            if (unknown || size > left) {
                Stream.Seek(Stream.Size());
                return;
            }
            // The size is at most what is left here, so the cast to signed cannot overflow.
            Stream.Skip(std::int64_t(size));
            break;
        }
    }
}

// Duration counts ticks of scale nanoseconds, and the two elements may come in either order, so
// they are multiplied only after the loop. Without a scale element a tick is 1000000 ns: 5400000
// ticks give 5400 seconds.
void TMatroskaMeta::ReadInfo(TByteReader &Stream, std::int64_t End)
{
    double duration = 0;
    std::uint64_t scale = 1'000'000;
    while (Stream.Position() < End && CountElement()) {
        const std::uint64_t id = ReadElementId(Stream);
        const std::uint64_t size = ReadElementSize(Stream);
        // The position is tested first because a negative difference, cast to unsigned, would be
        // huge and let nearly every size pass.
        if (Stream.Position() > End || size > std::uint64_t(End - Stream.Position()))
            throw EMetaReadError();
        switch (id) {
        case idDateUtc: {
            const std::uint64_t raw = ReadUInt(Stream, size);
            // A shorter element is a smaller signed number: extend its sign.
            std::int64_t ns = std::int64_t(raw);
            // For size 2 and raw FFFE, bit 15 is set, so the upper 48 bits are filled and the
            // result is -2. Sizes 0 and 8 are kept out because their shifts would be out of range.
            if (size > 0 && size < 8 && (raw >> (size * 8 - 1)) != 0)
                ns = std::int64_t(raw | (~std::uint64_t(0) << (size * 8)));
            AddValue(QStringLiteral("DateUTC"), FormatMatroskaDate(ns));
            break;
        }
        case idDuration: duration = ReadFloat(Stream, size); break;
        case idTimecodeScale: scale = ReadUInt(Stream, size); break;
        case idMuxingApp: AddValue(QStringLiteral("MuxingApp"), ReadText(Stream, size)); break;
        case idWritingApp: AddValue(QStringLiteral("WritingApp"), ReadText(Stream, size)); break;
        case idTitle: AddValue(QStringLiteral("Title"), ReadText(Stream, size)); break;
        default: Stream.Skip(std::int64_t(size)); break;
        }
    }
    if (duration > 0) {
        const double seconds = duration * double(scale) / 1e9;
        // A non-finite or absurd duration is no stored number.
        if (std::isfinite(seconds) && seconds < double(std::numeric_limits<std::int32_t>::max()))
            AddIntValue(QStringLiteral("Duration"), std::int32_t(std::nearbyint(seconds)));
    }
}

// Name and text may come in either order, so the pair is stored after the loop; a repeated one
// replaces the earlier. Other children, nested SimpleTags among them, are skipped whole.
void TMatroskaMeta::ReadSimpleTag(TByteReader &Stream, std::int64_t End)
{
    QString name, value;
    while (Stream.Position() < End && CountElement()) {
        const std::uint64_t id = ReadElementId(Stream);
        const std::uint64_t size = ReadElementSize(Stream);
        if (Stream.Position() > End || size > std::uint64_t(End - Stream.Position()))
            throw EMetaReadError();
        if (id == idTagName)
            name = ReadText(Stream, size);
        else if (id == idTagString)
            value = ReadText(Stream, size);
        else
            Stream.Skip(std::int64_t(size));
    }
    // Also guards name[0] below, which needs at least one character.
    if (name.isEmpty())
        return;
    // "ENCODER" becomes "Encoder". NormalizeKey is not applied, so underscores stay:
    // "DATE_RELEASED" becomes "Date_released".
    name = name.toLower();
    name[0] = name[0].toUpper();
    AddValue(name, value);
}
