/*
 * Reads the directory at the start of an icon or cursor file and stores the image count and two
 * sizes; the images themselves are not opened.
 */
#include "metadata/icometa.h"

#include "metadata/ByteReader.h"

void TIcoMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    if (Stream.Remaining() < 4)
        return;
    const std::uint16_t reserved = Stream.ReadU16LE();
    const std::uint16_t type = Stream.ReadU16LE();
    if (reserved != 0 || (type != 1 && type != 2))
        return;
    const std::uint16_t count = Stream.ReadU16LE();
    int largeW = 0, largeH = 0, smallW = 0, smallH = 0;
    for (int i = 0; i < count; ++i) {
        int w = Stream.ReadU8();
        int h = Stream.ReadU8();
        // The rest of the 16-byte directory entry.
        Stream.Skip(14);
        // A size byte cannot hold 256, so the format writes it as 0.
        if (w == 0)
            w = 256;
        if (h == 0)
            h = 256;
        if (i == 0 || w > largeW || h > largeH) {
            largeW = w;
            largeH = h;
        }
        // The first entry has to seed the pair, since no size is below the initial 0.
        if (i == 0 || w < smallW || h < smallH) {
            smallW = w;
            smallH = h;
        }
    }
    AddIntValue(QStringLiteral("ImageCount"), count);
    AddIntValue(QStringLiteral("ImageWidth"), largeW);
    AddIntValue(QStringLiteral("ImageHeight"), largeH);
    AddIntValue(QStringLiteral("SmallestImageWidth"), smallW);
    AddIntValue(QStringLiteral("SmallestImageHeight"), smallH);
}
