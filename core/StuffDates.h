#pragma once

#include "platform/Types.h"

#include <QString>
#include <QtGlobal>

// Date texts of undo files, date columns and date tags, and play-time texts.

// "yyyy-mm-dd hh:nn:ss" (undo files, script values). Empty for a value
// outside the years 1 to 9999.
QString FormatDateTimeISO(TDateTime Value);
// The same form, for the date columns and the undo window.
QString FormatDateTimeText(TDateTime Value);

// Exactly 19 characters, fields at the fixed positions of
// "yyyy-mm-dd hh:nn:ss" (separators not tested); any other length gives 0.
// Non-digits or an impossible date raise EConvertError (core/PascalDate.h).
TDateTime ParseISODateTime(const QString &Text);

// 19 or more characters: a leading "utc" (any case) marks UTC, the rest is
// trimmed and read at the fixed positions above (EXIF "2024:05:01 10:11:12"
// works); a UTC value is converted to local time. Shorter or malformed texts
// give 0 (no date); never raises.
TDateTime ParseDateTimeText(const QString &Text);

// Integer split of a play time in milliseconds.
void MillisecondsToHMS(qint64 Milliseconds, qint64 &Hours, qint64 &Minutes, qint64 &Seconds);
// "1hr, 5min, 3sec", "2mins, 5sec", "5secs", "" for all zero.
QString DurationToText(qint64 Hours, qint64 Minutes, qint64 Seconds);
