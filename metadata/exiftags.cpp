/*
 * Turns numeric directory tags, and the numbers stored under some of them, into readable text for
 * the EXIF walk. Constant arrays hold the data as written in the source; the first call to reach
 * the shared table object copies them into hashes, and the lookup functions then read that one
 * object without changing it. A caller first asks for a tag's name by directory kind, where an
 * empty answer means the tag is unknown. For main-directory tags it then asks whether the tag has
 * value texts, and if so fetches the text for its number.
 */
#include "metadata/exiftags.h"

#include <QHash>
#include <iterator>
#include <utility>

namespace {

// One row of a name table. The same number may stand in several tables, since each directory kind
// numbers its tags independently: 5 is GPSAltitudeRef among the GPS tags and WhiteBalance among
// the Nikon ones.
struct TagName
{
    uint16_t Tag;
    // Becomes the key under which TExif stores the value, so the spelling matters beyond display.
    // TExif::StorePendingGps looks up "GPSLatitudeRef" and "GPSLongitudeRef" by these exact
    // strings; renaming those rows alone would leave coordinates without their reference letters.
    const char *Name;
};

// TIFF 6.0 and EXIF 2.3/3.0 tags of IFD0, IFD1 and the EXIF directory.
const TagName MainTags[] = {
    {256, "ImageWidth"},
    {257, "ImageLength"},
    {258, "BitsPerSample"},
    {259, "Compression"},
    {262, "PhotometricInterpretation"},
    {270, "ImageDescription"},
    {271, "Make"},
    {272, "Model"},
    {274, "Orientation"},
    {277, "SamplesPerPixel"},
    {282, "XResolution"},
    {283, "YResolution"},
    {284, "PlanarConfiguration"},
    {296, "ResolutionUnit"},
    {305, "Software"},
    {306, "DateTime"},
    {315, "Artist"},
    {530, "YCbCrSubSampling"},
    {531, "YCbCrPositioning"},
    {33432, "Copyright"},
    {33434, "ExposureTime"},
    {33437, "FNumber"},
    {34850, "ExposureProgram"},
    {34852, "SpectralSensitivity"},
    {34855, "PhotographicSensitivity"},
    {34856, "OECF"},
    {34864, "SensitivityType"},
    {34865, "StandardOutputSensitivity"},
    {34866, "RecommendedExposureIndex"},
    {34867, "ISOSpeed"},
    {34868, "ISOSpeedLatitudeyyy"},
    {34869, "ISOSpeedLatitudezzz"},
    {36864, "ExifVersion"},
    {36867, "DateTimeOriginal"},
    {36868, "DateTimeDigitized"},
    {36880, "OffsetTime"},
    {36881, "OffsetTimeOriginal"},
    {36882, "OffsetTimeDigitized"},
    {37122, "CompressedBitsPerPixel"},
    {37377, "ShutterSpeedValue"},
    {37378, "ApertureValue"},
    {37379, "BrightnessValue"},
    {37380, "ExposureBiasValue"},
    {37381, "MaxApertureValue"},
    {37382, "SubjectDistance"},
    {37383, "MeteringMode"},
    {37384, "LightSource"},
    {37385, "Flash"},
    {37386, "FocalLength"},
    {37396, "SubjectArea"},
    {37510, "UserComment"},
    {37520, "SubSecTime"},
    {37521, "SubSecTimeOriginal"},
    {37522, "SubSecTimeDigitized"},
    {37888, "Temperature"},
    {37889, "Humidity"},
    {37890, "Pressure"},
    {37891, "WaterDepth"},
    {37892, "Acceleration"},
    {37893, "CameraElevationAngle"},
    {40960, "FlashpixVersion"},
    {40961, "ColorSpace"},
    {40962, "PixelXDimension"},
    {40963, "PixelYDimension"},
    {40964, "RelatedSoundFile"},
    {41483, "FlashEnergy"},
    {41484, "SpatialFrequencyResponse"},
    {41486, "FocalPlaneXResolution"},
    {41487, "FocalPlaneYResolution"},
    {41488, "FocalPlaneResolutionUnit"},
    {41492, "SubjectLocation"},
    {41493, "ExposureIndex"},
    {41495, "SensingMethod"},
    {41728, "FileSource"},
    {41985, "CustomRendered"},
    {41986, "ExposureMode"},
    {41987, "WhiteBalance"},
    {41988, "DigitalZoomRatio"},
    {41989, "FocalLengthIn35mmFilm"},
    {41990, "SceneCaptureType"},
    {41991, "GainControl"},
    {41992, "Contrast"},
    {41993, "Saturation"},
    {41994, "Sharpness"},
    {41995, "DeviceSettingDescription"},
    {41996, "SubjectDistanceRange"},
    {42016, "ImageUniqueID"},
    {42032, "CameraOwnerName"},
    {42033, "BodySerialNumber"},
    {42034, "LensSpecification"},
    {42035, "LensMake"},
    {42036, "LensModel"},
    {42037, "LensSerialNumber"},
    {42038, "ImageTitle"},
    {42039, "Photographer"},
    {42040, "ImageEditor"},
    {42041, "CameraFirmware"},
    {42042, "RAWDevelopingSoftware"},
    {42043, "ImageEditingSoftware"},
    {42044, "MetadataEditingSoftware"},
    {42080, "CompositeImage"},
    {42081, "SourceImageNumberOfCompositeImage"},
    {42082, "SourceExposureTimesOfCompositeImage"},
    {42240, "Gamma"},
};

// EXIF GPS directory.
const TagName GpsTags[] = {
    {0, "GPSVersionID"},
    {1, "GPSLatitudeRef"},
    {2, "GPSLatitude"},
    {3, "GPSLongitudeRef"},
    {4, "GPSLongitude"},
    {5, "GPSAltitudeRef"},
    {6, "GPSAltitude"},
    {7, "GPSTimeStamp"},
    {8, "GPSSatellites"},
    {9, "GPSStatus"},
    {10, "GPSMeasureMode"},
    {11, "GPSDOP"},
    {12, "GPSSpeedRef"},
    {13, "GPSSpeed"},
    {14, "GPSTrackRef"},
    {15, "GPSTrack"},
    {16, "GPSImgDirectionRef"},
    {17, "GPSImgDirection"},
    {18, "GPSMapDatum"},
    {19, "GPSDestLatitudeRef"},
    {20, "GPSDestLatitude"},
    {21, "GPSDestLongitudeRef"},
    {22, "GPSDestLongitude"},
    {23, "GPSDestBearingRef"},
    {24, "GPSDestBearing"},
    {25, "GPSDestDistanceRef"},
    {26, "GPSDestDistance"},
    {27, "GPSProcessingMethod"},
    {28, "GPSAreaInformation"},
    {29, "GPSDateStamp"},
    {30, "GPSDifferential"},
    {31, "GPSHPositioningError"},
};

// Nikon maker-note directory, numbered as the camera maker numbers it.
const TagName NikonTags[] = {
    {3, "ColorMode"},
    {4, "Quality"},
    {5, "WhiteBalance"},
    {6, "Sharpness"},
    {7, "FocusMode"},
    {8, "FlashSetting"},
    {9, "FlashType"},
    {15, "ISOSelection"},
    {26, "ImageProcessing"},
    {55, "MechanicalShutterCount"},
    {128, "ImageAdjustment"},
    {129, "ToneComp"},
    {130, "AuxiliaryLens"},
    {133, "ManualFocusDistance"},
    {134, "DigitalZoom"},
    {141, "ColorHue"},
    {143, "SceneMode"},
    {144, "LightSource"},
    {149, "NoiseReduction"},
    {156, "SceneAssist"},
    {162, "ImageDataSize"},
    {165, "ImageCount"},
    {166, "DeletedImageCount"},
    {167, "ShutterCount"},
    {169, "ImageOptimization"},
    {170, "Saturation"},
    {171, "VariProgram"},
    {172, "ImageStabilization"},
    {173, "AFResponse"},
    {179, "ToningEffect"},
};

// One row per tag and number pair. A single row is enough to switch its tag from plain numbers to
// texts in TExif::ReadEntry, so a number without a row then yields an empty text instead of its
// digits. List the full set of expected numbers when adding a tag here, and give the tag a name in
// MainTags too, because ReadEntry looks at texts only after it has found a name.
struct ValueText
{
    uint16_t Tag;
    // Compared as a whole 32-bit number, neither cut to 16 bits nor split into flags. For tag
    // 40961 a stored LONG of 65537 finds nothing, though its low 16 bits are 1, the number of
    // "sRGB". Likewise tag 37385 needs a row for each combination: 25 is listed, 3 is not.
    uint32_t N;
    const char *Text;
};

// Main-directory tags whose numbers are shown as texts.
const ValueText ValueTexts[] = {
    {259, 1, "uncompressed"},
    {259, 6, "JPEG"},
    {274, 1, "Horizontal (normal)"},
    {274, 2, "Mirror horizontal"},
    {274, 3, "Rotate 180"},
    {274, 4, "Mirror vertical"},
    {274, 5, "Mirror horizontal and rotate 270 CW"},
    {274, 6, "Rotate 90 CW"},
    {274, 7, "Mirror horizontal and rotate 90 CW"},
    {274, 8, "Rotate 270 CW"},
    {296, 1, "None"},
    {296, 2, "inches"},
    {296, 3, "cm"},
    {296, 4, "mm"},
    {296, 5, "um"},
    {41488, 1, "None"},
    {41488, 2, "inches"},
    {41488, 3, "cm"},
    {41488, 4, "mm"},
    {41488, 5, "um"},
    {34850, 0, "Not Defined"},
    {34850, 1, "Manual"},
    {34850, 2, "Program AE"},
    {34850, 3, "Aperture-priority AE"},
    {34850, 4, "Shutter speed priority AE"},
    {34850, 5, "Creative (Slow speed)"},
    {34850, 6, "Action (High speed)"},
    {34850, 7, "Portrait"},
    {34850, 8, "Landscape"},
    {34850, 9, "Bulb"},
    {34864, 0, "Unknown"},
    {34864, 1, "Standard Output Sensitivity"},
    {34864, 2, "Recommended Exposure Index"},
    {34864, 3, "ISO Speed"},
    {34864, 4, "Standard Output Sensitivity and Recommended Exposure Index"},
    {34864, 5, "Standard Output Sensitivity and ISO Speed"},
    {34864, 6, "Recommended Exposure Index and ISO Speed"},
    {34864, 7, "Standard Output Sensitivity, Recommended Exposure Index and ISO Speed"},
    {37383, 0, "Unknown"},
    {37383, 1, "Average"},
    {37383, 2, "Center-weighted average"},
    {37383, 3, "Spot"},
    {37383, 4, "Multi-spot"},
    {37383, 5, "Multi-segment"},
    {37383, 6, "Partial"},
    {37383, 255, "Other"},
    {37384, 0, "Unknown"},
    {37384, 1, "Daylight"},
    {37384, 2, "Fluorescent"},
    {37384, 3, "Tungsten (Incandescent)"},
    {37384, 4, "Flash"},
    {37384, 9, "Fine Weather"},
    {37384, 10, "Cloudy"},
    {37384, 11, "Shade"},
    {37384, 12, "Daylight Fluorescent"},
    {37384, 13, "Day White Fluorescent"},
    {37384, 14, "Cool White Fluorescent"},
    {37384, 15, "White Fluorescent"},
    {37384, 16, "Warm White Fluorescent"},
    {37384, 17, "Standard Light A"},
    {37384, 18, "Standard Light B"},
    {37384, 19, "Standard Light C"},
    {37384, 20, "D55"},
    {37384, 21, "D65"},
    {37384, 22, "D75"},
    {37384, 23, "D50"},
    {37384, 24, "ISO Studio Tungsten"},
    {37384, 255, "Other"},
    {37385, 0, "No Flash"},
    {37385, 1, "Fired"},
    {37385, 5, "Fired, Return not detected"},
    {37385, 7, "Fired, Return detected"},
    {37385, 8, "On, Did not fire"},
    {37385, 9, "On, Fired"},
    {37385, 13, "On, Return not detected"},
    {37385, 15, "On, Return detected"},
    {37385, 16, "Off, Did not fire"},
    {37385, 20, "Off, Did not fire, Return not detected"},
    {37385, 24, "Auto, Did not fire"},
    {37385, 25, "Auto, Fired"},
    {37385, 29, "Auto, Fired, Return not detected"},
    {37385, 31, "Auto, Fired, Return detected"},
    {37385, 32, "No flash function"},
    {37385, 48, "Off, No flash function"},
    {37385, 65, "Fired, Red-eye reduction"},
    {37385, 69, "Fired, Red-eye reduction, Return not detected"},
    {37385, 71, "Fired, Red-eye reduction, Return detected"},
    {37385, 73, "On, Red-eye reduction"},
    {37385, 77, "On, Red-eye reduction, Return not detected"},
    {37385, 79, "On, Red-eye reduction, Return detected"},
    {37385, 80, "Off, Red-eye reduction"},
    {37385, 88, "Auto, Did not fire, Red-eye reduction"},
    {37385, 89, "Auto, Fired, Red-eye reduction"},
    {37385, 93, "Auto, Fired, Red-eye reduction, Return not detected"},
    {37385, 95, "Auto, Fired, Red-eye reduction, Return detected"},
    {40961, 1, "sRGB"},
    {40961, 2, "Adobe RGB"},
    {40961, 65533, "Wide Gamut RGB"},
    {40961, 65534, "ICC Profile"},
    {40961, 65535, "Uncalibrated"},
    {41495, 1, "Monochrome area"},
    {41495, 2, "One-chip color area"},
    {41495, 3, "Two-chip color area"},
    {41495, 4, "Three-chip color area"},
    {41495, 5, "Color sequential area"},
    {41495, 6, "Monochrome linear"},
    {41495, 7, "Trilinear"},
    {41495, 8, "Color sequential linear"},
    {41728, 1, "Film Scanner"},
    {41728, 2, "Reflection Print Scanner"},
    {41728, 3, "Digital Camera"},
    {41986, 0, "Auto"},
    {41986, 1, "Manual"},
    {41986, 2, "Auto bracket"},
    {41987, 0, "Auto"},
    {41987, 1, "Manual"},
    {41990, 0, "Standard"},
    {41990, 1, "Landscape"},
    {41990, 2, "Portrait"},
    {41990, 3, "Night"},
    {41990, 4, "Other"},
    {41991, 0, "None"},
    {41991, 1, "Low gain up"},
    {41991, 2, "High gain up"},
    {41991, 3, "Low gain down"},
    {41991, 4, "High gain down"},
    {41992, 0, "Normal"},
    {41992, 1, "Low"},
    {41992, 2, "High"},
    {41993, 0, "Normal"},
    {41993, 1, "Low"},
    {41993, 2, "High"},
    {41994, 0, "Normal"},
    {41994, 1, "Low"},
    {41994, 2, "High"},
    {42080, 0, "unknown"},
    {42080, 1, "non-composite image"},
    {42080, 2, "General composite image"},
    {42080, 3, "Composite image captured when shooting"},
};

// The searchable form of the arrays above, filled completely by the constructor and handed out
// only as const.
struct TTables
{
    // Indexed directly by directory kind, so the kind constants must be distinct and below 3. A
    // further kind needs a larger array, its own fill call and a wider range check in ExifTagName.
    QHash<uint16_t, QString> Names[3];
    // Tag first, then number. The directory kind is not part of the key, so callers must ask only
    // for main-directory tags, as TExif::ReadEntry does by testing for ifdMain first.
    QHash<uint16_t, QHash<uint32_t, QString>> Texts;

    TTables()
    {
        // Copies the half-open range from Begin up to but excluding End. Inserting an existing key
        // replaces its value, so if a table listed a tag twice, the later row would win.
        auto fill = [](QHash<uint16_t, QString> &Into, const TagName *Begin, const TagName *End) {
            // Makes room for all rows at once, 32 for the GPS table, so the hash need not grow
            // while it is being filled.
            Into.reserve(int(End - Begin));
            for (const TagName *t = Begin; t != End; ++t)
                Into.insert(t->Tag, QString::fromLatin1(t->Name));
        };
        fill(Names[ifdMain], std::begin(MainTags), std::end(MainTags));
        fill(Names[ifdGps], std::begin(GpsTags), std::end(GpsTags));
        fill(Names[ifdNikon], std::begin(NikonTags), std::end(NikonTags));
        // The [] operator creates the inner hash when a tag is first met, so the rows of one tag
        // need not stand together and the tags need no numeric order.
        for (const ValueText &v : ValueTexts)
            Texts[v.Tag].insert(v.N, QString::fromLatin1(v.Text));
    }
};

// The function-local static is built on the first call, and the language guarantees a single
// construction even if several threads arrive at once. Later calls return the same object, which
// lives until the program ends.
const TTables &Tables()
{
    static const TTables t;
    return t;
}

}  // namespace

// Calls Tables() only for its side effect, so the cost of building falls here rather than on the
// first lookup. Leaving this call out changes no result, because the lookups go through Tables()
// as well.
void ExifInitTagTables()
{
    Tables();
}

// Returns an empty string both for a kind outside the tables and for a tag the kind does not list.
// TExif::ReadEntry takes the empty name as the sign to store nothing for that entry.
QString ExifTagName(uint8_t Kind, uint16_t Tag)
{
    // Kind is unsigned, so this one comparison keeps the index below within Names.
    if (Kind > ifdNikon)
        return {};
    return Tables().Names[Kind].value(Tag);
}

// Answers for the tag as a whole, not for a particular number: tag 259 gives true even when the
// file holds 5, which has no row. TExif::ReadEntry relies on this to choose between ExifValueText
// and its general formatting.
bool ExifTagHasValueTexts(uint16_t Tag)
{
    return Tables().Texts.contains(Tag);
}

// Needs both the tag and the number to be listed. Tag 274 with 6 gives "Rotate 90 CW"; 274 with 9
// gives an empty string, as does a tag without texts such as 271.
QString ExifValueText(uint16_t Tag, uint32_t N)
{
    const auto &texts = Tables().Texts;
    // A lookup by iterator adds no entry for an unknown tag and reaches the inner hash in place.
    // The iterator stays valid because the tables do not change once built.
    auto it = texts.constFind(Tag);
    if (it == texts.constEnd())
        return {};
    // A number without a row gives a default-constructed, empty QString here, so the caller cannot
    // tell it from an unknown tag.
    return it->value(N);
}
