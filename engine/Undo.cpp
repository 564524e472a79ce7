#include "engine/Undo.h"

#include "core/PascalDate.h"
#include "core/PlatformUtils.h"
#include "core/StuffPaths.h"
#include "core/StuffSearch.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Undo files are ours, but read from disk: refuse anything absurdly large
// instead of reading it into memory.
constexpr qint64 MaxUndoFileSize = qint64(512) * 1024 * 1024;

// Records this small are rewritten after every pair; larger ones at most
// every SaveIntervalMs, and always by Flush.
constexpr int SaveEveryPairUpTo = 100;
constexpr quint64 SaveIntervalMs = 100;

using TJson = nlohmann::ordered_json;

QString JsonText(const TJson &Object, const char *Key, const QString &Default = QString())
{
    const auto It = Object.find(Key);
    if (It == Object.end() || It->is_null())
        return Default;
    if (It->is_string())
        return QString::fromStdString(It->get<std::string>());
    return QString::fromStdString(It->dump());
}

TDateTime ToDateTime(const QDateTime &Dt)
{
    const qint64 Days = DateToDayNumber(Dt.date());
    return double(Days) + double(Dt.time().msecsSinceStartOfDay()) / 86400000.0;
}

qint64 LocalSecondsNow()
{
    const QDateTime Now = QDateTime::currentDateTime();
    return Now.toSecsSinceEpoch() + Now.offsetFromUtc();
}

// Creates Path exclusively; false when anything is there already.
bool CreateExclusive(const QString &Path, int &Error)
{
    const QByteArray P = QFile::encodeName(Path);
    const int Fd = ::open(P.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (Fd < 0) {
        Error = errno;
        return false;
    }
    ::close(Fd);
    return true;
}

} // namespace

// ---------------------------------------------------------------- TUndoItem

TUndoItem::TUndoItem(const QString &Old, const QString &New)
{
    if (Old.isEmpty())
        throw EUndoError(QStringLiteral("Old filename cannot be blank"));
    if (New.isEmpty())
        throw EUndoError(QStringLiteral("New filename cannot be blank"));
    OldFilename = Old;
    NewFilename = New;
}

// ---------------------------------------------------------------- TUndoList

TUndoList::TUndoList() = default;

TUndoList::~TUndoList()
{
    Clear();
}

void TUndoList::Add(const QString &Old, const QString &New)
{
    FItems.append(new TUndoItem(Old, New));
}

TUndoItem *TUndoList::GetItem(int Index) const
{
    return FItems.at(Index);
}

int TUndoList::Count() const
{
    return int(FItems.size());
}

void TUndoList::Delete(int Index)
{
    delete FItems.takeAt(Index);
}

void TUndoList::Clear()
{
    FileName.clear();
    qDeleteAll(FItems);
    FItems.clear();
    FUnsaved = 0;
}

QString TUndoList::UndoTypeToStr(quint8 Type)
{
    if (Type == utFiles)
        return QStringLiteral("files");
    if (Type == utFolders)
        return QStringLiteral("folders");
    throw EUndoError(QStringLiteral("Unknown undotype"));
}

quint8 TUndoList::StrToUndoType(const QString &Text)
{
    if (Text == QLatin1String("files"))
        return utFiles;
    if (Text == QLatin1String("folders"))
        return utFolders;
    throw EUndoError(QStringLiteral("Unkown undotype: ") + Text);
}

void TUndoList::SaveToFile(const QString &Path)
{
    TJson Root;
    Root["type"] = "undo";
    Root["datetime"] = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    Root["program"] = "Nimbrel 4.13";
    Root["version"] = 4130000;
    Root["undotype"] = UndoTypeToStr(UndoType).toStdString();
    Root["batchmode"] = BatchModeToKey(BatchMode).toStdString();
    TJson Files = TJson::array();
    for (const TUndoItem *Item : FItems) {
        TJson Pair;
        Pair["oldfilename"] = Item->OldFilename.toStdString();
        Pair["newfilename"] = Item->NewFilename.toStdString();
        Files.push_back(std::move(Pair));
    }
    Root["files"] = std::move(Files);
    const std::string Text = Root.dump(2, ' ', false, TJson::error_handler_t::replace);

    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly)
        || File.write(Text.data(), qint64(Text.size())) != qint64(Text.size()) || !File.commit())
        throw EUndoError(QStringLiteral("Could not write undo file: ") + Path);
    FileName = Path;
    FUnsaved = 0;
    FLastSaveTick = TPlatformUtils::TickCount();
}

nlohmann::ordered_json TUndoList::ParseFile(const QString &Path)
{
    // Only a regular file: opening a pipe of that name would wait forever.
    if (!QFileInfo(Path).isFile())
        throw EUndoError(QStringLiteral("Could not read undo file: ") + Path);
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        throw EUndoError(QStringLiteral("Could not read undo file: ") + Path);
    if (File.size() > MaxUndoFileSize)
        throw EUndoError(QStringLiteral("Undo file too large: ") + Path);
    const QByteArray Bytes = File.read(MaxUndoFileSize + 1);
    if (Bytes.size() > MaxUndoFileSize)
        throw EUndoError(QStringLiteral("Undo file too large: ") + Path);
    TJson Root = TJson::parse(Bytes.constBegin(), Bytes.constEnd(), nullptr, false);
    if (Root.is_discarded() || !Root.is_object())
        throw EUndoError(QStringLiteral("Not a valid undo file: ") + Path);
    return Root;
}

void TUndoList::LoadFromFile(const QString &Path)
{
    Clear();
    const TJson Root = ParseFile(Path);
    FileName = Path;
    UndoType = StrToUndoType(JsonText(Root, "undotype"));
    BatchMode = KeyToBatchMode(JsonText(Root, "batchmode", QStringLiteral("Rename")));
    const auto Files = Root.find("files");
    if (Files != Root.end() && Files->is_array()) {
        for (const TJson &Pair : *Files) {
            if (!Pair.is_object()) {
                Add(QString(), QString());   // raises: a pair without names
                continue;
            }
            Add(JsonText(Pair, "oldfilename"), JsonText(Pair, "newfilename"));
        }
    }
    FUnsaved = 0;
}

namespace {

TDateTime DateOfRecord(const TJson &Root)
{
    const QString Text = JsonText(Root, "datetime");
    if (Text.size() != 19)
        return 0;
    const auto Num = [&](int From, int Length) {
        bool Ok = false;
        const int V = Text.mid(From, Length).toInt(&Ok);
        if (!Ok)
            throw EUndoError(QStringLiteral("'%1' is not a valid date and time").arg(Text));
        return V;
    };
    const QDate D(Num(0, 4), Num(5, 2), Num(8, 2));
    const QTime T(Num(11, 2), Num(14, 2), Num(17, 2));
    if (!D.isValid() || !T.isValid())
        throw EUndoError(QStringLiteral("'%1' is not a valid date and time").arg(Text));
    return ToDateTime(QDateTime(D, T));
}

} // namespace

TDateTime TUndoList::ReadDateTime(const QString &Path)
{
    return DateOfRecord(ParseFile(Path));
}

QString TUndoList::ReserveFile(const QString &Folder, qint64 Seconds)
{
    QString Base = Folder;
    if (!Base.endsWith(QLatin1Char('/')))
        Base += QLatin1Char('/');
    const int MkErr = MakeFolderPath(Base);
    if (MkErr != 0)
        throw EUndoError(QStringLiteral("Could not create folder: ") + Base);
    const QString Stem = Base + QString::number(Seconds);
    for (int N = 1; N < 100000; ++N) {
        const QString Path = N == 1 ? Stem + QStringLiteral(".json")
                                    : Stem + QString::number(N) + QStringLiteral(".json");
        int Err = 0;
        if (CreateExclusive(Path, Err)) {
            SaveToFile(Path);
            return Path;
        }
        if (Err != EEXIST)
            throw EUndoError(QStringLiteral("Could not write undo file: ") + Path);
    }
    throw EUndoError(QStringLiteral("Could not write undo file: ") + Stem + QStringLiteral(".json"));
}

QString TUndoList::ReserveFile(const QString &Folder)
{
    return ReserveFile(Folder, LocalSecondsNow());
}

QString TUndoList::ReserveFile()
{
    return ReserveFile(GetAppPath(apUndoLists));
}

void TUndoList::Record(const QString &Old, const QString &New)
{
    Add(Old, New);
    ++FUnsaved;
    if (FileName.isEmpty())
        return;
    if (Count() > SaveEveryPairUpTo && TPlatformUtils::TickCount() - FLastSaveTick < SaveIntervalMs)
        return;
    try {
        SaveToFile(FileName);
    } catch (const EUndoError &) {
        // The batch goes on; Flush at its end reports the failure.
    }
}

void TUndoList::Flush()
{
    if (!FileName.isEmpty() && FUnsaved > 0)
        SaveToFile(FileName);
}

bool TUndoList::IsSafePath(const QString &Path)
{
    if (Path.isEmpty() || Path.contains(QChar(0)) || !Path.startsWith(QLatin1Char('/')))
        return false;
    if (QDir::cleanPath(Path) != Path)
        return false;
    return !Path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

bool TUndoList::RevertItem(int Index, TFileOpResult *Result) const
{
    const TUndoItem *Item = FItems.at(Index);
    if (!IsSafePath(Item->OldFilename) || !IsSafePath(Item->NewFilename)) {
        if (Result)
            *Result = FileOpResultFromError(EINVAL, false);
        return false;
    }
    return RevertFileOperation(BatchMode, Item->NewFilename, Item->OldFilename, Result);
}

int TUndoList::Revert(const QList<int> &Indexes, QList<int> *Failed)
{
    QList<int> Order = Indexes;
    if (Order.isEmpty())
        for (int I = 0; I < Count(); ++I)
            Order.append(I);
    // Newest first: a later pair may have taken the name an earlier one needs back.
    std::sort(Order.begin(), Order.end(), std::greater<int>());
    Order.erase(std::unique(Order.begin(), Order.end()), Order.end());
    int Errors = 0;
    for (const int I : Order) {
        if (I < 0 || I >= Count())
            continue;
        if (RevertItem(I)) {
            Delete(I);
        } else {
            ++Errors;
            if (Failed)
                Failed->prepend(I);
        }
    }
    return Errors;
}

// ------------------------------------------------------------- TUndoJobList

TUndoJobList::~TUndoJobList()
{
    Clear();
}

void TUndoJobList::Clear()
{
    qDeleteAll(FJobs);
    FJobs.clear();
}

void TUndoJobList::LoadFolder()
{
    LoadFolder(GetAppPath(apUndoLists));
}

void TUndoJobList::LoadFolder(const QString &Folder)
{
    LoadFolder(Folder, ToDateTime(QDateTime::currentDateTime()));
}

void TUndoJobList::LoadFolder(const QString &Folder, TDateTime Now)
{
    Clear();
    const TDateTime Limit = Now - 30;
    QStringList Files;
    FindFilesByMask(Folder, false, Files, QStringLiteral("*.json"), QString(), false);
    for (int I = Files.size() - 1; I >= 0; --I) {
        const QString &Path = Files.at(I);
        TDateTime Date = 0;
        try {
            const TJson Root = TUndoList::ParseFile(Path);
            if (JsonText(Root, "type") != QLatin1String("undo"))
                continue;   // not ours to list or to delete
            try {
                Date = DateOfRecord(Root);
            } catch (const EUndoError &) {
                Date = 0;   // an unreadable date counts as no date
            }
        } catch (const EUndoError &) {
            continue;       // unreadable or not JSON: skip it, keep the file
        }
        if (Date > Limit) {
            auto *Job = new TUndoJob;
            Job->FileName = Path;
            Job->Date = Date;
            FJobs.append(Job);
        } else {
            QFile::remove(Path);
        }
    }
    std::stable_sort(FJobs.begin(), FJobs.end(),
                     [](const TUndoJob *A, const TUndoJob *B) { return A->Date > B->Date; });
}
