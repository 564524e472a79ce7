#pragma once

// Item status codes: 100 is OK, 101 to 130 errors and notices. The numbers
// are stored in undo-free places only (items, run counters), but scripts and
// users see them, so they never change.

#include <QString>
#include <QtGlobal>

enum TStatusCode : qint32 {
    scOk = 100,
    scUnknownError = 101,
    scInvalidChars = 102,
    scFilenameTooLong = 104,
    scFileExists = 105,
    scSourceNotFound = 107,
    scFilenameNotSpecified = 108,
    scPossibleDuplicate = 109,
    scInvalidTimestamp = 114,
    scExtensionChanged = 115,
    scInvalidTag = 116,
    scInvalidRegex = 117,
    scPatternNotFound = 118,
    scNoGeoResult = 119,
    scInvalidGeoResult = 120,
    scNoGps = 122,
    scDifferentDrive = 123,
    scInvalidScript = 124,
    scExifToolFailed = 125,
    scIgnoredDuplicate = 127,
    scOkFilePair = 128,
    scOkNameOverride = 129,
    scOkCollisionRule = 130,
};

inline constexpr qint32 StatusFirstCode = scOk;
inline constexpr qint32 StatusLastCode = scOkCollisionRule;

// One row per code that has a text.
struct TStatusCodeInfo
{
    TStatusCode Code;
    const char *CatalogueKey;  // "err_NNN"
    bool Success;              // the item passes the batch (done or left alone)
    bool OkVariant;            // OK, but a rule changed the name: drawn as a notice
};

// The row of a code; nullptr for codes without a text (103, 106, 110 to 113,
// 121, 126) and for codes outside 100..130.
const TStatusCodeInfo *FindStatusCode(qint32 Code);

// Current-language text of a status code; empty where FindStatusCode has no
// row. 102 begins with the forbidden characters.
QString StatusCodeText(qint32 Code);

bool IsSuccessCode(int Code);
bool IsOkVariantCode(int Code);
