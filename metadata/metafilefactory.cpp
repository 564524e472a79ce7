/*
 * Maps file extensions to metadata readers and file kinds through tables held in one
 * function-local static. The first call of Tables() fills them, with RegisterReaders passing
 * Register one row at a time. Lookups then go through FindEntry, which CreateReaderForExt and
 * GetFileTypes share. Keys are lower case with their dot, so registration and lookup both lower
 * the extension. The text for a file type takes another path: the MIME database is asked first,
 * and the tables only fill in where it has no answer.
 */
#include "metadata/metafilefactory.h"

#include "metadata/ByteReader.h"
#include "metadata/aiffmeta.h"
#include "metadata/asfmeta.h"
#include "metadata/bmpmeta.h"
#include "metadata/exemeta.h"
#include "metadata/exiftoolmeta.h"
#include "metadata/flacmeta.h"
#include "metadata/gifmeta.h"
#include "metadata/icometa.h"
#include "metadata/ivfmeta.h"
#include "metadata/jpeg2000meta.h"
#include "metadata/jpegmeta.h"
#include "metadata/matroskameta.h"
#include "metadata/mp3meta.h"
#include "metadata/mpegmeta.h"
#include "metadata/odfmeta.h"
#include "metadata/oggmeta.h"
#include "metadata/ooxmlmeta.h"
#include "metadata/orfmeta.h"
#include "metadata/otfmeta.h"
#include "metadata/pngmeta.h"
#include "metadata/psdmeta.h"
#include "metadata/qtffmeta.h"
#include "metadata/riffmeta.h"
#include "metadata/rw2meta.h"
#include "metadata/svgmeta.h"
#include "metadata/tiffmeta.h"
#include "metadata/xcfmeta.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <algorithm>

namespace {

// ByExt borrows its pointers from Entries, which owns the objects, so an entry must stay in
// Entries as long as its extensions can be looked up.
struct TTables
{
    QHash<QString, const TMetaFileFactoryEntry *> ByExt;
    // Kept beside the hash because a QHash has no defined iteration order.
    QStringList Order;
    std::vector<std::unique_ptr<TMetaFileFactoryEntry>> Entries;
    QHash<QString, QString> Descriptions;
    bool Built = false;
};

// Gives the tables without filling them. As a function-local static they are constructed on the
// first call, so they do not depend on the order of static initialisation.
TTables &RawTables()
{
    static TTables t;
    return t;
}

TTables &Tables()
{
    TTables &t = RawTables();
    if (!t.Built) {
        // Set before the fill because RegisterReaders reaches Register, which calls Tables()
        // again. With the flag still false, that inner call would start the fill anew and recurse
        // without end.
        t.Built = true;
        // Only a capacity hint: the hash still grows when more keys are added.
        t.ByExt.reserve(117);
        TMetaFileFactory::RegisterReaders();
        TMetaFileFactory::RegisterDescriptions();
    }
    return t;
}

}  // namespace

// Lets a caller pay for the fill at a moment it chooses instead of at the first lookup.
void MetaFileFactoryInit()
{
    (void)Tables();
}

void TMetaFileFactory::Register(
    const QString &ReaderName, TMetaDataClass ReaderClass, const QStringList &Extensions, TMetaFileTypes FileTypes)
{
    // A registration from outside comes after the built-in table, so that a
    // clash is found whichever comes first.
    TTables &t = Tables();
    auto entry = std::make_unique<TMetaFileFactoryEntry>();
    entry->ReaderName = ReaderName;
    entry->ReaderClass = ReaderClass;
    entry->FileTypes = FileTypes;
    for (const QString &ext : Extensions) {
        const QString key = MetaAsciiLower(ext);
        // This also catches a repeat within one Extensions list, since each key is inserted before
        // the next one is tested.
        if (t.ByExt.contains(key))
            throw EMetaDataError(QStringLiteral("Extension registered twice: %1").arg(key));
        t.ByExt.insert(key, entry.get());
        t.Order.append(key);
    }
    // Moving the unique_ptr hands over ownership but leaves the entry at its address, so the
    // pointers stored in ByExt stay valid here and when the vector reallocates.
    t.Entries.push_back(std::move(entry));
}

// Runs as part of the fill in Tables(). A further call throws at ".jpg", because the fill has
// already registered it.
void TMetaFileFactory::RegisterReaders()
{
    const TMetaFileTypes I {mftImage}, V {mftVideo}, A {mftAudio}, D {mftDocument}, O {mftOther};
    // Each call makes one entry shared by all extensions of the row. A reader whose formats differ
    // in kind therefore needs one row for each kind.
    const auto reg
        = [](const char *Name, TMetaDataClass Cls, std::initializer_list<const char *> Exts, TMetaFileTypes Kinds) {
              QStringList list;
              for (const char *e : Exts)
                  list.append(QString::fromLatin1(e));
              Register(QString::fromLatin1(Name), Cls, list, Kinds);
          };

    // reader, class (or its stand-in), extensions, kinds
    reg("TJpegMeta", &CreateMetaReader<TJpegMeta>, {".jpg", ".jpeg", ".jpe", ".jif", ".jfif", ".jfi", ".mpo", ".jps"},
        I);
    reg("TPngMeta", &CreateMetaReader<TPngMeta>, {".png", ".apng"}, I);
    reg("TGifMeta", &CreateMetaReader<TGifMeta>, {".gif"}, I);
    reg("TBmpMeta", &CreateMetaReader<TBmpMeta>, {".bmp"}, I);
    reg("TTiffMeta", &CreateMetaReader<TTiffMeta>,
        {".tiff", ".tif", ".dng", ".cr2", ".3fr", ".arw", ".srf", ".sr2", ".pef", ".dcr", ".kdc", ".erf", ".nrw",
            ".nef", ".fff", ".srw"},
        I);
    reg("TOrfMeta", &CreateMetaReader<TOrfMeta>, {".orf"}, I);
    reg("TRW2Meta", &CreateMetaReader<TRW2Meta>, {".rw2", ".rwl"}, I);
    // The kinds belong to the row, not to the class: ".wmv" and ".wma" both create a TAsfMeta, but
    // the first is marked as video and the second as audio.
    reg("TAsfMeta", &CreateMetaReader<TAsfMeta>, {".wmv", ".asf"}, V);
    reg("TAsfMeta", &CreateMetaReader<TAsfMeta>, {".wma"}, A);
    reg("TRiffMeta", &CreateMetaReader<TRiffMeta>, {".avi"}, V);
    reg("TRiffMeta", &CreateMetaReader<TRiffMeta>, {".webp"}, I);
    reg("TRiffMeta", &CreateMetaReader<TRiffMeta>, {".wav", ".wave"}, A);
    reg("TQtffMeta", &CreateMetaReader<TQtffMeta>, {".mov", ".m4v", ".qt"}, V);
    reg("TQtffMeta", &CreateMetaReader<TQtffMeta>, {".m4a", ".m4b", ".m4p", ".aax"}, A);
    reg("TQtffMeta", &CreateMetaReader<TQtffMeta>, {".heic", ".cr3", ".heif", ".hif", ".avci", ".avif"}, I);
    // An .mp4 may hold either, and the extension alone cannot tell, so it carries both kinds.
    reg("TQtffMeta", &CreateMetaReader<TQtffMeta>, {".mp4"}, V | A);
    reg("TIcoMeta", &CreateMetaReader<TIcoMeta>, {".ico", ".cur"}, I);
    reg("TPsdMeta", &CreateMetaReader<TPsdMeta>, {".psd"}, I);
    reg("TMp3Meta", &CreateMetaReader<TMp3Meta>, {".mp3"}, A);
    reg("TXcfMeta", &CreateMetaReader<TXcfMeta>, {".xcf"}, I);
    reg("TSvgMeta", &CreateMetaReader<TSvgMeta>, {".svg"}, I);
    reg("TFlacMeta", &CreateMetaReader<TFlacMeta>, {".flac"}, A);
    reg("TOOXmlMeta", &CreateMetaReader<TOOXmlMeta>, {".docx", ".docm", ".pptx", ".pptm", ".xlsx", ".xlsm"}, D);
    reg("TOdfMeta", &CreateMetaReader<TOdfMeta>, {".odt", ".odp", ".ods"}, D);
    reg("TAiffMeta", &CreateMetaReader<TAiffMeta>, {".aif", ".aiff", ".aifc"}, A);
    reg("TExeMeta", &CreateMetaReader<TExeMeta>, {".exe"}, O);
    reg("TOtfMeta", &CreateMetaReader<TOtfMeta>, {".otf", ".ttf"}, O);
    reg("TJpeg2000Meta", &CreateMetaReader<TJpeg2000Meta>, {".jp2", ".jxl", ".jpf", ".jpx", ".jpm"}, I);
    reg("TJpeg2000Meta", &CreateMetaReader<TJpeg2000Meta>, {".mj2", ".mjp2"}, V);
    reg("TOggMeta", &CreateMetaReader<TOggMeta>, {".ogg", ".opus"}, A);
    reg("TOggMeta", &CreateMetaReader<TOggMeta>, {".ogv"}, V);
    reg("TMatroskaMeta", &CreateMetaReader<TMatroskaMeta>, {".mkv", ".webm"}, V);
    reg("TMatroskaMeta", &CreateMetaReader<TMatroskaMeta>, {".mka"}, A);
    reg("TMpegMeta", &CreateMetaReader<TMpegMeta>, {".mpg", ".mpeg", ".m2v"}, V);
    reg("TIvfMeta", &CreateMetaReader<TIvfMeta>, {".ivf"}, V);
    reg("TExifToolMeta", &CreateMetaReader<TExifToolMeta>,
        {".ai", ".arq", ".bpg", ".ciff", ".crw", ".flif", ".k25", ".lif", ".mrw", ".pcd", ".pct", ".pcx", ".psp",
            ".raf", ".rwz"},
        I);
    reg("TExifToolMeta", &CreateMetaReader<TExifToolMeta>, {".aa", ".ape", ".wv"}, A);
    reg("TExifToolMeta", &CreateMetaReader<TExifToolMeta>, {".crm", ".mts", ".m2ts"}, V);
    reg("TExifToolMeta", &CreateMetaReader<TExifToolMeta>, {".pdf", ".doc", ".xls", ".ppt", ".dot", ".rtf"}, D);
    // Registered for its kind only: GetFileTypes reports a document, while CreateReaderForExt
    // returns null because there is no class to call.
    reg("", nullptr, {".txt", ".csv"}, D);
}

void TMetaFileFactory::RegisterDescriptions()
{
    // The key must be lower case with its dot, as GetFileTypeDescription lowers the extension
    // before it looks here.
    RawTables().Descriptions.insert(QStringLiteral(".jps"), QStringLiteral("JPEG Stereo image"));
}

const TMetaFileFactoryEntry *TMetaFileFactory::FindEntry(const QString &Ext)
{
    // Every item asks once; most extensions are lower case already and need no copy.
    const bool Lower = std::none_of(Ext.cbegin(), Ext.cend(), [](QChar C) { return C >= u'A' && C <= u'Z'; });
    // Only A to Z count as upper case in the test, so ".JPG" is lowered first while ".mp4" is
    // looked up as it stands.
    return Tables().ByExt.value(Lower ? Ext : MetaAsciiLower(Ext), nullptr);
}

QStringList TMetaFileFactory::Extensions()
{
    return Tables().Order;
}

std::unique_ptr<TMetaData> TMetaFileFactory::CreateReaderForExt(const QString &Ext)
{
    const TMetaFileFactoryEntry *e = FindEntry(Ext);
    // Two cases end in null: an extension that is not registered, and one registered without a
    // reader, such as ".txt".
    if (!e || !e->ReaderClass)
        return nullptr;
    std::unique_ptr<TMetaData> reader = e->ReaderClass();
    // The reader cannot know its kinds from its class, since one class serves several rows, so
    // they are copied from the entry that was matched.
    reader->SetFileTypes(e->FileTypes);
    return reader;
}

QString TMetaFileFactory::ExtractExt(const QString &FileName)
{
    const qsizetype slash = FileName.lastIndexOf(u'/');
    const qsizetype dot = FileName.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder: "/a.b/file" has its dot at 2 and its slash
    // at 4, so the result is empty. Only '/' counts as a separator.
    if (dot < 0 || dot < slash)
        return {};
    // The last dot decides, so "x.tar.gz" gives ".gz", and a name like ".profile" is returned
    // whole.
    return FileName.mid(dot);
}

std::unique_ptr<TMetaData> TMetaFileFactory::CreateReader(const QString &FileName)
{
    // A name without an extension looks up an empty key, which the built-in rows do not contain,
    // and so gives null.
    return CreateReaderForExt(ExtractExt(FileName));
}

TMetaFileTypes TMetaFileFactory::GetFileTypes(const QString &Ext)
{
    const TMetaFileFactoryEntry *e = FindEntry(Ext);
    return e ? e->FileTypes : TMetaFileTypes {mftUnknown};
}

QString TMetaFileFactory::GetFileTypeDescription(const QString &FileName)
{
    // Only the name counts; the file need not exist.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(FileName, QMimeDatabase::MatchExtension);
    // The default type is what the MIME database returns for a name it does not know, so its
    // comment would say nothing about the file and is passed over.
    if (mime.isValid() && !mime.isDefault() && !mime.comment().isEmpty())
        return mime.comment();
    const QString ext = ExtractExt(FileName);
    if (ext.isEmpty())
        return {};
    const QString fallback = Tables().Descriptions.value(MetaAsciiLower(ext));
    if (!fallback.isEmpty())
        return fallback;
    // Last resort for an extension neither source describes: "a.xyz" gives ".XYZ".
    return ext.toUpper();
}
