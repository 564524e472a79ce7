#include "metadata/exif.h"

#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exiftags.h"
#include "metadata/iptc.h"
#include "metadata/makernote.h"
#include "metadata/xmp.h"

namespace {

// Real files nest IFD0 -> EXIF -> (GPS, interop); anything deeper is crafted.
constexpr int kMaxDepth = 4;
// Directories one structure may read; a real one has a handful.
constexpr int kMaxIfds = 64;
// Embedded blocks (XMP, IPTC, maker note) one structure may hand on.
constexpr int kMaxBlocks = 8;
// Bytes of one text value, and of all text values of one structure.
constexpr std::int64_t kMaxTextBytes = std::int64_t(1) << 20;
constexpr std::int64_t kTextBudget = std::int64_t(8) << 20;

enum : std::uint16_t {
    tagJpegOffset = 513,
    tagJpegLength = 514,
    tagXmp = 700,
    tagIptc = 33723,
    tagExifIfd = 34665,
    tagGpsIfd = 34853,
    tagMakerNote = 37500,
};

enum : std::uint16_t {
    gpsLatitude = 2,
    gpsLongitude = 4,
    gpsTimeStamp = 7,
};

enum : std::uint16_t {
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

bool IsValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoded text itself is not needed, only whether decoding failed.
    const QString text = decoder(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

std::int64_t TypeSize(std::uint16_t type)
{
    switch (type) {
    case tByte: case tAscii: case tUndefined: case tUtf8: return 1;
    case tShort: return 2;
    case tLong: case tSLong: return 4;
    case tRational: case tSRational: return 8;
    default: return 0;
    }
}

} // namespace

struct TExif::Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;          // as read, with XMP's BYTE taken as LONG
    std::uint16_t declaredType = 0;  // as stored in the file
    std::uint32_t count = 0;
    unsigned char field[4] = {};
    std::uint32_t fieldValue = 0;    // the value field as one 32-bit number
    bool hasN = false;
    std::uint32_t n = 0;
};

void TExif::InitTagNames()
{
    ExifInitTagTables();
}

std::uint16_t TExif::ReadWord(TByteReader &stream) const
{
    return BigEndian ? stream.ReadU16BE() : stream.ReadU16LE();
}

std::uint32_t TExif::ReadDWord(TByteReader &stream) const
{
    return BigEndian ? stream.ReadU32BE() : stream.ReadU32LE();
}

std::uint16_t TExif::Word(const unsigned char *p) const
{
    return BigEndian ? std::uint16_t((p[0] << 8) | p[1]) : std::uint16_t((p[1] << 8) | p[0]);
}

std::uint32_t TExif::DWord(const unsigned char *p) const
{
    return BigEndian
        ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]
        : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

QString TExif::FormatFloat(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == 0)
        return QStringLiteral("0");
    // 15 significant digits, rounded once; the exponent is that of the
    // rounded value.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const char *p = buf;
    QString sign;
    if (*p == '-') {
        sign = QStringLiteral("-");
        ++p;
    }
    QString digits;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += QLatin1Char(*p);
    const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    const QString dp = QLocale().decimalPoint();

    if (exp >= 15 || exp < -5) {
        QString s = sign + digits.left(1);
        if (digits.size() > 1)
            s += dp + digits.mid(1);
        return s + QLatin1Char('E') + QString::number(exp);
    }
    if (exp < 0)
        return sign + QLatin1Char('0') + dp + QString(-exp - 1, QLatin1Char('0')) + digits;
    const int intDigits = exp + 1;
    if (digits.size() <= intDigits)
        return sign + digits + QString(intDigits - digits.size(), QLatin1Char('0'));
    return sign + digits.left(intDigits) + dp + digits.mid(intDigits);
}

void TExif::ResetWalk()
{
    visited_.clear();
    depth_ = 0;
    ifdsRead_ = 0;
    blocksRead_ = 0;
    textBudget_ = kTextBudget;
    pendingLatitude_.clear();
    pendingLongitude_.clear();
}

void TExif::ReadFromStream(TByteReader &stream)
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
        if (ThumbnailOffset < 0 || ThumbnailOffset >= stream.Size()
            || ThumbnailLength > stream.Size() - ThumbnailOffset) {
            ThumbnailOffset = 0;
            ThumbnailLength = 0;
        }
    };
    if (!ReadTiffHeader(stream))
        return;
    try {
        if (ReadIfd(stream, IfdKind)) {
            const std::uint32_t next = ReadDWord(stream);
            if (next != 0 && BaseOffset + next < stream.Size()) {
                stream.Seek(BaseOffset + next);
                ReadIfd(stream, IfdKind);
            }
        }
    } catch (...) {
        checkThumbnail();
        throw;
    }
    checkThumbnail();
}

bool TExif::ReadTiffHeader(TByteReader &stream)
{
    BaseOffset = stream.Position();
    if (stream.Remaining() < 8)
        return false;
    const std::uint16_t order = stream.ReadU16LE();
    if (order == 0x4949)
        BigEndian = false;
    else if (order == 0x4D4D)
        BigEndian = true;
    else
        return false;
    const std::uint16_t magic = ReadWord(stream);
    if (magic != 42 && (ExpectedMagic == 0 || magic != ExpectedMagic))
        return false;
    const std::uint32_t first = ReadDWord(stream);
    if (first < 8)
        return false;
    stream.Seek(BaseOffset + first);
    return true;
}

bool TExif::ReadIfd(TByteReader &stream, std::uint8_t kind)
{
    const std::int64_t start = stream.Position();
    if (visited_.contains(start) || ifdsRead_ >= kMaxIfds)
        return false;
    visited_.insert(start);
    ++ifdsRead_;

    const std::uint16_t count = ReadWord(stream);
    if (count >= 255)
        return false;
    if (kind == ifdGps) {
        pendingLatitude_.clear();
        pendingLongitude_.clear();
    }
    try {
        for (int i = 0; i < count; ++i)
            ReadEntry(stream, kind);
    } catch (...) {
        // A directory cut short keeps the coordinates read before the cut.
        if (kind == ifdGps)
            StorePendingGps();
        throw;
    }
    if (kind == ifdGps)
        StorePendingGps();
    return true;
}

void TExif::StorePendingGps()
{
    // The coordinates carry their reference letters.
    auto withRef = [this](const QString &text, const char *refKey) {
        const QString ref = Values.Value(QString::fromLatin1(refKey));
        return ref.isEmpty() ? text : text + QLatin1Char(' ') + ref;
    };
    if (!pendingLatitude_.isEmpty())
        AddValue(QStringLiteral("GPSLatitude"), withRef(pendingLatitude_, "GPSLatitudeRef"));
    if (!pendingLongitude_.isEmpty())
        AddValue(QStringLiteral("GPSLongitude"), withRef(pendingLongitude_, "GPSLongitudeRef"));
    pendingLatitude_.clear();
    pendingLongitude_.clear();
}

void TExif::ReadEntry(TByteReader &stream, std::uint8_t kind)
{
    Entry e;
    e.tag = ReadWord(stream);
    e.declaredType = e.type = ReadWord(stream);
    e.count = ReadDWord(stream);
    stream.ReadExact(e.field, 4);
    const std::int64_t next = stream.Position();
    e.fieldValue = DWord(e.field);
    if (e.tag == tagXmp && e.type == tByte)
        e.type = tLong;  // its value field holds the packet's offset

    switch (e.type) {
    case tByte:
        e.hasN = true;
        e.n = e.field[0];
        break;
    case tShort:
        e.hasN = true;
        e.n = Word(e.field);
        break;
    case tLong:
        e.hasN = true;
        e.n = e.fieldValue;
        break;
    case tUndefined:
        if (e.tag == tagMakerNote && e.count > 4) {
            e.hasN = true;
            e.n = e.fieldValue;
        } else if (e.count == 1) {
            e.hasN = true;
            e.n = e.field[0];
        }
        break;
    default:
        break;
    }

    if (kind == ifdMain) {
        switch (e.tag) {
        case tagJpegOffset:
            if (e.hasN)
                ThumbnailOffset = BaseOffset + e.n;
            break;
        case tagJpegLength:
            if (e.hasN)
                ThumbnailLength = e.n;
            break;
        case tagXmp:
        case tagIptc:
        case tagExifIfd:
        case tagGpsIfd:
        case tagMakerNote:
            if (e.hasN && BaseOffset + e.n < stream.Size())
                ReadBlock(stream, e, BaseOffset + e.n);
            stream.Seek(next);
            return;
        default:
            break;
        }
    }

    const QString key = ExifTagName(kind, e.tag);
    if (!key.isEmpty()) {
        QString text;
        if (kind == ifdMain && ExifTagHasValueTexts(e.tag))
            text = e.hasN ? ExifValueText(e.tag, e.n) : QString();
        else
            text = ValueText(stream, e, kind);
        if (kind == ifdGps && e.tag == gpsLatitude) {
            if (!Values.Contains(key))
                pendingLatitude_ = text;
        } else if (kind == ifdGps && e.tag == gpsLongitude) {
            if (!Values.Contains(key))
                pendingLongitude_ = text;
        } else {
            AddValue(key, text);
        }
    }
    stream.Seek(next);
}

bool TExif::ReadAt(TByteReader &stream, std::int64_t position, void *dest, std::int64_t count) const
{
    if (position < 0 || count > stream.Size() || position > stream.Size() - count)
        return false;
    stream.Seek(position);
    stream.ReadExact(dest, count);
    return true;
}

QString TExif::ValueText(TByteReader &stream, const Entry &e, std::uint8_t kind)
{
    const std::int64_t size = TypeSize(e.type);
    const std::int64_t total = std::int64_t(e.count) * size;  // cannot overflow: 2^32 * 8
    const std::int64_t at = BaseOffset + e.fieldValue;

    switch (e.type) {
    case tByte:
    case tShort:
    case tLong:
    case tSLong: {
        unsigned char buf[4];
        const unsigned char *p = e.field;
        if (total > 4) {
            if (!ReadAt(stream, at, buf, size))
                return {};
            p = buf;
        }
        switch (e.type) {
        case tByte: return QString::number(p[0]);
        case tShort: return QString::number(Word(p));
        case tLong: return QString::number(DWord(p));
        default: return QString::number(std::int32_t(DWord(p)));
        }
    }
    case tAscii:
    case tUndefined:
    case tUtf8: {
        if (e.tag == tagMakerNote && e.count > 4)
            return {};
        QByteArray bytes;
        if (e.count <= 4) {
            bytes = QByteArray(reinterpret_cast<const char *>(e.field), qsizetype(e.count));
        } else {
            if (at >= stream.Size() || textBudget_ <= 0)
                return {};
            stream.Seek(at);
            const std::int64_t n = std::min({std::int64_t(e.count), stream.Remaining(), kMaxTextBytes, textBudget_});
            bytes = stream.ReadBytes(n);
            textBudget_ -= n;
        }
        // Phones and editors put UTF-8 into ASCII fields; a field that is
        // valid UTF-8 is read as such, anything else by the ASCII rule.
        const bool utf8 = e.type == tUtf8 || (e.type == tAscii && IsValidUtf8(bytes));
        return DecodeMetaText(bytes, utf8 ? TMetaTextEncoding::Utf8 : TMetaTextEncoding::Ascii);
    }
    case tRational:
    case tSRational: {
        auto quotient = [&](const unsigned char *p, double &q) {
            const std::uint32_t num = DWord(p);
            const std::uint32_t den = DWord(p + 4);
            // A zero denominator has no value: no infinite or undefined
            // number may reach a position or a size.
            if (den == 0)
                return false;
            q = e.type == tRational ? double(num) / double(den)
                                    : double(std::int32_t(num)) / double(std::int32_t(den));
            return true;
        };
        const bool triple = kind == ifdGps && e.count == 3
            && (e.tag == gpsLatitude || e.tag == gpsLongitude || e.tag == gpsTimeStamp);
        if (triple) {
            unsigned char buf[24];
            double v[3];
            if (!ReadAt(stream, at, buf, 24) || !quotient(buf, v[0]) || !quotient(buf + 8, v[1])
                || !quotient(buf + 16, v[2]))
                return {};
            if (e.tag == gpsTimeStamp)
                return FormatFloat(v[0]) + QLatin1Char(':') + FormatFloat(v[1]) + QLatin1Char(':')
                    + FormatFloat(v[2]);
            return FormatFloat(v[0]) + QStringLiteral(" deg ") + FormatFloat(v[1]) + QStringLiteral("' ")
                + FormatFloat(v[2]) + QLatin1Char('"');
        }
        unsigned char buf[8];
        double q = 0;
        if (!ReadAt(stream, at, buf, 8) || !quotient(buf, q))
            return {};
        return FormatFloat(q);
    }
    default:
        return {};
    }
}

void TExif::ReadBlock(TByteReader &stream, const Entry &e, std::int64_t position)
{
    switch (e.tag) {
    case tagExifIfd:
        ReadSubIfd(stream, position, ifdMain);
        return;
    case tagGpsIfd:
        ReadSubIfd(stream, position, ifdGps);
        return;
    default:
        break;
    }
    if (blocksRead_ >= kMaxBlocks)
        return;
    ++blocksRead_;
    if (e.tag == tagMakerNote) {
        ReadMakerNote(stream, position);
        return;
    }
    // The block's byte size: IPTC is often declared as a count of LONGs.
    const std::int64_t unit = std::max<std::int64_t>(1, TypeSize(e.declaredType));
    const std::int64_t bytes = std::min(std::int64_t(e.count) * unit, TByteReader::MaxBlockSize);
    stream.Seek(position);
    TByteReader block = stream.SubViewAvailable(bytes);
    if (e.tag == tagXmp)
        Children.GetOrAdd<TXmp>(2)->ReadFromStream(block);
    else
        Children.GetOrAdd<TIptc>(5)->ReadFromStream(block);
}

void TExif::ReadSubIfd(TByteReader &stream, std::int64_t position, std::uint8_t kind)
{
    if (depth_ >= kMaxDepth)
        return;
    ++depth_;
    stream.Seek(position);
    ReadIfd(stream, kind);
    --depth_;
}

void TExif::ReadMakerNote(TByteReader &stream, std::int64_t position)
{
    if (!GetValue(QStringLiteral("make")).startsWith(QLatin1String("nikon"), Qt::CaseInsensitive))
        return;
    // The Nikon header ("Nikon", zero, version) precedes a TIFF header of
    // its own, from which the note's offsets count.
    if (position > stream.Size() - 10)
        return;
    stream.Seek(position + 10);
    TMakerNote *note = Children.GetOrAdd<TMakerNote>(6);
    note->IfdKind = ifdNikon;
    note->ReadFromStream(stream);
}
