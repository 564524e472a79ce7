/*
 * Reads metadata from QuickTime, MP4 and HEIF files, which are trees of sized atoms. After the
 * first atom is accepted, ReadAtom is called until the file ends; it picks a reader by atom type,
 * and containers call it again for their children. Inside a "meta" atom the children are first
 * collected in MetaLists and resolved afterwards, since they refer to one another. Image sizes are
 * gathered during the walk and stored at its end. Budgets for steps, nesting, extracted items and
 * copied bytes bound the work, whatever the atoms claim.
 */
#include "metadata/qtffmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exif.h"
#include "metadata/xmp.h"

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

namespace {

// Bytes of XMP and EXIF blocks one read may copy into memory, and the
// number of HEIF items it may extract: one file cannot make us copy the
// same bytes over and over through items that all point at them.
constexpr std::int64_t CopyBudget = 4 * TByteReader::MaxBlockSize;
constexpr int MaxExtractedItems = 64;
// A key name of a "keys" atom longer than this is no key.
constexpr std::int64_t MaxKeyName = 256;
// Text bytes the values of one item list may hold together.
constexpr std::int64_t ItemTextBudget = std::int64_t(16) * 1024 * 1024;
// An "infe" entry holds an id, a type and a few short texts.
constexpr std::int64_t MaxInfeSize = 64 * 1024;

const char QuickTimeKeyPrefix[] = "com.apple.quicktime.";

// ReadUuid compares the first 16 payload bytes of a "uuid" atom with this value; on a match the
// rest of the atom is taken as an XMP packet.
const unsigned char XmpUuid[16]
    = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8, 0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};

// True when Count more bytes lie before End. The remaining space is worked out by subtraction, so
// a huge Count cannot overflow, and a position already past End gives false even for a Count of 0.
bool Fits(const TByteReader &S, std::int64_t End, std::int64_t Count)
{
    return Count >= 0 && End - S.Position() >= Count;
}

// Atom names are compared as raw bytes, since some of them start with 0xA9, which is not ASCII.
QByteArray ReadName(TByteReader &S)
{
    return ReadRawString(S, 4);
}

// Removes characters up to 32 (blanks, controls, zero bytes) at both ends.
QString TrimControls(const QString &S)
{
    qsizetype b = 0, e = S.size();
    while (b < e && S[b].unicode() <= 32)
        ++b;
    while (e > b && S[e - 1].unicode() <= 32)
        --e;
    return S.mid(b, e - b);
}

// Reads a field whose width the file itself declares. A width of 0 means the field is absent:
// nothing is consumed and its value is 0.
std::uint64_t ReadSized(TByteReader &S, int Bytes)
{
    if (Bytes == 4)
        return S.ReadU32BE();
    if (Bytes == 8)
        return S.ReadU64BE();
    return 0;
}

// Seconds since 1904-01-01 00:00:00 as "yyyy-mm-dd hh:nn:ss", no time-zone
// conversion; empty for 0 or a moment past the year 9999.
QString QtffDateText(std::uint64_t Seconds)
{
    // 1904 plus 8096 is the year 10000. Taking 366 days for every year makes the bound a little
    // too wide, so it merely keeps the conversion to a signed number in range; the exact limit is
    // the year test further down.
    constexpr std::uint64_t MaxSeconds = std::uint64_t(8096) * 366 * 86400;
    if (Seconds == 0 || Seconds > MaxSeconds)
        return {};
    const QDateTime epoch(QDate(1904, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime t = epoch.addSecs(qint64(Seconds));
    if (!t.isValid() || t.date().year() > 9999)
        return {};
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// duration / scale to the nearest whole number, a half to the even neighbour.
std::uint64_t RoundedQuotient(std::uint64_t Duration, std::uint64_t Scale)
{
    // Scale must not be 0, which the caller checks. 2500/1000 gives q = 2 with r = 500, an exact
    // half, and stays 2 because q is even; 3500/1000 becomes 4.
    const std::uint64_t q = Duration / Scale;
    const std::uint64_t r = Duration % Scale;
    // Comparing r with Scale - r avoids doubling r, which could overflow for a large Scale.
    if (r > Scale - r || (r == Scale - r && (q & 1)))
        return q + 1;
    return q;
}

// A key of a "keys" atom: the QuickTime namespace goes, every segment is
// capitalised and the dots are removed (location.ISO6709 -> LocationISO6709).
QString NormalizeItemKey(QString Name)
{
    const QString prefix = QString::fromLatin1(QuickTimeKeyPrefix);
    if (Name.startsWith(prefix, Qt::CaseSensitive))
        Name.remove(0, prefix.size());
    QString out;
    out.reserve(Name.size());
    for (qsizetype i = 0; i < Name.size(); ++i) {
        QChar c = Name[i];
        if (c == u'.')
            continue;
        // The test looks at the source text, not at the output, because the dots are no longer
        // there. Characters outside a to z are copied as they are.
        if ((i == 0 || Name[i - 1] == u'.') && c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
        out.append(c);
    }
    return out;
}

// A user-data text: Mac OS Roman under a Macintosh language code; under a
// packed ISO 639 code (0x400 and above) the text is UTF-8, or UTF-16 after
// a byte-order mark, as the movie format defines it.
QString UserDataText(TByteReader &S, std::int64_t Count, std::uint16_t Language)
{
    if (Language < 0x400 || Language == 0x7FFF)
        return ReadMacRomanString(S, Count);
    const QByteArray bytes = ReadRawString(S, Count);
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE)(bytes.mid(2));
    return QString::fromUtf8(bytes);
}

// Gives 0 for text that is no finite number. The ISO 6709 pattern accepts any run of digits and
// points, so something like "1.2.3" can arrive here.
double ParseNumber(const QString &S)
{
    bool ok = false;
    const double v = S.toDouble(&ok);  // always '.' as the decimal separator
    return ok && std::isfinite(v) ? v : 0.0;
}

double Fraction(double V)
{
    return V - std::floor(V);
}

// One coordinate of an ISO 6709 text; degreeDigits is 2 for the latitude
// and 3 for the longitude. Empty when the form is not one of the three.
QString CoordinateText(const QString &Digits, bool Positive, bool Latitude)
{
    // The place of the decimal point, counted from 1, tells the three forms apart: for a latitude
    // it is at most 3 for degrees, 5 for degrees and minutes, and 7 with seconds. A text without a
    // point gives 0 and is read as degrees.
    const int p = int(Digits.indexOf(u'.')) + 1;
    const int dp = Latitude ? 3 : 4;
    double degrees = 0, minutes = 0, seconds = 0;
    if (p <= dp) {
        // Decimal degrees: "48.8577" gives 48, the remaining 0.8577 * 60 = 51.462 gives 51
        // minutes, and 0.462 * 60 gives 27.72 seconds.
        const double d = ParseNumber(Digits);
        degrees = std::floor(d);
        const double m = Fraction(d) * 60;
        minutes = std::floor(m);
        seconds = Fraction(m) * 60;
    } else if (p == dp + 2) {
        // Degrees and minutes: the two digits before the point belong to the minutes, so "4851.46"
        // splits into 48 and 51.46, that is 51 minutes and 27.6 seconds.
        degrees = std::floor(ParseNumber(Digits.left(p - 3)));
        const double m = ParseNumber(Digits.mid(p - 3));
        minutes = std::floor(m);
        seconds = Fraction(m) * 60;
    } else if (p == dp + 4) {
        // Degrees, minutes and seconds: "485127.7" splits into 48, 51 and 27.7.
        degrees = std::floor(ParseNumber(Digits.left(p - 5)));
        minutes = std::floor(ParseNumber(Digits.mid(p - 5, 2)));
        seconds = ParseNumber(Digits.mid(p - 3));
    } else {
        return {};
    }
    // Digits without a point can be any length; such a number is no position.
    if (degrees > (Latitude ? 90 : 180) || !std::isfinite(seconds))
        return {};
    QString sec = QString::number(seconds, 'f', 2);
    // The output uses the decimal separator of the default locale, while the parsing above expects
    // a point.
    sec.replace(u'.', QLocale().decimalPoint());
    const QChar ref = Latitude ? (Positive ? u'N' : u'S') : (Positive ? u'E' : u'W');
    return QStringLiteral("%1 deg %2' %3\" %4").arg(qint64(degrees)).arg(qint64(minutes)).arg(sec).arg(ref);
}

}  // namespace

// Splits a text such as "+48.8577+002.295+035.000/" into latitude, longitude and an optional
// altitude, here "35.000". The result tells whether the pattern matched; a coordinate whose form
// is not recognised is still returned as an empty text. The pattern is tied to the start of the
// text only, so whatever follows is ignored.
bool ParseISO6709(const QString &Text, QString &Latitude, QString &Longitude, QString &Altitude)
{
    static const QRegularExpression re(QStringLiteral(R"(^([+\-])([\d\.]+)([+\-])([\d\.]+)([+\-])?([\d\.]+)?/?)"));
    Latitude.clear();
    Longitude.clear();
    Altitude.clear();
    const QRegularExpressionMatch m = re.match(Text);
    if (!m.hasMatch())
        return false;
    Latitude = CoordinateText(m.captured(2), m.captured(1) == u"+", true);
    Longitude = CoordinateText(m.captured(4), m.captured(3) == u"+", false);
    QString alt = m.captured(6);
    qsizetype zeros = 0;
    while (zeros < alt.size() && alt[zeros] == u'0')
        ++zeros;
    alt.remove(0, zeros);
    // A sign without digits is no altitude.
    if (!alt.isEmpty())
        Altitude = (m.captured(5) == u"-" ? QStringLiteral("-") : QString()) + alt;
    return true;
}

// What the children of one "meta" atom have delivered so far. ReadMeta creates it afresh for each
// such atom, so the key indices and item IDs of two atoms cannot mix.
struct TQtffMeta::MetaLists
{
    struct Pair
    {
        QByteArray Name;  // four raw bytes, or empty for a key index
        // Counts from 1, so the default of 0 refers to no key.
        std::uint32_t Index = 0;
        QString Text;
    };
    QStringList Keys;
    std::vector<Pair> Pairs;
    std::int64_t TextBudget = ItemTextBudget;
    std::vector<TQtffInformation> Infos;  // kept records in "iinf" order
    // IDs already present in Infos; a second entry with the same ID is dropped.
    QSet<std::uint32_t> InfoIds;
    QHash<std::uint32_t, TQtffItemLocation> Locations;
    // The extents of all locations read so far, including those of locations that were dropped as
    // duplicates.
    std::int64_t Extents = 0;
    // Negative until an "idat" atom has been found.
    std::int64_t IdatStart = -1;
    std::int64_t IdatSize = 0;
};

// Maps the four raw bytes of an atom name to a metadata key. The user-data reader and the
// item-list reader share it, so an entry added here takes effect in both.
const QHash<QByteArray, QString> &TQtffMeta::TagMap()
{
    static const QHash<QByteArray, QString> map = [] {
        const struct
        {
            const char *Name;
            const char *Key;
        } copyrightNamed[] = {
            {"inf", "Information"},
            {"cpy", "Copyright"},
            {"ART", "Artist"},
            {"fmt", "Format"},
            {"alb", "Album"},
            {"gen", "Genre"},
            {"mak", "Make"},
            {"mod", "Model"},
            {"too", "Encoder"},
            {"nam", "Title"},
            {"ark", "ArrangerKeywords"},
            {"cmt", "Comment"},
            {"swk", "SongWriterKeywords"},
            {"swr", "SoftwareVersion"},
            {"cok", "ComposerKeywords"},
            {"com", "Composer"},
            {"wrt", "Composer"},
            {"dir", "Director"},
            {"prf", "Performers"},
            {"arg", "Arranger"},
            {"prk", "PerformerKeywords"},
            {"snk", "SubtitleKeywords"},
            {"snm", "Subtitle"},
            {"src", "SourceCredits"},
            {"swf", "SongWriter"},
            {"trk", "Track"},
            {"xyz", "GPSCoordinates"},
        };
        QHash<QByteArray, QString> m;
        // The table leaves out the leading byte 0xA9, which is put in front here. Written inside a
        // literal, the hex escape would also swallow a following hex digit such as the c of "cpy".
        for (const auto &row : copyrightNamed)
            m.insert(QByteArray(1, char(0xA9)) + row.Name, QString::fromLatin1(row.Key));
        m.insert("aART", QStringLiteral("AlbumArtist"));
        m.insert("trkn", QStringLiteral("Track"));
        m.insert("disk", QStringLiteral("Disk"));
        return m;
    }();
    return map;
}

// Charges Count units of work to a budget that lasts for the whole read. The comparison uses the
// remaining steps, so it cannot overflow. A charge that does not fit uses up the rest: with 3
// steps left, Step(5) fails and a following Step(1) fails as well, which ends the loops one after
// the other.
bool TQtffMeta::Step(std::int64_t Count)
{
    if (Count > MaxSteps - FSteps) {
        FSteps = MaxSteps;
        return false;
    }
    FSteps += Count;
    return true;
}

void TQtffMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    (void)TagMap();
    // All state of an earlier read is dropped first, including a nesting depth that an exception
    // may have left above 0.
    HandlerType.clear();
    FDepth = 0;
    FSteps = 0;
    FCopyBudget = CopyBudget;
    FItemsLeft = MaxExtractedItems;
    FWidth.reset();
    FHeight.reset();
    // A read error still stores the image size found up to that point before the error goes on to
    // the caller.
    try {
        // Each pass moves the stream forward: ReadAtom either consumes at least an 8-byte header
        // or jumps to the end.
        if (CheckHeader(Stream))
            while (Stream.Size() - Stream.Position() >= 8)
                ReadAtom(Stream, Stream.Size());
    } catch (...) {
        HandlerType.clear();
        StoreImageSize();
        throw;
    }
    HandlerType.clear();
    StoreImageSize();
}

// Location texts are split into three GPS values and not stored under their own key; a text that
// does not parse is dropped. The nested calls use other keys and so go straight to the base class.
void TQtffMeta::AddValue(const QString &Key, const QString &Value)
{
    if (Key == u"LocationISO6709" || Key == u"GPSCoordinates") {
        QString latitude, longitude, altitude;
        if (ParseISO6709(Value, latitude, longitude, altitude)) {
            AddValue(QStringLiteral("GPSLatitude"), latitude);
            AddValue(QStringLiteral("GPSLongitude"), longitude);
            AddValue(QStringLiteral("GPSAltitude"), altitude);
        }
        return;
    }
    TMetaData::AddValue(Key, Value);
}

// Accepts a file by the type of its first atom and leaves the stream where the walk has to start:
// behind a "ftyp" or "pnot" atom, but inside a "moov" atom, whose children are wanted.
bool TQtffMeta::CheckHeader(TByteReader &Stream)
{
    const std::int64_t start = Stream.Position();
    const std::int64_t size = Stream.Size();
    if (size - start < 8)
        return false;
    const std::uint32_t size32 = Stream.ReadU32BE();
    const QByteArray type = ReadName(Stream);
    // Where the first atom ends; never before the bytes read from it.
    const auto atomEnd = [&]() -> std::int64_t {
        std::uint64_t total = size32;
        if (size32 == 0)
            return size;
        if (size32 == 1) {
            if (size - Stream.Position() < 8)
                return size;
            total = Stream.ReadU64BE();
        }
        // A size that reaches past the file is cut to the file's end.
        return total > std::uint64_t(size - start) ? size : start + std::int64_t(total);
    };
    if (type == "moov") {
        // The walk goes on with the movie's children as if they were top-level atoms.
        if (size32 == 1 && size - Stream.Position() >= 8)
            Stream.Skip(8);
        return true;
    }
    if (type == "ftyp") {
        // Must come before the brand is read: a 64-bit size lies between the type and the brand,
        // and this call consumes it.
        const std::int64_t end = atomEnd();
        if (size - Stream.Position() < 4)
            return false;
        const QString brand = SysCPToUTF8(ReadName(Stream));
        Values.AddValue(QStringLiteral("HeaderFileType"), TrimControls(brand));
        // A size that is too small must not lead back: with a size of 4 the atom would end at byte
        // 4, although 12 bytes have been read.
        Stream.Seek(std::max(end, Stream.Position()));
        return true;
    }
    if (type == "pnot") {
        const std::int64_t end = atomEnd();
        Stream.Seek(std::max(end, Stream.Position()));
        return true;
    }
    return false;
}

// On success the stream stands at the payload and DataSize is the payload's length: a size of 24
// gives 16, or 8 when it is held in the 64-bit form. On failure the stream goes to Limit, so the
// loop that asked for the atom comes to its end.
bool TQtffMeta::ReadAtomHeader(TByteReader &Stream, std::int64_t Limit, QByteArray &Type, std::int64_t &DataSize)
{
    const std::int64_t start = Stream.Position();
    const auto fail = [&] {
        Stream.Seek(std::max(start, Limit));
        return false;
    };
    if (Limit - start < 8)
        return fail();
    const std::uint32_t size32 = Stream.ReadU32BE();
    Type = ReadName(Stream);
    std::int64_t header = 8;
    std::uint64_t total = size32;
    if (size32 == 1) {
        if (Limit - Stream.Position() < 8)
            return fail();
        total = Stream.ReadU64BE();
        header = 16;
        // The 64-bit form has a header of 16 bytes, so a smaller total is impossible; the upper
        // bound keeps the later cast to a signed number exact.
        if (total < 16 || total > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return fail();
    } else if (size32 == 0) {
        total = std::uint64_t(Limit - start);  // to the end of what holds it
    } else if (size32 < 8) {
        // The sizes 2 to 7 do not even cover the header.
        return fail();
    }
    // An atom must end within the one that holds it; otherwise a child could read the bytes of its
    // parent's neighbour.
    if (total > std::uint64_t(Limit - start))
        return fail();
    DataSize = std::int64_t(total) - header;
    return true;
}

// Reads one atom that must end by Limit and picks the reader for its type. Unknown types are
// passed over by the final seek.
void TQtffMeta::ReadAtom(TByteReader &Stream, std::int64_t Limit)
{
    if (!Step()) {
        Stream.Seek(std::max(Stream.Position(), Limit));
        return;
    }
    QByteArray type;
    std::int64_t size = 0;
    if (!ReadAtomHeader(Stream, Limit, type, size))
        return;
    const std::int64_t start = Stream.Position();
    // The stream stays at the start of the payload, so the movie's children are the next atoms the
    // calling loop reads.
    if (type == "moov")
        return;
    if (type == "mvhd")
        ReadMovieHeader(Stream, start, size);
    else if (type == "udta")
        ReadUserData(Stream, start, size);
    else if (type == "trak" || type == "minf" || type == "stbl")
        ReadContainer(Stream, start, size);
    else if (type == "meta")
        ReadMeta(Stream, start, size);
    else if (type == "XMP_")
        ReadXmpData(Stream, start, size);
    else if (type == "uuid")
        ReadUuid(Stream, start, size);
    else if (type == "tkhd")
        ReadTrackHeader(Stream, start, size);
    else if (type == "mdia")
        ReadMedia(Stream, start, size);
    else if (type == "stsd")
        ReadSampleDescription(Stream, start, size);
    // Readers may stop early or read too far; the next atom starts where this one's size says.
    Stream.Seek(start + size);
}

// Reads the children of an atom through ReadAtom, which comes back here for nested containers.
// FDepth bounds that recursion; a container that lies too deep is passed over by its caller.
void TQtffMeta::ReadContainer(TByteReader &Stream, std::int64_t Start, std::int64_t Size)
{
    if (FDepth >= MaxDepth)
        return;
    ++FDepth;
    const std::int64_t end = Start + Size;
    Stream.Seek(Start);
    while (Stream.Position() < end) {
        const std::int64_t before = Stream.Position();
        ReadAtom(Stream, end);
        // An atom that did not move the stream would be read again and again, so the rest of the
        // container is given up.
        if (Stream.Position() <= before) {
            Stream.Seek(end);
            break;
        }
    }
    --FDepth;
}

void TQtffMeta::ReadMovieHeader(TByteReader &Stream, std::int64_t Start, std::int64_t Size)
{
    // Version 0 needs 20 bytes: version and flags, then four 32-bit numbers. Version 1 needs 32,
    // because both times and the duration take 8 bytes.
    if (Size < 20)
        return;
    Stream.Seek(Start);
    const std::uint8_t version = Stream.ReadU8();
    // Version 1 holds the times and the duration in 64 bits (long recordings,
    // image sequences); other versions are unknown layouts.
    if (version > 1 || (version == 1 && Size < 32))
        return;
    Stream.Skip(3);
    std::uint64_t created, modified, duration;
    std::uint32_t scale;
    if (version == 1) {
        created = Stream.ReadU64BE();
        modified = Stream.ReadU64BE();
        scale = Stream.ReadU32BE();
        duration = Stream.ReadU64BE();
    } else {
        created = Stream.ReadU32BE();
        modified = Stream.ReadU32BE();
        scale = Stream.ReadU32BE();
        duration = Stream.ReadU32BE();
    }
    // The duration counts units of 1/scale second: 90500 at a scale of 600 is 150.83 and is stored
    // as 151. A scale of 0 must not reach the division.
    if (scale > 0 && duration > 0)
        AddValue(QStringLiteral("Duration"), QString::number(RoundedQuotient(duration, scale)));
    AddValue(QStringLiteral("CreationTime"), QtffDateText(created));
    AddValue(QStringLiteral("ModifyTime"), QtffDateText(modified));
}

void TQtffMeta::ReadTrackHeader(TByteReader &Stream, std::int64_t Start, std::int64_t Size)
{
    if (Size != 84)
        return;  // only the version-0 layout
    // The last 8 of the 84 bytes hold width and height as 16.16 fixed-point numbers. Only the
    // whole part is read and the fraction is skipped: 07 80 00 00 is 1920.
    Stream.Seek(Start + 76);
    const std::uint16_t width = Stream.ReadU16BE();
    Stream.Skip(2);
    const std::uint16_t height = Stream.ReadU16BE();
    SetImageSize(width, height);
}

// Collects candidates from track headers and HEIF image properties. The limit is that of the
// 32-bit fields they end up in; a candidate beyond it is ignored as a whole.
void TQtffMeta::SetImageSize(std::int64_t Width, std::int64_t Height)
{
    constexpr std::int64_t Max = std::numeric_limits<std::int32_t>::max();
    if (Width < 0 || Height < 0 || Width > Max || Height > Max)
        return;
    // Once both sides are known they change as a pair, when either side of the candidate is
    // larger: 160x120 gives way to 1920x1080, and that in turn to 1080x1920.
    if (FWidth && FHeight) {
        // A frame with a zero side is no frame and never replaces one.
        if ((Width > *FWidth || Height > *FHeight) && Width > 0 && Height > 0) {
            FWidth = std::int32_t(Width);
            FHeight = std::int32_t(Height);
        }
        return;
    }
    // Until then each side is filled on its own, and a zero, as in the header of a sound track,
    // leaves it open.
    if (!FWidth && Width != 0)
        FWidth = std::int32_t(Width);
    if (!FHeight && Height != 0)
        FHeight = std::int32_t(Height);
}

// Runs after the walk, because a later track or image can still replace the size. Clearing both
// fields keeps a second call from storing them again.
void TQtffMeta::StoreImageSize()
{
    if (FWidth)
        AddIntValue(QStringLiteral("ImageWidth"), *FWidth);
    if (FHeight)
        AddIntValue(QStringLiteral("ImageHeight"), *FHeight);
    FWidth.reset();
    FHeight.reset();
}

// Reads the children of a track's media atom. The handler type found in "hdlr" is kept in
// HandlerType while "minf" is walked, and ReadSampleDescription, reached through "minf" and
// "stbl", uses it to choose between the sound and the video layout. It therefore works only when
// "hdlr" comes before "minf".
void TQtffMeta::ReadMedia(TByteReader &Stream, std::int64_t Start, std::int64_t Size)
{
    HandlerType.clear();
    const std::int64_t end = Start + Size;
    Stream.Seek(Start);
    while (Fits(Stream, end, 8) && Step()) {
        const std::int64_t childStart = Stream.Position();
        const std::uint32_t childSize = Stream.ReadU32BE();
        const QByteArray type = ReadName(Stream);
        if (childSize < 8 || childSize > end - childStart)
            break;
        if (type == "minf")
            ReadContainer(Stream, childStart + 8, childSize - 8);
        else if (type == "hdlr")
            ReadHandler(Stream, childStart + 8, childSize - 8);
        Stream.Seek(childStart + childSize);
    }
    // The type is valid for this track alone; a sample description outside any media atom finds it
    // empty and stores nothing.
    HandlerType.clear();
}

void TQtffMeta::ReadHandler(TByteReader &Stream, std::int64_t Start, std::int64_t Size)
{
    if (Size <= 23)
        return;
    // The handler's subtype follows the version, the flags and the component type, four bytes each
    // for the first two together and for the third.
    Stream.Seek(Start + 8);
    const QByteArray type = ReadName(Stream);
    // With any other handler the type stays empty, and the track's sample description is not
    // interpreted.
    HandlerType = type == "soun" || type == "vide" ? QString::fromLatin1(type) : QString();
}

void TQtffMeta::ReadSampleDescription(TByteReader &Stream, std::int64_t Start, std::int64_t Size)
{
    const std::int64_t end = Start + Size;
    Stream.Seek(Start);
    if (!Fits(Stream, end, 8))
        return;
    Stream.Skip(4);
    if (Stream.ReadU32BE() == 0 || !Fits(Stream, end, 16))
        return;
    // Only the first entry counts.
    const std::int64_t entrySize = Stream.ReadU32BE();
    const QString format = SysCPToUTF8(ReadName(Stream));
    // Six reserved bytes and the data reference index, which come before the fields of either
    // layout.
    Stream.Skip(8);
    const std::int64_t n = entrySize - 8;
    if (HandlerType == u"soun") {
        // The fields read below take 20 bytes: 8 skipped, 2 for the channels, 2 for the sample
        // size, 4 skipped and 4 for the rate.
        if (n < 20 || !Fits(Stream, end, 20))
            return;
        AddValue(QStringLiteral("AudioFormat"), format);
        Stream.Skip(8);
        AddIntValue(QStringLiteral("AudioChannels"), Stream.ReadU16BE());
        const std::uint16_t sampleSize = Stream.ReadU16BE();
        if (sampleSize > 0)
            AddValue(QStringLiteral("AudioSampleType"), QString::number(sampleSize) + QStringLiteral("bit"));
        Stream.Skip(4);
        // The rate is a 16.16 fixed-point number: AC 44 00 00 shifted right by 16 is 44100.
        AddIntValue(QStringLiteral("AudioSampleRate"), std::int32_t(Stream.ReadU32BE() >> 16));
    } else if (HandlerType == u"vide") {
        if (n < 70 || !Fits(Stream, end, 68))
            return;
        AddValue(QStringLiteral("CompressorID"), format);
        // Passes over version, revision, vendor, the two quality values, width and height.
        Stream.Skip(20);
        // Both resolutions are 16.16 fixed-point numbers; the whole part is read and the two bytes
        // of fraction are skipped.
        AddIntValue(QStringLiteral("XResolution"), Stream.ReadU16BE());
        Stream.Skip(2);
        AddIntValue(QStringLiteral("YResolution"), Stream.ReadU16BE());
        Stream.Skip(2 + 6);
        // The name fills a fixed field of 32 bytes, a length byte and 31 of text. All 31 are read
        // whatever the length says, so that the bit depth behind them is found; the length then
        // cuts the text.
        const int nameLength = std::min<int>(Stream.ReadU8(), 31);
        const QByteArray name = ReadRawString(Stream, 31);
        AddValue(QStringLiteral("CompressorName"), SysCPToUTF8(name.left(nameLength)));
        AddIntValue(QStringLiteral("BitDepth"), Stream.ReadU16BE());
    }
}

// Walks the items of a user-data atom. Known names give a text value, while nested "meta" and
// "XMP_" atoms go to the readers that also serve them elsewhere in the tree.
void TQtffMeta::ReadUserData(TByteReader &Stream, std::int64_t Start, std::int64_t Size)
{
    const std::int64_t end = Start + Size;
    Stream.Seek(Start);
    while (Fits(Stream, end, 8) && Step()) {
        const std::int64_t itemStart = Stream.Position();
        const std::uint32_t itemSize = Stream.ReadU32BE();
        const QByteArray name = ReadName(Stream);
        // A list may end with a 32-bit zero instead of an item; its size of 0 stops the walk here
        // too.
        if (itemSize < 8 || itemSize > end - itemStart)
            break;
        const std::int64_t itemEnd = itemStart + itemSize;
        const QString key = TagMap().value(name);
        if (!key.isEmpty()) {
            if (Fits(Stream, itemEnd, 4)) {
                // The text has a small header of its own, a 16-bit length and a 16-bit language
                // code. A length that exceeds the item is cut to the item's end.
                const std::int64_t length = Stream.ReadU16BE();
                const std::uint16_t language = Stream.ReadU16BE();
                AddValue(key, UserDataText(Stream, std::min(length, itemEnd - Stream.Position()), language));
            }
        } else if (name == "meta") {
            ReadMeta(Stream, itemStart + 8, itemSize - 8);
        } else if (name == "XMP_") {
            ReadXmpData(Stream, itemStart + 8, itemSize - 8);
        }
        // The next item follows this one, whatever its text held.
        Stream.Seek(itemEnd);
        // An item without any payload is taken as the end of the list.
        if (itemSize == 8)
            break;
    }
}

// Walks the children of a "meta" atom, collects what they hold and resolves it afterwards. Names
// in "ilst" may be indices into "keys", and items in "iinf" get their position from "iloc", so
// neither pair can be used until both parts are there.
void TQtffMeta::ReadMeta(TByteReader &Stream, std::int64_t Start, std::int64_t Size)
{
    MetaLists lists;
    const std::int64_t end = Start + Size;
    Stream.Seek(Start);
    while (Fits(Stream, end, 4) && Step()) {
        const std::int64_t childStart = Stream.Position();
        std::uint64_t childSize = Stream.ReadU32BE();
        // A size of 0 moves on by the 4 bytes just read: so the version and
        // flags of an ISO meta atom are passed over.
        if (childSize == 0)
            continue;
        if (childSize > std::uint64_t(end - childStart))
            break;
        // A size of 1 announces a 64-bit size behind the type, so 12 more bytes are needed: 4 for
        // the type and 8 for the size. A child of exactly 8 bytes is empty and is passed over.
        if (childSize > 8 || (childSize == 1 && Fits(Stream, end, 12))) {
            const QByteArray type = ReadName(Stream);
            std::int64_t header = 8;
            if (childSize == 1) {
                childSize = Stream.ReadU64BE();
                header = 16;
                if (childSize < 16 || childSize > std::uint64_t(end - childStart))
                    break;
            }
            const std::int64_t dataStart = childStart + header;
            const std::int64_t dataSize = std::int64_t(childSize) - header;
            if (type == "keys")
                ReadKeys(Stream, dataStart, dataSize, lists);
            else if (type == "ilst")
                ReadItemList(Stream, dataStart, dataSize, lists);
            else if (type == "iinf")
                ReadItemInfo(Stream, dataStart, dataSize, lists);
            else if (type == "iloc")
                ReadItemLocations(Stream, dataStart, dataSize, lists);
            else if (type == "iprp")
                ReadItemProperties(Stream, dataStart, dataSize, false);
            else if (type == "idat" && lists.IdatStart < 0) {
                // Just the place of the first "idat" is noted; its bytes are read when an item
                // points into them.
                lists.IdatStart = dataStart;
                lists.IdatSize = dataSize;
            }
        }
        Stream.Seek(childStart + std::int64_t(childSize));
    }
    // Done after the loop, so the order of the children in the file does not matter.
    if (!lists.Pairs.empty())
        ApplyItemList(lists);
    if (!lists.Infos.empty() && !lists.Locations.isEmpty())
        ExtractItems(Stream, lists);
}

void TQtffMeta::ReadKeys(TByteReader &Stream, std::int64_t Start, std::int64_t Size, MetaLists &Lists)
{
    const std::int64_t end = Start + Size;
    Stream.Seek(Start);
    // Version and flags, read as one number; anything but 0 is an unknown layout.
    if (!Fits(Stream, end, 8) || Stream.ReadU32BE() != 0)
        return;
    Stream.Skip(4);  // the entry count; the entries are read to the atom's end
    while (Fits(Stream, end, 8) && Step()) {
        const std::int64_t entryStart = Stream.Position();
        const std::uint32_t entrySize = Stream.ReadU32BE();
        Stream.Skip(4);  // namespace
        // Ending the walk, rather than dropping one entry, keeps the position in Keys equal to the
        // index the item list uses.
        if (entrySize < 8 || entrySize > end - entryStart || Lists.Keys.size() >= MaxListEntries)
            break;
        const std::int64_t length = std::int64_t(entrySize) - 8;
        // An overlong name still takes its place, so later indices stay right.
        Lists.Keys.append(length <= MaxKeyName ? NormalizeItemKey(ReadSysCPString(Stream, length)) : QString());
        Stream.Seek(entryStart + entrySize);
    }
}

// Reads the items of an "ilst" atom as pairs of a name or key index and a text. Nothing is stored
// as metadata yet; ApplyItemList does that when the keys are known.
void TQtffMeta::ReadItemList(TByteReader &Stream, std::int64_t Start, std::int64_t Size, MetaLists &Lists)
{
    const std::int64_t end = Start + Size;
    Stream.Seek(Start);
    while (Fits(Stream, end, 8) && Step()) {
        const std::int64_t itemStart = Stream.Position();
        const std::uint32_t itemSize = Stream.ReadU32BE();
        const QByteArray name = ReadName(Stream);
        if (itemSize < 8 || itemSize > end - itemStart)
            break;
        const std::int64_t itemEnd = itemStart + itemSize;
        MetaLists::Pair pair;
        // An item is named by four characters or by a big-endian index into the keys. A first byte
        // of 0 marks the index: 00 00 00 03 is key 3.
        if (name[0] == '\0')
            pair.Index = (std::uint32_t(std::uint8_t(name[0])) << 24) | (std::uint32_t(std::uint8_t(name[1])) << 16)
                | (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
        else
            pair.Name = name;
        // Names the tag map does not know are dropped anyway: their texts are not read.
        const bool wanted = pair.Name.isEmpty() || TagMap().contains(pair.Name);
        // The value sits in a nested "data" atom with 16 bytes in front of it: size, type, value
        // type and locale.
        if (wanted && Fits(Stream, itemEnd, 8)) {
            const std::int64_t dataStart = Stream.Position();
            const std::uint32_t dataSize = Stream.ReadU32BE();
            const QByteArray type = ReadName(Stream);
            if (type == "data" && dataSize >= 16 && dataSize <= itemEnd - dataStart) {
                const std::uint32_t indicator = Stream.ReadU32BE();
                const std::uint32_t locale = Stream.ReadU32BE();
                const std::int64_t payload = std::int64_t(dataSize) - 16;
                if (locale == 0 && indicator == 1) {
                    // A text larger than what is left of the budget is not read and its pair stays
                    // empty; a shorter one later in the list can still fit.
                    if (payload <= Lists.TextBudget) {
                        Lists.TextBudget -= payload;
                        pair.Text = TrimControls(QString::fromUtf8(ReadRawString(Stream, payload)));
                    }
                } else if (locale == 0 && indicator == 0 && (name == "trkn" || name == "disk") && payload >= 6) {
                    // Track and disk numbers are binary: 00 00 00 03 00 0C becomes "3 of 12".
                    Stream.Skip(2);
                    const std::uint16_t number = Stream.ReadU16BE();
                    const std::uint16_t total = Stream.ReadU16BE();
                    pair.Text = QStringLiteral("%1 of %2").arg(number).arg(total);
                }
            }
        }
        // Beyond the cap the items are still walked but no longer kept.
        if (qsizetype(Lists.Pairs.size()) < MaxListEntries)
            Lists.Pairs.push_back(std::move(pair));
        Stream.Seek(itemEnd);
    }
}

void TQtffMeta::ApplyItemList(const MetaLists &Lists)
{
    for (const MetaLists::Pair &pair : Lists.Pairs) {
        if (pair.Name.isEmpty()) {
            // Indices count from 1, so index 3 takes Keys[2]. An index of 0 or one beyond the list
            // belongs to no key, and its text is dropped.
            if (pair.Index >= 1 && pair.Index <= std::uint32_t(Lists.Keys.size()))
                AddValue(Lists.Keys[qsizetype(pair.Index) - 1], pair.Text);
        } else {
            const QString key = TagMap().value(pair.Name);
            if (!key.isEmpty())
                AddValue(key, pair.Text);
        }
    }
}

// Reads the entries of an "iinf" atom and keeps those that can lead to EXIF or XMP data.
// ExtractItems later joins them by ID with the positions from "iloc".
void TQtffMeta::ReadItemInfo(TByteReader &Stream, std::int64_t Start, std::int64_t Size, MetaLists &Lists)
{
    const std::int64_t end = Start + Size;
    Stream.Seek(Start);
    if (!Fits(Stream, end, 4))
        return;
    // Version and flags as one number: 0 goes with a 16-bit entry count, anything else with a
    // 32-bit one. The count itself is skipped, because the entries are read up to the end of the
    // atom.
    const std::int64_t countBytes = Stream.ReadU32BE() == 0 ? 2 : 4;
    if (!Fits(Stream, end, countBytes))
        return;
    Stream.Skip(countBytes);
    while (Fits(Stream, end, 8) && Step()) {
        const std::int64_t entryStart = Stream.Position();
        const std::uint32_t entrySize = Stream.ReadU32BE();
        const QByteArray type = ReadName(Stream);
        if (entrySize < 8 || entrySize > end - entryStart)
            break;
        if (type == "infe" && entrySize - 8 <= MaxInfeSize) {
            // The entry gets a view of its own bytes, so a text without its terminating zero
            // cannot run on into the next entry.
            TByteReader e = Stream.SubView(entrySize - 8);
            TQtffInformation info;
            bool complete = true;
            try {
                info.Version = e.ReadU8();
                e.Skip(3);
                if (info.Version <= 1) {
                    // These versions have no item type. It stays empty, and such an entry is not
                    // kept below.
                    info.ItemID = e.ReadU16BE();
                    info.ProtectionIndex = e.ReadU16BE();
                    info.ItemName = ReadZStringUTF8(e);
                    info.ContentType = ReadZStringUTF8(e);
                    info.ContentEncoding = ReadZStringUTF8(e);
                } else {
                    info.ItemID = info.Version == 2 ? e.ReadU16BE() : info.Version == 3 ? e.ReadU32BE() : 0;
                    info.ProtectionIndex = e.ReadU16BE();
                    // A type cut short by the end of the entry counts as a damaged entry, like any
                    // other short read here.
                    if (e.Remaining() < 4)
                        throw EMetaReadError();
                    // Types are padded to four characters, and trimming turns "uri " into the
                    // "uri" compared below.
                    info.ItemType = TrimControls(ReadAsciiString(e, 4));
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
            // Other items, such as the tiles of an image, would fill the list without ever being
            // extracted.
            const bool kept = info.ItemType == u"Exif" || info.ItemType == u"mime";
            if (complete && kept && !Lists.InfoIds.contains(info.ItemID)
                && qsizetype(Lists.Infos.size()) < MaxListEntries) {
                Lists.InfoIds.insert(info.ItemID);
                Lists.Infos.push_back(std::move(info));
            }
        }
        Stream.Seek(entryStart + entrySize);
    }
}

// Reads where the bytes of each item lie. The widths of most fields are declared at the start of
// the atom, so the size of an item's record and of an extent is worked out first and checked
// against the atom before the fields are read.
void TQtffMeta::ReadItemLocations(TByteReader &Stream, std::int64_t Start, std::int64_t Size, MetaLists &Lists)
{
    const std::int64_t end = Start + Size;
    Stream.Seek(Start);
    if (!Fits(Stream, end, 6))
        return;
    const std::uint8_t version = Stream.ReadU8();
    Stream.Skip(1);
    // The low 16 bits hold four widths of 4 bits each, in the order offset, length, base offset
    // and index; the bits above them are flags. The bytes 44 40 mean widths of 4, 4, 4 and 0.
    const std::uint32_t sizes = Stream.ReadU32BE();
    const int offsetSize = int((sizes >> 12) & 15);
    const int lengthSize = int((sizes >> 8) & 15);
    const int baseSize = int((sizes >> 4) & 15);
    const int indexSize = int(sizes & 15);
    const auto valid = [](int N) { return N == 0 || N == 4 || N == 8; };
    if (version > 2 || !valid(offsetSize) || !valid(lengthSize) || !valid(baseSize))
        return;
    const int countBytes = version < 2 ? 2 : 4;
    if (!Fits(Stream, end, countBytes))
        return;
    const std::uint32_t count = version < 2 ? Stream.ReadU16BE() : Stream.ReadU32BE();
    const int idBytes = version < 2 ? 2 : 4;
    // The extent index exists from version 1 on; before that its width is ignored and no bytes are
    // read for it.
    const int indexBytes = version >= 1 && (indexSize == 4 || indexSize == 8) ? indexSize : 0;
    // The fixed part of an item: ID, construction method from version 1 on, data reference, base
    // offset and extent count. Version 0 without a base offset needs 2 + 2 + 2 = 6 bytes.
    const std::int64_t itemBytes = idBytes + (version >= 1 ? 2 : 0) + 2 + baseSize + 2;
    // This is 0 when offset, length and index are all absent. The comparison with the atom's size
    // then lets any extent count through, and the cap on the sum of extents and the step budget
    // are what bounds it.
    const std::int64_t extentBytes = indexBytes + offsetSize + lengthSize;
    for (std::uint32_t i = 0; i < count && Fits(Stream, end, itemBytes) && Step(); ++i) {
        TQtffItemLocation loc;
        loc.Version = version;
        loc.ItemID = version < 2 ? Stream.ReadU16BE() : Stream.ReadU32BE();
        // The method takes the low 4 bits of the field.
        if (version >= 1)
            loc.ConstructionMethod = std::uint8_t(Stream.ReadU16BE() & 15);
        loc.DataReferenceIndex = Stream.ReadU16BE();
        loc.BaseOffset = ReadSized(Stream, baseSize);
        const std::uint16_t extentCount = Stream.ReadU16BE();
        // Checked against what the atom holds before anything is allocated.
        if (std::int64_t(extentCount) * extentBytes > end - Stream.Position()
            || Lists.Extents + extentCount > MaxListEntries || !Step(extentCount))
            break;
        Lists.Extents += extentCount;
        loc.Extents.reserve(extentCount);
        for (int k = 0; k < extentCount; ++k) {
            TQtffItemLocationExtent x;
            x.Index = ReadSized(Stream, indexBytes);
            x.Offset = ReadSized(Stream, offsetSize);
            x.Length = ReadSized(Stream, lengthSize);
            loc.Extents.push_back(x);
        }
        // The first location of an ID wins, as the first entry does in ReadItemInfo.
        if (!Lists.Locations.contains(loc.ItemID) && Lists.Locations.size() < MaxListEntries)
            Lists.Locations.insert(loc.ItemID, std::move(loc));
    }
}

// Looks for image sizes in two levels: "iprp" holds "ipco", and that holds the "ispe" entries.
// InIpco tells the levels apart and limits the recursion to one further call.
void TQtffMeta::ReadItemProperties(TByteReader &Stream, std::int64_t Start, std::int64_t Size, bool InIpco)
{
    const std::int64_t end = Start + Size;
    Stream.Seek(Start);
    while (Fits(Stream, end, 4) && Step()) {
        const std::int64_t childStart = Stream.Position();
        const std::uint32_t childSize = Stream.ReadU32BE();
        if (childSize > end - childStart)
            break;
        if (childSize > 8) {
            const QByteArray type = ReadName(Stream);
            if (!InIpco && type == "ipco") {
                ReadItemProperties(Stream, childStart + 8, childSize - 8, true);
            } else if (InIpco && type == "ispe" && childSize - 8 == 12) {
                // Version and flags; with width and height they make up the 12 bytes tested above.
                Stream.Skip(4);
                const std::uint32_t width = Stream.ReadU32BE();
                const std::uint32_t height = Stream.ReadU32BE();
                // The entries are not matched to items here; SetImageSize decides among them, so a
                // small thumbnail does not displace a larger image.
                SetImageSize(width, height);
            }
        }
        // A size of 0 moves on by the 4 bytes just read, as in ReadMeta, which passes over version
        // and flags if they are present.
        if (childSize > 0)
            Stream.Seek(childStart + childSize);
    }
}

// Joins the kept items with their locations, puts the extents of an item together in file-list
// order and hands the result to the EXIF or XMP reader. One extent that is out of range or over
// budget discards the whole item, since a block with a hole in it would be misread.
void TQtffMeta::ExtractItems(TByteReader &Stream, const MetaLists &Lists)
{
    for (const TQtffInformation &info : Lists.Infos) {
        const bool exif = info.ItemType == u"Exif";
        const bool xmp = info.ItemType == u"mime" && info.ContentType == u"application/rdf+xml";
        if (!exif && !xmp)
            continue;
        const auto it = Lists.Locations.constFind(info.ItemID);
        if (it == Lists.Locations.cend() || it->Extents.empty())
            continue;
        // Offsets count from the file's start, or from the "idat" data for
        // construction method 1; items made of other items are not read.
        std::int64_t regionStart = 0, regionSize = Stream.Size();
        if (it->ConstructionMethod == 1) {
            if (Lists.IdatStart < 0)
                continue;
            regionStart = Lists.IdatStart;
            regionSize = Lists.IdatSize;
        } else if (it->ConstructionMethod != 0) {
            continue;
        }
        // The count covers the whole file, so several "meta" atoms share it. Once it is used up,
        // the remaining items cannot be extracted either.
        if (FItemsLeft <= 0)
            return;
        --FItemsLeft;
        QByteArray data;
        bool ok = true;
        for (const TQtffItemLocationExtent &x : it->Extents) {
            const std::uint64_t region = std::uint64_t(regionSize);
            // Both offsets come from the file in up to 64 bits, and their plain sum could wrap
            // round to a small number; comparing by subtraction avoids that.
            if (it->BaseOffset > region || x.Offset > region - it->BaseOffset) {
                ok = false;
                break;
            }
            const std::uint64_t offset = it->BaseOffset + x.Offset;
            // A length of 0 is everything from the offset to the end.
            const std::uint64_t length = x.Length == 0 ? region - offset : x.Length;
            // The order of the tests matters: only a length within the region, which itself fits a
            // signed number, makes the casts in the later tests exact.
            if (length > region - offset || std::int64_t(length) > TByteReader::MaxBlockSize - data.size()
                || std::int64_t(length) > FCopyBudget) {
                ok = false;
                break;
            }
            // Charged before the copy and not given back, even if a later extent discards the
            // item.
            FCopyBudget -= std::int64_t(length);
            // Offsets are relative to the region: with "idat" data at 500, an offset of 20 is byte
            // 520 of the file.
            Stream.Seek(regionStart + std::int64_t(offset));
            data += Stream.ReadBytes(std::int64_t(length));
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

void TQtffMeta::ReadExifItem(const QByteArray &Data)
{
    // A 32-bit offset from the end of its own field to the TIFF header. Some
    // encoders put the header right there (offset 0), others put "Exif" and
    // zero bytes first; a few write the prefix with a wrong offset.
    if (Data.size() < 8)
        return;
    // Tests for a TIFF header in either byte order, and gives false where fewer than four bytes
    // are left.
    const auto isTiffHeader = [&Data](qsizetype At) {
        return At >= 0 && At <= Data.size() - 4
            && (Data.mid(At, 4) == QByteArrayView("II*\0", 4) || Data.mid(At, 4) == QByteArrayView("MM\0*", 4));
    };
    // The bytes go through an unsigned type first; where char is signed, a byte of 0x80 or above
    // would otherwise spread its sign over the upper bits.
    const std::uint32_t offset = (std::uint32_t(std::uint8_t(Data[0])) << 24)
        | (std::uint32_t(std::uint8_t(Data[1])) << 16) | (std::uint32_t(std::uint8_t(Data[2])) << 8)
        | std::uint8_t(Data[3]);
    qsizetype tiff = -1;
    // The offset counts from byte 4: with "Exif" and two zero bytes in front of the header it is
    // 6, and the header stands at byte 10.
    if (offset <= std::uint32_t(Data.size() - 4) && isTiffHeader(qsizetype(4 + offset))) {
        tiff = qsizetype(4 + offset);
    } else if (Data.mid(4, 4) == "Exif") {
        // The declared offset did not lead to a header, so the zero bytes behind "Exif" are passed
        // over instead. A TIFF header starts with a letter, so the loop cannot run into it.
        tiff = 8;
        while (tiff < Data.size() && Data[tiff] == '\0')
            ++tiff;
        if (tiff >= Data.size())
            return;
    } else {
        return;
    }
    TByteReader block = TByteReader::FromBytes(Data);
    block.Seek(tiff);
    Children.GetOrAdd<TExif>(4)->ReadFromStream(block);
}

// Hands an XMP packet to the child reader. It serves plain "XMP_" atoms, those in user data and
// the matching "uuid" atoms, and all of them draw on the one copy budget of the read.
void TQtffMeta::ReadXmpData(TByteReader &Stream, std::int64_t Start, std::int64_t Size)
{
    // The XMP reader takes no larger packet; there is no point copying one.
    if (Size <= 0 || Size > TXmp::MaxPacketSize || Size > FCopyBudget)
        return;
    FCopyBudget -= Size;
    Stream.Seek(Start);
    TByteReader block = Stream.SubView(Size);
    Children.GetOrAdd<TXmp>(2)->ReadFromStream(block);
}

void TQtffMeta::ReadUuid(TByteReader &Stream, std::int64_t Start, std::int64_t Size)
{
    if (Size < 16)
        return;
    // The identifier takes the first 16 bytes of the payload, so an atom with 1016 bytes of
    // payload holds a packet of 1000.
    Stream.Seek(Start);
    const QByteArray uuid = ReadRawString(Stream, 16);
    if (uuid == QByteArray(reinterpret_cast<const char *>(XmpUuid), 16))
        ReadXmpData(Stream, Start + 16, Size - 16);
}
