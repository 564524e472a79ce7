#include "metadata/metafilefactory.h"

#include <QMimeDatabase>
#include <QMimeType>

#include "metadata/ByteReader.h"
#include "metadata/exiftoolmeta.h"
#include "metadata/jpegmeta.h"
#include "metadata/orfmeta.h"
#include "metadata/rw2meta.h"
#include "metadata/tiffmeta.h"

namespace {

struct Tables {
    QHash<QString, const TMetaFileFactoryEntry *> byExt;
    QStringList order;
    std::vector<std::unique_ptr<TMetaFileFactoryEntry>> entries;
    QHash<QString, QString> descriptions;
    bool built = false;
};

Tables &rawTables()
{
    static Tables t;
    return t;
}

Tables &tables()
{
    Tables &t = rawTables();
    if (!t.built) {
        t.built = true;
        t.byExt.reserve(117);
        TMetaFileFactory::RegisterReaders();
        TMetaFileFactory::RegisterDescriptions();
    }
    return t;
}

// The readers whose formats have no reader of their own yet read nothing.
constexpr TMetaDataClass kPending = &CreateMetaReader<TMetaData>;

} // namespace

void MetaFileFactoryInit()
{
    (void)tables();
}

void TMetaFileFactory::Register(const QString &readerName, TMetaDataClass readerClass,
                                const QStringList &extensions, TMetaFileTypes fileTypes)
{
    // A registration from outside comes after the built-in table, so that a
    // clash is found whichever comes first.
    Tables &t = tables();
    auto entry = std::make_unique<TMetaFileFactoryEntry>();
    entry->ReaderName = readerName;
    entry->ReaderClass = readerClass;
    entry->FileTypes = fileTypes;
    for (const QString &ext : extensions) {
        const QString key = MetaAsciiLower(ext);
        if (t.byExt.contains(key))
            throw EMetaDataError(QStringLiteral("Extension registered twice: %1").arg(key));
        t.byExt.insert(key, entry.get());
        t.order.append(key);
    }
    t.entries.push_back(std::move(entry));
}

void TMetaFileFactory::RegisterReaders()
{
    const TMetaFileTypes I{mftImage}, V{mftVideo}, A{mftAudio}, D{mftDocument}, O{mftOther};
    const auto reg = [](const char *name, TMetaDataClass cls, std::initializer_list<const char *> exts,
                        TMetaFileTypes kinds) {
        QStringList list;
        for (const char *e : exts)
            list.append(QString::fromLatin1(e));
        Register(QString::fromLatin1(name), cls, list, kinds);
    };

    // reader, class (or its stand-in), extensions, kinds
    reg("TJpegMeta", &CreateMetaReader<TJpegMeta>, {".jpg", ".jpeg", ".jpe", ".jif", ".jfif", ".jfi", ".mpo", ".jps"}, I);
    reg("TPngMeta", kPending, {".png", ".apng"}, I);
    reg("TGifMeta", kPending, {".gif"}, I);
    reg("TBmpMeta", kPending, {".bmp"}, I);
    reg("TTiffMeta", &CreateMetaReader<TTiffMeta>, {".tiff", ".tif", ".dng", ".cr2", ".3fr", ".arw", ".srf", ".sr2", ".pef", ".dcr", ".kdc", ".erf", ".nrw", ".nef", ".fff", ".srw"}, I);
    reg("TOrfMeta", &CreateMetaReader<TOrfMeta>, {".orf"}, I);
    reg("TRW2Meta", &CreateMetaReader<TRW2Meta>, {".rw2", ".rwl"}, I);
    reg("TAsfMeta", kPending, {".wmv", ".asf"}, V);
    reg("TAsfMeta", kPending, {".wma"}, A);
    reg("TRiffMeta", kPending, {".avi"}, V);
    reg("TRiffMeta", kPending, {".webp"}, I);
    reg("TRiffMeta", kPending, {".wav", ".wave"}, A);
    reg("TQtffMeta", kPending, {".mov", ".m4v", ".qt"}, V);
    reg("TQtffMeta", kPending, {".m4a", ".m4b", ".m4p", ".aax"}, A);
    reg("TQtffMeta", kPending, {".heic", ".cr3", ".heif", ".hif", ".avci", ".avif"}, I);
    reg("TQtffMeta", kPending, {".mp4"}, V | A);
    reg("TIcoMeta", kPending, {".ico", ".cur"}, I);
    reg("TPsdMeta", kPending, {".psd"}, I);
    reg("TMp3Meta", kPending, {".mp3"}, A);
    reg("TXcfMeta", kPending, {".xcf"}, I);
    reg("TSvgMeta", kPending, {".svg"}, I);
    reg("TFlacMeta", kPending, {".flac"}, A);
    reg("TOOXmlMeta", kPending, {".docx", ".docm", ".pptx", ".pptm", ".xlsx", ".xlsm"}, D);
    reg("TOdfMeta", kPending, {".odt", ".odp", ".ods"}, D);
    reg("TAiffMeta", kPending, {".aif", ".aiff", ".aifc"}, A);
    reg("TExeMeta", kPending, {".exe"}, O);
    reg("TOtfMeta", kPending, {".otf", ".ttf"}, O);
    reg("TJpeg2000Meta", kPending, {".jp2", ".jxl", ".jpf", ".jpx", ".jpm"}, I);
    reg("TJpeg2000Meta", kPending, {".mj2", ".mjp2"}, V);
    reg("TOggMeta", kPending, {".ogg", ".opus"}, A);
    reg("TOggMeta", kPending, {".ogv"}, V);
    reg("TMatroskaMeta", kPending, {".mkv", ".webm"}, V);
    reg("TMatroskaMeta", kPending, {".mka"}, A);
    reg("TMpegMeta", kPending, {".mpg", ".mpeg", ".m2v"}, V);
    reg("TIvfMeta", kPending, {".ivf"}, V);
    reg("TExifToolMeta", &CreateMetaReader<TExifToolMeta>, {".ai", ".arq", ".bpg", ".ciff", ".crw", ".flif", ".k25", ".lif", ".mrw", ".pcd", ".pct", ".pcx", ".psp", ".raf", ".rwz"}, I);
    reg("TExifToolMeta", &CreateMetaReader<TExifToolMeta>, {".aa", ".ape", ".wv"}, A);
    reg("TExifToolMeta", &CreateMetaReader<TExifToolMeta>, {".crm", ".mts", ".m2ts"}, V);
    reg("TExifToolMeta", &CreateMetaReader<TExifToolMeta>, {".pdf", ".doc", ".xls", ".ppt", ".dot", ".rtf"}, D);
    reg("", nullptr, {".txt", ".csv"}, D);
}

void TMetaFileFactory::RegisterDescriptions()
{
    rawTables().descriptions.insert(QStringLiteral(".jps"), QStringLiteral("JPEG Stereo image"));
}

const TMetaFileFactoryEntry *TMetaFileFactory::FindEntry(const QString &ext)
{
    return tables().byExt.value(MetaAsciiLower(ext), nullptr);
}

QStringList TMetaFileFactory::Extensions()
{
    return tables().order;
}

std::unique_ptr<TMetaData> TMetaFileFactory::CreateReaderForExt(const QString &ext)
{
    const TMetaFileFactoryEntry *e = FindEntry(ext);
    if (!e || !e->ReaderClass)
        return nullptr;
    std::unique_ptr<TMetaData> reader = e->ReaderClass();
    reader->SetFileTypes(e->FileTypes);
    return reader;
}

QString TMetaFileFactory::ExtractExt(const QString &fileName)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || dot < slash)
        return {};
    return fileName.mid(dot);
}

std::unique_ptr<TMetaData> TMetaFileFactory::CreateReader(const QString &fileName)
{
    return CreateReaderForExt(ExtractExt(fileName));
}

TMetaFileTypes TMetaFileFactory::GetFileTypes(const QString &ext)
{
    const TMetaFileFactoryEntry *e = FindEntry(ext);
    return e ? e->FileTypes : TMetaFileTypes{mftUnknown};
}

QString TMetaFileFactory::GetFileTypeDescription(const QString &fileName)
{
    // Only the name counts; the file need not exist.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (mime.isValid() && !mime.isDefault() && !mime.comment().isEmpty())
        return mime.comment();
    const QString ext = ExtractExt(fileName);
    if (ext.isEmpty())
        return {};
    const QString fallback = tables().descriptions.value(MetaAsciiLower(ext));
    if (!fallback.isEmpty())
        return fallback;
    return ext.toUpper();
}
