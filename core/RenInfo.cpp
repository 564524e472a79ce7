#include "core/RenInfo.h"
#include "platform/SafeRead.h"

#include "core/Stuff.h"
#include "core/StuffDates.h"
#include "core/StuffSearch.h"
#include "core/StuffText.h"
#include "core/lang.h"
#include "metadata/metadata.h"
#include "metadata/metafilefactory.h"

#include <QFile>
#include <string>

namespace {

// Extension of the last path component, with its dot; "" when it has none.
// A leading dot (".bashrc") belongs to the name.
qsizetype ExtDot(const QString &Name)
{
    return ExtensionStart(Name);
}

QString ExtractFileExt(const QString &Name)
{
    const qsizetype dot = ExtDot(Name);
    return dot < 0 ? QString() : Name.mid(dot);
}

QString RemoveFileExt(const QString &Name)
{
    const qsizetype dot = ExtDot(Name);
    return dot < 0 ? Name : Name.left(dot);
}

} // namespace

TRenInfo::TRenInfo(const QString &FileName, bool IsFile)
    : FIsFile(IsFile)
{
    FExifToolValues = std::make_unique<TMetaDataDictionary>();
    FExifToolValues->FileTypes = TMetaFileTypes{mftExifTool};

    FFilename = FileName;
    FPath = ExtractFilePath(FileName);
    FExtension = ExtractFileExt(FileName);
    FName = IsFile ? RemoveFileExt(ExtractFileName(FileName)) : ExtractFileName(FileName);
    // No short (8.3) names on Linux: the long name stands in.
    FShortFilename = FileName;

    FMetaSourceName = IsFile ? FileName : FirstFileOfFolder(FileName);
    if (!FMetaSourceName.isEmpty())
        FMetaData = TMetaFileFactory::CreateReader(FMetaSourceName);
    const TMetaFileTypes kinds = FMetaData ? FMetaData->FileTypes : TMetaFileFactory::GetFileTypes(LowerCaseExt());
    FIsImage = kinds.Contains(mftImage);
    FIsVideo = kinds.Contains(mftVideo);
    FIsAudio = kinds.Contains(mftAudio);
    FIsDocument = kinds.Contains(mftDocument);
}

TRenInfo::~TRenInfo() = default;

QString TRenInfo::NewExt() const
{
    return ExtractFileExt(FNewName);
}

QString TRenInfo::NewBasename() const
{
    return RemoveFileExt(FNewName);
}

void TRenInfo::SetCreatedDate(TDateTime Value)
{
    FCreatedDate = Value;
    FCreatedDateText = FormatDateTimeText(Value);
}

void TRenInfo::SetModifiedDate(TDateTime Value)
{
    FModifiedDate = Value;
    FModifiedDateText = FormatDateTimeText(Value);
}

void TRenInfo::SetNewCreatedDate(TDateTime Value)
{
    FNewCreatedDate = Value;
    FNewCreatedDateText = FormatDateTimeText(Value);
}

void TRenInfo::SetNewModifiedDate(TDateTime Value)
{
    FNewModifiedDate = Value;
    FNewModifiedDateText = FormatDateTimeText(Value);
}

void TRenInfo::SetSize(qint64 Value)
{
    FSize = Value;
    FSizeText = (FIsFile && Value >= 0) ? FileSizeToText(Value) : QString();
}

void TRenInfo::SetErrorCode(qint32 Value)
{
    FErrorCode = Value;
    if (Value == scOk)
        FErrorMessage.clear();
}

QString TRenInfo::ErrorText() const
{
    if (FErrorCode < StatusFirstCode || FErrorCode > StatusLastCode)
        return QString();
    QString text = StatusCodeText(FErrorCode);
    if (!FErrorMessage.isEmpty())
        text += QStringLiteral(": ") + FErrorMessage;
    return text;
}

QString TRenInfo::MediaType() const
{
    if (FIsVideo)
        return QStringLiteral("video");
    if (FIsImage)
        return QStringLiteral("image");
    if (FIsAudio)
        return QStringLiteral("audio");
    if (FIsDocument)
        return QStringLiteral("document");
    return QStringLiteral("other");
}

QString TRenInfo::LatitudeStr() const
{
    return QString::number(DmsToDecimal(FGpsLatitudeDegrees, FGpsLatitudeMinutes, FGpsLatitudeSeconds,
                                        FGpsLatitudeDirection), 'f', 4);
}

QString TRenInfo::LongitudeStr() const
{
    return QString::number(DmsToDecimal(FGpsLongitudeDegrees, FGpsLongitudeMinutes, FGpsLongitudeSeconds,
                                        FGpsLongitudeDirection), 'f', 4);
}

void TRenInfo::EnsureGpsLocation()
{
    if (FGpsExists && !FGpsLocationFetched && FOnGpsLookup) {
        // A copy: the run may clear its callbacks while the lookup is under way.
        const TRenInfoCallback lookup = FOnGpsLookup;
        lookup(this);
    }
}

QString TRenInfo::GpsCity()
{
    EnsureGpsLocation();
    return FGpsCity;
}

QString TRenInfo::GpsState()
{
    EnsureGpsLocation();
    return FGpsState;
}

QString TRenInfo::GpsStateShort()
{
    EnsureGpsLocation();
    return FGpsStateShort;
}

QString TRenInfo::GpsCountry()
{
    EnsureGpsLocation();
    return FGpsCountry;
}

QString TRenInfo::GpsCountryShort()
{
    EnsureGpsLocation();
    return FGpsCountryShort;
}

QString TRenInfo::HashFile(QCryptographicHash::Algorithm Algorithm) const
{
    QFile file;
    if (!OpenRegularFile(file, FFilename))
        return QString();
    QCryptographicHash hash(Algorithm);
    // Read in blocks so large files never sit in memory whole.
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString TRenInfo::Md5()
{
    if (FMd5.isEmpty() && FSize >= 1)
        FMd5 = HashFile(QCryptographicHash::Md5);
    return FMd5;
}

QString TRenInfo::Sha1()
{
    if (FSha1.isEmpty() && FSize >= 1)
        FSha1 = HashFile(QCryptographicHash::Sha1).toUpper();
    return FSha1;
}

QString TRenInfo::FileTypeDescription()
{
    // Folders read the catalogue every time so a language change shows at once.
    if (!FIsFile)
        return LangText("txtfolder");
    if (FFileTypeDescription.isEmpty())
        FFileTypeDescription = TMetaFileFactory::GetFileTypeDescription(FFilename);
    return FFileTypeDescription;
}

QString TRenInfo::GetNewFullPath() const
{
    if (FNewPath.endsWith(u'/'))
        return FNewPath + FNewName;
    return FNewPath + u'/' + FNewName;
}

bool TRenInfo::HasChanges() const
{
    return GetNewFullPath() != FFilename || FPath != FNewPath || FNewModifiedDate != FModifiedDate
        || FNewCreatedDate != FCreatedDate || FNewAccessedDate != FAccessedDate;
}

// The folder of Filename split at '/'. On Linux the root "/" stands where a
// drive would: it is part 0, and it and any level past it give "".
QString TRenInfo::GetDirName(int Index) const
{
    QString folder = FFilename.left(qMax<qsizetype>(FFilename.lastIndexOf(u'/'), 0));
    QStringList parts;
    if (FFilename.startsWith(u'/'))
        parts.append(QStringLiteral("/"));
    parts += folder.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    const qint64 n = parts.size();
    qint64 i = Index >= 0 ? n - qint64(Index) : -qint64(Index) - 1;
    // Past the root there is no folder.
    if (i < 0)
        return QString();
    if (i >= n)
        i = n - 1;
    // The root stands in a drive's place but has no name of its own.
    if (i == 0 && FFilename.startsWith(u'/'))
        return QString();
    return parts.at(qsizetype(i));
}

QString TRenInfo::GetCsvValue(int N) const
{
    if (N < 1 || N > FCsvValues.size())
        return QString();
    return FCsvValues.at(N - 1);
}

QString TRenInfo::GetMetaValue(const QString &Key) const
{
    return FMetaData ? FMetaData->GetValue(Key) : QString();
}

qint32 TRenInfo::GetMetaIntValue(const QString &Key) const
{
    return FMetaData ? FMetaData->GetIntValue(Key) : 0;
}

TMetaDataDictionary &TRenInfo::GetExifToolMeta()
{
    if (!FExifToolLoaded && FOnExifToolLoad) {
        const TRenInfoCallback load = FOnExifToolLoad;
        load(this);
    }
    return *FExifToolValues;
}

QString TRenInfo::ExifToolValue(const QString &Name)
{
    return GetExifToolMeta().Value(Name.toLower());
}

void TRenInfo::LoadIconIndex()
{
    // Linux has no system image list; the grid asks QFileIconProvider itself.
    FIconIndex = -1;
}
