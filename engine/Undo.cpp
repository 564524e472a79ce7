#include "engine/Undo.h"

#include "core/PascalDate.h"
#include "platform/AtomicFile.h"
#include "core/PlatformUtils.h"
#include "core/Stuff.h"
#include "core/StuffPaths.h"
#include "core/StuffSearch.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Undo files are ours, but read from disk: refuse anything absurdly large
// instead of reading it into memory.
constexpr qint64 MaxUndoFileSize = qint64(512) * 1024 * 1024;

// The same nesting limit as the settings and method-set readers.
constexpr int MaxUndoDepth = 512;

// Journal space is reserved this far ahead, and topped up when less than
// JournalMinRoom is left (more than one line of two longest paths).
constexpr qint64 JournalChunk = qint64(1) << 20;
constexpr qint64 JournalMinRoom = qint64(64) << 10;

// The finished record goes to the atomic writer in pieces of at most its
// buffer's size.
constexpr qsizetype Piece = qsizetype(1) << 16;

// Tests switch fallocate off to reach the path of file systems without it.
bool FallocateOff = false;

int Fallocate(int Fd, int Mode, qint64 Offset, qint64 Length)
{
    if (FallocateOff) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::fallocate(Fd, Mode, Offset, Length);
}

bool FallocateUnsupported(int Error)
{
    return Error == EOPNOTSUPP || Error == ENOSYS || Error == EINVAL;
}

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
    FWriter.reset();
    FPairs.clear();  // their journal stays as it is, for a later recovery
    CloseJournal(false);
    Clear();
}

void TUndoList::Add(const QString &Old, const QString &New)
{
    StopStreaming();
    AddItem(Old, New);
}

void TUndoList::AddItem(const QString &Old, const QString &New)
{
    MakeItems();
    FItems.append(new TUndoItem(Old, New));
}

TUndoItem *TUndoList::GetItem(int Index) const
{
    MakeItems();
    return FItems.at(Index);
}

int TUndoList::Count() const
{
    return int(FItems.size() + FPairs.size());
}

void TUndoList::Delete(int Index)
{
    StopStreaming();
    MakeItems();
    delete FItems.takeAt(Index);
}

void TUndoList::Clear()
{
    StopStreaming();
    FileName.clear();
    FDateText.clear();
    qDeleteAll(FItems);
    FItems.clear();
    FPairs.clear();
    if (!JournalLive())
        ReleaseJournal();  // kept only for the pairs' text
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

namespace {

// A JSON string as the library writes it (quotes, backslashes and control
// characters escaped, the rest as UTF-8), without building a document:
// records and journal lines are written per pair, and that must stay cheap.
// This form converts through toUtf8 and takes every text, lone surrogates too.
void AppendJsonStringSlow(QByteArray &Out, const QString &Text)
{
    static const char Hex[] = "0123456789abcdef";
    // Converted straight into Out; only the rare byte that needs escaping
    // is rewritten afterwards, so a plain path costs one conversion.
    const qsizetype Start = Out.size() + 1;
    Out += '"';
    Out += QStringView(Text).toUtf8();
    qsizetype Pos = Start;
    while (Pos < Out.size()) {
        const auto U = static_cast<unsigned char>(Out.at(Pos));
        if (U >= 0x20 && U != '"' && U != '\\') {
            ++Pos;
            continue;
        }
        const char *Escape = nullptr;
        char Buffer[7] = {'\\', 'u', '0', '0', Hex[U >> 4], Hex[U & 15], 0};
        switch (U) {
        case '"': Escape = "\\\""; break;
        case '\\': Escape = "\\\\"; break;
        case '\b': Escape = "\\b"; break;
        case '\f': Escape = "\\f"; break;
        case '\n': Escape = "\\n"; break;
        case '\r': Escape = "\\r"; break;
        case '\t': Escape = "\\t"; break;
        default: Escape = Buffer;
        }
        const qsizetype Length = qsizetype(std::strlen(Escape));
        Out.replace(Pos, 1, Escape, Length);
        Pos += Length;
    }
    Out += '"';
}

// Four UTF-16 units (one per 16-bit lane) that all stand for themselves in
// a JSON string: ASCII from 0x20 on, neither '"' nor '\\'.
inline bool FourPlain(quint64 W)
{
    constexpr quint64 Lanes = 0x0001000100010001ull;
    constexpr quint64 High = 0x0080 * Lanes;
    if (W & (0xFF80 * Lanes))
        return false;   // a unit from 0x80 on
    // Each lane is now below 0x80, so these sums never carry into the next lane.
    const quint64 Quote = W ^ (0x22 * Lanes), Backslash = W ^ (0x5C * Lanes);
    return ((W + 0x60 * Lanes) & High) == High            // each at least 0x20
        && ((Quote + 0x7F * Lanes) & High) == High        // none '"'
        && ((Backslash + 0x7F * Lanes) & High) == High;   // none '\\'
}

// Text as a JSON string (quotes included) from D on, at most six bytes per
// unit and two more; answers the end, or null for a lone surrogate (left
// to the form above).
char *PutJsonString(char *D, const QString &Text)
{
    static const char Hex[] = "0123456789abcdef";
    *D++ = '"';
    const char16_t *S = reinterpret_cast<const char16_t *>(Text.utf16());
    const char16_t *const End = S + Text.size();
    while (S < End) {
        // Plain ASCII (most of a path) four units at a time.
        while (End - S >= 4) {
            quint64 W;
            std::memcpy(&W, S, sizeof W);
            if (!FourPlain(W))
                break;
            D[0] = char(S[0]);
            D[1] = char(S[1]);
            D[2] = char(S[2]);
            D[3] = char(S[3]);
            D += 4;
            S += 4;
        }
        if (S == End)
            break;
        const char16_t C = *S++;
        if (C < 0x80) {
            if (C >= 0x20 && C != '"' && C != '\\') {
                *D++ = char(C);
                continue;
            }
            *D++ = '\\';
            switch (C) {
            case '"': *D++ = '"'; break;
            case '\\': *D++ = '\\'; break;
            case '\b': *D++ = 'b'; break;
            case '\f': *D++ = 'f'; break;
            case '\n': *D++ = 'n'; break;
            case '\r': *D++ = 'r'; break;
            case '\t': *D++ = 't'; break;
            default:
                *D++ = 'u';
                *D++ = '0';
                *D++ = '0';
                *D++ = Hex[C >> 4];
                *D++ = Hex[C & 15];
            }
        } else if (C < 0x800) {
            *D++ = char(0xC0 | (C >> 6));
            *D++ = char(0x80 | (C & 0x3F));
        } else if (!QChar::isSurrogate(C)) {
            *D++ = char(0xE0 | (C >> 12));
            *D++ = char(0x80 | ((C >> 6) & 0x3F));
            *D++ = char(0x80 | (C & 0x3F));
        } else if (QChar::isHighSurrogate(C) && S < End && QChar::isLowSurrogate(*S)) {
            const char32_t U = QChar::surrogateToUcs4(C, *S++);
            *D++ = char(0xF0 | (U >> 18));
            *D++ = char(0x80 | ((U >> 12) & 0x3F));
            *D++ = char(0x80 | ((U >> 6) & 0x3F));
            *D++ = char(0x80 | (U & 0x3F));
        } else {
            return nullptr;
        }
    }
    *D++ = '"';
    return D;
}

// The same appended to Out, exactly as toUtf8 gives every text.
void AppendJsonString(QByteArray &Out, const QString &Text)
{
    const qsizetype Begin = Out.size();
    Out.resize(Begin + Text.size() * 6 + 2);
    char *const D = PutJsonString(Out.data() + Begin, Text);
    if (!D) {
        Out.resize(Begin);
        AppendJsonStringSlow(Out, Text);
        return;
    }
    Out.resize(D - Out.constData());
}

} // namespace

namespace {

// The record's first bytes, up to the text of its "datetime".
constexpr char DateFieldAhead[] = "{\n  \"type\": \"undo\",\n  \"datetime\": ";

QString RecordDateNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The record up to its first pair, in the library's two-space layout.
QByteArray RecordHead(const QString &DateText, quint8 UndoType, TBatchMode Mode)
{
    QByteArray Text;
    Text.reserve(Piece + 4096);
    Text += DateFieldAhead;
    AppendJsonString(Text, DateText.isEmpty() ? RecordDateNow() : DateText);
    Text += ",\n  \"program\": \"Nimbrel 4.13\",\n  \"version\": 4130000,\n  \"undotype\": ";
    AppendJsonString(Text, TUndoList::UndoTypeToStr(UndoType));
    Text += ",\n  \"batchmode\": ";
    AppendJsonString(Text, BatchModeToKey(Mode));
    Text += ",\n  \"files\": [";
    return Text;
}

constexpr char PairOpen[] = ",\n    {\n      \"oldfilename\": ";
constexpr char PairMiddle[] = ",\n      \"newfilename\": ";
constexpr char PairClose[] = "\n    }";

// The end of the record after Pairs pairs.
const char *RecordTail(qint64 Pairs)
{
    return Pairs == 0 ? "]\n}" : "\n  ]\n}";
}

// One pair from the two JSON strings (quotes included) of its journal line.
void AppendPairText(
    QByteArray &Text, bool First, const char *Old, qsizetype OldSize, const char *New, qsizetype NewSize)
{
    const qsizetype At = Text.size();
    Text.resize(At + qsizetype(sizeof PairOpen + sizeof PairMiddle + sizeof PairClose) - 3 + OldSize + NewSize);
    char *D = Text.data() + At;
    const auto Copy = [&D](const char *From, qsizetype Size) {
        std::memcpy(D, From, size_t(Size));
        D += Size;
    };
    // The first pair has no comma.
    Copy(PairOpen + (First ? 1 : 0), qsizetype(sizeof PairOpen) - (First ? 2 : 1));
    Copy(Old, OldSize);
    Copy(PairMiddle, sizeof PairMiddle - 1);
    Copy(New, NewSize);
    Copy(PairClose, sizeof PairClose - 1);
    Text.resize(D - Text.constData());
}

// Text to File in pieces no larger than the writer's buffer (a larger one it would copy whole).
void PutPieces(TAtomicFile &File, const QByteArray &Text)
{
    for (qsizetype At = 0; At < Text.size(); At += Piece)
        File.Write(QByteArrayView(Text.constData() + At, std::min(Piece, Text.size() - At)));
}

// The text of pairs' journal lines, asked for in the journal's order: from
// its mapping, or read in blocks.
class TJournalText
{
public:
    TJournalText(const char *Map, int Fd)
        : FMap(Map)
        , FFd(Fd)
    {
    }

    // Size bytes from Offset on; null when they cannot be read.
    const char *At(qint64 Offset, qsizetype Size)
    {
        if (FMap)
            return FMap + Offset;
        if (Offset < FStart || Offset + Size > FStart + FBlock.size()) {
            FStart = Offset;
            FBlock.resize(std::max(Size, qsizetype(256) << 10));
            qsizetype Got = 0;
            while (Got < FBlock.size()) {
                const ssize_t N = ::pread(FFd, FBlock.data() + Got, size_t(FBlock.size() - Got), Offset + Got);
                if (N < 0 && errno == EINTR)
                    continue;
                if (N <= 0)
                    break;
                Got += N;
            }
            FBlock.truncate(Got);
            if (Got < Size)
                return nullptr;
        }
        return FBlock.constData() + (Offset - FStart);
    }

private:
    const char *FMap;
    int FFd;
    qint64 FStart = 0;
    QByteArray FBlock;
};

}  // namespace

// Streams the finished record while the batch runs: a thread of its own
// reads the journal's settled lines (those of ended operations) as they
// come and writes their pairs to the record's temporary file, so the batch
// never waits on it but at the end.
class TUndoList::TRecordWriter
{
public:
    // Raises EAtomicFileError when the temporary file cannot be made.
    TRecordWriter(const QString &Path, int JournalFd, qint64 From, QByteArray Head)
        : FFile(Path)
        , FRead(From)
        , FText(std::move(Head))
        , FSettled(From)
    {
        // A plain date ("yyyy-mm-dd hh:nn:ss") sits unescaped between two quotes.
        const qsizetype At = qsizetype(sizeof(DateFieldAhead) - 1);
        const qsizetype Close = FText.indexOf('"', At + 1);
        if (FText.startsWith(DateFieldAhead) && FText.size() > At && FText.at(At) == '"' && Close == At + 20)
            FDateWidth = 19;
        FFile.Open();
        FFd = ::fcntl(JournalFd, F_DUPFD_CLOEXEC, 0);
        if (FFd < 0)
            throw EAtomicFileError(QStringLiteral("Could not read undo journal"), errno);
        try {
            FThread = std::thread([this] { Run(); });
        } catch (const std::exception &) {
            ::close(FFd);
            throw EAtomicFileError(QStringLiteral("Could not start the undo record's writer"), EAGAIN);
        }
    }
    // Without Finish the temporary file is dropped.
    ~TRecordWriter()
    {
        Stop();
        ::close(FFd);
    }
    TRecordWriter(const TRecordWriter &) = delete;
    TRecordWriter &operator=(const TRecordWriter &) = delete;

    const QString &Path() const { return FFile.Path(); }
    // The journal's lines up to End belong to ended operations.
    void Settle(qint64 End) { FSettled.store(End, std::memory_order_release); }
    bool Failed() const { return FFailed.load(std::memory_order_acquire); }
    // Only once Failed.
    const QString &Error() const { return FError; }

    // Waits for the thread; when it wrote exactly Pairs pairs, writes the end
    // and puts the file in place. False (the file dropped) when it failed or
    // its pairs are not the list's. Raises EAtomicFileError.
    bool Finish(qint64 Pairs)
    {
        Stop();
        if (Failed() || FPairs != Pairs || !FBuffer.isEmpty())
            return false;
        // The record carries the time it was finished, as one written whole does;
        // the head went out first, so its date is put in place (same width).
        const QByteArray Date = RecordDateNow().toUtf8();
        const qsizetype At = qsizetype(sizeof(DateFieldAhead) - 1) + 1;  // after the opening quote
        if (Date.size() == FDateWidth) {
            if (FHeadInText)
                FText.replace(At, Date.size(), Date);
            else
                FFile.Overwrite(At, Date);
        }
        FText += RecordTail(FPairs);
        PutPieces(FFile, FText);
        FFile.Commit();
        return true;
    }

private:
    void Stop()
    {
        if (!FThread.joinable())
            return;
        {
            const std::lock_guard<std::mutex> Lock(FMutex);
            FStop.store(true, std::memory_order_release);
        }
        FWake.notify_one();
        FThread.join();
    }

    void Fail(const QString &Message)
    {
        FError = Message;
        FFailed.store(true, std::memory_order_release);
    }

    void Run()
    {
        for (;;) {
            // Read before the settled end: once stopping, that end is the last.
            const bool Stopping = FStop.load(std::memory_order_acquire);
            const qint64 Settled = FSettled.load(std::memory_order_acquire);
            if (!FFailed.load(std::memory_order_relaxed)) {
                try {
                    if (!Take(Settled))
                        Fail(QStringLiteral("Could not write undo file: %1 (the journal holds a line not its own)")
                                 .arg(FFile.Path()));
                } catch (const EAtomicFileError &E) {
                    Fail(QStringLiteral("Could not write undo file: ") + E.Message());
                } catch (const std::exception &E) {
                    Fail(QStringLiteral("Could not write undo file: ") + QString::fromUtf8(E.what()));
                }
            }
            if (Stopping)
                return;
            std::unique_lock<std::mutex> Lock(FMutex);
            FWake.wait_for(
                Lock, std::chrono::milliseconds(2), [this] { return FStop.load(std::memory_order_acquire); });
        }
    }

    // Reads the journal up to Settled and writes the pairs it can tell done.
    bool Take(qint64 Settled)
    {
        while (FRead < Settled) {
            const qsizetype Want = qsizetype(std::min<qint64>(Settled - FRead, qint64(1) << 20));
            const qsizetype Had = FBuffer.size();
            FBuffer.resize(Had + Want);
            qsizetype Got = 0;
            while (Got < Want) {
                const ssize_t N = ::pread(FFd, FBuffer.data() + Had + Got, size_t(Want - Got), FRead + Got);
                if (N < 0 && errno == EINTR)
                    continue;
                if (N <= 0)
                    throw EAtomicFileError(QStringLiteral("Could not read undo journal"), N < 0 ? errno : EIO);
                Got += N;
            }
            FRead += Want;
            if (!Lines(FRead == Settled))
                return false;
        }
        return true;
    }

    // The whole lines of FBuffer: a pair is done unless the next line
    // cancels it, so a pair waits for its next line unless the settled
    // bytes end with it (then its operation ended done).
    bool Lines(bool AtSettledEnd)
    {
        const char *const B = FBuffer.constData();
        const qsizetype Size = FBuffer.size();
        qsizetype Pos = 0;
        while (Pos < Size) {
            const auto *Nl = static_cast<const char *>(std::memchr(B + Pos, '\n', size_t(Size - Pos)));
            if (!Nl)
                break;
            const qsizetype End = Nl - B, Next = End + 1;
            if (B[Pos] == '"') {  // a cancelling line, its pair gone with it
                Pos = Next;
                continue;
            }
            if (B[Pos] != '[' || End - Pos < 6 || B[Pos + 1] != '"')
                return false;
            if (Next < Size && B[Next] == '"') {
                const auto *Nl2 = static_cast<const char *>(std::memchr(B + Next, '\n', size_t(Size - Next)));
                if (!Nl2)
                    break;
                Pos = Nl2 - B + 1;  // cancelled
                continue;
            }
            if (Next == Size && !AtSettledEnd)
                break;
            // The old path's closing quote: the first not escaped (after an
            // even number of backslashes).
            qsizetype Q = Pos + 2;
            for (;;) {
                const auto *Quote = static_cast<const char *>(std::memchr(B + Q, '"', size_t(End - Q)));
                Q = Quote ? Quote - B : End;
                if (!Quote)
                    break;
                qsizetype Back = Q;
                while (B[Back - 1] == '\\')
                    --Back;
                if ((Q - Back) % 2 == 0)
                    break;
                ++Q;
            }
            if (Q + 5 > End || B[Q + 1] != ',' || B[Q + 2] != '"' || B[End - 1] != ']' || B[End - 2] != '"')
                return false;
            AppendPairText(FText, FPairs == 0, B + Pos + 1, Q + 1 - (Pos + 1), B + Q + 2, End - 1 - (Q + 2));
            ++FPairs;
            if (FText.size() >= Piece) {
                PutPieces(FFile, FText);
                FText.truncate(0);
                FHeadInText = false;
            }
            Pos = Next;
        }
        FBuffer.remove(0, Pos);
        return true;
    }

    TAtomicFile FFile;
    int FFd = -1;  // the journal, read with pread
    qint64 FRead;  // journal bytes read
    QByteArray FBuffer;  // read and not yet taken (from FRead - its size on)
    QByteArray FText;  // for the file
    bool FHeadInText = true;  // the head not yet handed to the file
    qsizetype FDateWidth = 0;  // of the head's date text, 0 when it is not a plain one
    qint64 FPairs = 0;  // pairs written
    std::atomic<qint64> FSettled;
    std::atomic<bool> FFailed {false};
    std::atomic<bool> FStop {false};
    QString FError;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::thread FThread;
};

void TUndoList::StopStreaming()
{
    FWriter.reset();
}

void TUndoList::SaveToFile(const QString &Path)
{
    // The library's two-space layout, written directly, in pieces: the
    // pairs recorded by the batch are copied from their journal lines.
    QByteArray Text = RecordHead(FDateText, UndoType, BatchMode);
    try {
        TAtomicFile File(Path);
        File.Open();
        qint64 N = 0;
        const auto Spill = [&] {
            if (Text.size() >= Piece) {
                PutPieces(File, Text);
                Text.truncate(0);
            }
        };
        for (const TUndoItem *Item : std::as_const(FItems)) {
            Text += N++ == 0 ? PairOpen + 1 : PairOpen;
            AppendJsonString(Text, Item->OldFilename);
            Text += PairMiddle;
            AppendJsonString(Text, Item->NewFilename);
            Text += PairClose;
            Spill();
        }
        TJournalText Journal(FJournalMap, FJournalFd);
        for (const TPairText &Pair : std::as_const(FPairs)) {
            const char *Line = Journal.At(Pair.Line, 3 + qsizetype(Pair.OldSize) + Pair.NewSize);
            if (!Line)
                throw EUndoError(
                    QStringLiteral("Could not write undo file: %1 (its journal cannot be read)").arg(Path));
            AppendPairText(Text, N++ == 0, Line + 1, Pair.OldSize, Line + 2 + Pair.OldSize, Pair.NewSize);
            Spill();
        }
        Text += RecordTail(N);
        PutPieces(File, Text);
        File.Commit();
    } catch (const EAtomicFileError &E) {
        throw EUndoError(QStringLiteral("Could not write undo file: ") + E.Message());
    }
    FileName = Path;
    FUnsaved = 0;
}

namespace {

// The whole of a regular file, opened without blocking (a named pipe of
// that name would wait forever) and read only up to the size limit.
QByteArray ReadUndoBytes(const QString &Path)
{
    const QByteArray P = QFile::encodeName(Path);
    const int Fd = ::open(P.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        throw EUndoError(QStringLiteral("Could not read undo file: ") + Path);
    struct stat St;
    if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
        ::close(Fd);
        throw EUndoError(QStringLiteral("Could not read undo file: ") + Path);
    }
    QFile File;
    if (!File.open(Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(Fd);
        throw EUndoError(QStringLiteral("Could not read undo file: ") + Path);
    }
    if (St.st_size > MaxUndoFileSize)
        throw EUndoError(QStringLiteral("Undo file too large: ") + Path);
    const QByteArray Bytes = File.read(MaxUndoFileSize + 1);
    if (Bytes.size() > MaxUndoFileSize)
        throw EUndoError(QStringLiteral("Undo file too large: ") + Path);
    return Bytes;
}

TJson ParseLimited(const char *Begin, const char *End)
{
    try {
        return ParseJsonLimited(Begin, End, MaxUndoDepth);
    } catch (const std::exception &) {
        return TJson(TJson::value_t::discarded);
    }
}

} // namespace

nlohmann::ordered_json TUndoList::ParseBytes(const QByteArray &Bytes, const QString &Path)
{
    TJson Root = ParseLimited(Bytes.constBegin(), Bytes.constEnd());
    if (Root.is_discarded() || !Root.is_object())
        throw EUndoError(QStringLiteral("Not a valid undo file: ") + Path);
    return Root;
}

nlohmann::ordered_json TUndoList::ParseFile(const QString &Path)
{
    return ParseBytes(ReadUndoBytes(Path), Path);
}

void TUndoList::LoadFromFile(const QString &Path)
{
    Clear();
    LoadFromJson(ParseFile(Path), Path);
}

void TUndoList::LoadFromJson(const nlohmann::ordered_json &Root, const QString &Path)
{
    Clear();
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
        if (PathEntryExists(JournalPathOf(Path))) {
            Err = EEXIST;   // a journal left by a crash still owns the name
        } else if (CreateExclusive(Path, Err)) {
            FDateText = RecordDateNow();
            try {
                SaveToFile(Path);
                FileName = Path;
                OpenJournal();
                if (Count() == 0) {
                    try {
                        FWriter = std::make_unique<TRecordWriter>(
                            Path, FJournalFd, FJournalSize, RecordHead(FDateText, UndoType, BatchMode));
                    } catch (const std::exception &) {
                        FWriter.reset();  // the record is then written whole at the end
                    }
                }
            } catch (...) {
                CloseJournal(true);
                QFile::remove(Path);
                FileName.clear();
                throw;
            }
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

QString TUndoList::JournalPathOf(const QString &RecordPath)
{
    QString Stem = RecordPath;
    if (Stem.endsWith(QLatin1String(".json")))
        Stem.chop(5);
    return Stem + QStringLiteral(".journal");
}

namespace {

std::string JournalHeader(quint8 UndoType, TBatchMode Mode, const QString &Date)
{
    TJson Head;
    Head["type"] = "undojournal";
    Head["datetime"] = Date.toStdString();
    Head["undotype"] = TUndoList::UndoTypeToStr(UndoType).toStdString();
    Head["batchmode"] = BatchModeToKey(Mode).toStdString();
    return Head.dump(-1, ' ', false, TJson::error_handler_t::replace) + '\n';
}

// One write: a killed process leaves the line whole or not at all.
int WriteAll(int Fd, const QByteArray &Text)
{
    const char *P = Text.data();
    size_t Left = Text.size();
    while (Left > 0) {
        const ssize_t N = ::write(Fd, P, Left);
        if (N < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (N == 0)
            return ENOSPC;
        P += N;
        Left -= size_t(N);
    }
    return 0;
}

QString ErrnoText(int Error)
{
    return QString::fromLocal8Bit(std::strerror(Error));
}

QString StoppedText()
{
    return QStringLiteral(": the batch was stopped before its next operation.");
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Maps the reserved room's pages ahead in one call, in place of a page
// fault at each first store (the lines are the batch's own cost).
void Prefault(char *From, qint64 Size)
{
    static const quintptr Page = quintptr(::sysconf(_SC_PAGESIZE));
    const quintptr Start = quintptr(From) & ~(Page - 1);
    (void)::madvise(
        reinterpret_cast<void *>(Start), size_t(quintptr(From) + quintptr(Size) - Start), MADV_POPULATE_WRITE);
}

} // namespace

void TUndoList::SetFallocateOffForTests(bool Off)
{
    FallocateOff = Off;
}

void TUndoList::OpenJournal()
{
    CloseJournal(false);
    ReleaseJournal();
    FJournalPath = JournalPathOf(FileName);
    const QByteArray P = QFile::encodeName(FJournalPath);
    // Read and write: a shared writable mapping needs both.
    FJournalFd = ::open(P.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (FJournalFd < 0) {
        const int Err = errno;
        FJournalPath.clear();
        throw EUndoError(QStringLiteral("Could not write undo journal: %1 (%2)")
                             .arg(QString::fromLocal8Bit(P), ErrnoText(Err)));
    }
    // Held while the batch runs, so no other process takes the journal for a leftover.
    ::flock(FJournalFd, LOCK_EX | LOCK_NB);
    FJournalSize = 0;
    FJournalRoom = 0;
    FJournalCanReserve = true;
    const std::string Head = JournalHeader(UndoType, BatchMode, FDateText);
    const int Err = WriteAll(FJournalFd, QByteArray(Head.data(), qsizetype(Head.size())));
    if (Err != 0)
        throw EUndoError(QStringLiteral("Could not write undo journal: %1 (%2)").arg(FJournalPath, ErrnoText(Err)));
    FJournalSize = qint64(Head.size());
    MapJournal();
    if (!FJournalMap)
        ReserveJournalRoom();
}

namespace {
// A full disk, a quota or a file size limit: less room may still be given.
bool RoomRefused(int Err)
{
    return Err == ENOSPC || Err == EDQUOT || Err == EFBIG;
}
}  // namespace

void TUndoList::MapJournal()
{
    // The lines are stored into a shared mapping of the file: as with a
    // write, they are in the page cache and survive a killed process, at the
    // cost of a copy. The mapping only ever covers blocks that fallocate has
    // given the file (its size included): a store past the end of the file,
    // or into a hole on a full disk, would kill the process with SIGBUS.
    qint64 Chunk = JournalChunk;
    while (Fallocate(FJournalFd, 0, FJournalSize, Chunk) != 0) {
        const int Err = errno;
        if (RoomRefused(Err) && Chunk / 2 >= JournalMinRoom) {
            Chunk /= 2;
            continue;
        }
        if (FallocateUnsupported(Err))
            return;   // written with write(2) instead
        throw EUndoError(QStringLiteral("No room left for the undo journal %1 (%2)").arg(FJournalPath, ErrnoText(Err)));
    }
    void *Map = ::mmap(nullptr, size_t(FJournalSize + Chunk), PROT_READ | PROT_WRITE, MAP_SHARED, FJournalFd, 0);
    if (Map == MAP_FAILED) {
        // Written with write(2) instead, from the end of the header.
        if (::ftruncate(FJournalFd, FJournalSize) != 0 || ::lseek(FJournalFd, FJournalSize, SEEK_SET) < 0)
            throw EUndoError(
                QStringLiteral("Could not write undo journal: %1 (%2)").arg(FJournalPath, ErrnoText(errno)));
        return;
    }
    FJournalMap = static_cast<char *>(Map);
    FJournalRoom = FJournalSize + Chunk;
    Prefault(FJournalMap, FJournalRoom);
}

void TUndoList::ReserveJournalRoom(qint64 Need)
{
    if (Need <= 0)
        Need = JournalMinRoom;
    if (!FJournalCanReserve || FJournalRoom - FJournalSize >= Need)
        return;
    // Blocks taken now cannot be refused later: a full disk shows here, before
    // the next operation, and not as a pair that could not be written. A
    // mapped journal grows its file (and then its mapping); a written one
    // only reserves blocks past its end. The range starts at the bytes used:
    // the part reserved already costs nothing again.
    int Err = 0;
    for (qint64 Chunk = JournalChunk; Chunk >= JournalMinRoom; Chunk /= 2) {
        const qint64 Room = FJournalSize + std::max(Chunk, Need);
        if (Fallocate(FJournalFd, FJournalMap ? 0 : FALLOC_FL_KEEP_SIZE, FJournalSize, Room - FJournalSize) == 0) {
            if (FJournalMap) {
                void *Map = ::mremap(FJournalMap, size_t(FJournalRoom), size_t(Room), MREMAP_MAYMOVE);
                if (Map == MAP_FAILED) {
                    Err = errno;
                    break;
                }
                FJournalMap = static_cast<char *>(Map);
                Prefault(FJournalMap + FJournalRoom, Room - FJournalRoom);
            }
            FJournalRoom = Room;
            return;
        }
        Err = errno;
        if (!RoomRefused(Err))
            break;
    }
    if (!FJournalMap && FallocateUnsupported(Err)) {
        FJournalCanReserve = false;   // the checked writes below still catch a full disk
        return;
    }
    throw EUndoError(QStringLiteral("No room left for the undo journal %1 (%2)").arg(FJournalPath, ErrnoText(Err)));
}

void TUndoList::CloseJournal(bool Remove)
{
    StopStreaming();
    // A journal that stays ends with its last line, not with the room reserved.
    if (!Remove && FJournalMap && JournalLive())
        (void)::ftruncate(FJournalFd, FJournalSize);
    if (Remove && !FJournalPath.isEmpty())
        ::unlink(QFile::encodeName(FJournalPath).constData());
    FJournalPath.clear();
    // The pairs' text is still read from it (its name may be gone).
    if (FPairs.isEmpty())
        ReleaseJournal();
}

void TUndoList::ReleaseJournal()
{
    MakeItems();
    if (FJournalMap) {
        ::munmap(FJournalMap, size_t(FJournalRoom));
        FJournalMap = nullptr;
    }
    FJournalRoom = 0;
    if (FJournalFd >= 0) {
        ::close(FJournalFd);
        FJournalFd = -1;
    }
}

void TUndoList::ReserveJournalRoomOrStop(qint64 Need)
{
    try {
        ReserveJournalRoom(Need);
    } catch (const EUndoError &E) {
        throw EUndoError(E.Message() + StoppedText());
    }
}

void TUndoList::WriteJournal(const QByteArray &Line)
{
    if (FJournalMap) {
        ReserveJournalRoomOrStop(Line.size());  // a line longer than the room kept ahead
        // The line's end comes last: a line without its '\n' reads as cut
        // short, so its text must be in place before the '\n' is.
        char *To = FJournalMap + FJournalSize;
        std::memcpy(To, Line.constData(), size_t(Line.size() - 1));
        std::atomic_thread_fence(std::memory_order_release);
        To[Line.size() - 1] = '\n';
    } else {
        const int Err = WriteAll(FJournalFd, Line);
        if (Err != 0)
            throw EUndoError(
                QStringLiteral("The undo record could not be written (%1: %2)").arg(FJournalPath, ErrnoText(Err))
                + StoppedText());
    }
    FJournalSize += qint64(Line.size());
    ReserveJournalRoomOrStop();
}

void TUndoList::BeginOperation(const QString &Old, const QString &New)
{
    if (FPending)
        EndOperation(false);
    if (FWriter && FWriter->Failed())
        throw EUndoError(FWriter->Error() + StoppedText());
    const bool Live = JournalLive();
    FPendingKeep = !Live || Old.isEmpty() || New.isEmpty();
    if (Live) {
        // Filled in one pass, straight into the mapped journal (else into one
        // buffer for every line): no allocation and no copy per operation.
        const qsizetype Max = (Old.size() + New.size()) * 6 + 8;
        char *Begin = nullptr;
        if (FJournalMap) {
            ReserveJournalRoomOrStop(Max);
            Begin = FJournalMap + FJournalSize;
        } else {
            FLine.resize(Max);
            Begin = FLine.data();
        }
        char *D = Begin;
        *D++ = '[';
        D = PutJsonString(D, Old);
        if (D) {
            *D++ = ',';
            FLineSplit = D - Begin;
            D = PutJsonString(D, New);
        }
        FLineAt = FJournalSize;
        if (D) {
            *D++ = ']';
            FLineSize = D - Begin + 1;
            if (FJournalMap) {
                // As in WriteJournal: the '\n' after the rest of the line.
                std::atomic_thread_fence(std::memory_order_release);
                *D = '\n';
                FJournalSize += FLineSize;
                ReserveJournalRoomOrStop();
            } else {
                *D = '\n';
                FLine.resize(FLineSize);
                WriteJournal(FLine);
            }
        } else {
            // A lone surrogate: its line cannot give the path back. The part
            // stored already goes back to zeros (the journal's end).
            if (FJournalMap)
                std::memset(Begin, 0, size_t(Max));
            FLine = "[";
            AppendJsonString(FLine, Old);
            FLine += ',';
            FLineSplit = FLine.size();
            AppendJsonString(FLine, New);
            FLine += "]\n";
            FLineSize = FLine.size();
            FPendingKeep = true;
            WriteJournal(FLine);
        }
        if (FLineSize > INT_MAX)
            FPendingKeep = true;
        if (FPendingKeep)
            StopStreaming();  // the list then holds what the lines do not
    }
    FPending = true;
    if (FPendingKeep) {
        FPendingOld = Old;
        FPendingNew = New;
    }
}

void TUndoList::EndOperation(bool Done)
{
    if (!FPending)
        return;
    FPending = false;
    if (Done) {
        if (FPendingKeep) {
            AddItem(FPendingOld, FPendingNew);  // raises for a blank path
            FPendingOld.clear();
            FPendingNew.clear();
        } else {
            // Kept as the place of its line; its item is made when the list is first asked for it.
            FPairs.append({FLineAt, int(FLineSplit - 2), int(FLineSize - 2 - FLineSplit)});
        }
        ++FUnsaved;
    } else if (JournalLive()) {
        WriteJournal(QByteArrayLiteral("\"x\"\n"));
    }
    if (FWriter)
        FWriter->Settle(FJournalSize);
}

void TUndoList::Record(const QString &Old, const QString &New)
{
    BeginOperation(Old, New);
    EndOperation(true);
}

void TUndoList::Flush()
{
    FPending = false;
    if (FileName.isEmpty())
        return;
    bool Written = false;
    if (FWriter && FWriter->Path() == FileName) {
        try {
            Written = FWriter->Finish(Count());
        } catch (const EAtomicFileError &E) {
            StopStreaming();
            throw EUndoError(QStringLiteral("Could not write undo file: ") + E.Message());
        }
    }
    StopStreaming();
    FDateText.clear();  // the finished record carries the time it is written
    if (Written)
        FUnsaved = 0;
    else if (FUnsaved > 0 || JournalLive())
        SaveToFile(FileName);
    CloseJournal(true);
}

void TUndoList::MakeItems() const
{
    if (FPairs.isEmpty())
        return;
    TJournalText Journal(FJournalMap, FJournalFd);
    const auto Text = [](const char *From, int Size) {
        const TJson J = ParseLimited(From, From + Size);
        if (!J.is_string())
            throw EUndoError(QStringLiteral("Could not read undo journal"));
        return QString::fromStdString(J.get<std::string>());
    };
    QList<TUndoItem *> Made;
    Made.reserve(FPairs.size());
    try {
        for (const TPairText &Pair : std::as_const(FPairs)) {
            const char *Line = Journal.At(Pair.Line, 3 + qsizetype(Pair.OldSize) + Pair.NewSize);
            if (!Line)
                throw EUndoError(QStringLiteral("Could not read undo journal"));
            Made.append(new TUndoItem(Text(Line + 1, Pair.OldSize), Text(Line + 2 + Pair.OldSize, Pair.NewSize)));
        }
    } catch (...) {
        qDeleteAll(Made);
        throw;
    }
    FItems.append(Made);
    FPairs.clear();
}

bool TUndoList::ReadJournal(const QByteArray &Bytes, TUndoList &List, QString *LastOld, QString *LastNew)
{
    List.Clear();
    qsizetype Pos = 0;
    bool HaveHeader = false;
    bool Pending = false;
    QString Old, New;
    // A mapped journal ends in the zeros of its unused room (a line never
    // holds a raw NUL): the journal ends at the first one.
    const qsizetype Nul = Bytes.indexOf('\0');
    const qsizetype Used = Nul < 0 ? Bytes.size() : Nul;
    while (Pos < Used) {
        qsizetype End = Bytes.indexOf('\n', Pos);
        if (End < 0 || End > Used) {
            // A line cut short by the crash: its operation never started,
            // so the one before it was done.
            if (Pending)
                List.Add(Old, New);
            Pending = false;
            break;
        }
        const TJson Line = ParseLimited(Bytes.constData() + Pos, Bytes.constData() + End);
        Pos = End + 1;
        if (!HaveHeader) {
            if (!Line.is_object() || JsonText(Line, "type") != QLatin1String("undojournal"))
                return false;
            try {
                List.UndoType = StrToUndoType(JsonText(Line, "undotype"));
                List.BatchMode = KeyToBatchMode(JsonText(Line, "batchmode", QStringLiteral("Rename")));
            } catch (const std::exception &) {
                return false;
            }
            List.FDateText = JsonText(Line, "datetime");
            HaveHeader = true;
            continue;
        }
        if (Line.is_string()) {
            Pending = false;   // the operation before failed
            continue;
        }
        if (!Line.is_array() || Line.size() != 2 || !Line[0].is_string() || !Line[1].is_string())
            continue;
        // A new operation begins only after the one before it was done.
        if (Pending)
            List.Add(Old, New);
        Old = QString::fromStdString(Line[0].get<std::string>());
        New = QString::fromStdString(Line[1].get<std::string>());
        Pending = !Old.isEmpty() && !New.isEmpty();
    }
    if (Pending) {
        if (LastOld && LastNew) {
            *LastOld = Old;
            *LastNew = New;
        } else {
            List.Add(Old, New);
        }
    }
    return HaveHeader;
}

namespace {

// A copy or move killed half-way leaves its temporary beside the target; the
// journal names the target folders, and only temporaries whose writer is gone
// are removed there.
void RemoveCrashedTemporaries(const TUndoList &Journal, const QString &LastNew)
{
    QSet<QString> Folders;
    const auto Take = [&Folders](const QString &Path) {
        if (Folders.size() < 10000 && TUndoList::IsSafePath(Path))
            Folders.insert(QFileInfo(Path).path());
    };
    for (int I = 0; I < Journal.Count(); ++I)
        Take(Journal.GetItem(I)->NewFilename);
    if (!LastNew.isEmpty())
        Take(LastNew);
    for (const QString &Folder : Folders)
        RemoveStaleNimbrelTemps(Folder);
}

}  // namespace

int TUndoList::RecoverJournals(const QString &Folder)
{
    QDir Dir(Folder);
    int Done = 0;
    qint64 LastWritten = -1;  // the newest of the journals taken
    const QStringList Names = Dir.entryList({QStringLiteral("*.journal")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &Name : Names) {
        const QString Path = Dir.filePath(Name);
        const QByteArray P = QFile::encodeName(Path);
        const int Fd = ::open(P.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (Fd < 0)
            continue;
        struct stat St;
        if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode) || St.st_size > MaxUndoFileSize
            || ::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(Fd);   // not a journal, or a batch still writes it
            continue;
        }
        QFile File;
        if (!File.open(Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(Fd);
            continue;
        }
        const QByteArray Bytes = File.read(MaxUndoFileSize + 1);
        TUndoList Journal;
        QString LastOld, LastNew;
        if (!ReadJournal(Bytes, Journal, &LastOld, &LastNew))
            continue;   // not ours: keep it
        LastWritten = std::max(LastWritten, qint64(St.st_mtime));
        if (!LastNew.isEmpty() && PathEntryExists(LastNew)
            && (Journal.BatchMode == bmCopy || !PathEntryExists(LastOld)))
            Journal.Add(LastOld, LastNew);
        RemoveCrashedTemporaries(Journal, LastNew);
        QString Record = Path;
        Record.chop(int(strlen(".journal")));
        Record += QStringLiteral(".json");
        // A finished record with more pairs wins (the journal was then left by a crash after it).
        try {
            TUndoList Existing;
            Existing.LoadFromFile(Record);
            if (Existing.Count() > Journal.Count()) {
                ::unlink(P.constData());
                ++Done;
                continue;
            }
        } catch (const std::exception &) {
        }
        try {
            Journal.SaveToFile(Record);
        } catch (const EUndoError &) {
            continue;   // the journal stays for the next try
        }
        ::unlink(P.constData());
        ++Done;
    }
    // The record a killed batch was writing: its writer is gone, and it was
    // last written about when its journal was.
    if (LastWritten >= 0)
        RemoveStaleNimbrelTemps(Folder, LastWritten + 2);
    return Done;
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
    const TUndoItem *Item = GetItem(Index);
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
    TUndoList::RecoverJournals(Folder);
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
                Date = 0;
            }
        } catch (const EUndoError &) {
            continue;       // unreadable or not JSON: skip it, keep the file
        }
        if (Date == 0)
            continue;       // no readable date: nothing says it is old, keep it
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
