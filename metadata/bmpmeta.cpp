#include "metadata/bmpmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"

void TBmpMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    if (ReadRawString(Stream, 2) != "BM")
        return;
    Stream.Skip(12);
    const std::uint32_t headerSize = Stream.ReadU32LE();
    std::int64_t width, height;
    // Only the OS/2 1.x core header has 16-bit sizes; the OS/2 2.x headers
    // (16 and 64 bytes) hold 32-bit ones like the Windows headers.
    if (headerSize == 12) {
        width = Stream.ReadU16LE();
        height = Stream.ReadU16LE();
    } else {
        width = std::int32_t(Stream.ReadU32LE());
        height = std::int32_t(Stream.ReadU32LE());  // negative for a top-down bitmap
    }
    Values.AddValue(QStringLiteral("ImageWidth"), QString::number(width));
    Values.AddValue(QStringLiteral("ImageHeight"), QString::number(height));
}
