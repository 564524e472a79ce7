#pragma once

// Tags of the item's name on disk, its folders and folder counts, the run's
// date and time, the item's created and modified dates, and its size.
// Each is a TTagHandler; the tag parser registers them.

#include "engine/uTagParser.h"

#define NIMBREL_TAG_HANDLER(Fn) \
    void Fn([[maybe_unused]] TTagParser &Parser, [[maybe_unused]] QString &Result, \
            [[maybe_unused]] const QStringList &Params, [[maybe_unused]] qint32 Index, \
            [[maybe_unused]] TRenInfo &Item)

#define NIMBREL_TAG_APPENDER(Fn)                                                                                       \
    void Fn([[maybe_unused]] TTagParser &Parser, [[maybe_unused]] QString &Out,                                        \
        [[maybe_unused]] const QStringList &Params, [[maybe_unused]] TTagPartCache &Cache,                             \
        [[maybe_unused]] qint32 Index, [[maybe_unused]] TRenInfo &Item)

// One of the nine date forms of a date (shared with the media date tags).
enum TDatePart { dpDate, dpTime, dpHour, dpMin, dpSec, dpYear, dpMonth, dpDay, dpUnix };
QString FormatDatePart(TDateTime Value, TDatePart Part, const QStringList &Params);

// Names and folders.
NIMBREL_TAG_HANDLER(TagExt);
NIMBREL_TAG_HANDLER(TagName);
NIMBREL_TAG_HANDLER(TagDirName);

// Counts.
NIMBREL_TAG_HANDLER(TagNumFiles);
NIMBREL_TAG_HANDLER(TagNumDirs);
NIMBREL_TAG_HANDLER(TagNumItems);

// The run's start time.
NIMBREL_TAG_HANDLER(TagDate);
NIMBREL_TAG_HANDLER(TagTime);
NIMBREL_TAG_HANDLER(TagHour);
NIMBREL_TAG_HANDLER(TagMin);
NIMBREL_TAG_HANDLER(TagSec);
NIMBREL_TAG_HANDLER(TagYear);
NIMBREL_TAG_HANDLER(TagMonth);
NIMBREL_TAG_HANDLER(TagDay);
NIMBREL_TAG_HANDLER(TagUnixTimestamp);

// The item's new created date.
NIMBREL_TAG_HANDLER(TagDateCreated);
NIMBREL_TAG_HANDLER(TagTimeCreated);
NIMBREL_TAG_HANDLER(TagHourCreated);
NIMBREL_TAG_HANDLER(TagMinCreated);
NIMBREL_TAG_HANDLER(TagSecCreated);
NIMBREL_TAG_HANDLER(TagYearCreated);
NIMBREL_TAG_HANDLER(TagMonthCreated);
NIMBREL_TAG_HANDLER(TagDayCreated);
NIMBREL_TAG_HANDLER(TagUnixTimestampCreated);

// The item's new modified date; the six part forms are empty for folders.
NIMBREL_TAG_HANDLER(TagDateModified);
NIMBREL_TAG_HANDLER(TagTimeModified);
NIMBREL_TAG_HANDLER(TagHourModified);
NIMBREL_TAG_HANDLER(TagMinModified);
NIMBREL_TAG_HANDLER(TagSecModified);
NIMBREL_TAG_HANDLER(TagYearModified);
NIMBREL_TAG_HANDLER(TagMonthModified);
NIMBREL_TAG_HANDLER(TagDayModified);
NIMBREL_TAG_HANDLER(TagUnixTimestampModified);

// Appending forms of the handlers of the same names (TTagAppender).
NIMBREL_TAG_APPENDER(AppendExt);
NIMBREL_TAG_APPENDER(AppendName);
NIMBREL_TAG_APPENDER(AppendDirName);
NIMBREL_TAG_APPENDER(AppendNumFiles);
NIMBREL_TAG_APPENDER(AppendNumDirs);
NIMBREL_TAG_APPENDER(AppendNumItems);
NIMBREL_TAG_APPENDER(AppendFileSize);
NIMBREL_TAG_APPENDER(AppendDate);
NIMBREL_TAG_APPENDER(AppendTime);
NIMBREL_TAG_APPENDER(AppendDateCreated);
NIMBREL_TAG_APPENDER(AppendTimeCreated);
NIMBREL_TAG_APPENDER(AppendDateModified);
NIMBREL_TAG_APPENDER(AppendTimeModified);
NIMBREL_TAG_APPENDER(AppendHour);
NIMBREL_TAG_APPENDER(AppendMin);
NIMBREL_TAG_APPENDER(AppendSec);
NIMBREL_TAG_APPENDER(AppendYear);
NIMBREL_TAG_APPENDER(AppendMonth);
NIMBREL_TAG_APPENDER(AppendDay);
NIMBREL_TAG_APPENDER(AppendHourCreated);
NIMBREL_TAG_APPENDER(AppendMinCreated);
NIMBREL_TAG_APPENDER(AppendSecCreated);
NIMBREL_TAG_APPENDER(AppendYearCreated);
NIMBREL_TAG_APPENDER(AppendMonthCreated);
NIMBREL_TAG_APPENDER(AppendDayCreated);
NIMBREL_TAG_APPENDER(AppendHourModified);
NIMBREL_TAG_APPENDER(AppendMinModified);
NIMBREL_TAG_APPENDER(AppendSecModified);
NIMBREL_TAG_APPENDER(AppendYearModified);
NIMBREL_TAG_APPENDER(AppendMonthModified);
NIMBREL_TAG_APPENDER(AppendDayModified);

// Size.
NIMBREL_TAG_HANDLER(TagFileSize);
NIMBREL_TAG_HANDLER(TagFileSizeKb);
NIMBREL_TAG_HANDLER(TagFileSizeMb);
NIMBREL_TAG_HANDLER(TagFileSizeGb);
NIMBREL_TAG_HANDLER(TagFileSizeTb);
NIMBREL_TAG_HANDLER(TagFileSizeText);
