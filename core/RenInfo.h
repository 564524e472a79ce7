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

// File-system facts an add has just read into an item, so that its analysis
// need not read them again: none, or those of a regular file or folder, or
// those of a pipe, device or socket.
enum class TKeptFileFacts : quint8
{
    None,
    Plain,
    Special
};

// The last "file content" and "file line" tag values of an item and their parameters.
struct TFileTextCache
{
    QString ContentKey, Content;
    QString LineKey, Line;
};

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
    void SetFilename(const QString &Value);
    const QString &Path() const { return FPath; }              // folder with trailing '/'
    void SetPath(const QString &Value) { FPath = Value; }
    const QString &Name() const { return FName; }
    void SetName(const QString &Value) { FName = Value; }
    const QString &Extension() const { return FExtension; }    // with the dot, "" for none
    void SetExtension(const QString &Value) { FExtension = Value; }
    const QString &Ext() const { return FExtension; }
    void SetExt(const QString &Value) { FExtension = Value; }
    QString LowerCaseExt() const { return FExtension.toLower(); }
    const QString &ShortFilename() const;  // the long name on Linux
    void SetShortFilename(const QString &Value);
    bool isFile() const { return FIsFile; }
    void SetIsFile(bool Value) { FIsFile = Value; }

    const QString &NewName() const { return FNewName; }
    void SetNewName(const QString &Value) { FNewName = Value; }
    const QString &NewPath() const { return FNewPath; }
    void SetNewPath(const QString &Value) { FNewPath = Value; }
    const QString &NewNameOverride() const { return ExtraText(&TExtra::NewNameOverride); }
    void SetNewNameOverride(const QString &Value) { SetExtra(&TExtra::NewNameOverride, Value); }
    QString NewExt() const;        // extension of NewName with the dot
    QString NewBasename() const;   // NewName without its last dot and what follows

    // --- dates
    TDateTime AccessedDate() const { return FAccessedDate; }
    void SetAccessedDate(TDateTime Value) { FAccessedDate = Value; }
    TDateTime CreatedDate() const { return FCreatedDate; }
    void SetCreatedDate(TDateTime Value) { FCreatedDate = Value; }
    TDateTime ModifiedDate() const { return FModifiedDate; }
    void SetModifiedDate(TDateTime Value) { FModifiedDate = Value; }
    TDateTime NewAccessedDate() const { return FNewAccessedDate; }
    void SetNewAccessedDate(TDateTime Value) { FNewAccessedDate = Value; }
    TDateTime NewCreatedDate() const { return FNewCreatedDate; }
    void SetNewCreatedDate(TDateTime Value) { FNewCreatedDate = Value; }
    TDateTime NewModifiedDate() const { return FNewModifiedDate; }
    void SetNewModifiedDate(TDateTime Value) { FNewModifiedDate = Value; }

    // --- size: -1 = not read yet
    qint64 Size() const { return FSize; }
    void SetSize(qint64 Value) { FSize = Value; }

    // --- display texts the grid shows, made when read: most items are never shown
    QString SizeText() const;
    QString ModifiedDateText() const;
    QString NewModifiedDateText() const;
    QString CreatedDateText() const;
    QString NewCreatedDateText() const;

    // --- status. The setter stores any code; 100 also empties the message.
    qint32 ErrorCode() const { return FErrorCode; }
    void SetErrorCode(qint32 Value);
    const QString &ErrorMessage() const { return ExtraText(&TExtra::ErrorMessage); }
    void SetErrorMessage(const QString &Value) { SetExtra(&TExtra::ErrorMessage, Value); }
    QString ErrorText() const;

    bool Checked() const { return FChecked; }
    void SetChecked(bool Value) { FChecked = Value; }

    // --- folder counts
    qint32 FilesInDir() const { return FFilesInDir; }
    void SetFilesInDir(qint32 Value) { FFilesInDir = Value; }
    qint32 DirsInDir() const { return FDirsInDir; }
    void SetDirsInDir(qint32 Value) { FDirsInDir = Value; }

    // --- media facts
    qint32 Width() const { return FExtra ? FExtra->Width : 0; }
    void SetWidth(qint32 Value) { SetExtra(&TExtra::Width, Value); }
    qint32 Height() const { return FExtra ? FExtra->Height : 0; }
    void SetHeight(qint32 Value) { SetExtra(&TExtra::Height, Value); }
    qint32 DPI() const { return FExtra ? FExtra->DPI : 0; }
    void SetDPI(qint32 Value) { SetExtra(&TExtra::DPI, Value); }
    TDateTime MediaDate() const { return FExtra ? FExtra->MediaDate : 0; }
    void SetMediaDate(TDateTime Value) { SetExtra(&TExtra::MediaDate, Value); }
    qint32 Subsecond() const { return FExtra ? FExtra->Subsecond : 0; }
    void SetSubsecond(qint32 Value) { SetExtra(&TExtra::Subsecond, Value); }
    const QString &VideoFrameRate() const { return ExtraText(&TExtra::VideoFrameRate); }
    void SetVideoFrameRate(const QString &Value) { SetExtra(&TExtra::VideoFrameRate, Value); }
    qint32 Track() const { return FExtra ? FExtra->Track : 0; }
    void SetTrack(qint32 Value) { SetExtra(&TExtra::Track, Value); }
    qint32 TrackCount() const { return FExtra ? FExtra->TrackCount : 0; }
    void SetTrackCount(qint32 Value) { SetExtra(&TExtra::TrackCount, Value); }
    qint32 Disc() const { return FExtra ? FExtra->Disc : 0; }
    void SetDisc(qint32 Value) { SetExtra(&TExtra::Disc, Value); }
    qint32 DiscCount() const { return FExtra ? FExtra->DiscCount : 0; }
    void SetDiscCount(qint32 Value) { SetExtra(&TExtra::DiscCount, Value); }
    const QString &id3Year() const { return ExtraText(&TExtra::Id3Year); }
    void SetId3Year(const QString &Value) { SetExtra(&TExtra::Id3Year, Value); }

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
    bool GpsExists() const { return FExtra && FExtra->GpsExists; }
    void SetGpsExists(bool Value) { SetExtra(&TExtra::GpsExists, Value); }
    double GpsLatitudeDegrees() const { return FExtra ? FExtra->GpsLatitudeDegrees : 0; }
    void SetGpsLatitudeDegrees(double Value) { SetExtra(&TExtra::GpsLatitudeDegrees, Value); }
    double GpsLatitudeMinutes() const { return FExtra ? FExtra->GpsLatitudeMinutes : 0; }
    void SetGpsLatitudeMinutes(double Value) { SetExtra(&TExtra::GpsLatitudeMinutes, Value); }
    double GpsLatitudeSeconds() const { return FExtra ? FExtra->GpsLatitudeSeconds : 0; }
    void SetGpsLatitudeSeconds(double Value) { SetExtra(&TExtra::GpsLatitudeSeconds, Value); }
    double GpsLongitudeDegrees() const { return FExtra ? FExtra->GpsLongitudeDegrees : 0; }
    void SetGpsLongitudeDegrees(double Value) { SetExtra(&TExtra::GpsLongitudeDegrees, Value); }
    double GpsLongitudeMinutes() const { return FExtra ? FExtra->GpsLongitudeMinutes : 0; }
    void SetGpsLongitudeMinutes(double Value) { SetExtra(&TExtra::GpsLongitudeMinutes, Value); }
    double GpsLongitudeSeconds() const { return FExtra ? FExtra->GpsLongitudeSeconds : 0; }
    void SetGpsLongitudeSeconds(double Value) { SetExtra(&TExtra::GpsLongitudeSeconds, Value); }
    double GpsAltitude() const { return FExtra ? FExtra->GpsAltitude : 0; }
    void SetGpsAltitude(double Value) { SetExtra(&TExtra::GpsAltitude, Value); }
    const QString &GpsLatitudeDirection() const { return ExtraText(&TExtra::GpsLatitudeDirection); }
    void SetGpsLatitudeDirection(const QString &Value) { SetExtra(&TExtra::GpsLatitudeDirection, Value); }
    const QString &GpsLongitudeDirection() const { return ExtraText(&TExtra::GpsLongitudeDirection); }
    void SetGpsLongitudeDirection(const QString &Value) { SetExtra(&TExtra::GpsLongitudeDirection, Value); }
    QString LatitudeStr() const;    // decimal degrees "%.4f", '.' separator, negative for S
    QString LongitudeStr() const;   // decimal degrees "%.4f", '.' separator, negative for W

    // Place names: each read first runs EnsureGpsLocation.
    bool GpsLocationFetched() const { return FExtra && FExtra->GpsLocationFetched; }
    void SetGpsLocationFetched(bool Value) { SetExtra(&TExtra::GpsLocationFetched, Value); }
    QString GpsCity();
    void SetGpsCity(const QString &Value) { SetExtra(&TExtra::GpsCity, Value); }
    QString GpsState();
    void SetGpsState(const QString &Value) { SetExtra(&TExtra::GpsState, Value); }
    QString GpsStateShort();
    void SetGpsStateShort(const QString &Value) { SetExtra(&TExtra::GpsStateShort, Value); }
    QString GpsCountry();
    void SetGpsCountry(const QString &Value) { SetExtra(&TExtra::GpsCountry, Value); }
    QString GpsCountryShort();
    void SetGpsCountryShort(const QString &Value) { SetExtra(&TExtra::GpsCountryShort, Value); }
    void EnsureGpsLocation();

    // --- lazy values, computed on first read
    QString Md5();    // 32 lower-case hex digits; empty when Size < 1 or unreadable
    QString Sha1();   // 40 upper-case hex digits; empty when Size < 1 or unreadable
    QString FileTypeDescription();

    // --- operations
    QString GetNewFullPath() const;   // NewPath (with trailing '/') + NewName
    // GetNewFullPath into Out, whose room is kept (one buffer for many items).
    void NewFullPathInto(QString &Out) const;
    bool HasChanges() const;
    QString GetDirName(int Index) const;
    QString GetCsvValue(int N) const;  // 1-based CSV column; empty when out of range
    QString GetMetaValue(const QString &Key) const;
    qint32 GetMetaIntValue(const QString &Key) const;
    TMetaDataDictionary &GetExifToolMeta();   // runs the ExifTool loader first when needed
    QString ExifToolValue(const QString &Name);
    void LoadIconIndex();  // the grid uses QFileIconProvider on Linux: IconIndex stays -1
    qint32 IconIndex() const { return -1; }

    // The item's metadata reader (owned; null when its kind has none) and the
    // path it reads. The reader is made when first asked for.
    TMetaData *MetaData() const;
    const QString &MetaSourceName() const;
    // ExifTool values without running the loader (for the code that fills them).
    TMetaDataDictionary &ExifToolValues();

    // --- plain per-item state shared with the runner, the analysis and the tags
    bool FExifToolLoaded = false;  // ExifToolValues() has been filled
    const QList<TRenInfo *> *FExifToolGroup = nullptr;     // items read in one ExifTool run with this one; not owned
    QStringList FCsvValues;                                // imported CSV columns, in column order
    qint32 FOriginalIndex = 0;                             // position in its list, set by the runner
    bool FCollision = false;                               // target shared with another item
    bool FPairMember = false;                              // non-lead member of a group led by a media file
    bool FGpsMetaRead = false;                             // GPS metadata has been read
    TKeptFileFacts FKeptFileFacts = TKeptFileFacts::None;  // read by the add, taken by the next Analyze
    QString FScriptLog;                                    // appended by the script's log functions
    std::unique_ptr<TFileTextCache> FFileTextCache;  // made by the first "file content" or "file line" tag
    TRenInfoCallback FOnGpsLookup;                         // installed by a run, cleared at its end
    TRenInfoCallback FOnExifToolLoad;                      // installed by a run, cleared at its end

private:
    // What most items never have, kept apart so a plain file's item stays small.
    struct TExtra
    {
        QString ShortFilename, MetaSourceName, NewNameOverride, ErrorMessage;
        std::unique_ptr<TMetaData> MetaData;
        std::unique_ptr<TMetaDataDictionary> ExifToolValues;
        qint32 Width = 0, Height = 0, DPI = 0;
        TDateTime MediaDate = 0;
        qint32 Subsecond = 0;
        QString VideoFrameRate;
        qint32 Track = 0, TrackCount = 0, Disc = 0, DiscCount = 0;
        QString Id3Year;
        bool GpsExists = false;
        double GpsLatitudeDegrees = 0, GpsLatitudeMinutes = 0, GpsLatitudeSeconds = 0;
        double GpsLongitudeDegrees = 0, GpsLongitudeMinutes = 0, GpsLongitudeSeconds = 0;
        double GpsAltitude = 0;
        QString GpsLatitudeDirection, GpsLongitudeDirection;
        bool GpsLocationFetched = false;
        QString GpsCity, GpsState, GpsStateShort, GpsCountry, GpsCountryShort;
        QString FileTypeDescription, Md5, Sha1;
    };

    TExtra &Extra() const;
    const QString &ExtraText(QString TExtra::*Member) const;
    // Setting a default value on an item without its extra part changes nothing.
    template <class T> void SetExtra(T TExtra::*Member, const T &Value)
    {
        if (FExtra || !(Value == T()))
            Extra().*Member = Value;
    }

    QString FFilename, FPath, FName, FExtension;
    QString FNewName, FNewPath;
    TDateTime FAccessedDate = 0, FCreatedDate = 0, FModifiedDate = 0;
    TDateTime FNewAccessedDate = 0, FNewCreatedDate = 0, FNewModifiedDate = 0;
    qint64 FSize = -1;
    qint32 FErrorCode = 0;
    qint32 FFilesInDir = 0, FDirsInDir = 0;
    bool FIsFile = true;
    bool FChecked = true;
    bool FIsImage = false, FIsVideo = false, FIsAudio = false, FIsDocument = false;
    // False while the short name and the reader's source are the name the item was made with.
    bool FOwnShortFilename = false, FOwnMetaSource = false;
    mutable bool FMetaDataMade = false;
    mutable std::unique_ptr<TExtra> FExtra;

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
