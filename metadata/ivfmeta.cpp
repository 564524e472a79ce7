#include "metadata/ivfmeta.h"

#include "metadata/ByteReader.h"

#include <cmath>
#include <limits>

void TIvfMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    unsigned char head[8];
    if (Stream.Read(head, 8) != 8 || QByteArrayView(reinterpret_cast<const char *>(head), 4) != "DKIF")
        return;
    const int headerLength = head[6] | (head[7] << 8);
    if (headerLength < 32)
        return;
    Stream.Skip(4);  // codec code
    AddIntValue(QStringLiteral("ImageWidth"), Stream.ReadU16LE());
    AddIntValue(QStringLiteral("ImageHeight"), Stream.ReadU16LE());
    const std::uint32_t rate = Stream.ReadU32LE();
    const std::uint32_t scale = Stream.ReadU32LE();
    if (scale == 0)
        return;
    // A rate above what a 32-bit number holds is no frame rate of a real file.
    const double fps = std::nearbyint(double(rate) / double(scale));
    if (fps <= double(std::numeric_limits<std::int32_t>::max()))
        AddIntValue(QStringLiteral("FrameRate"), std::int32_t(fps));
}
