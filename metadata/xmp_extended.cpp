#include "metadata/xmp_extended.h"

#include "metadata/ByteReader.h"
#include "metadata/xmp.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cstring>

void TXmpExtended::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    // GUID (32), full length (4), offset (4).
    if (Stream.Remaining() < 40)
        return;
    if (++FChunks > MaxChunks) {
        FOverflow = true;
        return;
    }
    const QByteArray guid = Stream.ReadBytes(32);
    const std::int64_t fullLength = Stream.ReadU32BE();
    const std::int64_t offset = Stream.ReadU32BE();
    if (fullLength > MaxFullLength) {
        FOverflow = true;
        return;
    }
    const std::int64_t size = Stream.Remaining();
    FChunkBytes += size;
    if (FChunkBytes > MaxChunkBytes) {
        FOverflow = true;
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
    Stream.ReadExact(Buffer.data() + offset, n);
}

void TXmpExtended::Finish()
{
    if (FOverflow || Guid.isEmpty())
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
