#include "metadata/exif.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exiftags.h"
#include "metadata/iptc.h"
#include "metadata/makernote.h"
#include "metadata/xmp.h"

#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Real files nest IFD0 -> EXIF -> (GPS, interop); anything deeper is crafted.
constexpr int MaxDepth = 4;
// Directories one structure may read; a real one has a handful.
constexpr int MaxIfds = 64;
// Embedded blocks (XMP, IPTC, maker note) one structure may hand on.
constexpr int MaxBlocks = 8;
// Bytes of one text value, and of all text values of one structure.
constexpr std::int64_t MaxTextBytes = std::int64_t(1) << 20;
constexpr std::int64_t TextBudget = std::int64_t(8) << 20;

enum : std::uint16_t
{
    tagJpegOffset = 513,
    tagJpegLength = 514,
    tagXmp = 700,
    tagIptc = 33723,
    tagExifIfd = 34665,
    tagGpsIfd = 34853,
    tagMakerNote = 37500,
};

enum : std::uint16_t
{
    gpsLatitude = 2,
    gpsLongitude = 4,
    gpsTimeStamp = 7,
};

enum : std::uint16_t
{
    tByte = 1,
    tAscii = 2,
    tShort = 3,
    tLong = 4,
    tRational = 5,
    tUndefined = 7,
    tSLong = 9,
    tSRational = 10,
    tUtf8 = 129,
};

bool IsValidUtf8(QByteArrayView Bytes)
{
    // Plain ASCII, the text of nearly every camera field, is valid as it is.
    if (std::all_of(Bytes.cbegin(), Bytes.cend(), [](char C) { return static_cast<unsigned char>(C) < 0x80; }))
        return true;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoded text itself is not needed, only whether decoding failed.
    const QString text = decoder(Bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

// The decimal separator of the default locale, looked up again only when
// the default changes: the lookup costs more than the number's digits.
const QString &DecimalPoint()
{
    static QLocale known = QLocale::c();
    static QString point = known.decimalPoint();
    const QLocale now;
    if (!(now == known)) {
        known = now;
        point = now.decimalPoint();
    }
    return point;
}

std::int64_t TypeSize(std::uint16_t Type)
{
    switch (Type) {
    case tByte:
    case tAscii:
    case tUndefined:
    case tUtf8: return 1;
    case tShort: return 2;
    case tLong:
    case tSLong: return 4;
    case tRational:
    case tSRational: return 8;
    default: return 0;
    }
}

}  // namespace

struct TExif::Entry
{
    std::uint16_t Tag = 0;
    std::uint16_t Type = 0;  // as read, with XMP's BYTE taken as LONG
    std::uint16_t DeclaredType = 0;  // as stored in the file
    std::uint32_t Count = 0;
    unsigned char Field[4] = {};
    std::uint32_t FieldValue = 0;  // the value field as one 32-bit number
    bool HasN = false;
    std::uint32_t N = 0;
};

void TExif::InitTagNames()
{
    ExifInitTagTables();
}

std::uint16_t TExif::ReadWord(TByteReader &Stream) const
{
    return BigEndian ? Stream.ReadU16BE() : Stream.ReadU16LE();
}

std::uint32_t TExif::ReadDWord(TByteReader &Stream) const
{
    return BigEndian ? Stream.ReadU32BE() : Stream.ReadU32LE();
}

std::uint16_t TExif::Word(const unsigned char *P) const
{
    return BigEndian ? std::uint16_t((P[0] << 8) | P[1]) : std::uint16_t((P[1] << 8) | P[0]);
}

std::uint32_t TExif::DWord(const unsigned char *P) const
{
    return BigEndian ? (std::uint32_t(P[0]) << 24) | (std::uint32_t(P[1]) << 16) | (std::uint32_t(P[2]) << 8) | P[3]
                     : (std::uint32_t(P[3]) << 24) | (std::uint32_t(P[2]) << 16) | (std::uint32_t(P[1]) << 8) | P[0];
}

QString TExif::FormatFloat(double Value)
{
    if (!std::isfinite(Value))
        return {};
    if (Value == 0)
        return QStringLiteral("0");
    // 15 significant digits, rounded once; the exponent is that of the
    // rounded value. to_chars rounds exactly as printf's "%.14e" does, without
    // its locale and stream machinery: a camera file carries dozens of fractions.
    char buf[64];
    // The shortest form that reads back as the value is quicker to make; when
    // it has at most 15 digits it is the 15-digit rounding too, since two such
    // decimals lie further apart than a normal double's neighbours.
    std::to_chars_result done = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific);
    if (std::fabs(Value) < std::numeric_limits<double>::min()
        || std::count_if(buf, std::find(buf, done.ptr, 'e'), [](char C) { return C >= '0' && C <= '9'; }) > 15)
        done = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, 14);
    const char *p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[32];
    int count = 0;
    for (; p < done.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && count < int(sizeof digits))
            digits[count++] = *p;
    int exp = 0;
    if (p < done.ptr && *p == 'e')
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), done.ptr, exp);
    while (count > 1 && digits[count - 1] == '0')
        --count;
    const QString &dp = DecimalPoint();
    auto part = [&digits](int From, int Len) { return QLatin1StringView(digits + From, Len); };

    QString s;
    s.reserve(count + 24);
    if (negative)
        s += QLatin1Char('-');
    if (exp >= 15 || exp < -5) {
        s += part(0, 1);
        if (count > 1) {
            s += dp;
            s += part(1, count - 1);
        }
        s += QLatin1Char('E');
        s += QString::number(exp);
        return s;
    }
    if (exp < 0) {
        s += QLatin1Char('0');
        s += dp;
        for (int i = 0; i < -exp - 1; ++i)
            s += QLatin1Char('0');
        s += part(0, count);
        return s;
    }
    const int intDigits = exp + 1;
    if (count <= intDigits) {
        s += part(0, count);
        for (int i = count; i < intDigits; ++i)
            s += QLatin1Char('0');
        return s;
    }
    s += part(0, intDigits);
    s += dp;
    s += part(intDigits, count - intDigits);
    return s;
}

void TExif::ResetWalk()
{
    FVisited.clear();
    FDepth = 0;
    FIfdsRead = 0;
    FBlocksRead = 0;
    FTextBudget = TextBudget;
    FPendingLatitude.clear();
    FPendingLongitude.clear();
}

void TExif::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    InitTagNames();
    ResetWalk();
    // The thumbnail fields describe the structure just read.
    ThumbnailOffset = 0;
    ThumbnailLength = 0;
    // A thumbnail that does not lie inside the structure's stream is not one,
    // also when the walk ends early.
    auto checkThumbnail = [&] {
        if (ThumbnailOffset < 0 || ThumbnailOffset >= Stream.Size()
            || ThumbnailLength > Stream.Size() - ThumbnailOffset) {
            ThumbnailOffset = 0;
            ThumbnailLength = 0;
        }
    };
    if (!ReadTiffHeader(Stream))
        return;
    try {
        if (ReadIfd(Stream, IfdKind)) {
            const std::uint32_t next = ReadDWord(Stream);
            if (next != 0 && BaseOffset + next < Stream.Size()) {
                Stream.Seek(BaseOffset + next);
                ReadIfd(Stream, IfdKind);
            }
        }
    } catch (...) {
        checkThumbnail();
        throw;
    }
    checkThumbnail();
}

bool TExif::ReadTiffHeader(TByteReader &Stream)
{
    BaseOffset = Stream.Position();
    if (Stream.Remaining() < 8)
        return false;
    const std::uint16_t order = Stream.ReadU16LE();
    if (order == 0x4949)
        BigEndian = false;
    else if (order == 0x4D4D)
        BigEndian = true;
    else
        return false;
    const std::uint16_t magic = ReadWord(Stream);
    if (magic != 42 && (ExpectedMagic == 0 || magic != ExpectedMagic))
        return false;
    const std::uint32_t first = ReadDWord(Stream);
    if (first < 8)
        return false;
    Stream.Seek(BaseOffset + first);
    return true;
}

bool TExif::ReadIfd(TByteReader &Stream, std::uint8_t Kind)
{
    const std::int64_t start = Stream.Position();
    if (FVisited.contains(start) || FIfdsRead >= MaxIfds)
        return false;
    FVisited.insert(start);
    ++FIfdsRead;

    const std::uint16_t count = ReadWord(Stream);
    if (count >= 255)
        return false;
    if (Kind == ifdGps) {
        FPendingLatitude.clear();
        FPendingLongitude.clear();
    }
    try {
        for (int i = 0; i < count; ++i)
            ReadEntry(Stream, Kind);
    } catch (...) {
        // A directory cut short keeps the coordinates read before the cut.
        if (Kind == ifdGps)
            StorePendingGps();
        throw;
    }
    if (Kind == ifdGps)
        StorePendingGps();
    return true;
}

void TExif::StorePendingGps()
{
    // The coordinates carry their reference letters.
    auto withRef = [this](const QString &Text, const char *RefKey) {
        const QString ref = Values.Value(QString::fromLatin1(RefKey));
        return ref.isEmpty() ? Text : Text + QLatin1Char(' ') + ref;
    };
    if (!FPendingLatitude.isEmpty())
        AddValue(QStringLiteral("GPSLatitude"), withRef(FPendingLatitude, "GPSLatitudeRef"));
    if (!FPendingLongitude.isEmpty())
        AddValue(QStringLiteral("GPSLongitude"), withRef(FPendingLongitude, "GPSLongitudeRef"));
    FPendingLatitude.clear();
    FPendingLongitude.clear();
}

void TExif::ReadEntry(TByteReader &Stream, std::uint8_t Kind)
{
    Entry e;
    e.Tag = ReadWord(Stream);
    e.DeclaredType = e.Type = ReadWord(Stream);
    e.Count = ReadDWord(Stream);
    Stream.ReadExact(e.Field, 4);
    const std::int64_t next = Stream.Position();
    e.FieldValue = DWord(e.Field);
    if (e.Tag == tagXmp && e.Type == tByte)
        e.Type = tLong;  // its value field holds the packet's offset

    switch (e.Type) {
    case tByte:
        e.HasN = true;
        e.N = e.Field[0];
        break;
    case tShort:
        e.HasN = true;
        e.N = Word(e.Field);
        break;
    case tLong:
        e.HasN = true;
        e.N = e.FieldValue;
        break;
    case tUndefined:
        if (e.Tag == tagMakerNote && e.Count > 4) {
            e.HasN = true;
            e.N = e.FieldValue;
        } else if (e.Count == 1) {
            e.HasN = true;
            e.N = e.Field[0];
        }
        break;
    default: break;
    }

    if (Kind == ifdMain) {
        switch (e.Tag) {
        case tagJpegOffset:
            if (e.HasN)
                ThumbnailOffset = BaseOffset + e.N;
            break;
        case tagJpegLength:
            if (e.HasN)
                ThumbnailLength = e.N;
            break;
        case tagXmp:
        case tagIptc:
        case tagExifIfd:
        case tagGpsIfd:
        case tagMakerNote:
            if (e.HasN && BaseOffset + e.N < Stream.Size())
                ReadBlock(Stream, e, BaseOffset + e.N);
            Stream.Seek(next);
            return;
        default: break;
        }
    }

    const QString key = ExifTagName(Kind, e.Tag);
    if (!key.isEmpty()) {
        QString text;
        if (Kind == ifdMain && ExifTagHasValueTexts(e.Tag))
            text = e.HasN ? ExifValueText(e.Tag, e.N) : QString();
        else
            text = ValueText(Stream, e, Kind);
        if (Kind == ifdGps && e.Tag == gpsLatitude) {
            if (!Values.Contains(key))
                FPendingLatitude = text;
        } else if (Kind == ifdGps && e.Tag == gpsLongitude) {
            if (!Values.Contains(key))
                FPendingLongitude = text;
        } else {
            AddValue(key, text);
        }
    }
    Stream.Seek(next);
}

bool TExif::ReadAt(TByteReader &Stream, std::int64_t Position, void *Dest, std::int64_t Count) const
{
    if (Position < 0 || Count > Stream.Size() || Position > Stream.Size() - Count)
        return false;
    Stream.Seek(Position);
    Stream.ReadExact(Dest, Count);
    return true;
}

QString TExif::ValueText(TByteReader &Stream, const Entry &E, std::uint8_t Kind)
{
    const std::int64_t size = TypeSize(E.Type);
    const std::int64_t total = std::int64_t(E.Count) * size;  // cannot overflow: 2^32 * 8
    const std::int64_t at = BaseOffset + E.FieldValue;

    switch (E.Type) {
    case tByte:
    case tShort:
    case tLong:
    case tSLong: {
        unsigned char buf[4];
        const unsigned char *p = E.Field;
        if (total > 4) {
            if (!ReadAt(Stream, at, buf, size))
                return {};
            p = buf;
        }
        switch (E.Type) {
        case tByte: return QString::number(p[0]);
        case tShort: return QString::number(Word(p));
        case tLong: return QString::number(DWord(p));
        default: return QString::number(std::int32_t(DWord(p)));
        }
    }
    case tAscii:
    case tUndefined:
    case tUtf8: {
        if (E.Tag == tagMakerNote && E.Count > 4)
            return {};
        // The text is decoded straight from the stream's bytes, not a copy.
        QByteArrayView bytes;
        std::int64_t n = 0;
        if (E.Count <= 4) {
            bytes = QByteArrayView(reinterpret_cast<const char *>(E.Field), qsizetype(E.Count));
        } else {
            if (at >= Stream.Size() || FTextBudget <= 0)
                return {};
            Stream.Seek(at);
            n = std::min({std::int64_t(E.Count), Stream.Remaining(), MaxTextBytes, FTextBudget});
            bytes = Stream.Peek(n);
            FTextBudget -= n;
        }
        // Phones and editors put UTF-8 into ASCII fields; a field that is
        // valid UTF-8 is read as such, anything else by the ASCII rule.
        const bool utf8 = E.Type == tUtf8 || (E.Type == tAscii && IsValidUtf8(bytes));
        QString text = DecodeMetaText(bytes, utf8 ? TMetaTextEncoding::Utf8 : TMetaTextEncoding::Ascii);
        Stream.Skip(n);
        return text;
    }
    case tRational:
    case tSRational: {
        auto quotient = [&](const unsigned char *P, double &Q) {
            const std::uint32_t num = DWord(P);
            const std::uint32_t den = DWord(P + 4);
            // A zero denominator has no value: no infinite or undefined
            // number may reach a position or a size.
            if (den == 0)
                return false;
            Q = E.Type == tRational ? double(num) / double(den) : double(std::int32_t(num)) / double(std::int32_t(den));
            return true;
        };
        const bool triple = Kind == ifdGps && E.Count == 3
            && (E.Tag == gpsLatitude || E.Tag == gpsLongitude || E.Tag == gpsTimeStamp);
        if (triple) {
            unsigned char buf[24];
            double v[3];
            if (!ReadAt(Stream, at, buf, 24) || !quotient(buf, v[0]) || !quotient(buf + 8, v[1])
                || !quotient(buf + 16, v[2]))
                return {};
            if (E.Tag == gpsTimeStamp)
                return FormatFloat(v[0]) + QLatin1Char(':') + FormatFloat(v[1]) + QLatin1Char(':') + FormatFloat(v[2]);
            return FormatFloat(v[0]) + QStringLiteral(" deg ") + FormatFloat(v[1]) + QStringLiteral("' ")
                + FormatFloat(v[2]) + QLatin1Char('"');
        }
        unsigned char buf[8];
        double q = 0;
        if (!ReadAt(Stream, at, buf, 8) || !quotient(buf, q))
            return {};
        return FormatFloat(q);
    }
    default: return {};
    }
}

void TExif::ReadBlock(TByteReader &Stream, const Entry &E, std::int64_t Position)
{
    switch (E.Tag) {
    case tagExifIfd: ReadSubIfd(Stream, Position, ifdMain); return;
    case tagGpsIfd: ReadSubIfd(Stream, Position, ifdGps); return;
    default: break;
    }
    if (FBlocksRead >= MaxBlocks)
        return;
    ++FBlocksRead;
    if (E.Tag == tagMakerNote) {
        ReadMakerNote(Stream, Position);
        return;
    }
    // The block's byte size: IPTC is often declared as a count of LONGs.
    const std::int64_t unit = std::max<std::int64_t>(1, TypeSize(E.DeclaredType));
    const std::int64_t bytes = std::min(std::int64_t(E.Count) * unit, TByteReader::MaxBlockSize);
    Stream.Seek(Position);
    TByteReader block = Stream.SubViewAvailable(bytes);
    if (E.Tag == tagXmp)
        Children.GetOrAdd<TXmp>(2)->ReadFromStream(block);
    else
        Children.GetOrAdd<TIptc>(5)->ReadFromStream(block);
}

void TExif::ReadSubIfd(TByteReader &Stream, std::int64_t Position, std::uint8_t Kind)
{
    if (FDepth >= MaxDepth)
        return;
    ++FDepth;
    Stream.Seek(Position);
    ReadIfd(Stream, Kind);
    --FDepth;
}

void TExif::ReadMakerNote(TByteReader &Stream, std::int64_t Position)
{
    if (!GetValue(QStringLiteral("make")).startsWith(QLatin1String("nikon"), Qt::CaseInsensitive))
        return;
    // The Nikon header ("Nikon", zero, version) precedes a TIFF header of
    // its own, from which the note's offsets count.
    if (Position > Stream.Size() - 10)
        return;
    Stream.Seek(Position + 10);
    TMakerNote *note = Children.GetOrAdd<TMakerNote>(6);
    note->IfdKind = ifdNikon;
    note->ReadFromStream(Stream);
}
