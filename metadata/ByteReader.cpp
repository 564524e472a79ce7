/*
 * Serves bounded reads from an open file or from bytes in memory behind one position, FPos. Small
 * reads ask Window for a pointer: memory-backed streams point straight into FData, file-backed
 * ones into FBuf, which is refilled at FPos when it does not cover the request. Callers check the
 * count against Remaining() before calling Window and move FPos only afterwards, so a failed
 * refill leaves the position alone. Copies of a file reader share the descriptor but keep their
 * own positions, because the descriptor's offset is never used.
 */
#include "metadata/ByteReader.h"

#include "platform/SafeRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

// Stored as UTF-8 because Message() decodes what() as UTF-8.
EMetaDataError::EMetaDataError(const QString &Message)
    : std::runtime_error(Message.toUtf8().toStdString())
{
}

namespace {

// The first window of a file is small: most readers need only the first
// few kilobytes of a large file. Each further window doubles, up to the
// largest; longer reads go straight into the caller's memory.
constexpr std::int64_t FirstWindow = 4 * 1024;
constexpr std::int64_t FileWindow = 64 * 1024;

// Up to Count bytes at Position, fewer only at the end of the file or on an
// error; positioned reads need no seek.
std::int64_t ReadFileAt(int Fd, std::int64_t Position, char *Dest, std::int64_t Count)
{
    std::int64_t got = 0;
    // pread may return less than asked before the end of the file, so the loop goes on from the
    // bytes already read.
    while (got < Count) {
        const ssize_t n = ::pread(Fd, Dest + got, size_t(Count - got), off_t(Position + got));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and a negative value an error; the caller sees either one
        // only as a short count.
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

}  // namespace

// The open file, shared by a reader and its copies; closed with the last.
struct TByteReader::FileSource
{
    int Fd = -1;
    std::int64_t Size = 0;

    FileSource() = default;
    // A copy would close the same descriptor a second time.
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;
    ~FileSource()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

TByteReader::TByteReader() = default;

TByteReader TByteReader::FromFile(const QString &FileName)
{
    auto src = std::make_shared<FileSource>();
    QString Why;
    qint64 size = 0;
    // Read through the bare descriptor: every read is positioned anyway.
    src->Fd = OpenRegularFd(FileName, &Why, &size);
    if (src->Fd < 0)
        throw EMetaDataError(Why);
    // The size is fixed here: bytes appended later stay out of reach, and a file that shrinks is
    // noticed when a read comes back short.
    src->Size = std::max<std::int64_t>(0, size);
    TByteReader r;
    r.FSize = src->Size;
    r.FFile = std::move(src);
    return r;
}

TByteReader TByteReader::FromBytes(const QByteArray &Bytes)
{
    TByteReader r;
    r.FOwner = std::make_shared<const QByteArray>(Bytes);
    // The pointer is taken from the shared array, not from the parameter, so it stays valid for
    // copies and sub-views that hold FOwner.
    r.FData = r.FOwner->constData();
    r.FSize = r.FOwner->size();
    return r;
}

TByteReader TByteReader::FromView(QByteArrayView Bytes)
{
    TByteReader r;
    r.FData = Bytes.data();
    r.FSize = Bytes.size();
    return r;
}

void TByteReader::Seek(std::int64_t Position)
{
    if (Position < 0 || Position > FSize)
        throw EMetaReadError("Stream seek out of bounds");
    FPos = Position;
}

void TByteReader::Skip(std::int64_t Count)
{
    // Written so that huge counts cannot overflow.
    if (Count > FSize - FPos || Count < -FPos)
        throw EMetaReadError("Stream seek out of bounds");
    // With size 10 and position 4, counts from -4 to 6 get here; 6 lands exactly on the end, which
    // is allowed.
    FPos += Count;
}

const char *TByteReader::Window(std::int64_t Count)
{
    if (!FFile)
        return FData + FPos;
    // The whole range must lie in the buffer. With 4096 bytes buffered from 0, four bytes at 4094
    // miss, and the next window starts at 4094.
    if (FPos >= FBufStart && FPos + Count <= FBufStart + FBuf.size())
        return FBuf.constData() + (FPos - FBufStart);
    const std::int64_t grown = FBuf.isEmpty() ? FirstWindow : std::min<std::int64_t>(FBuf.size() * 2, FileWindow);
    const std::int64_t want = std::min(std::max(Count, grown), FSize - FPos);
    // Filled apart from FBuf, so a throw below leaves the old window and its start consistent.
    QByteArray fresh(qsizetype(want), Qt::Uninitialized);
    const std::int64_t got = ReadFileAt(FFile->Fd, FPos, fresh.data(), want);
    // The file shrank under us: what is missing cannot be read.
    if (got < Count)
        throw EMetaReadError();
    // Cut to what arrived, or the range test above would later accept bytes that were never read.
    fresh.truncate(qsizetype(got));
    FBuf = std::move(fresh);
    FBufStart = FPos;
    return FBuf.constData();
}

std::int64_t TByteReader::Read(void *Dest, std::int64_t Count)
{
    const std::int64_t n = std::clamp<std::int64_t>(Count, 0, Remaining());
    // Also keeps memcpy away from the null FData of an empty stream.
    if (n == 0)
        return 0;
    if (FFile && n > FileWindow) {
        // Large reads go straight into the caller's memory.
        const std::int64_t got = ReadFileAt(FFile->Fd, FPos, static_cast<char *>(Dest), n);
        FPos += got;
        return got;
    }
    std::memcpy(Dest, Window(n), size_t(n));
    FPos += n;
    return n;
}

void TByteReader::ReadExact(void *Dest, std::int64_t Count)
{
    if (Count < 0 || Count > Remaining())
        throw EMetaReadError();
    const std::int64_t start = FPos;
    if (Read(Dest, Count) != Count) {
        // A large read advances by what it got before the shortfall is known, so the position is
        // put back.
        FPos = start;
        throw EMetaReadError();
    }
}

QByteArray TByteReader::ReadBytes(std::int64_t Count)
{
    // Clamped before the limit test: a huge count on a short stream is no error.
    const std::int64_t n = std::clamp<std::int64_t>(Count, 0, Remaining());
    if (n > MaxBlockSize)
        throw EMetaReadError("Block too large");
    QByteArray out(qsizetype(n), Qt::Uninitialized);
    const std::int64_t got = Read(out.data(), n);
    out.truncate(qsizetype(got));
    return out;
}

QByteArrayView TByteReader::Peek(std::int64_t Count)
{
    const std::int64_t n = std::clamp<std::int64_t>(Count, 0, Remaining());
    if (n > MaxBlockSize)
        throw EMetaReadError("Block too large");
    if (n == 0)
        return {};
    return QByteArrayView(Window(n), qsizetype(n));
}

std::uint8_t TByteReader::ReadU8()
{
    if (FPos >= FSize)
        throw EMetaReadError();
    const std::uint8_t b = std::uint8_t(*Window(1));
    ++FPos;
    return b;
}

namespace {

// Builds the value from its highest byte down, whatever the host's byte order: 34 12 gives 0x12,
// then 0x1234.
template <int N> std::uint64_t FromLe(const unsigned char *P)
{
    std::uint64_t v = 0;
    for (int i = N - 1; i >= 0; --i)
        v = (v << 8) | P[i];
    return v;
}

// The first byte is the highest: 12 34 gives 0x1234.
template <int N> std::uint64_t FromBe(const unsigned char *P)
{
    std::uint64_t v = 0;
    for (int i = 0; i < N; ++i)
        v = (v << 8) | P[i];
    return v;
}

}  // namespace

// Moving FPos does not touch the buffer, so p is still valid for the conversion after it.
#define NIMBREL_READ_NUMBER(name, type, n, conv)                                                                       \
    type TByteReader::name()                                                                                           \
    {                                                                                                                  \
        if (Remaining() < n)                                                                                           \
            throw EMetaReadError();                                                                                    \
        const auto *p = reinterpret_cast<const unsigned char *>(Window(n));                                            \
        FPos += n;                                                                                                     \
        return type(conv<n>(p));                                                                                       \
    }

NIMBREL_READ_NUMBER(ReadU16LE, std::uint16_t, 2, FromLe)
NIMBREL_READ_NUMBER(ReadU16BE, std::uint16_t, 2, FromBe)
NIMBREL_READ_NUMBER(ReadU32LE, std::uint32_t, 4, FromLe)
NIMBREL_READ_NUMBER(ReadU32BE, std::uint32_t, 4, FromBe)
NIMBREL_READ_NUMBER(ReadU64LE, std::uint64_t, 8, FromLe)
NIMBREL_READ_NUMBER(ReadU64BE, std::uint64_t, 8, FromBe)

#undef NIMBREL_READ_NUMBER

TByteReader TByteReader::SubView(std::int64_t Count)
{
    if (Count < 0 || Count > Remaining())
        throw EMetaReadError();
    return SubViewAvailable(Count);
}

TByteReader TByteReader::SubViewAvailable(std::int64_t Count)
{
    const std::int64_t n = std::clamp<std::int64_t>(Count, 0, Remaining());
    TByteReader view;
    if (!FFile) {
        // Sharing the owner keeps the bytes alive after the parent is gone; for a FromView stream
        // it is null and the caller's bytes must outlive the sub-view too.
        view.FOwner = FOwner;
        view.FData = FData + FPos;
        view.FSize = n;
        FPos += n;
        return view;
    }
    if (n > MaxBlockSize)
        throw EMetaReadError("Block too large");
    // A block of a file is loaded once and then read from memory.
    if (n > 0 && FPos >= FBufStart && FPos + n <= FBufStart + FBuf.size()) {
        // mid copies the block out, so the view survives the parent's next refill.
        view.FOwner = std::make_shared<const QByteArray>(FBuf.mid(qsizetype(FPos - FBufStart), qsizetype(n)));
        FPos += n;
    } else {
        // ReadBytes moves FPos itself, so nothing is added here.
        view.FOwner = std::make_shared<const QByteArray>(ReadBytes(n));
        if (view.FOwner->size() != n)
            throw EMetaReadError();
    }
    // FFile stays null, so sub-views of this view take the sharing branch above.
    view.FData = view.FOwner->constData();
    view.FSize = view.FOwner->size();
    return view;
}
