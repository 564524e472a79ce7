#pragma once

// Tags of what the item analysis found in the file's content: audio track
// data, image and video size, resolution and dates, play time, the GPS
// position and its place names, and the file's hashes, ExifTool values,
// imported CSV columns, media kind and file type. Each is a TTagHandler;
// the tag parser registers them.
//
// Place names come from the run's GPS lookup; with none installed (or when
// it finds nothing) they are empty. The hashes read regular files only, in
// blocks. The CSV tag reads the columns an import left in the item.

#include "engine/TagsFileFacts.h"

// Audio: each "id3" tag and its "audio" twin share one handler.
NIMBREL_TAG_HANDLER(TagAudioYear);
NIMBREL_TAG_HANDLER(TagAudioTrack);
NIMBREL_TAG_HANDLER(TagAudioTrackCount);
NIMBREL_TAG_HANDLER(TagAudioDisc);
NIMBREL_TAG_HANDLER(TagAudioDiscCount);

// Image and video size and resolution.
NIMBREL_TAG_HANDLER(TagWidth);
NIMBREL_TAG_HANDLER(TagHeight);
NIMBREL_TAG_HANDLER(TagDpi);

// The media date (empty without one), and the subsecond.
NIMBREL_TAG_HANDLER(TagMediaHour);
NIMBREL_TAG_HANDLER(TagMediaMin);
NIMBREL_TAG_HANDLER(TagMediaSec);
NIMBREL_TAG_HANDLER(TagMediaYear);
NIMBREL_TAG_HANDLER(TagMediaMonth);
NIMBREL_TAG_HANDLER(TagMediaDay);
NIMBREL_TAG_HANDLER(TagVideoDate);
NIMBREL_TAG_HANDLER(TagVideoTime);
NIMBREL_TAG_HANDLER(TagImgSubsec);

// Dates read from the metadata keys "datetimeoriginal" and "datetimedigitized".
NIMBREL_TAG_HANDLER(TagImgDateOriginal);
NIMBREL_TAG_HANDLER(TagImgTimeOriginal);
NIMBREL_TAG_HANDLER(TagImgDateCreate);
NIMBREL_TAG_HANDLER(TagImgTimeCreate);

// Play time from the metadata key "duration" (seconds).
NIMBREL_TAG_HANDLER(TagDuration);
NIMBREL_TAG_HANDLER(TagDurationHour);
NIMBREL_TAG_HANDLER(TagDurationMin);
NIMBREL_TAG_HANDLER(TagDurationSec);

// GPS: an item without a position that is still at "OK" becomes "No GPS
// information found" (a passing code). Numbers always use '.'.
NIMBREL_TAG_HANDLER(TagGpsLat);
NIMBREL_TAG_HANDLER(TagGpsLatDeg);
NIMBREL_TAG_HANDLER(TagGpsLatMin);
NIMBREL_TAG_HANDLER(TagGpsLatSec);
NIMBREL_TAG_HANDLER(TagGpsLatDir);
NIMBREL_TAG_HANDLER(TagGpsLng);
NIMBREL_TAG_HANDLER(TagGpsLngDeg);
NIMBREL_TAG_HANDLER(TagGpsLngMin);
NIMBREL_TAG_HANDLER(TagGpsLngSec);
NIMBREL_TAG_HANDLER(TagGpsLngDir);
NIMBREL_TAG_HANDLER(TagGpsAlt);
NIMBREL_TAG_HANDLER(TagGpsCity);
NIMBREL_TAG_HANDLER(TagGpsState);
NIMBREL_TAG_HANDLER(TagGpsStateShort);
NIMBREL_TAG_HANDLER(TagGpsCountry);
NIMBREL_TAG_HANDLER(TagGpsCountryShort);

// Hashes, ExifTool, CSV, kind and type.
NIMBREL_TAG_HANDLER(TagExifTool);
NIMBREL_TAG_HANDLER(TagMd5);
NIMBREL_TAG_HANDLER(TagSha1);
NIMBREL_TAG_HANDLER(TagCsv);
NIMBREL_TAG_HANDLER(TagMediaType);
NIMBREL_TAG_HANDLER(TagFileType);

// The track or disc number: empty below 1; zero-padded (when the setting
// asks for it) to the digits of Count, or without a count to the longer of
// the first parameter and the digits of the run's item count.
QString FormatTrackNumber(qint32 Number, const QStringList &Params, qint32 Count);

// Pixels, or with a DPI and a second parameter "inch", "cm" or "mm" the
// length in that unit with one decimal in the user's locale.
QString FormatResolution(qint32 Pixels, const TRenInfo &Item, const QStringList &Params);
