#pragma once

// Fills an item from the file system and from its metadata reader right
// after it is added: size, the three file times, the counts of its folder,
// and the media facts the grid, the tags and the conditions read as plain
// properties. Each format names a fact differently, so every fact is looked
// up under a list of alternative keys and the first value found is stored
// again under one common key ("Width", "DateTaken", "Track", ...) in the
// item's reader, where the details panel and the metadata tags see it.
//
// Items of formats that only ExifTool reads get their values through one
// ExifTool run for the item's whole group.

#include "platform/NoReplace.h"
#include "platform/Types.h"

#include <QList>
#include <QString>
#include <QtGlobal>

class TMetaData;
class TRenInfo;

// Fills the item; never raises. A path that no longer exists gives size 0 and
// zero dates. An error of the metadata read ends that read only: what the
// reader stored before it is still mapped, and the file-system facts stay.
void Analyze(TRenInfo &Item);
// The file-system part of Analyze for an add that must know whether the path
// exists: false when it does not. Otherwise the facts stay with the item and
// its next Analyze takes them instead of reading them again.
bool ReadAddedFileFacts(TRenInfo &Item);

// The file time (seconds, milliseconds) converted last and its local date-time.
struct TConvertedFileTime
{
    qint64 Seconds = 0, Ms = 0;
    TDateTime Value = 0;
    bool Valid = false;
};

// One add of many paths, mostly folder by folder: the folder of the last
// file stays open and each file is looked up inside it, without the walk of
// the folder's path for every file. The answers and facts are those of
// ReadAddedFileFacts; a folder that cannot be opened (missing, not a
// folder) leaves the look to the full path. Files of one add mostly share
// their times' second, each converted once. Held only while the add runs:
// a folder moved meanwhile is noticed at the latest every 256th look.
class TAddSession
{
public:
    bool ReadAddedFileFacts(TRenInfo &Item);

private:
    TOpenFolder FFolder;
    TConvertedFileTime FLastTime;
};

// The per-kind mappings, on the item's own reader; nothing without a reader.
// ReadImageMeta and ReadVideoMeta end with ReadGpsMeta.
void ReadImageMeta(TRenInfo &Item);
void ReadVideoMeta(TRenInfo &Item);
void ReadAudioMeta(TRenInfo &Item);
void ReadDocumentMeta(TRenInfo &Item);
void ReadGpsMeta(TRenInfo &Item);   // once per item (FGpsMetaRead)

// The same mappings on a given reader, which receives the common keys.
void ReadImageMeta(TRenInfo &Item, TMetaData &Meta);
void ReadVideoMeta(TRenInfo &Item, TMetaData &Meta);
void ReadAudioMeta(TRenInfo &Item, TMetaData &Meta);
void ReadDocumentMeta(TRenInfo &Item, TMetaData &Meta);
void ReadGpsMeta(TRenInfo &Item, TMetaData &Meta);

// A track or disc text ("3/12", "3 of 12", "7") split into number and count:
// the first part read as a whole number (0 when it is not one); the count
// only when there are exactly two parts.
void SplitNumberOfCount(const QString &Text, qint32 &Number, qint32 &Count);

// The items one ExifTool run reads for this item during the analysis: the
// members of its ExifTool group that have no values yet and whose reader is
// the ExifTool reader, or, without a group, the item alone.
QList<TRenInfo *> ExifToolReadGroup(TRenInfo &Item);
// The ExifTool read of the analysis: the run of ExifToolReadGroup.
void ReadExifTool(TRenInfo &Item);
// One ExifTool run over the item's group (or the item alone); drops its
// errors. Placeholder: runs nothing yet.
void LoadExifToolValues(TRenInfo &Item);
// After metadata were written: marks the values not loaded, empties them and
// loads them again.
void ReloadExifToolValues(TRenInfo &Item);

// A file time (UTC, seconds and nanoseconds since 1970-01-01) as a local
// date-time; when the local conversion fails the UTC time is used. A time
// outside the years 1 to 9999 gives 0.
TDateTime FileTimeToLocalDateTime(qint64 Seconds, qint64 Nanoseconds = 0);
