#include "metadata/ByteReader.h"
#include "platform/SafeRead.h"

#include <QFile>

#include <algorithm>
#include <cstring>

EMetaDataError::EMetaDataError(const QString &message)
    : std::runtime_error(message.toUtf8().toStdString())
{
}

namespace {

constexpr std::int64_t kFileWindow = 64 * 1024;

} // namespace

struct TByteReader::FileSource {
    QFile file;
    std::int64_t size = 0;
};

TByteReader::TByteReader() = default;

TByteReader TByteReader::FromFile(const QString &fileName)
{
    auto src = std::make_shared<FileSource>();
    QString why;
    if (!OpenRegularFile(src->file, fileName, &why, QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EMetaDataError(why);
    src->size = std::max<std::int64_t>(0, src->file.size());
    TByteReader r;
    r.size_ = src->size;
    r.file_ = std::move(src);
    return r;
}

TByteReader TByteReader::FromBytes(const QByteArray &bytes)
{
    TByteReader r;
    r.owner_ = std::make_shared<const QByteArray>(bytes);
    r.data_ = r.owner_->constData();
    r.size_ = r.owner_->size();
    return r;
}

TByteReader TByteReader::FromView(QByteArrayView bytes)
{
    TByteReader r;
    r.data_ = bytes.data();
    r.size_ = bytes.size();
    return r;
}

void TByteReader::Seek(std::int64_t position)
{
    if (position < 0 || position > size_)
        throw EMetaReadError("Stream seek out of bounds");
    pos_ = position;
}

void TByteReader::Skip(std::int64_t count)
{
    // Written so that huge counts cannot overflow.
    if (count > size_ - pos_ || count < -pos_)
        throw EMetaReadError("Stream seek out of bounds");
    pos_ += count;
}

const char *TByteReader::Window(std::int64_t count)
{
    if (!file_)
        return data_ + pos_;
    if (pos_ >= bufStart_ && pos_ + count <= bufStart_ + buf_.size())
        return buf_.constData() + (pos_ - bufStart_);
    const std::int64_t want = std::min(std::max(count, kFileWindow), size_ - pos_);
    QFile &f = file_->file;
    if (!f.seek(pos_))
        throw EMetaReadError();
    QByteArray fresh(qsizetype(want), Qt::Uninitialized);
    std::int64_t got = 0;
    while (got < want) {
        const qint64 n = f.read(fresh.data() + got, want - got);
        if (n <= 0)
            break;
        got += n;
    }
    // The file shrank under us: what is missing cannot be read.
    if (got < count)
        throw EMetaReadError();
    fresh.truncate(qsizetype(got));
    buf_ = std::move(fresh);
    bufStart_ = pos_;
    return buf_.constData();
}

std::int64_t TByteReader::Read(void *dest, std::int64_t count)
{
    const std::int64_t n = std::clamp<std::int64_t>(count, 0, Remaining());
    if (n == 0)
        return 0;
    if (file_ && n > kFileWindow) {
        // Large reads go straight into the caller's memory.
        QFile &f = file_->file;
        if (!f.seek(pos_))
            throw EMetaReadError();
        std::int64_t got = 0;
        while (got < n) {
            const qint64 r = f.read(static_cast<char *>(dest) + got, n - got);
            if (r <= 0)
                break;
            got += r;
        }
        pos_ += got;
        return got;
    }
    std::memcpy(dest, Window(n), size_t(n));
    pos_ += n;
    return n;
}

void TByteReader::ReadExact(void *dest, std::int64_t count)
{
    if (count < 0 || count > Remaining())
        throw EMetaReadError();
    const std::int64_t start = pos_;
    if (Read(dest, count) != count) {
        pos_ = start;
        throw EMetaReadError();
    }
}

QByteArray TByteReader::ReadBytes(std::int64_t count)
{
    const std::int64_t n = std::clamp<std::int64_t>(count, 0, Remaining());
    if (n > MaxBlockSize)
        throw EMetaReadError("Block too large");
    QByteArray out(qsizetype(n), Qt::Uninitialized);
    const std::int64_t got = Read(out.data(), n);
    out.truncate(qsizetype(got));
    return out;
}

QByteArrayView TByteReader::Peek(std::int64_t count)
{
    const std::int64_t n = std::clamp<std::int64_t>(count, 0, Remaining());
    if (n > MaxBlockSize)
        throw EMetaReadError("Block too large");
    if (n == 0)
        return {};
    return QByteArrayView(Window(n), qsizetype(n));
}

std::uint8_t TByteReader::ReadU8()
{
    if (pos_ >= size_)
        throw EMetaReadError();
    const std::uint8_t b = std::uint8_t(*Window(1));
    ++pos_;
    return b;
}

namespace {

template <int N> std::uint64_t fromLE(const unsigned char *p)
{
    std::uint64_t v = 0;
    for (int i = N - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

template <int N> std::uint64_t fromBE(const unsigned char *p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < N; ++i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

#define NIMBREL_READ_NUMBER(name, type, n, conv)                                    \
    type TByteReader::name()                                                       \
    {                                                                              \
        if (Remaining() < n)                                                       \
            throw EMetaReadError();                                                \
        const auto *p = reinterpret_cast<const unsigned char *>(Window(n));        \
        pos_ += n;                                                                 \
        return type(conv<n>(p));                                                   \
    }

NIMBREL_READ_NUMBER(ReadU16LE, std::uint16_t, 2, fromLE)
NIMBREL_READ_NUMBER(ReadU16BE, std::uint16_t, 2, fromBE)
NIMBREL_READ_NUMBER(ReadU32LE, std::uint32_t, 4, fromLE)
NIMBREL_READ_NUMBER(ReadU32BE, std::uint32_t, 4, fromBE)
NIMBREL_READ_NUMBER(ReadU64LE, std::uint64_t, 8, fromLE)
NIMBREL_READ_NUMBER(ReadU64BE, std::uint64_t, 8, fromBE)

#undef NIMBREL_READ_NUMBER

TByteReader TByteReader::SubView(std::int64_t count)
{
    if (count < 0 || count > Remaining())
        throw EMetaReadError();
    return SubViewAvailable(count);
}

TByteReader TByteReader::SubViewAvailable(std::int64_t count)
{
    const std::int64_t n = std::clamp<std::int64_t>(count, 0, Remaining());
    TByteReader view;
    if (!file_) {
        view.owner_ = owner_;
        view.data_ = data_ + pos_;
        view.size_ = n;
        pos_ += n;
        return view;
    }
    if (n > MaxBlockSize)
        throw EMetaReadError("Block too large");
    // A block of a file is loaded once and then read from memory.
    if (n > 0 && pos_ >= bufStart_ && pos_ + n <= bufStart_ + buf_.size()) {
        view.owner_ = std::make_shared<const QByteArray>(buf_.mid(qsizetype(pos_ - bufStart_), qsizetype(n)));
        pos_ += n;
    } else {
        view.owner_ = std::make_shared<const QByteArray>(ReadBytes(n));
        if (view.owner_->size() != n)
            throw EMetaReadError();
    }
    view.data_ = view.owner_->constData();
    view.size_ = view.owner_->size();
    return view;
}
