/*
 * Maps numeric status codes to a catalogue text and two flags through one constant table. The text
 * and flag queries go through the same row lookup, so a code's meaning is set in one place. A code
 * with no row gives an empty text and false for both flags.
 */
#include "core/StatusCodes.h"

#include "core/StuffText.h"
#include "core/lang.h"

#include <iterator>

namespace {

// Every row marked as an OK variant is also marked as a success; plain 100 is a success but no
// variant.
constexpr TStatusCodeInfo StatusTable[] = {
    {scOk, "err_100", true, false},
    {scUnknownError, "err_101", false, false},
    {scInvalidChars, "err_102", false, false},
    {scFilenameTooLong, "err_104", false, false},
    {scFileExists, "err_105", false, false},
    {scSourceNotFound, "err_107", false, false},
    {scFilenameNotSpecified, "err_108", false, false},
    {scPossibleDuplicate, "err_109", false, false},
    {scInvalidTimestamp, "err_114", false, false},
    {scExtensionChanged, "err_115", true, false},
    {scInvalidTag, "err_116", false, false},
    {scInvalidRegex, "err_117", false, false},
    {scPatternNotFound, "err_118", false, false},
    {scNoGeoResult, "err_119", false, false},
    {scInvalidGeoResult, "err_120", false, false},
    {scNoGps, "err_122", true, false},
    {scDifferentDrive, "err_123", false, false},
    {scInvalidScript, "err_124", false, false},
    {scExifToolFailed, "err_125", true, false},
    {scIgnoredDuplicate, "err_127", true, false},
    {scOkFilePair, "err_128", true, true},
    {scOkNameOverride, "err_129", true, true},
    {scOkCollisionRule, "err_130", true, true},
};

} // namespace

// The pointer leads into the static table, so it stays valid and the caller must not free it.
const TStatusCodeInfo *FindStatusCode(qint32 Code)
{
    for (const TStatusCodeInfo &Row : StatusTable)
        if (Row.Code == Code)
            return &Row;
    return nullptr;
}

QString StatusCodeText(qint32 Code)
{
    const TStatusCodeInfo *Row = FindStatusCode(Code);
    if (!Row)
        return QString();
    // The forbidden characters are put in front here, outside the catalogue text.
    if (Row->Code == scInvalidChars)
        return ForbiddenFileNameChars.toString() + u' ' + LangText(Row->CatalogueKey);
    return LangText(Row->CatalogueKey);
}

bool IsSuccessCode(int Code)
{
    const TStatusCodeInfo *Row = FindStatusCode(Code);
    return Row && Row->Success;
}

bool IsOkVariantCode(int Code)
{
    const TStatusCodeInfo *Row = FindStatusCode(Code);
    return Row && Row->OkVariant;
}
