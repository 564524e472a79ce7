#include "core/RenInfo.h"
#include "platform/SafeRead.h"

#include "core/Stuff.h"
#include "core/StuffDates.h"
#include "core/StuffSearch.h"
#include "core/StuffText.h"
#include "core/lang.h"
#include "metadata/metadata.h"
#include "metadata/metafilefactory.h"

#include <cstring>
#include <QFile>
#include <algorithm>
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

// One text for runs of equal parts: items are added folder by folder, and
// most items of a folder share their extension.
QString Shared(QString &Last, QStringView Part)
{
    if (Last.size() != Part.size() || QStringView(Last) != Part)
        Last = Part.toString();
    return Last;
}

bool IsAscii(const QString &Text)
{
    return std::all_of(Text.cbegin(), Text.cend(), [](QChar C) { return C.unicode() < 0x80; });
}

const QString &EmptyText()
{
    static const QString Empty;
    return Empty;
}

} // namespace

TRenInfo::TRenInfo(const QString &FileName, bool IsFile)
    : FIsFile(IsFile)
{
    thread_local QString LastFolder, LastExtension;
    FFilename = FileName;
    const qsizetype NameStart = FileName.lastIndexOf(u'/') + 1;
    FPath = Shared(LastFolder, QStringView(FileName).left(NameStart));
    const qsizetype Dot = ExtDot(FileName);
    if (Dot >= 0)
        FExtension = Shared(LastExtension, QStringView(FileName).mid(Dot));
    const qsizetype NameEnd = IsFile && Dot >= 0 ? Dot : FileName.size();
    FName = FileName.mid(NameStart, NameEnd - NameStart);
    // No short (8.3) names on Linux: the long name stands in.

    // The kinds come from the entry of the reader's source; the reader itself
    // is made when the item is first asked for it.
    QString Source = FileName;
    if (!IsFile) {
        FOwnMetaSource = true;
        Source = FirstFileOfFolder(FileName);
        if (!Source.isEmpty())
            Extra().MetaSourceName = Source;
    }
    // A file's own extension is its source's, unless its name starts with its only dot.
    const bool OwnExtension = IsFile && Dot >= 0;
    const TMetaFileFactoryEntry *Entry = nullptr;
    if (OwnExtension)
        Entry = TMetaFileFactory::FindEntry(FExtension);
    else if (!Source.isEmpty())
        Entry = TMetaFileFactory::FindEntry(TMetaFileFactory::ExtractExt(Source));
    const bool HasReader = Entry && Entry->ReaderClass;
    TMetaFileTypes kinds;
    if (HasReader)
        kinds = Entry->FileTypes;
    else if (OwnExtension && IsAscii(FExtension))
        kinds = Entry ? Entry->FileTypes : TMetaFileTypes {mftUnknown};  // the same lookup again
    else
        kinds = TMetaFileFactory::GetFileTypes(LowerCaseExt());
    // Without a reader now there is none later: readers are chosen when the item is made.
    FMetaDataMade = !HasReader;
    FIsImage = kinds.Contains(mftImage);
    FIsVideo = kinds.Contains(mftVideo);
    FIsAudio = kinds.Contains(mftAudio);
    FIsDocument = kinds.Contains(mftDocument);
}

TRenInfo::~TRenInfo() = default;

TRenInfo::TExtra &TRenInfo::Extra() const
{
    if (!FExtra)
        FExtra = std::make_unique<TExtra>();
    return *FExtra;
}

const QString &TRenInfo::ExtraText(QString TExtra::*Member) const
{
    return FExtra ? (*FExtra).*Member : EmptyText();
}

void TRenInfo::SetFilename(const QString &Value)
{
    // The short name and the reader's source stay those of the name the item was made with.
    if (!FOwnShortFilename)
        SetShortFilename(FFilename);
    if (!FOwnMetaSource) {
        FOwnMetaSource = true;
        SetExtra(&TExtra::MetaSourceName, FFilename);
    }
    FFilename = Value;
}

const QString &TRenInfo::ShortFilename() const
{
    return FOwnShortFilename ? ExtraText(&TExtra::ShortFilename) : FFilename;
}

void TRenInfo::SetShortFilename(const QString &Value)
{
    FOwnShortFilename = true;
    SetExtra(&TExtra::ShortFilename, Value);
}

const QString &TRenInfo::MetaSourceName() const
{
    return FOwnMetaSource ? ExtraText(&TExtra::MetaSourceName) : FFilename;
}

TMetaData *TRenInfo::MetaData() const
{
    if (!FMetaDataMade) {
        FMetaDataMade = true;
        const QString &Source = MetaSourceName();
        if (!Source.isEmpty()) {
            std::unique_ptr<TMetaData> Reader = TMetaFileFactory::CreateReader(Source);
            if (Reader)
                Extra().MetaData = std::move(Reader);
        }
    }
    return FExtra ? FExtra->MetaData.get() : nullptr;
}

TMetaDataDictionary &TRenInfo::ExifToolValues()
{
    TExtra &E = Extra();
    if (!E.ExifToolValues) {
        E.ExifToolValues = std::make_unique<TMetaDataDictionary>();
        E.ExifToolValues->FileTypes = TMetaFileTypes {mftExifTool};
    }
    return *E.ExifToolValues;
}

QString TRenInfo::NewExt() const
{
    return ExtractFileExt(FNewName);
}

QString TRenInfo::NewBasename() const
{
    return RemoveFileExt(FNewName);
}

QString TRenInfo::SizeText() const
{
    return (FIsFile && FSize >= 0) ? FileSizeToText(FSize) : QString();
}

QString TRenInfo::ModifiedDateText() const
{
    return FormatDateTimeText(FModifiedDate);
}

QString TRenInfo::NewModifiedDateText() const
{
    return FormatDateTimeText(FNewModifiedDate);
}

QString TRenInfo::CreatedDateText() const
{
    return FormatDateTimeText(FCreatedDate);
}

QString TRenInfo::NewCreatedDateText() const
{
    return FormatDateTimeText(FNewCreatedDate);
}

void TRenInfo::SetErrorCode(qint32 Value)
{
    FErrorCode = Value;
    if (Value == scOk)
        SetExtra(&TExtra::ErrorMessage, QString());
}

QString TRenInfo::ErrorText() const
{
    if (FErrorCode < StatusFirstCode || FErrorCode > StatusLastCode)
        return QString();
    QString text = StatusCodeText(FErrorCode);
    if (!ErrorMessage().isEmpty())
        text += QStringLiteral(": ") + ErrorMessage();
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
    return QString::number(
        DmsToDecimal(GpsLatitudeDegrees(), GpsLatitudeMinutes(), GpsLatitudeSeconds(), GpsLatitudeDirection()), 'f', 4);
}

QString TRenInfo::LongitudeStr() const
{
    return QString::number(
        DmsToDecimal(GpsLongitudeDegrees(), GpsLongitudeMinutes(), GpsLongitudeSeconds(), GpsLongitudeDirection()), 'f',
        4);
}

void TRenInfo::EnsureGpsLocation()
{
    if (GpsExists() && !GpsLocationFetched() && FOnGpsLookup) {
        // A copy: the run may clear its callbacks while the lookup is under way.
        const TRenInfoCallback lookup = FOnGpsLookup;
        lookup(this);
    }
}

QString TRenInfo::GpsCity()
{
    EnsureGpsLocation();
    return ExtraText(&TExtra::GpsCity);
}

QString TRenInfo::GpsState()
{
    EnsureGpsLocation();
    return ExtraText(&TExtra::GpsState);
}

QString TRenInfo::GpsStateShort()
{
    EnsureGpsLocation();
    return ExtraText(&TExtra::GpsStateShort);
}

QString TRenInfo::GpsCountry()
{
    EnsureGpsLocation();
    return ExtraText(&TExtra::GpsCountry);
}

QString TRenInfo::GpsCountryShort()
{
    EnsureGpsLocation();
    return ExtraText(&TExtra::GpsCountryShort);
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
    if (ExtraText(&TExtra::Md5).isEmpty() && FSize >= 1)
        SetExtra(&TExtra::Md5, HashFile(QCryptographicHash::Md5));
    return ExtraText(&TExtra::Md5);
}

QString TRenInfo::Sha1()
{
    if (ExtraText(&TExtra::Sha1).isEmpty() && FSize >= 1)
        SetExtra(&TExtra::Sha1, HashFile(QCryptographicHash::Sha1).toUpper());
    return ExtraText(&TExtra::Sha1);
}

QString TRenInfo::FileTypeDescription()
{
    // Folders read the catalogue every time so a language change shows at once.
    if (!FIsFile)
        return LangText("txtfolder");
    if (ExtraText(&TExtra::FileTypeDescription).isEmpty())
        SetExtra(&TExtra::FileTypeDescription, TMetaFileFactory::GetFileTypeDescription(FFilename));
    return ExtraText(&TExtra::FileTypeDescription);
}

QString TRenInfo::GetNewFullPath() const
{
    QString Path;
    NewFullPathInto(Path);
    return Path;
}

void TRenInfo::NewFullPathInto(QString &Out) const
{
    const bool Slash = !FNewPath.endsWith(u'/');
    Out.resize(FNewPath.size() + (Slash ? 1 : 0) + FNewName.size());
    QChar *At = Out.data();
    std::memcpy(At, FNewPath.constData(), size_t(FNewPath.size()) * sizeof(QChar));
    At += FNewPath.size();
    if (Slash)
        *At++ = u'/';
    std::memcpy(At, FNewName.constData(), size_t(FNewName.size()) * sizeof(QChar));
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
    const TMetaData *Meta = MetaData();
    return Meta ? Meta->GetValue(Key) : QString();
}

qint32 TRenInfo::GetMetaIntValue(const QString &Key) const
{
    const TMetaData *Meta = MetaData();
    return Meta ? Meta->GetIntValue(Key) : 0;
}

TMetaDataDictionary &TRenInfo::GetExifToolMeta()
{
    if (!FExifToolLoaded && FOnExifToolLoad) {
        const TRenInfoCallback load = FOnExifToolLoad;
        load(this);
    }
    return ExifToolValues();
}

QString TRenInfo::ExifToolValue(const QString &Name)
{
    return GetExifToolMeta().Value(Name.toLower());
}

void TRenInfo::LoadIconIndex()
{
    // Linux has no system image list; the grid asks QFileIconProvider itself,
    // and IconIndex stays -1.
}
