#include "metadata/xmp_extended.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

#include "metadata/ByteReader.h"
#include "metadata/xmp.h"

void TXmpExtended::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    // GUID (32), full length (4), offset (4).
    if (stream.Remaining() < 40)
        return;
    if (++chunks_ > MaxChunks) {
        overflow_ = true;
        return;
    }
    const QByteArray guid = stream.ReadBytes(32);
    const std::int64_t fullLength = stream.ReadU32BE();
    const std::int64_t offset = stream.ReadU32BE();
    if (fullLength > MaxFullLength) {
        overflow_ = true;
        return;
    }
    const std::int64_t size = stream.Remaining();
    chunkBytes_ += size;
    if (chunkBytes_ > MaxChunkBytes) {
        overflow_ = true;
        return;
    }

    Guid = guid;
    // A chunk of another packet (a different length) resizes the buffer;
    // its digest then cannot match and nothing is stored.
    if (Buffer.size() != fullLength) {
        const qsizetype old = Buffer.size();
        Buffer.resize(qsizetype(fullLength));
        if (fullLength > old)
            std::memset(Buffer.data() + old, 0, size_t(fullLength - old));
    }
    if (offset >= fullLength)
        return;
    // Bytes that would fall beyond the full length are dropped.
    const std::int64_t n = std::min(size, fullLength - offset);
    stream.ReadExact(Buffer.data() + offset, n);
}

void TXmpExtended::Finish()
{
    if (overflow_ || Guid.isEmpty())
        return;
    const QByteArray digest = QCryptographicHash::hash(Buffer, QCryptographicHash::Md5).toHex();
    if (digest.compare(Guid, Qt::CaseInsensitive) != 0)
        return;
    TXmp packet;
    packet.SetFileTypes(FileTypes);
    packet.ParseXmp(QString::fromUtf8(Buffer));
    for (const auto &[key, value] : packet.Values)
        Values.AddValue(key, value);
    Buffer.clear();
}
