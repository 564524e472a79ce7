/*
 * Turns what an item's analysis found in its file into the text of tags. A handler reads a value
 * from Item, passes it through a formatter with the tag's parameters where there is a form to
 * choose, and leaves the text in Result; a missing track number, pixel size or media date becomes
 * an empty text. The helpers at the top hold rules that several tags share, such as how a play
 * time is split. The GPS tags also change the item: they may set its error code before they read
 * the position.
 */
#include "engine/TagsMedia.h"

#include "core/CodePoints.h"
#include "core/RenInfo.h"
#include "core/StuffDates.h"
#include "core/uConfig.h"
#include "engine/RunContext.h"

#include <QLocale>

namespace {

qsizetype DecimalDigits(qint64 Number)
{
    return QString::number(Number).size();
}

// A date read as text from the item's metadata; empty for no text or a text
// that is no date.
QString MetaDate(TRenInfo &Item, const char *Key, const QStringList &Params, const char *DefaultPattern)
{
    const QString Text = Item.GetMetaValue(QString::fromLatin1(Key));
    if (Text.isEmpty())
        return QString();
    return FormatTagDate(ParseDateTimeText(Text), Params, QString::fromLatin1(DefaultPattern));
}

// Shared by the media and video date tags, which differ only in Part. The date is a day count with
// the time as its fraction, so 0.5 would read as noon without a day and gives an empty text.
QString MediaDatePart(const TRenInfo &Item, TDatePart Part, const QStringList &Params)
{
    // Below 1 is no date, though the day count would still name a time of day.
    if (Item.MediaDate() < 1)
        return QString();
    return FormatDatePart(Item.MediaDate(), Part, Params);
}

// PlayTimePart tests for hours and minutes and takes anything else as seconds, so a new value here
// needs its own branch there.
enum TPlayPart
{
    ppHours,
    ppMinutes,
    ppSeconds
};

qint64 PlayTimePart(const TRenInfo &Item, TPlayPart Part)
{
    // A negative length from a damaged file counts as none.
    const qint64 Seconds = qMax<qint64>(0, Item.GetMetaIntValue(QStringLiteral("duration")));
    qint64 H = 0, M = 0, S = 0;
    // The splitter takes milliseconds, hence the factor: 3725 seconds go in as 3725000 and come
    // out as 1 hour, 2 minutes and 5 seconds.
    MillisecondsToHMS(Seconds * 1000, H, M, S);
    return Part == ppHours ? H : Part == ppMinutes ? M : S;
}

// Every GPS tag asks this first, so several GPS tags in one pattern set the
// code once.
void MarkNoGps(TRenInfo &Item)
{
    // Only scOk is replaced, so an error the item already carries is kept.
    if (!Item.GpsExists() && Item.ErrorCode() == scOk)
        Item.SetErrorCode(scNoGps);
}

// printf-style, always with '.' as the decimal separator.
QString GpsNumber(double Value, int Decimals)
{
    // Rounds to the asked decimals instead of cutting them off: 59.7 with none gives 60.
    return QString::asprintf("%.*f", Decimals, Value);
}

}  // namespace

QString FormatTrackNumber(qint32 Number, const QStringList &Params, qint32 Count)
{
    if (Number < 1)
        return QString();
    qsizetype Width = 1;
    if (Config().RenameIncNrZeroPadding) {
        // The width is a minimum, so a longer number is not cut. Track 7 of 12 becomes 07; with no
        // count, a first parameter of three characters and 40 items in the run, the width is the
        // larger of 3 and 2 and gives 007.
        if (Count >= 1)
            Width = DecimalDigits(Count);
        else
            Width = qMax(
                Params.isEmpty() ? qsizetype(0) : CodePointLength(Params[0]), DecimalDigits(RunContext().ItemCount));
    }
    return QStringLiteral("%1").arg(Number, int(Width), 10, QChar(u'0'));
}

QString FormatResolution(qint32 Pixels, const TRenInfo &Item, const QStringList &Params)
{
    if (Pixels < 1)
        return QString();
    // A length needs both a unit and a DPI; if one is lacking, or the unit is unknown, the pixel
    // count is formatted instead. At 300 DPI, 600 pixels are 2.0 inch, 5.1 cm or 50.8 mm.
    if (Params.size() < 2 || Item.DPI() < 1)
        return FormatNumberParam(Pixels, Params);
    const QString Unit = Params[1].toLower();
    double Length = 0;
    if (Unit == u"inch")
        Length = double(Pixels) / Item.DPI();
    else if (Unit == u"cm")
        Length = double(Pixels) / Item.DPI() * 2.54;
    else if (Unit == u"mm")
        Length = double(Pixels) / Item.DPI() * 25.4;
    else
        return FormatNumberParam(Pixels, Params);
    // printf's form with the user's decimal separator, never a thousands separator.
    QString Text = QString::asprintf("%.1f", Length);
    Text.replace(u'.', QLocale().decimalPoint());
    return Text;
}

// --- audio

NIMBREL_TAG_HANDLER(TagAudioYear)
{
    bool Ok = false;
    // Only a bare number counts as a year: 1999 with spaces around it is read, while 1999-05-01
    // fails and passes 0 on to FormatYear.
    const int Year = Item.id3Year().trimmed().toInt(&Ok);
    Result = FormatYear(Ok ? quint16(Year) : 0, Params);
}

NIMBREL_TAG_HANDLER(TagAudioTrack)
{
    Result = FormatTrackNumber(Item.Track(), Params, Item.TrackCount());
}

NIMBREL_TAG_HANDLER(TagAudioTrackCount)
{
    // Unlike the track number this is neither padded nor emptied, so a count of 0 shows as 0.
    Result = QString::number(Item.TrackCount());
}

NIMBREL_TAG_HANDLER(TagAudioDisc)
{
    Result = FormatTrackNumber(Item.Disc(), Params, Item.DiscCount());
}

NIMBREL_TAG_HANDLER(TagAudioDiscCount)
{
    Result = QString::number(Item.DiscCount());
}

// --- size and resolution

NIMBREL_TAG_HANDLER(TagWidth)
{
    Result = FormatResolution(Item.Width(), Item, Params);
}

NIMBREL_TAG_HANDLER(TagHeight)
{
    Result = FormatResolution(Item.Height(), Item, Params);
}

NIMBREL_TAG_HANDLER(TagDpi)
{
    Result = FormatNumberParam(Item.DPI(), Params);
}

// --- media date

NIMBREL_TAG_HANDLER(TagMediaHour)
{
    Result = MediaDatePart(Item, dpHour, Params);
}
NIMBREL_TAG_HANDLER(TagMediaMin)
{
    Result = MediaDatePart(Item, dpMin, Params);
}
NIMBREL_TAG_HANDLER(TagMediaSec)
{
    Result = MediaDatePart(Item, dpSec, Params);
}
NIMBREL_TAG_HANDLER(TagMediaYear)
{
    Result = MediaDatePart(Item, dpYear, Params);
}
NIMBREL_TAG_HANDLER(TagMediaMonth)
{
    Result = MediaDatePart(Item, dpMonth, Params);
}
NIMBREL_TAG_HANDLER(TagMediaDay)
{
    Result = MediaDatePart(Item, dpDay, Params);
}
NIMBREL_TAG_HANDLER(TagVideoDate)
{
    Result = MediaDatePart(Item, dpDate, Params);
}
NIMBREL_TAG_HANDLER(TagVideoTime)
{
    Result = MediaDatePart(Item, dpTime, Params);
}

NIMBREL_TAG_HANDLER(TagImgSubsec)
{
    // The precision pads to two digits and cuts nothing: 5 gives 05, 123 gives 123.
    Result = QString::asprintf("%.2d", int(Item.Subsecond()));
}

NIMBREL_TAG_HANDLER(TagImgDateOriginal)
{
    // The date and time tags of a key read the same text and differ in the default pattern, where
    // mm is the month and nn the minutes.
    Result = MetaDate(Item, "datetimeoriginal", Params, "yyyy-mm-dd");
}
NIMBREL_TAG_HANDLER(TagImgTimeOriginal)
{
    Result = MetaDate(Item, "datetimeoriginal", Params, "hh-nn-ss");
}
NIMBREL_TAG_HANDLER(TagImgDateCreate)
{
    Result = MetaDate(Item, "datetimedigitized", Params, "yyyy-mm-dd");
}
NIMBREL_TAG_HANDLER(TagImgTimeCreate)
{
    Result = MetaDate(Item, "datetimedigitized", Params, "hh-nn-ss");
}

// --- play time

NIMBREL_TAG_HANDLER(TagDuration)
{
    Result = DurationToText(PlayTimePart(Item, ppHours), PlayTimePart(Item, ppMinutes), PlayTimePart(Item, ppSeconds));
}

NIMBREL_TAG_HANDLER(TagDurationHour)
{
    Result = FormatPaddedNumber(PlayTimePart(Item, ppHours), Params);
}
NIMBREL_TAG_HANDLER(TagDurationMin)
{
    // The minutes left after the whole hours, not the total: 3725 seconds give 2, not 62.
    Result = FormatPaddedNumber(PlayTimePart(Item, ppMinutes), Params);
}
NIMBREL_TAG_HANDLER(TagDurationSec)
{
    Result = FormatPaddedNumber(PlayTimePart(Item, ppSeconds), Params);
}

// --- GPS

#define NIMBREL_GPS_TAG(Fn, Expr)                                                                                      \
    NIMBREL_TAG_HANDLER(Fn)                                                                                            \
    {                                                                                                                  \
        MarkNoGps(Item);                                                                                               \
        Result = Expr;                                                                                                 \
    }

// The macro marks the item first and then evaluates the expression even when there is no position.
// Degrees, minutes and altitude are rounded to whole numbers; seconds keep two decimals.
NIMBREL_GPS_TAG(TagGpsLat, Item.LatitudeStr())
NIMBREL_GPS_TAG(TagGpsLatDeg, GpsNumber(Item.GpsLatitudeDegrees(), 0))
NIMBREL_GPS_TAG(TagGpsLatMin, GpsNumber(Item.GpsLatitudeMinutes(), 0))
NIMBREL_GPS_TAG(TagGpsLatSec, GpsNumber(Item.GpsLatitudeSeconds(), 2))
NIMBREL_GPS_TAG(TagGpsLatDir, Item.GpsLatitudeDirection())
NIMBREL_GPS_TAG(TagGpsLng, Item.LongitudeStr())
NIMBREL_GPS_TAG(TagGpsLngDeg, GpsNumber(Item.GpsLongitudeDegrees(), 0))
NIMBREL_GPS_TAG(TagGpsLngMin, GpsNumber(Item.GpsLongitudeMinutes(), 0))
NIMBREL_GPS_TAG(TagGpsLngSec, GpsNumber(Item.GpsLongitudeSeconds(), 2))
NIMBREL_GPS_TAG(TagGpsLngDir, Item.GpsLongitudeDirection())
NIMBREL_GPS_TAG(TagGpsAlt, GpsNumber(Item.GpsAltitude(), 0))
// Reading a place name runs the run's lookup when the place is not fetched yet.
NIMBREL_GPS_TAG(TagGpsCity, Item.GpsCity())
NIMBREL_GPS_TAG(TagGpsState, Item.GpsState())
NIMBREL_GPS_TAG(TagGpsStateShort, Item.GpsStateShort())
NIMBREL_GPS_TAG(TagGpsCountry, Item.GpsCountry())
NIMBREL_GPS_TAG(TagGpsCountryShort, Item.GpsCountryShort())

// --- hashes, ExifTool, CSV, kind and type

NIMBREL_TAG_HANDLER(TagExifTool)
{
    Result = Item.ExifToolValue(Params.isEmpty() ? QString() : Params[0]);
}

NIMBREL_TAG_HANDLER(TagMd5)
{
    Result = Item.Md5();
}

NIMBREL_TAG_HANDLER(TagSha1)
{
    Result = Item.Sha1();
}

// The column is 1-based; a parameter that is no number, or below 1, means 1.
NIMBREL_TAG_HANDLER(TagCsv)
{
    int Column = 1;
    if (!Params.isEmpty()) {
        bool Ok = false;
        Column = Params[0].trimmed().toInt(&Ok);
        if (!Ok || Column < 1)
            Column = 1;
    }
    Result = Item.GetCsvValue(Column);
}

NIMBREL_TAG_HANDLER(TagMediaType)
{
    Result = Item.MediaType();
}

NIMBREL_TAG_HANDLER(TagFileType)
{
    Result = Item.FileTypeDescription();
}
