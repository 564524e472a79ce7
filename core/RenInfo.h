#pragma once

#include "core/StatusCodes.h"
#include "core/StuffText.h"
#include "platform/Types.h"

#include <QCryptographicHash>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>
#include <functional>
#include <memory>

class TMetaData;
class TMetaDataDictionary;
class TRenInfo;

using TRenInfoCallback = std::function<void(TRenInfo *)>;

// One file or folder of the list: its current path split into parts, the new
// name and folder the methods build, timestamps, size, media and GPS facts,
// check mark and status. The grid, the tags and the script read these by name.
class TRenInfo
{
public:
    TRenInfo(const QString &FileName, bool IsFile);
    ~TRenInfo();
    TRenInfo(const TRenInfo &) = delete;
    TRenInfo &operator=(const TRenInfo &) = delete;

    // --- names and paths
    const QString &Filename() const { return FFilename; }
    void SetFilename(const QString &Value) { FFilename = Value; }
    const QString &Path() const { return FPath; }              // folder with trailing '/'
    void SetPath(const QString &Value) { FPath = Value; }
    const QString &Name() const { return FName; }
    void SetName(const QString &Value) { FName = Value; }
    const QString &Extension() const { return FExtension; }    // with the dot, "" for none
    void SetExtension(const QString &Value) { FExtension = Value; }
    const QString &Ext() const { return FExtension; }
    void SetExt(const QString &Value) { FExtension = Value; }
    QString LowerCaseExt() const { return FExtension.toLower(); }
    const QString &ShortFilename() const { return FShortFilename; }   // the long name on Linux
    void SetShortFilename(const QString &Value) { FShortFilename = Value; }
    bool isFile() const { return FIsFile; }
    void SetIsFile(bool Value) { FIsFile = Value; }

    const QString &NewName() const { return FNewName; }
    void SetNewName(const QString &Value) { FNewName = Value; }
    const QString &NewPath() const { return FNewPath; }
    void SetNewPath(const QString &Value) { FNewPath = Value; }
    const QString &NewNameOverride() const { return FNewNameOverride; }
    void SetNewNameOverride(const QString &Value) { FNewNameOverride = Value; }
    QString NewExt() const;        // extension of NewName with the dot
    QString NewBasename() const;   // NewName without its last dot and what follows

    // --- dates (the setters of Created, Modified and their new values keep the display texts)
    TDateTime AccessedDate() const { return FAccessedDate; }
    void SetAccessedDate(TDateTime Value) { FAccessedDate = Value; }
    TDateTime CreatedDate() const { return FCreatedDate; }
    void SetCreatedDate(TDateTime Value);
    TDateTime ModifiedDate() const { return FModifiedDate; }
    void SetModifiedDate(TDateTime Value);
    TDateTime NewAccessedDate() const { return FNewAccessedDate; }
    void SetNewAccessedDate(TDateTime Value) { FNewAccessedDate = Value; }
    TDateTime NewCreatedDate() const { return FNewCreatedDate; }
    void SetNewCreatedDate(TDateTime Value);
    TDateTime NewModifiedDate() const { return FNewModifiedDate; }
    void SetNewModifiedDate(TDateTime Value);

    // --- size: -1 = not read yet
    qint64 Size() const { return FSize; }
    void SetSize(qint64 Value);

    // --- display texts the grid shows
    const QString &SizeText() const { return FSizeText; }
    const QString &ModifiedDateText() const { return FModifiedDateText; }
    const QString &NewModifiedDateText() const { return FNewModifiedDateText; }
    const QString &CreatedDateText() const { return FCreatedDateText; }
    const QString &NewCreatedDateText() const { return FNewCreatedDateText; }

    // --- status. The setter stores any code; 100 also empties the message.
    qint32 ErrorCode() const { return FErrorCode; }
    void SetErrorCode(qint32 Value);
    const QString &ErrorMessage() const { return FErrorMessage; }
    void SetErrorMessage(const QString &Value) { FErrorMessage = Value; }
    QString ErrorText() const;

    bool Checked() const { return FChecked; }
    void SetChecked(bool Value) { FChecked = Value; }

    // --- folder counts
    qint32 FilesInDir() const { return FFilesInDir; }
    void SetFilesInDir(qint32 Value) { FFilesInDir = Value; }
    qint32 DirsInDir() const { return FDirsInDir; }
    void SetDirsInDir(qint32 Value) { FDirsInDir = Value; }

    // --- media facts
    qint32 Width() const { return FWidth; }
    void SetWidth(qint32 Value) { FWidth = Value; }
    qint32 Height() const { return FHeight; }
    void SetHeight(qint32 Value) { FHeight = Value; }
    qint32 DPI() const { return FDPI; }
    void SetDPI(qint32 Value) { FDPI = Value; }
    TDateTime MediaDate() const { return FMediaDate; }
    void SetMediaDate(TDateTime Value) { FMediaDate = Value; }
    qint32 Subsecond() const { return FSubsecond; }
    void SetSubsecond(qint32 Value) { FSubsecond = Value; }
    const QString &VideoFrameRate() const { return FVideoFrameRate; }
    void SetVideoFrameRate(const QString &Value) { FVideoFrameRate = Value; }
    qint32 Track() const { return FTrack; }
    void SetTrack(qint32 Value) { FTrack = Value; }
    qint32 TrackCount() const { return FTrackCount; }
    void SetTrackCount(qint32 Value) { FTrackCount = Value; }
    qint32 Disc() const { return FDisc; }
    void SetDisc(qint32 Value) { FDisc = Value; }
    qint32 DiscCount() const { return FDiscCount; }
    void SetDiscCount(qint32 Value) { FDiscCount = Value; }
    const QString &id3Year() const { return FId3Year; }
    void SetId3Year(const QString &Value) { FId3Year = Value; }

    // --- file kinds, set at construction from the reader factory
    bool IsImage() const { return FIsImage; }
    void SetIsImage(bool Value) { FIsImage = Value; }
    bool IsVideo() const { return FIsVideo; }
    void SetIsVideo(bool Value) { FIsVideo = Value; }
    bool IsAudio() const { return FIsAudio; }
    void SetIsAudio(bool Value) { FIsAudio = Value; }
    bool IsDocument() const { return FIsDocument; }
    void SetIsDocument(bool Value) { FIsDocument = Value; }
    bool IsMedia() const { return FIsImage || FIsVideo || FIsAudio; }
    QString MediaType() const;   // "video", "image", "audio", "document" or "other", in that order

    // --- GPS position
    bool GpsExists() const { return FGpsExists; }
    void SetGpsExists(bool Value) { FGpsExists = Value; }
    double GpsLatitudeDegrees() const { return FGpsLatitudeDegrees; }
    void SetGpsLatitudeDegrees(double Value) { FGpsLatitudeDegrees = Value; }
    double GpsLatitudeMinutes() const { return FGpsLatitudeMinutes; }
    void SetGpsLatitudeMinutes(double Value) { FGpsLatitudeMinutes = Value; }
    double GpsLatitudeSeconds() const { return FGpsLatitudeSeconds; }
    void SetGpsLatitudeSeconds(double Value) { FGpsLatitudeSeconds = Value; }
    double GpsLongitudeDegrees() const { return FGpsLongitudeDegrees; }
    void SetGpsLongitudeDegrees(double Value) { FGpsLongitudeDegrees = Value; }
    double GpsLongitudeMinutes() const { return FGpsLongitudeMinutes; }
    void SetGpsLongitudeMinutes(double Value) { FGpsLongitudeMinutes = Value; }
    double GpsLongitudeSeconds() const { return FGpsLongitudeSeconds; }
    void SetGpsLongitudeSeconds(double Value) { FGpsLongitudeSeconds = Value; }
    double GpsAltitude() const { return FGpsAltitude; }
    void SetGpsAltitude(double Value) { FGpsAltitude = Value; }
    const QString &GpsLatitudeDirection() const { return FGpsLatitudeDirection; }
    void SetGpsLatitudeDirection(const QString &Value) { FGpsLatitudeDirection = Value; }
    const QString &GpsLongitudeDirection() const { return FGpsLongitudeDirection; }
    void SetGpsLongitudeDirection(const QString &Value) { FGpsLongitudeDirection = Value; }
    QString LatitudeStr() const;    // decimal degrees "%.4f", '.' separator, negative for S
    QString LongitudeStr() const;   // decimal degrees "%.4f", '.' separator, negative for W

    // Place names: each read first runs EnsureGpsLocation.
    bool GpsLocationFetched() const { return FGpsLocationFetched; }
    void SetGpsLocationFetched(bool Value) { FGpsLocationFetched = Value; }
    QString GpsCity();
    void SetGpsCity(const QString &Value) { FGpsCity = Value; }
    QString GpsState();
    void SetGpsState(const QString &Value) { FGpsState = Value; }
    QString GpsStateShort();
    void SetGpsStateShort(const QString &Value) { FGpsStateShort = Value; }
    QString GpsCountry();
    void SetGpsCountry(const QString &Value) { FGpsCountry = Value; }
    QString GpsCountryShort();
    void SetGpsCountryShort(const QString &Value) { FGpsCountryShort = Value; }
    void EnsureGpsLocation();

    // --- lazy values, computed on first read
    QString Md5();    // 32 lower-case hex digits; empty when Size < 1 or unreadable
    QString Sha1();   // 40 upper-case hex digits; empty when Size < 1 or unreadable
    QString FileTypeDescription();

    // --- operations
    QString GetNewFullPath() const;   // NewPath (with trailing '/') + NewName
    bool HasChanges() const;
    QString GetDirName(int Index) const;
    QString GetCsvValue(int N) const;  // 1-based CSV column; empty when out of range
    QString GetMetaValue(const QString &Key) const;
    qint32 GetMetaIntValue(const QString &Key) const;
    TMetaDataDictionary &GetExifToolMeta();   // runs the ExifTool loader first when needed
    QString ExifToolValue(const QString &Name);
    void LoadIconIndex();   // the grid uses QFileIconProvider on Linux: FIconIndex stays -1
    qint32 IconIndex() const { return FIconIndex; }

    // The item's metadata reader (owned, may be null) and the path it reads.
    TMetaData *MetaData() const { return FMetaData.get(); }
    const QString &MetaSourceName() const { return FMetaSourceName; }
    // ExifTool values without running the loader (for the code that fills them).
    TMetaDataDictionary &ExifToolValues() { return *FExifToolValues; }

    // --- plain per-item state shared with the runner, the analysis and the tags
    bool FExifToolLoaded = false;                          // FExifToolValues has been filled
    const QList<TRenInfo *> *FExifToolGroup = nullptr;     // items read in one ExifTool run with this one; not owned
    QStringList FCsvValues;                                // imported CSV columns, in column order
    qint32 FOriginalIndex = 0;                             // position in its list, set by the runner
    bool FCollision = false;                               // target shared with another item
    bool FPairMember = false;                              // non-lead member of a group led by a media file
    bool FGpsMetaRead = false;                             // GPS metadata has been read
    QString FScriptLog;                                    // appended by the script's log functions
    QString FFileContentCache, FFileContentKey;            // last "file content" tag value and its parameters
    QString FFileLineCache, FFileLineKey;                  // last "file line" tag value and its parameters
    TRenInfoCallback FOnGpsLookup;                         // installed by a run, cleared at its end
    TRenInfoCallback FOnExifToolLoad;                      // installed by a run, cleared at its end

private:
    QString FFilename, FPath, FName, FExtension, FShortFilename;
    bool FIsFile = true;
    QString FNewName, FNewPath, FNewNameOverride;
    TDateTime FAccessedDate = 0, FCreatedDate = 0, FModifiedDate = 0;
    TDateTime FNewAccessedDate = 0, FNewCreatedDate = 0, FNewModifiedDate = 0;
    qint64 FSize = -1;
    qint32 FErrorCode = 0;
    QString FErrorMessage;
    bool FChecked = true;
    qint32 FFilesInDir = 0, FDirsInDir = 0;
    qint32 FWidth = 0, FHeight = 0, FDPI = 0;
    TDateTime FMediaDate = 0;
    qint32 FSubsecond = 0;
    QString FVideoFrameRate;
    qint32 FTrack = 0, FTrackCount = 0, FDisc = 0, FDiscCount = 0;
    QString FId3Year;
    bool FIsImage = false, FIsVideo = false, FIsAudio = false, FIsDocument = false;
    bool FGpsExists = false;
    double FGpsLatitudeDegrees = 0, FGpsLatitudeMinutes = 0, FGpsLatitudeSeconds = 0;
    double FGpsLongitudeDegrees = 0, FGpsLongitudeMinutes = 0, FGpsLongitudeSeconds = 0;
    double FGpsAltitude = 0;
    QString FGpsLatitudeDirection, FGpsLongitudeDirection;
    bool FGpsLocationFetched = false;
    QString FGpsCity, FGpsState, FGpsStateShort, FGpsCountry, FGpsCountryShort;

    std::unique_ptr<TMetaData> FMetaData;
    QString FMetaSourceName;
    std::unique_ptr<TMetaDataDictionary> FExifToolValues;
    QString FFileTypeDescription, FMd5, FSha1;
    qint32 FIconIndex = -1;
    QString FSizeText;
    QString FModifiedDateText, FNewModifiedDateText, FCreatedDateText, FNewCreatedDateText;

    QString HashFile(QCryptographicHash::Algorithm Algorithm) const;
};

// One non-lead member of a file pair and the lead of its group (neither owned).
struct TRenInfoPair
{
    TRenInfo *Item = nullptr;
    TRenInfo *Lead = nullptr;
};

// New full target path (lower-cased by the caller) to item; items not owned.
using TRenInfoDictionary = QHash<QString, TRenInfo *>;
