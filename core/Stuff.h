#pragma once

// Small shared routines of the rename methods, tags, items and windows.
// Program paths live in core/StuffPaths.h, file search and folder counts in
// core/StuffSearch.h.

#include "core/CodePoints.h"
#include "core/PascalDate.h"
#include "core/StuffDates.h"
#include "core/StuffText.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <nlohmann/json.hpp>

// Builds the module's process-wide tables (the accent table). Safe to call
// more than once; the tables are also built on first use.
void StuffInit();

// Sizes. "1023 b", "1.0 kb", "1024.0 mb", "1.0 gb", "1.0 tb" with the
// user's decimal separator.
QString FileSizeToText(qint64 Bytes);
// Bytes divided by the divisor of unit 1 (kb) to 4 (tb); any other unit 1.
double BytesToUnit(qint64 Bytes, int Unit);
double BytesUnitDivisor(int Unit);

// "%.1f"-style fixed decimals: with the user's decimal separator (no group
// separators), and with a point whatever the locale (GPS tags).
QString FormatFixedLocale(double Value, int Decimals);
QString FormatFixedPoint(double Value, int Decimals);

// GPS texts.
double DmsToDecimal(double Degrees, double Minutes, double Seconds, const QString &Reference);
// "40 deg 26' 46.30\" N" or the XMP form "40,26.7717N"; anything else gives
// zeros and an empty reference.
void ParseGPSDegreesText(const QString &Text, double &Degrees, double &Minutes, double &Seconds,
                         QString &Reference);
// The text up to the first blank as a number ('.' decimal point, ','
// thousands separator); 0 when it is not a finite number.
double ParseLeadingFloat(const QString &Text);

// Numbers and letters.
int CountDigits(quint32 Value, int Base = 10);      // at least 1; base below 2 reads as 10
int CountDigits64(quint64 Value, int Base = 10);
QString IntToRoman(int Value);                       // greedy, no upper limit; 0 or less gives ""
QString IntToAlpha(qint64 Value, bool Lower);        // 1 "A", 27 "AA"; 0 or less gives ""
// Letters (A-Z, a-z, any case; others skipped) in bijective base 26.
// Lower is kept for the callers' sake: a letter counts by its place in the
// alphabet whatever its case. A value past 2^63-1 gives -1 and Ok false.
qint64 AlphaToInt(const QString &Text, bool Lower, bool *Ok = nullptr);
QString AudioChannelsToText(int Channels);           // 2 "Stereo", 6 "5.1 Surround", 9 "9 Channels"
QString VersionNumberToText(qint64 Number);          // 4130000 gives "4.13"

// Files. Both raise ENimbrelException (platform/Exceptions.h) when the file
// cannot be opened.
// Count bytes at byte Position as UTF-8; "" when fewer could be read (or
// Count < 1, Position < 0). Never allocates more than the file holds.
QString ReadFileContentPart(const QString &FileName, qint64 Position, qint64 Count);
// Line LineIndex (0 first; LF, CR LF or CR ends a line; a UTF-8 BOM is
// skipped); "" when the file has fewer lines. A line is cut after
// MaxFileLineBytes bytes so a huge file never fills the memory.
constexpr qint64 MaxFileLineBytes = 1 << 20;
QString ReadFileLine(const QString &FileName, qint64 LineIndex);

// JSON files (UTF-8). Load: the file must hold one object; a parse error,
// another top-level type, nesting deeper than 512 or a file above 256 MiB
// raise ENimbrelException with a message.
nlohmann::ordered_json LoadJSONFile(const QString &FileName);

// Parses JSON text with the limits every reader of our files uses: nesting
// deeper than MaxDepth, or an object of more than MaxKeys members, raises
// std::runtime_error. (An ordered object finds each new key by a search from
// its first one, so a huge object would read in quadratic time.)
inline constexpr int JsonMaxDepth = 512;
inline constexpr int JsonMaxKeys = 10000;
nlohmann::ordered_json ParseJsonLimited(const char *Begin, const char *End, int MaxDepth = JsonMaxDepth,
                                        int MaxKeys = JsonMaxKeys);
// Writes Value through the checked atomic writer, Indentation blanks per level (a negative
// value writes one line). Raises ENimbrelException when it cannot write.
void SaveJSONToFile(const QString &FileName, const nlohmann::ordered_json &Value, int Indentation = 2);
nlohmann::ordered_json StringsToArray(const QStringList &List);
// QString <-> JSON string helpers at the UTF-8 boundary.
std::string ToUtf8(const QString &Text);
QString FromUtf8(const std::string &Text);
