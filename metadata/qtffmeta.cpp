#include "metadata/qtffmeta.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exif.h"
#include "metadata/xmp.h"

namespace {

// Bytes of XMP and EXIF blocks one read may copy into memory, and the
// number of HEIF items it may extract: one file cannot make us copy the
// same bytes over and over through items that all point at them.
constexpr std::int64_t kCopyBudget = 4 * TByteReader::MaxBlockSize;
constexpr int kMaxExtractedItems = 64;
// A key name of a "keys" atom longer than this is no key.
constexpr std::int64_t kMaxKeyName = 256;
// Text bytes the values of one item list may hold together.
constexpr std::int64_t kItemTextBudget = std::int64_t(16) * 1024 * 1024;
// An "infe" entry holds an id, a type and a few short texts.
constexpr std::int64_t kMaxInfeSize = 64 * 1024;

const char kQuickTimeKeyPrefix[] = "com.apple.quicktime.";

const unsigned char kXmpUuid[16] = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                                    0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};

bool fits(const TByteReader &s, std::int64_t end, std::int64_t count)
{
    return count >= 0 && end - s.Position() >= count;
}

QByteArray readName(TByteReader &s)
{
    return ReadRawString(s, 4);
}

// Removes characters up to 32 (blanks, controls, zero bytes) at both ends.
QString trimControls(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

std::uint64_t readSized(TByteReader &s, int bytes)
{
    if (bytes == 4)
        return s.ReadU32BE();
    if (bytes == 8)
        return s.ReadU64BE();
    return 0;
}

// Seconds since 1904-01-01 00:00:00 as "yyyy-mm-dd hh:nn:ss", no time-zone
// conversion; empty for 0 or a moment past the year 9999.
QString qtffDateText(std::uint64_t seconds)
{
    constexpr std::uint64_t kMaxSeconds = std::uint64_t(8096) * 366 * 86400;
    if (seconds == 0 || seconds > kMaxSeconds)
        return {};
    const QDateTime epoch(QDate(1904, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime t = epoch.addSecs(qint64(seconds));
    if (!t.isValid() || t.date().year() > 9999)
        return {};
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// duration / scale to the nearest whole number, a half to the even neighbour.
std::uint64_t roundedQuotient(std::uint64_t duration, std::uint64_t scale)
{
    const std::uint64_t q = duration / scale;
    const std::uint64_t r = duration % scale;
    if (r > scale - r || (r == scale - r && (q & 1)))
        return q + 1;
    return q;
}

// A key of a "keys" atom: the QuickTime namespace goes, every segment is
// capitalised and the dots are removed (location.ISO6709 -> LocationISO6709).
QString normalizeItemKey(QString name)
{
    const QString prefix = QString::fromLatin1(kQuickTimeKeyPrefix);
    if (name.startsWith(prefix, Qt::CaseSensitive))
        name.remove(0, prefix.size());
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        QChar c = name[i];
        if (c == u'.')
            continue;
        if ((i == 0 || name[i - 1] == u'.') && c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
        out.append(c);
    }
    return out;
}

// A user-data text: Mac OS Roman under a Macintosh language code; under a
// packed ISO 639 code (0x400 and above) the text is UTF-8, or UTF-16 after
// a byte-order mark, as the movie format defines it.
QString userDataText(TByteReader &s, std::int64_t count, std::uint16_t language)
{
    if (language < 0x400 || language == 0x7FFF)
        return ReadMacRomanString(s, count);
    const QByteArray bytes = ReadRawString(s, count);
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE)(bytes.mid(2));
    return QString::fromUtf8(bytes);
}

double parseNumber(const QString &s)
{
    bool ok = false;
    const double v = s.toDouble(&ok);  // always '.' as the decimal separator
    return ok && std::isfinite(v) ? v : 0.0;
}

double fraction(double v)
{
    return v - std::floor(v);
}

// One coordinate of an ISO 6709 text; degreeDigits is 2 for the latitude
// and 3 for the longitude. Empty when the form is not one of the three.
QString coordinateText(const QString &digits, bool positive, bool latitude)
{
    const int p = int(digits.indexOf(u'.')) + 1;
    const int dp = latitude ? 3 : 4;
    double degrees = 0, minutes = 0, seconds = 0;
    if (p <= dp) {
        const double d = parseNumber(digits);
        degrees = std::floor(d);
        const double m = fraction(d) * 60;
        minutes = std::floor(m);
        seconds = fraction(m) * 60;
    } else if (p == dp + 2) {
        degrees = std::floor(parseNumber(digits.left(p - 3)));
        const double m = parseNumber(digits.mid(p - 3));
        minutes = std::floor(m);
        seconds = fraction(m) * 60;
    } else if (p == dp + 4) {
        degrees = std::floor(parseNumber(digits.left(p - 5)));
        minutes = std::floor(parseNumber(digits.mid(p - 5, 2)));
        seconds = parseNumber(digits.mid(p - 3));
    } else {
        return {};
    }
    // Digits without a point can be any length; such a number is no position.
    if (degrees > (latitude ? 90 : 180) || !std::isfinite(seconds))
        return {};
    QString sec = QString::number(seconds, 'f', 2);
    sec.replace(u'.', QLocale().decimalPoint());
    const QChar ref = latitude ? (positive ? u'N' : u'S') : (positive ? u'E' : u'W');
    return QStringLiteral("%1 deg %2' %3\" %4")
        .arg(qint64(degrees))
        .arg(qint64(minutes))
        .arg(sec)
        .arg(ref);
}

} // namespace

bool ParseISO6709(const QString &text, QString &latitude, QString &longitude, QString &altitude)
{
    static const QRegularExpression re(QStringLiteral(R"(^([+\-])([\d\.]+)([+\-])([\d\.]+)([+\-])?([\d\.]+)?/?)"));
    latitude.clear();
    longitude.clear();
    altitude.clear();
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    latitude = coordinateText(m.captured(2), m.captured(1) == u"+", true);
    longitude = coordinateText(m.captured(4), m.captured(3) == u"+", false);
    QString alt = m.captured(6);
    qsizetype zeros = 0;
    while (zeros < alt.size() && alt[zeros] == u'0')
        ++zeros;
    alt.remove(0, zeros);
    // A sign without digits is no altitude.
    if (!alt.isEmpty())
        altitude = (m.captured(5) == u"-" ? QStringLiteral("-") : QString()) + alt;
    return true;
}

struct TQtffMeta::MetaLists {
    struct Pair {
        QByteArray name;        // four raw bytes, or empty for a key index
        std::uint32_t index = 0;
        QString text;
    };
    QStringList keys;
    std::vector<Pair> pairs;
    std::int64_t textBudget = kItemTextBudget;
    std::vector<TQtffInformation> infos;  // kept records in "iinf" order
    QSet<std::uint32_t> infoIds;
    QHash<std::uint32_t, TQtffItemLocation> locations;
    std::int64_t extents = 0;
    std::int64_t idatStart = -1;
    std::int64_t idatSize = 0;
};

const QHash<QByteArray, QString> &TQtffMeta::TagMap()
{
    static const QHash<QByteArray, QString> map = [] {
        const struct {
            const char *name;
            const char *key;
        } copyrightNamed[] = {
            {"inf", "Information"},      {"cpy", "Copyright"},         {"ART", "Artist"},
            {"fmt", "Format"},           {"alb", "Album"},             {"gen", "Genre"},
            {"mak", "Make"},             {"mod", "Model"},             {"too", "Encoder"},
            {"nam", "Title"},            {"ark", "ArrangerKeywords"},  {"cmt", "Comment"},
            {"swk", "SongWriterKeywords"}, {"swr", "SoftwareVersion"}, {"cok", "ComposerKeywords"},
            {"com", "Composer"},         {"wrt", "Composer"},          {"dir", "Director"},
            {"prf", "Performers"},       {"arg", "Arranger"},          {"prk", "PerformerKeywords"},
            {"snk", "SubtitleKeywords"}, {"snm", "Subtitle"},          {"src", "SourceCredits"},
            {"swf", "SongWriter"},       {"trk", "Track"},             {"xyz", "GPSCoordinates"},
        };
        QHash<QByteArray, QString> m;
        for (const auto &row : copyrightNamed)
            m.insert(QByteArray(1, char(0xA9)) + row.name, QString::fromLatin1(row.key));
        m.insert("aART", QStringLiteral("AlbumArtist"));
        m.insert("trkn", QStringLiteral("Track"));
        m.insert("disk", QStringLiteral("Disk"));
        return m;
    }();
    return map;
}

bool TQtffMeta::Step(std::int64_t count)
{
    if (count > MaxSteps - steps_) {
        steps_ = MaxSteps;
        return false;
    }
    steps_ += count;
    return true;
}

void TQtffMeta::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    (void)TagMap();
    HandlerType.clear();
    depth_ = 0;
    steps_ = 0;
    copyBudget_ = kCopyBudget;
    itemsLeft_ = kMaxExtractedItems;
    width_.reset();
    height_.reset();
    try {
        if (CheckHeader(stream))
            while (stream.Size() - stream.Position() >= 8)
                ReadAtom(stream, stream.Size());
    } catch (...) {
        HandlerType.clear();
        StoreImageSize();
        throw;
    }
    HandlerType.clear();
    StoreImageSize();
}

void TQtffMeta::AddValue(const QString &key, const QString &value)
{
    if (key == u"LocationISO6709" || key == u"GPSCoordinates") {
        QString latitude, longitude, altitude;
        if (ParseISO6709(value, latitude, longitude, altitude)) {
            AddValue(QStringLiteral("GPSLatitude"), latitude);
            AddValue(QStringLiteral("GPSLongitude"), longitude);
            AddValue(QStringLiteral("GPSAltitude"), altitude);
        }
        return;
    }
    TMetaData::AddValue(key, value);
}

bool TQtffMeta::CheckHeader(TByteReader &stream)
{
    const std::int64_t start = stream.Position();
    const std::int64_t size = stream.Size();
    if (size - start < 8)
        return false;
    const std::uint32_t size32 = stream.ReadU32BE();
    const QByteArray type = readName(stream);
    // Where the first atom ends; never before the bytes read from it.
    const auto atomEnd = [&]() -> std::int64_t {
        std::uint64_t total = size32;
        if (size32 == 0)
            return size;
        if (size32 == 1) {
            if (size - stream.Position() < 8)
                return size;
            total = stream.ReadU64BE();
        }
        return total > std::uint64_t(size - start) ? size : start + std::int64_t(total);
    };
    if (type == "moov") {
        // The walk goes on with the movie's children as if they were top-level atoms.
        if (size32 == 1 && size - stream.Position() >= 8)
            stream.Skip(8);
        return true;
    }
    if (type == "ftyp") {
        const std::int64_t end = atomEnd();
        if (size - stream.Position() < 4)
            return false;
        const QString brand = SysCPToUTF8(readName(stream));
        Values.AddValue(QStringLiteral("HeaderFileType"), trimControls(brand));
        stream.Seek(std::max(end, stream.Position()));
        return true;
    }
    if (type == "pnot") {
        const std::int64_t end = atomEnd();
        stream.Seek(std::max(end, stream.Position()));
        return true;
    }
    return false;
}

bool TQtffMeta::ReadAtomHeader(TByteReader &stream, std::int64_t limit, QByteArray &type,
                               std::int64_t &dataSize)
{
    const std::int64_t start = stream.Position();
    const auto fail = [&] {
        stream.Seek(std::max(start, limit));
        return false;
    };
    if (limit - start < 8)
        return fail();
    const std::uint32_t size32 = stream.ReadU32BE();
    type = readName(stream);
    std::int64_t header = 8;
    std::uint64_t total = size32;
    if (size32 == 1) {
        if (limit - stream.Position() < 8)
            return fail();
        total = stream.ReadU64BE();
        header = 16;
        if (total < 16 || total > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return fail();
    } else if (size32 == 0) {
        total = std::uint64_t(limit - start);  // to the end of what holds it
    } else if (size32 < 8) {
        return fail();
    }
    if (total > std::uint64_t(limit - start))
        return fail();
    dataSize = std::int64_t(total) - header;
    return true;
}

void TQtffMeta::ReadAtom(TByteReader &stream, std::int64_t limit)
{
    if (!Step()) {
        stream.Seek(std::max(stream.Position(), limit));
        return;
    }
    QByteArray type;
    std::int64_t size = 0;
    if (!ReadAtomHeader(stream, limit, type, size))
        return;
    const std::int64_t start = stream.Position();
    if (type == "moov")
        return;
    if (type == "mvhd")
        ReadMovieHeader(stream, start, size);
    else if (type == "udta")
        ReadUserData(stream, start, size);
    else if (type == "trak" || type == "minf" || type == "stbl")
        ReadContainer(stream, start, size);
    else if (type == "meta")
        ReadMeta(stream, start, size);
    else if (type == "XMP_")
        ReadXmpData(stream, start, size);
    else if (type == "uuid")
        ReadUuid(stream, start, size);
    else if (type == "tkhd")
        ReadTrackHeader(stream, start, size);
    else if (type == "mdia")
        ReadMedia(stream, start, size);
    else if (type == "stsd")
        ReadSampleDescription(stream, start, size);
    stream.Seek(start + size);
}

void TQtffMeta::ReadContainer(TByteReader &stream, std::int64_t start, std::int64_t size)
{
    if (depth_ >= MaxDepth)
        return;
    ++depth_;
    const std::int64_t end = start + size;
    stream.Seek(start);
    while (stream.Position() < end) {
        const std::int64_t before = stream.Position();
        ReadAtom(stream, end);
        if (stream.Position() <= before) {
            stream.Seek(end);
            break;
        }
    }
    --depth_;
}

void TQtffMeta::ReadMovieHeader(TByteReader &stream, std::int64_t start, std::int64_t size)
{
    if (size < 20)
        return;
    stream.Seek(start);
    const std::uint8_t version = stream.ReadU8();
    // Version 1 holds the times and the duration in 64 bits (long recordings,
    // image sequences); other versions are unknown layouts.
    if (version > 1 || (version == 1 && size < 32))
        return;
    stream.Skip(3);
    std::uint64_t created, modified, duration;
    std::uint32_t scale;
    if (version == 1) {
        created = stream.ReadU64BE();
        modified = stream.ReadU64BE();
        scale = stream.ReadU32BE();
        duration = stream.ReadU64BE();
    } else {
        created = stream.ReadU32BE();
        modified = stream.ReadU32BE();
        scale = stream.ReadU32BE();
        duration = stream.ReadU32BE();
    }
    if (scale > 0 && duration > 0)
        AddValue(QStringLiteral("Duration"), QString::number(roundedQuotient(duration, scale)));
    AddValue(QStringLiteral("CreationTime"), qtffDateText(created));
    AddValue(QStringLiteral("ModifyTime"), qtffDateText(modified));
}

void TQtffMeta::ReadTrackHeader(TByteReader &stream, std::int64_t start, std::int64_t size)
{
    if (size != 84)
        return;  // only the version-0 layout
    stream.Seek(start + 76);
    const std::uint16_t width = stream.ReadU16BE();
    stream.Skip(2);
    const std::uint16_t height = stream.ReadU16BE();
    SetImageSize(width, height);
}

void TQtffMeta::SetImageSize(std::int64_t width, std::int64_t height)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (width < 0 || height < 0 || width > kMax || height > kMax)
        return;
    if (width_ && height_) {
        // A frame with a zero side is no frame and never replaces one.
        if ((width > *width_ || height > *height_) && width > 0 && height > 0) {
            width_ = std::int32_t(width);
            height_ = std::int32_t(height);
        }
        return;
    }
    if (!width_ && width != 0)
        width_ = std::int32_t(width);
    if (!height_ && height != 0)
        height_ = std::int32_t(height);
}

void TQtffMeta::StoreImageSize()
{
    if (width_)
        AddIntValue(QStringLiteral("ImageWidth"), *width_);
    if (height_)
        AddIntValue(QStringLiteral("ImageHeight"), *height_);
    width_.reset();
    height_.reset();
}

void TQtffMeta::ReadMedia(TByteReader &stream, std::int64_t start, std::int64_t size)
{
    HandlerType.clear();
    const std::int64_t end = start + size;
    stream.Seek(start);
    while (fits(stream, end, 8) && Step()) {
        const std::int64_t childStart = stream.Position();
        const std::uint32_t childSize = stream.ReadU32BE();
        const QByteArray type = readName(stream);
        if (childSize < 8 || childSize > end - childStart)
            break;
        if (type == "minf")
            ReadContainer(stream, childStart + 8, childSize - 8);
        else if (type == "hdlr")
            ReadHandler(stream, childStart + 8, childSize - 8);
        stream.Seek(childStart + childSize);
    }
    HandlerType.clear();
}

void TQtffMeta::ReadHandler(TByteReader &stream, std::int64_t start, std::int64_t size)
{
    if (size <= 23)
        return;
    stream.Seek(start + 8);
    const QByteArray type = readName(stream);
    HandlerType = type == "soun" || type == "vide" ? QString::fromLatin1(type) : QString();
}

void TQtffMeta::ReadSampleDescription(TByteReader &stream, std::int64_t start, std::int64_t size)
{
    const std::int64_t end = start + size;
    stream.Seek(start);
    if (!fits(stream, end, 8))
        return;
    stream.Skip(4);
    if (stream.ReadU32BE() == 0 || !fits(stream, end, 16))
        return;
    // Only the first entry counts.
    const std::int64_t entrySize = stream.ReadU32BE();
    const QString format = SysCPToUTF8(readName(stream));
    stream.Skip(8);
    const std::int64_t n = entrySize - 8;
    if (HandlerType == u"soun") {
        if (n < 20 || !fits(stream, end, 20))
            return;
        AddValue(QStringLiteral("AudioFormat"), format);
        stream.Skip(8);
        AddIntValue(QStringLiteral("AudioChannels"), stream.ReadU16BE());
        const std::uint16_t sampleSize = stream.ReadU16BE();
        if (sampleSize > 0)
            AddValue(QStringLiteral("AudioSampleType"), QString::number(sampleSize) + QStringLiteral("bit"));
        stream.Skip(4);
        AddIntValue(QStringLiteral("AudioSampleRate"), std::int32_t(stream.ReadU32BE() >> 16));
    } else if (HandlerType == u"vide") {
        if (n < 70 || !fits(stream, end, 68))
            return;
        AddValue(QStringLiteral("CompressorID"), format);
        stream.Skip(20);
        AddIntValue(QStringLiteral("XResolution"), stream.ReadU16BE());
        stream.Skip(2);
        AddIntValue(QStringLiteral("YResolution"), stream.ReadU16BE());
        stream.Skip(2 + 6);
        const int nameLength = std::min<int>(stream.ReadU8(), 31);
        const QByteArray name = ReadRawString(stream, 31);
        AddValue(QStringLiteral("CompressorName"), SysCPToUTF8(name.left(nameLength)));
        AddIntValue(QStringLiteral("BitDepth"), stream.ReadU16BE());
    }
}

void TQtffMeta::ReadUserData(TByteReader &stream, std::int64_t start, std::int64_t size)
{
    const std::int64_t end = start + size;
    stream.Seek(start);
    while (fits(stream, end, 8) && Step()) {
        const std::int64_t itemStart = stream.Position();
        const std::uint32_t itemSize = stream.ReadU32BE();
        const QByteArray name = readName(stream);
        if (itemSize < 8 || itemSize > end - itemStart)
            break;
        const std::int64_t itemEnd = itemStart + itemSize;
        const QString key = TagMap().value(name);
        if (!key.isEmpty()) {
            if (fits(stream, itemEnd, 4)) {
                const std::int64_t length = stream.ReadU16BE();
                const std::uint16_t language = stream.ReadU16BE();
                AddValue(key, userDataText(stream, std::min(length, itemEnd - stream.Position()), language));
            }
        } else if (name == "meta") {
            ReadMeta(stream, itemStart + 8, itemSize - 8);
        } else if (name == "XMP_") {
            ReadXmpData(stream, itemStart + 8, itemSize - 8);
        }
        // The next item follows this one, whatever its text held.
        stream.Seek(itemEnd);
        if (itemSize == 8)
            break;
    }
}

void TQtffMeta::ReadMeta(TByteReader &stream, std::int64_t start, std::int64_t size)
{
    MetaLists lists;
    const std::int64_t end = start + size;
    stream.Seek(start);
    while (fits(stream, end, 4) && Step()) {
        const std::int64_t childStart = stream.Position();
        std::uint64_t childSize = stream.ReadU32BE();
        // A size of 0 moves on by the 4 bytes just read: so the version and
        // flags of an ISO meta atom are passed over.
        if (childSize == 0)
            continue;
        if (childSize > std::uint64_t(end - childStart))
            break;
        if (childSize > 8 || (childSize == 1 && fits(stream, end, 12))) {
            const QByteArray type = readName(stream);
            std::int64_t header = 8;
            if (childSize == 1) {
                childSize = stream.ReadU64BE();
                header = 16;
                if (childSize < 16 || childSize > std::uint64_t(end - childStart))
                    break;
            }
            const std::int64_t dataStart = childStart + header;
            const std::int64_t dataSize = std::int64_t(childSize) - header;
            if (type == "keys")
                ReadKeys(stream, dataStart, dataSize, lists);
            else if (type == "ilst")
                ReadItemList(stream, dataStart, dataSize, lists);
            else if (type == "iinf")
                ReadItemInfo(stream, dataStart, dataSize, lists);
            else if (type == "iloc")
                ReadItemLocations(stream, dataStart, dataSize, lists);
            else if (type == "iprp")
                ReadItemProperties(stream, dataStart, dataSize, false);
            else if (type == "idat" && lists.idatStart < 0) {
                lists.idatStart = dataStart;
                lists.idatSize = dataSize;
            }
        }
        stream.Seek(childStart + std::int64_t(childSize));
    }
    if (!lists.pairs.empty())
        ApplyItemList(lists);
    if (!lists.infos.empty() && !lists.locations.isEmpty())
        ExtractItems(stream, lists);
}

void TQtffMeta::ReadKeys(TByteReader &stream, std::int64_t start, std::int64_t size, MetaLists &lists)
{
    const std::int64_t end = start + size;
    stream.Seek(start);
    if (!fits(stream, end, 8) || stream.ReadU32BE() != 0)
        return;
    stream.Skip(4);  // the entry count; the entries are read to the atom's end
    while (fits(stream, end, 8) && Step()) {
        const std::int64_t entryStart = stream.Position();
        const std::uint32_t entrySize = stream.ReadU32BE();
        stream.Skip(4);  // namespace
        if (entrySize < 8 || entrySize > end - entryStart || lists.keys.size() >= MaxListEntries)
            break;
        const std::int64_t length = std::int64_t(entrySize) - 8;
        // An overlong name still takes its place, so later indices stay right.
        lists.keys.append(length <= kMaxKeyName ? normalizeItemKey(ReadSysCPString(stream, length)) : QString());
        stream.Seek(entryStart + entrySize);
    }
}

void TQtffMeta::ReadItemList(TByteReader &stream, std::int64_t start, std::int64_t size, MetaLists &lists)
{
    const std::int64_t end = start + size;
    stream.Seek(start);
    while (fits(stream, end, 8) && Step()) {
        const std::int64_t itemStart = stream.Position();
        const std::uint32_t itemSize = stream.ReadU32BE();
        const QByteArray name = readName(stream);
        if (itemSize < 8 || itemSize > end - itemStart)
            break;
        const std::int64_t itemEnd = itemStart + itemSize;
        MetaLists::Pair pair;
        if (name[0] == '\0')
            pair.index = (std::uint32_t(std::uint8_t(name[0])) << 24) | (std::uint32_t(std::uint8_t(name[1])) << 16)
                | (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
        else
            pair.name = name;
        // Names the tag map does not know are dropped anyway: their texts are not read.
        const bool wanted = pair.name.isEmpty() || TagMap().contains(pair.name);
        if (wanted && fits(stream, itemEnd, 8)) {
            const std::int64_t dataStart = stream.Position();
            const std::uint32_t dataSize = stream.ReadU32BE();
            const QByteArray type = readName(stream);
            if (type == "data" && dataSize >= 16 && dataSize <= itemEnd - dataStart) {
                const std::uint32_t indicator = stream.ReadU32BE();
                const std::uint32_t locale = stream.ReadU32BE();
                const std::int64_t payload = std::int64_t(dataSize) - 16;
                if (locale == 0 && indicator == 1) {
                    if (payload <= lists.textBudget) {
                        lists.textBudget -= payload;
                        pair.text = trimControls(QString::fromUtf8(ReadRawString(stream, payload)));
                    }
                } else if (locale == 0 && indicator == 0 && (name == "trkn" || name == "disk") && payload >= 6) {
                    stream.Skip(2);
                    const std::uint16_t number = stream.ReadU16BE();
                    const std::uint16_t total = stream.ReadU16BE();
                    pair.text = QStringLiteral("%1 of %2").arg(number).arg(total);
                }
            }
        }
        if (qsizetype(lists.pairs.size()) < MaxListEntries)
            lists.pairs.push_back(std::move(pair));
        stream.Seek(itemEnd);
    }
}

void TQtffMeta::ApplyItemList(const MetaLists &lists)
{
    for (const MetaLists::Pair &pair : lists.pairs) {
        if (pair.name.isEmpty()) {
            if (pair.index >= 1 && pair.index <= std::uint32_t(lists.keys.size()))
                AddValue(lists.keys[qsizetype(pair.index) - 1], pair.text);
        } else {
            const QString key = TagMap().value(pair.name);
            if (!key.isEmpty())
                AddValue(key, pair.text);
        }
    }
}

void TQtffMeta::ReadItemInfo(TByteReader &stream, std::int64_t start, std::int64_t size, MetaLists &lists)
{
    const std::int64_t end = start + size;
    stream.Seek(start);
    if (!fits(stream, end, 4))
        return;
    const std::int64_t countBytes = stream.ReadU32BE() == 0 ? 2 : 4;
    if (!fits(stream, end, countBytes))
        return;
    stream.Skip(countBytes);
    while (fits(stream, end, 8) && Step()) {
        const std::int64_t entryStart = stream.Position();
        const std::uint32_t entrySize = stream.ReadU32BE();
        const QByteArray type = readName(stream);
        if (entrySize < 8 || entrySize > end - entryStart)
            break;
        if (type == "infe" && entrySize - 8 <= kMaxInfeSize) {
            TByteReader e = stream.SubView(entrySize - 8);
            TQtffInformation info;
            bool complete = true;
            try {
                info.Version = e.ReadU8();
                e.Skip(3);
                if (info.Version <= 1) {
                    info.ItemID = e.ReadU16BE();
                    info.ProtectionIndex = e.ReadU16BE();
                    info.ItemName = ReadZStringUTF8(e);
                    info.ContentType = ReadZStringUTF8(e);
                    info.ContentEncoding = ReadZStringUTF8(e);
                } else {
                    info.ItemID = info.Version == 2 ? e.ReadU16BE() : info.Version == 3 ? e.ReadU32BE() : 0;
                    info.ProtectionIndex = e.ReadU16BE();
                    if (e.Remaining() < 4)
                        throw EMetaReadError();
                    info.ItemType = trimControls(ReadAsciiString(e, 4));
                    info.ItemName = ReadZStringUTF8(e);
                    if (info.ItemType == u"mime") {
                        info.ContentType = ReadZStringUTF8(e);
                        info.ContentEncoding = ReadZStringUTF8(e);
                    } else if (info.ItemType == u"uri") {
                        info.ItemUriType = ReadZStringAscii(e);
                    }
                }
            } catch (const EMetaReadError &) {
                complete = false;  // an entry cut short describes no item
            }
            const bool kept = info.ItemType == u"Exif" || info.ItemType == u"mime";
            if (complete && kept && !lists.infoIds.contains(info.ItemID)
                && qsizetype(lists.infos.size()) < MaxListEntries) {
                lists.infoIds.insert(info.ItemID);
                lists.infos.push_back(std::move(info));
            }
        }
        stream.Seek(entryStart + entrySize);
    }
}

void TQtffMeta::ReadItemLocations(TByteReader &stream, std::int64_t start, std::int64_t size, MetaLists &lists)
{
    const std::int64_t end = start + size;
    stream.Seek(start);
    if (!fits(stream, end, 6))
        return;
    const std::uint8_t version = stream.ReadU8();
    stream.Skip(1);
    const std::uint32_t sizes = stream.ReadU32BE();
    const int offsetSize = int((sizes >> 12) & 15);
    const int lengthSize = int((sizes >> 8) & 15);
    const int baseSize = int((sizes >> 4) & 15);
    const int indexSize = int(sizes & 15);
    const auto valid = [](int n) { return n == 0 || n == 4 || n == 8; };
    if (version > 2 || !valid(offsetSize) || !valid(lengthSize) || !valid(baseSize))
        return;
    const int countBytes = version < 2 ? 2 : 4;
    if (!fits(stream, end, countBytes))
        return;
    const std::uint32_t count = version < 2 ? stream.ReadU16BE() : stream.ReadU32BE();
    const int idBytes = version < 2 ? 2 : 4;
    const int indexBytes = version >= 1 && (indexSize == 4 || indexSize == 8) ? indexSize : 0;
    const std::int64_t itemBytes = idBytes + (version >= 1 ? 2 : 0) + 2 + baseSize + 2;
    const std::int64_t extentBytes = indexBytes + offsetSize + lengthSize;
    for (std::uint32_t i = 0; i < count && fits(stream, end, itemBytes) && Step(); ++i) {
        TQtffItemLocation loc;
        loc.Version = version;
        loc.ItemID = version < 2 ? stream.ReadU16BE() : stream.ReadU32BE();
        if (version >= 1)
            loc.ConstructionMethod = std::uint8_t(stream.ReadU16BE() & 15);
        loc.DataReferenceIndex = stream.ReadU16BE();
        loc.BaseOffset = readSized(stream, baseSize);
        const std::uint16_t extentCount = stream.ReadU16BE();
        // Checked against what the atom holds before anything is allocated.
        if (std::int64_t(extentCount) * extentBytes > end - stream.Position()
            || lists.extents + extentCount > MaxListEntries || !Step(extentCount))
            break;
        lists.extents += extentCount;
        loc.Extents.reserve(extentCount);
        for (int k = 0; k < extentCount; ++k) {
            TQtffItemLocationExtent x;
            x.Index = readSized(stream, indexBytes);
            x.Offset = readSized(stream, offsetSize);
            x.Length = readSized(stream, lengthSize);
            loc.Extents.push_back(x);
        }
        if (!lists.locations.contains(loc.ItemID) && lists.locations.size() < MaxListEntries)
            lists.locations.insert(loc.ItemID, std::move(loc));
    }
}

void TQtffMeta::ReadItemProperties(TByteReader &stream, std::int64_t start, std::int64_t size, bool inIpco)
{
    const std::int64_t end = start + size;
    stream.Seek(start);
    while (fits(stream, end, 4) && Step()) {
        const std::int64_t childStart = stream.Position();
        const std::uint32_t childSize = stream.ReadU32BE();
        if (childSize > end - childStart)
            break;
        if (childSize > 8) {
            const QByteArray type = readName(stream);
            if (!inIpco && type == "ipco") {
                ReadItemProperties(stream, childStart + 8, childSize - 8, true);
            } else if (inIpco && type == "ispe" && childSize - 8 == 12) {
                stream.Skip(4);
                const std::uint32_t width = stream.ReadU32BE();
                const std::uint32_t height = stream.ReadU32BE();
                SetImageSize(width, height);
            }
        }
        if (childSize > 0)
            stream.Seek(childStart + childSize);
    }
}

void TQtffMeta::ExtractItems(TByteReader &stream, const MetaLists &lists)
{
    for (const TQtffInformation &info : lists.infos) {
        const bool exif = info.ItemType == u"Exif";
        const bool xmp = info.ItemType == u"mime" && info.ContentType == u"application/rdf+xml";
        if (!exif && !xmp)
            continue;
        const auto it = lists.locations.constFind(info.ItemID);
        if (it == lists.locations.cend() || it->Extents.empty())
            continue;
        // Offsets count from the file's start, or from the "idat" data for
        // construction method 1; items made of other items are not read.
        std::int64_t regionStart = 0, regionSize = stream.Size();
        if (it->ConstructionMethod == 1) {
            if (lists.idatStart < 0)
                continue;
            regionStart = lists.idatStart;
            regionSize = lists.idatSize;
        } else if (it->ConstructionMethod != 0) {
            continue;
        }
        if (itemsLeft_ <= 0)
            return;
        --itemsLeft_;
        QByteArray data;
        bool ok = true;
        for (const TQtffItemLocationExtent &x : it->Extents) {
            const std::uint64_t region = std::uint64_t(regionSize);
            if (it->BaseOffset > region || x.Offset > region - it->BaseOffset) {
                ok = false;
                break;
            }
            const std::uint64_t offset = it->BaseOffset + x.Offset;
            // A length of 0 is everything from the offset to the end.
            const std::uint64_t length = x.Length == 0 ? region - offset : x.Length;
            if (length > region - offset || std::int64_t(length) > TByteReader::MaxBlockSize - data.size()
                || std::int64_t(length) > copyBudget_) {
                ok = false;
                break;
            }
            copyBudget_ -= std::int64_t(length);
            stream.Seek(regionStart + std::int64_t(offset));
            data += stream.ReadBytes(std::int64_t(length));
        }
        if (!ok || data.isEmpty())
            continue;
        if (exif) {
            ReadExifItem(data);
        } else {
            TByteReader block = TByteReader::FromBytes(data);
            Children.GetOrAdd<TXmp>(2)->ReadFromStream(block);
        }
    }
}

void TQtffMeta::ReadExifItem(const QByteArray &data)
{
    // A 32-bit offset from the end of its own field to the TIFF header. Some
    // encoders put the header right there (offset 0), others put "Exif" and
    // zero bytes first; a few write the prefix with a wrong offset.
    if (data.size() < 8)
        return;
    const auto isTiffHeader = [&data](qsizetype at) {
        return at >= 0 && at <= data.size() - 4
            && (data.mid(at, 4) == QByteArrayView("II*\0", 4) || data.mid(at, 4) == QByteArrayView("MM\0*", 4));
    };
    const std::uint32_t offset = (std::uint32_t(std::uint8_t(data[0])) << 24)
        | (std::uint32_t(std::uint8_t(data[1])) << 16) | (std::uint32_t(std::uint8_t(data[2])) << 8)
        | std::uint8_t(data[3]);
    qsizetype tiff = -1;
    if (offset <= std::uint32_t(data.size() - 4) && isTiffHeader(qsizetype(4 + offset))) {
        tiff = qsizetype(4 + offset);
    } else if (data.mid(4, 4) == "Exif") {
        tiff = 8;
        while (tiff < data.size() && data[tiff] == '\0')
            ++tiff;
        if (tiff >= data.size())
            return;
    } else {
        return;
    }
    TByteReader block = TByteReader::FromBytes(data);
    block.Seek(tiff);
    Children.GetOrAdd<TExif>(4)->ReadFromStream(block);
}

void TQtffMeta::ReadXmpData(TByteReader &stream, std::int64_t start, std::int64_t size)
{
    // The XMP reader takes no larger packet; there is no point copying one.
    if (size <= 0 || size > TXmp::MaxPacketSize || size > copyBudget_)
        return;
    copyBudget_ -= size;
    stream.Seek(start);
    TByteReader block = stream.SubView(size);
    Children.GetOrAdd<TXmp>(2)->ReadFromStream(block);
}

void TQtffMeta::ReadUuid(TByteReader &stream, std::int64_t start, std::int64_t size)
{
    if (size < 16)
        return;
    stream.Seek(start);
    const QByteArray uuid = ReadRawString(stream, 16);
    if (uuid == QByteArray(reinterpret_cast<const char *>(kXmpUuid), 16))
        ReadXmpData(stream, start + 16, size - 16);
}
