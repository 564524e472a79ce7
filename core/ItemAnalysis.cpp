#include "core/ItemAnalysis.h"

#include "core/PascalDate.h"
#include "core/RenInfo.h"
#include "core/Stuff.h"
#include "core/StuffSearch.h"
#include "core/uConfig.h"
#include "core/ExifToolItems.h"
#include "metadata/ExifToolUtil.h"
#include "metadata/exiftoolmeta.h"
#include "metadata/metadata.h"
#include "platform/NativeText.h"

#include <QFile>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <ctime>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Alternative keys of each fact, in the order they are tried.
QStringList Keys(std::initializer_list<const char *> Names)
{
    QStringList List;
    for (const char *N : Names)
        List.append(QString::fromLatin1(N));
    return List;
}

#define KEYS(...) []() -> const QStringList & { static const QStringList List = Keys({__VA_ARGS__}); return List; }()

// A file's times often share their second and millisecond (a new file's
// three times are one), and so do the files of one add: each such time is
// converted once.
class TStatxTimes
{
public:
    explicit TStatxTimes(TConvertedFileTime &Last)
        : FLast(Last)
    {
    }
    TDateTime operator()(const struct statx_timestamp &T)
    {
        const qint64 Ms = T.tv_nsec / 1000000;
        if (FLast.Valid && T.tv_sec == FLast.Seconds && Ms == FLast.Ms)
            return FLast.Value;
        FLast.Value = FileTimeToLocalDateTime(qint64(T.tv_sec), qint64(T.tv_nsec));
        FLast.Seconds = T.tv_sec;
        FLast.Ms = Ms;
        FLast.Valid = true;
        return FLast.Value;
    }

private:
    TConvertedFileTime &FLast;
};

// The one look at a file, relative to Folder (AT_FDCWD for a full path).
// Links are followed: the sizes and dates shown are those of the file the
// name leads to. A name with a NUL byte would stand for a shorter one.
bool StatxFile(int Folder, QStringView Name, struct statx &Stx)
{
    const TNativeText<512> Native(Name);
    return !Native.isNull()
        && ::statx(Folder, Native.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &Stx) == 0;
}

// Size and the three times from the look. False when the path does not
// exist; Special is then false too.
bool StoreFileFacts(TRenInfo &Item, bool Found, const struct statx &Stx, TConvertedFileTime &LastTime, bool &Special)
{
    Special = false;
    if (!Found) {
        Item.SetSize(0);
        Item.SetAccessedDate(0);
        Item.SetCreatedDate(0);
        Item.SetModifiedDate(0);
        Item.SetNewAccessedDate(0);
        Item.SetNewCreatedDate(0);
        Item.SetNewModifiedDate(0);
        return false;
    }
    Special = !S_ISREG(Stx.stx_mode) && !S_ISDIR(Stx.stx_mode);
    if (Item.isFile())
        Item.SetSize(qint64(Stx.stx_size));
    // Not every file system records a birth time; without one there is no
    // creation date rather than a made-up one.
    TStatxTimes StatxTime(LastTime);
    Item.SetCreatedDate((Stx.stx_mask & STATX_BTIME) ? StatxTime(Stx.stx_btime) : 0);
    Item.SetModifiedDate(StatxTime(Stx.stx_mtime));
    Item.SetAccessedDate(StatxTime(Stx.stx_atime));
    Item.SetNewCreatedDate(Item.CreatedDate());
    Item.SetNewModifiedDate(Item.ModifiedDate());
    Item.SetNewAccessedDate(Item.AccessedDate());
    return true;
}

bool ReadFileFacts(TRenInfo &Item, bool &Special)
{
    struct statx Stx = {};
    const bool Found = StatxFile(AT_FDCWD, Item.Filename(), Stx);
    TConvertedFileTime LastTime;
    return StoreFileFacts(Item, Found, Stx, LastTime, Special);
}

bool KeepAddedFileFacts(TRenInfo &Item, bool Found, const struct statx &Stx, TConvertedFileTime &LastTime)
{
    bool Special = false;
    if (!StoreFileFacts(Item, Found, Stx, LastTime, Special)) {
        Item.FKeptFileFacts = TKeptFileFacts::None;
        return false;
    }
    Item.FKeptFileFacts = Special ? TKeptFileFacts::Special : TKeptFileFacts::Plain;
    return true;
}

void ReadFolderCounts(TRenInfo &Item)
{
    const TItemCount Count = GetFolderItemCount(Item.isFile() ? Item.Path() : Item.Filename());
    Item.SetFilesInDir(Count.FileCount);
    Item.SetDirsInDir(Count.DirCount);
}

bool SkippedBySettings(const TRenInfo &Item)
{
    const TConfig &C = Config();
    return (Item.IsImage() && C.ImageDontAnalyze) || (Item.IsAudio() && C.MusicDontAnalyze)
        || (Item.IsVideo() && C.VideoDontAnalyze) || (Item.IsDocument() && C.DocumentDontAnalyze);
}

// The first key that gives a size above 0: many tools write an EXIF pixel
// dimension of 0, and a size of 0 is no size.
qint32 FirstSize(const TMetaData &Meta, const QStringList &Alternatives)
{
    for (const QString &Key : Alternatives) {
        const qint32 Value = Meta.GetIntValue(Key);
        if (Value > 0)
            return Value;
    }
    return 0;
}

void StoreFirst(TMetaData &Meta, const char *CommonKey, const QStringList &Alternatives)
{
    Meta.AddValue(QString::fromLatin1(CommonKey), Meta.GetFirstValue(Alternatives));
}

void ReadChannelsAndRate(TMetaData &Meta)
{
    StoreFirst(Meta, "Channels", KEYS("audiochannels", "channels"));
    StoreFirst(Meta, "SampleRate", KEYS("audiosamplerate", "samplerate"));
    const qint32 Channels = Meta.GetIntValue(QStringLiteral("audiochannels"));
    if (Channels > 0)
        Meta.AddValue(QStringLiteral("AudioChannelsText"), AudioChannelsToText(Channels));
}

// The EXIF GPS time "h:m:s" (seconds may carry a fraction, written with the
// user's decimal separator) on the EXIF GPS date "yyyy:mm:dd".
TDateTime GpsDateStampTime(const TMetaData &Meta)
{
    const TDateTime Day = MetaStrToDateTime(Meta.GetValue(QStringLiteral("GPSDateStamp")));
    if (Day == 0)
        return 0;
    const QStringList Parts = Meta.GetValue(QStringLiteral("GPSTimeStamp")).split(QLatin1Char(':'));
    if (Parts.size() != 3)
        return 0;
    bool OkH = false, OkM = false, OkS = false;
    const int H = Parts[0].trimmed().toInt(&OkH);
    const int M = Parts[1].trimmed().toInt(&OkM);
    QString SecText = Parts[2].trimmed();
    SecText.replace(QLocale().decimalPoint(), QStringLiteral("."));
    const double S = SecText.toDouble(&OkS);
    if (!OkH || !OkM || !OkS || !std::isfinite(S) || S < 0 || S >= 60)
        return 0;
    int Y, Mo, D;
    TDateTime Value;
    if (!DecodeDate(Day, Y, Mo, D) || !TryEncodeDateTime(Y, Mo, D, H, M, int(S), 0, Value))
        return 0;
    return Value;
}

// The image date chosen by "image.datefield". The names of the setting are
// those of XMP and ExifTool; the system's own EXIF reader names three of the
// same fields by their EXIF names, which are tried when the first is absent.
void ReadImageDate(TRenInfo &Item, const TMetaData &Meta)
{
    auto Date = [&Meta](const char *Key) { return Meta.GetDateValue(QString::fromLatin1(Key)); };
    auto Int = [&Meta](const char *Key) { return qint32(Meta.GetIntValue(QString::fromLatin1(Key))); };
    TDateTime Value = 0;
    qint32 Sub = 0;
    switch (Config().ImageDateField) {
    case idfDateDigitized:
        Value = Date("TimeDigitized");
        if (Value == 0)
            Value = Date("DateTimeDigitized");
        Sub = Int("SubSecTimeDigitized");
        break;
    case idfDateTimeOriginal:
        Value = Date("DateTimeOriginal");
        Sub = Int("SubSecTimeOriginal");
        break;
    case idfGpsDateTime:
        Value = Date("GPSDateTime");
        if (Value == 0)
            Value = GpsDateStampTime(Meta);
        break;
    case idfModifyDate:
        Value = Date("ModifyDate");
        if (Value == 0)
            Value = Date("DateTime");
        break;
    case idfDateCreated:
        Value = Date("DateCreated");
        break;
    case idfCreateDate:
        Value = Date("CreateDate");
        Sub = Int("SubSecCreateDate");
        break;
    case idfDateTaken:
    default:
        Value = Date("DateTaken");
        Sub = Int("DateTakenSubSecond");
        break;
    }
    Item.SetMediaDate(Value);
    Item.SetSubsecond(Sub);
}

// An altitude written by our EXIF reader carries the user's decimal
// separator, which the number reader would take for a thousands separator.
double AltitudeValue(QString Text)
{
    const QString Point = QLocale().decimalPoint();
    if (Point != QLatin1String(".") && !Text.contains(QLatin1Char('.')))
        Text.replace(Point, QStringLiteral("."));
    const double V = ParseLeadingFloat(Text);
    return std::isfinite(V) ? V : 0;
}

bool RoundsToZero(double V)
{
    return std::nearbyint(V) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Mappings

void SplitNumberOfCount(const QString &Text, qint32 &Number, qint32 &Count)
{
    QStringList Parts;
    qsizetype Start = 0, I = 0;
    const qsizetype N = Text.size();
    while (I < N) {
        qsizetype Len = 0;
        const QChar C = Text.at(I);
        if (C == QLatin1Char('/') || C == QLatin1Char('\\'))
            Len = 1;
        else if (QStringView(Text).mid(I, 4) == QLatin1String(" of "))
            Len = 4;
        else if (C == QLatin1Char(' '))
            Len = 1;
        if (Len == 0) {
            ++I;
            continue;
        }
        Parts.append(Text.mid(Start, I - Start));
        I += Len;
        Start = I;
    }
    Parts.append(Text.mid(Start));
    Number = MetaStrToInt(Parts.first());
    Count = Parts.size() == 2 ? MetaStrToInt(Parts.at(1)) : 0;
}

void ReadImageMeta(TRenInfo &Item, TMetaData &Meta)
{
    // The frame the reader measured comes first: a resized photo keeps its
    // camera's size in the EXIF pixel dimensions. TIFF names the height
    // ImageLength.
    Item.SetWidth(FirstSize(Meta, KEYS("imagewidth", "width", "pixelxdimension")));
    Item.SetHeight(FirstSize(Meta, KEYS("imageheight", "imagelength", "height", "pixelydimension")));
    Meta.AddIntValue(QStringLiteral("Width"), Item.Width());
    Meta.AddIntValue(QStringLiteral("Height"), Item.Height());
    StoreFirst(Meta, "Author", KEYS("artist", "author", "creator"));
    StoreFirst(Meta, "Copyright", KEYS("copyright", "copyrightnotice", "rights"));
    StoreFirst(Meta, "Subject", KEYS("subject", "imagedescription"));
    StoreFirst(Meta, "Title", KEYS("title", "imagedescription", "description"));
    StoreFirst(Meta, "Model", KEYS("model", "cameramodel"));
    const qint32 Dpi = Meta.GetIntValue(QStringLiteral("xresolution"));
    Item.SetDPI(Dpi == 0 ? 72 : Dpi);
    StoreFirst(Meta, "DateTaken", KEYS("createdate", "datetimeoriginal", "datecreated", "creationdate", "datetime"));
    StoreFirst(Meta, "DateTakenSubSecond", KEYS("subseccreatedate", "subsectimeoriginal"));
    ReadImageDate(Item, Meta);
    ReadGpsMeta(Item, Meta);
}

void ReadVideoMeta(TRenInfo &Item, TMetaData &Meta)
{
    Item.SetWidth(FirstSize(Meta, KEYS("imagewidth", "sourceimagewidth", "width")));
    Item.SetHeight(FirstSize(Meta, KEYS("imageheight", "sourceimageheight", "height")));
    Meta.AddIntValue(QStringLiteral("Width"), Item.Width());
    Meta.AddIntValue(QStringLiteral("Height"), Item.Height());
    Item.SetVideoFrameRate(Meta.GetFirstValue(KEYS("videoframerate", "framerate")));
    Meta.AddValue(QStringLiteral("FrameRate"), Item.VideoFrameRate());
    StoreFirst(Meta, "DateTaken",
               KEYS("mediacreatedate", "createdate", "datetimeoriginal", "creationtime", "modifytime"));
    Item.SetMediaDate(Meta.GetDateValue(QStringLiteral("DateTaken")));
    ReadChannelsAndRate(Meta);
    ReadGpsMeta(Item, Meta);
}

void ReadAudioMeta(TRenInfo &Item, TMetaData &Meta)
{
    Item.SetId3Year(Meta.GetValue(QStringLiteral("Year")));
    qint32 Number = 0, Count = 0;
    SplitNumberOfCount(Meta.GetFirstValue(KEYS("track", "tracknumber", "track number")), Number, Count);
    Item.SetTrack(Number);
    Item.SetTrackCount(Count);
    Meta.AddIntValue(QStringLiteral("Track"), Number);
    Meta.AddIntValue(QStringLiteral("TrackCount"), Count);
    // ID3 2.3 and 2.4 name their disc frame "Part of a set", as they name the track "Track number".
    SplitNumberOfCount(Meta.GetFirstValue(KEYS("disc", "disknumber", "partofset", "part of a set")), Number, Count);
    Item.SetDisc(Number);
    Item.SetDiscCount(Count);
    Meta.AddIntValue(QStringLiteral("Disc"), Number);
    Meta.AddIntValue(QStringLiteral("DiscCount"), Count);
    StoreFirst(Meta, "Artist", KEYS("artist", "lead performer", "author"));
    StoreFirst(Meta, "Album", KEYS("album", "albumtitle"));
    ReadChannelsAndRate(Meta);
}

void ReadDocumentMeta(TRenInfo &Item, TMetaData &Meta)
{
    Q_UNUSED(Item);
    Meta.AddIntValue(QStringLiteral("Pages"), Meta.GetFirstIntValue(KEYS("pages", "pagecount", "slides")));
}

void ReadGpsMeta(TRenInfo &Item, TMetaData &Meta)
{
    if (Item.FGpsMetaRead)
        return;
    Item.FGpsMetaRead = true;
    const QString Latitude = Meta.GetValue(QStringLiteral("GPSLatitude"));
    const QString Longitude = Meta.GetValue(QStringLiteral("GPSLongitude"));
    if (Latitude.isEmpty() || Longitude.isEmpty()) {
        Item.SetGpsExists(false);
        return;
    }
    double LatD, LatM, LatS, LonD, LonM, LonS;
    QString LatRef, LonRef;
    ParseGPSDegreesText(Latitude, LatD, LatM, LatS, LatRef);
    ParseGPSDegreesText(Longitude, LonD, LonM, LonS, LonRef);
    // A rational with a zero denominator reads as an infinite or undefined
    // number; such a text is no position.
    for (double *V : {&LatD, &LatM, &LatS, &LonD, &LonM, &LonS})
        if (!std::isfinite(*V))
            LatD = LatM = LatS = LonD = LonM = LonS = 0;
    Item.SetGpsLatitudeDegrees(LatD);
    Item.SetGpsLatitudeMinutes(LatM);
    Item.SetGpsLatitudeSeconds(LatS);
    Item.SetGpsLatitudeDirection(LatRef);
    Item.SetGpsLongitudeDegrees(LonD);
    Item.SetGpsLongitudeMinutes(LonM);
    Item.SetGpsLongitudeSeconds(LonS);
    Item.SetGpsLongitudeDirection(LonRef);
    const bool AllZero = RoundsToZero(LatD) && RoundsToZero(LatM) && RoundsToZero(LatS) && RoundsToZero(LonD)
        && RoundsToZero(LonM) && RoundsToZero(LonS);
    Item.SetGpsExists(!AllZero);
    Item.SetGpsAltitude(AltitudeValue(Meta.GetValue(QStringLiteral("GPSAltitude"))));
}

void ReadImageMeta(TRenInfo &Item)
{
    if (TMetaData *Meta = Item.MetaData())
        ReadImageMeta(Item, *Meta);
}

void ReadVideoMeta(TRenInfo &Item)
{
    if (TMetaData *Meta = Item.MetaData())
        ReadVideoMeta(Item, *Meta);
}

void ReadAudioMeta(TRenInfo &Item)
{
    if (TMetaData *Meta = Item.MetaData())
        ReadAudioMeta(Item, *Meta);
}

void ReadDocumentMeta(TRenInfo &Item)
{
    if (TMetaData *Meta = Item.MetaData())
        ReadDocumentMeta(Item, *Meta);
}

void ReadGpsMeta(TRenInfo &Item)
{
    if (TMetaData *Meta = Item.MetaData())
        ReadGpsMeta(Item, *Meta);
}

// ---------------------------------------------------------------------------
// ExifTool values

QList<TRenInfo *> ExifToolReadGroup(TRenInfo &Item)
{
    QList<TRenInfo *> Group;
    if (Item.FExifToolGroup && !Item.FExifToolGroup->isEmpty()) {
        for (TRenInfo *Member : *Item.FExifToolGroup)
            if (Member && !Member->FExifToolLoaded && dynamic_cast<TExifToolMeta *>(Member->MetaData()))
                Group.append(Member);
    } else {
        Group.append(&Item);
    }
    return Group;
}

void ReadExifTool(TRenInfo &Item)
{
    // Its errors pass to Analyze, which drops them.
    const QList<TRenInfo *> Group = ExifToolReadGroup(Item);
    if (Group.isEmpty())
        return;
    TExifToolUtil Util;
    ReadExifToolItems(Util, Group);
}

void LoadExifToolValues(TRenInfo &Item)
{
    // The bridge skips the members already loaded.
    const QList<TRenInfo *> Group = Item.FExifToolGroup && !Item.FExifToolGroup->isEmpty()
        ? *Item.FExifToolGroup
        : QList<TRenInfo *>{&Item};
    try {
        TExifToolUtil Util;
        ReadExifToolItems(Util, Group);
    } catch (...) {
    }
}

void ReloadExifToolValues(TRenInfo &Item)
{
    Item.FExifToolLoaded = false;
    TMetaDataDictionary &Values = Item.ExifToolValues();
    const TMetaFileTypes Kinds = Values.FileTypes;
    Values = TMetaDataDictionary();
    Values.FileTypes = Kinds;
    LoadExifToolValues(Item);
}

// ---------------------------------------------------------------------------
// Dates and the analysis

TDateTime FileTimeToLocalDateTime(qint64 Seconds, qint64 Nanoseconds)
{
    Seconds += Nanoseconds / 1000000000;
    Nanoseconds %= 1000000000;
    if (Nanoseconds < 0) {
        Nanoseconds += 1000000000;
        --Seconds;
    }
    const std::time_t T = std::time_t(Seconds);
    struct tm Tm {};
    if (!::localtime_r(&T, &Tm) && !::gmtime_r(&T, &Tm))
        return 0;
    TDateTime Value;
    // A leap second is shown as the last second of its minute.
    if (!TryEncodeDateTime(Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday, Tm.tm_hour, Tm.tm_min,
                           Tm.tm_sec > 59 ? 59 : Tm.tm_sec, int(Nanoseconds / 1000000), Value))
        return 0;
    return Value;
}

bool ReadAddedFileFacts(TRenInfo &Item)
{
    struct statx Stx = {};
    const bool Found = StatxFile(AT_FDCWD, Item.Filename(), Stx);
    TConvertedFileTime LastTime;
    return KeepAddedFileFacts(Item, Found, Stx, LastTime);
}

bool TAddSession::ReadAddedFileFacts(TRenInfo &Item)
{
    const QString &Full = Item.Filename();
    const qsizetype NameStart = Full.lastIndexOf(u'/') + 1;
    // The look inside the open folder must answer as the full path would:
    // not for a path the system would refuse as too long (a name past the
    // longest path fits in no folder either), nor for a relative path or
    // one that names no entry inside a folder.
    constexpr qsizetype MaxSafeUnits = (PATH_MAX - 1) / 3;  // UTF-8 takes at most 3 bytes per UTF-16 unit
    struct statx Stx = {};
    int Folder = -1;
    if (Full.size() <= MaxSafeUnits && NameStart > 0 && NameStart < Full.size() && Full.startsWith(u'/')
        && Full.at(NameStart - 1) == u'/')
        Folder = FFolder.Descriptor(QStringView(Full).left(NameStart > 1 ? NameStart - 1 : 1));
    const bool Found
        = Folder >= 0 ? StatxFile(Folder, QStringView(Full).mid(NameStart), Stx) : StatxFile(AT_FDCWD, Full, Stx);
    return KeepAddedFileFacts(Item, Found, Stx, FLastTime);
}

void Analyze(TRenInfo &Item)
{
    bool Special = false;
    if (Item.FKeptFileFacts != TKeptFileFacts::None)
        Special = Item.FKeptFileFacts == TKeptFileFacts::Special;
    else
        ReadFileFacts(Item, Special);
    Item.FKeptFileFacts = TKeptFileFacts::None;
    Item.LoadIconIndex();
    try {
        ReadFolderCounts(Item);
    } catch (...) {
        // An unreadable folder leaves the counts at zero.
    }

    // A named pipe or device would hang every reader below: only regular files are read.
    if (Item.isFile() && Special)
        return;

    // Read and map separately: a malformed file ends its read with an error,
    // and what the reader stored before that is still worth mapping.
    TMetaData *Meta = Item.MetaData();
    try {
        if (Meta && !SkippedBySettings(Item)) {
            if (dynamic_cast<TExifToolMeta *>(Meta))
                ReadExifTool(Item);
            else
                Meta->LoadFromFile(Item.MetaSourceName());
        }
    } catch (...) {
    }
    try {
        if (Item.IsImage())
            ReadImageMeta(Item);
        if (Item.IsAudio())
            ReadAudioMeta(Item);
        if (Item.IsVideo())
            ReadVideoMeta(Item);
        if (Item.IsDocument())
            ReadDocumentMeta(Item);
    } catch (...) {
    }
}
