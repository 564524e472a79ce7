#include "engine/TagsFileFacts.h"

#include "core/RenInfo.h"
#include "core/Stuff.h"
#include "engine/RunContext.h"

#include <cmath>

namespace {

QString SizeInUnit(const TRenInfo &Item, int Unit, const QStringList &Params)
{
    return FormatNumberParam(qint64(std::ceil(BytesToUnit(Item.Size(), Unit))), Params);
}

} // namespace

// One of the nine date forms of Value. Date and time take their offset from
// the second parameter only; the part forms are moved by every offset
// parameter, in the unit of the part when the offset names none.
QString FormatDatePart(TDateTime Value, TDatePart Part, const QStringList &Params)
{
    switch (Part) {
    case dpDate:
        return FormatTagDate(Value, Params, QStringLiteral("yyyy-mm-dd"));
    case dpTime:
        return FormatTagDate(Value, Params, QStringLiteral("hh-nn-ss"));
    case dpHour:
        return FormatPaddedNumber(DecodeTagDate(ApplyDateOffsets(Value, Params, u'h')).Hour, Params);
    case dpMin:
        return FormatPaddedNumber(DecodeTagDate(ApplyDateOffsets(Value, Params, u'n')).Minute, Params);
    case dpSec:
        return FormatPaddedNumber(DecodeTagDate(ApplyDateOffsets(Value, Params, u's')).Second, Params);
    case dpYear:
        return FormatYear(DecodeTagDate(ApplyDateOffsets(Value, Params, u'y')).Year, Params);
    case dpMonth:
        return FormatMonthName(DecodeTagDate(ApplyDateOffsets(Value, Params, u'm')).Month, Params);
    case dpDay:
        return FormatDayName(ApplyDateOffsets(Value, Params, u'd'), Params);
    case dpUnix:
        return QString::number(DateTimeToUnix(ApplyDateOffsets(Value, Params, u's')));
    }
    return QString();
}

NIMBREL_TAG_HANDLER(TagExt)
{
    Result = ExtractExtNoDot(Item.Filename());
}

NIMBREL_TAG_HANDLER(TagName)
{
    Result = Item.Name();
}

// Level 1 is the folder holding the item, 2 the one above, ...; -1 the first
// component of the path, -2 the folder below it. On Linux the first
// component is the root "/", which has no name: it and any level past it
// give an empty text.
NIMBREL_TAG_HANDLER(TagDirName)
{
    int Level = 1;
    if (!Params.isEmpty()) {
        bool Ok = false;
        Level = Params[0].trimmed().toInt(&Ok);
        if (!Ok)
            Level = 1;
    }
    Result = Item.GetDirName(Level);
    const qsizetype Colon = Result.indexOf(u':');
    if (Colon >= 0)
        Result.remove(Colon, 1);
}

NIMBREL_TAG_HANDLER(TagNumFiles)
{
    Result = FormatNumberParam(Item.FilesInDir(), Params);
}

NIMBREL_TAG_HANDLER(TagNumDirs)
{
    Result = FormatNumberParam(Item.DirsInDir(), Params);
}

NIMBREL_TAG_HANDLER(TagNumItems)
{
    Result = FormatNumberParam(RunContext().ItemCount, Params);
}

#define NIMBREL_DATE_TAG(Fn, Source, Part) \
    NIMBREL_TAG_HANDLER(Fn) { Result = FormatDatePart(Source, Part, Params); }
// The part forms of the modified date give nothing for folders.
#define NIMBREL_FILE_DATE_TAG(Fn, Source, Part) \
    NIMBREL_TAG_HANDLER(Fn) { if (Item.isFile()) Result = FormatDatePart(Source, Part, Params); }

NIMBREL_DATE_TAG(TagDate, RunContext().StartTime, dpDate)
NIMBREL_DATE_TAG(TagTime, RunContext().StartTime, dpTime)
NIMBREL_DATE_TAG(TagHour, RunContext().StartTime, dpHour)
NIMBREL_DATE_TAG(TagMin, RunContext().StartTime, dpMin)
NIMBREL_DATE_TAG(TagSec, RunContext().StartTime, dpSec)
NIMBREL_DATE_TAG(TagYear, RunContext().StartTime, dpYear)
NIMBREL_DATE_TAG(TagMonth, RunContext().StartTime, dpMonth)
NIMBREL_DATE_TAG(TagDay, RunContext().StartTime, dpDay)
NIMBREL_DATE_TAG(TagUnixTimestamp, RunContext().StartTime, dpUnix)

NIMBREL_DATE_TAG(TagDateCreated, Item.NewCreatedDate(), dpDate)
NIMBREL_DATE_TAG(TagTimeCreated, Item.NewCreatedDate(), dpTime)
NIMBREL_DATE_TAG(TagHourCreated, Item.NewCreatedDate(), dpHour)
NIMBREL_DATE_TAG(TagMinCreated, Item.NewCreatedDate(), dpMin)
NIMBREL_DATE_TAG(TagSecCreated, Item.NewCreatedDate(), dpSec)
NIMBREL_DATE_TAG(TagYearCreated, Item.NewCreatedDate(), dpYear)
NIMBREL_DATE_TAG(TagMonthCreated, Item.NewCreatedDate(), dpMonth)
NIMBREL_DATE_TAG(TagDayCreated, Item.NewCreatedDate(), dpDay)
NIMBREL_DATE_TAG(TagUnixTimestampCreated, Item.NewCreatedDate(), dpUnix)

NIMBREL_DATE_TAG(TagDateModified, Item.NewModifiedDate(), dpDate)
NIMBREL_DATE_TAG(TagTimeModified, Item.NewModifiedDate(), dpTime)
NIMBREL_FILE_DATE_TAG(TagHourModified, Item.NewModifiedDate(), dpHour)
NIMBREL_FILE_DATE_TAG(TagMinModified, Item.NewModifiedDate(), dpMin)
NIMBREL_FILE_DATE_TAG(TagSecModified, Item.NewModifiedDate(), dpSec)
NIMBREL_FILE_DATE_TAG(TagYearModified, Item.NewModifiedDate(), dpYear)
NIMBREL_FILE_DATE_TAG(TagMonthModified, Item.NewModifiedDate(), dpMonth)
NIMBREL_FILE_DATE_TAG(TagDayModified, Item.NewModifiedDate(), dpDay)
NIMBREL_DATE_TAG(TagUnixTimestampModified, Item.NewModifiedDate(), dpUnix)

NIMBREL_TAG_HANDLER(TagFileSize)
{
    Result = FormatNumberParam(Item.Size(), Params);
}

// Rounded up, so a file of 1,025 bytes is 2 kb.
NIMBREL_TAG_HANDLER(TagFileSizeKb) { Result = SizeInUnit(Item, 1, Params); }
NIMBREL_TAG_HANDLER(TagFileSizeMb) { Result = SizeInUnit(Item, 2, Params); }
NIMBREL_TAG_HANDLER(TagFileSizeGb) { Result = SizeInUnit(Item, 3, Params); }
NIMBREL_TAG_HANDLER(TagFileSizeTb) { Result = SizeInUnit(Item, 4, Params); }

NIMBREL_TAG_HANDLER(TagFileSizeText)
{
    Result = FileSizeToText(Item.Size());
}
