/*
 * Checks for the start code 00 00 01 B3 and unpacks the four bytes after it; a file that starts
 * otherwise stores nothing.
 */
#include "metadata/mpegmeta.h"

#include "metadata/ByteReader.h"

QString TMpegMeta::FrameRateText(int Code)
{
    static const char *const rates[] = {"", "23.976", "24", "25", "29.97", "30", "50", "59.94", "60"};
    if (Code < 0 || Code > 8)
        return {};
    return QString::fromLatin1(rates[Code]);
}

void TMpegMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    unsigned char sig[4];
    if (Stream.Read(sig, 4) != 4 || sig[0] != 0 || sig[1] != 0 || sig[2] != 1 || sig[3] != 0xB3)
        return;
    unsigned char b[4];
    Stream.ReadExact(b, 4);
    // Width and height take 12 bits each and share b[1]: 2D 01 E0 gives 0x2D0 = 720 and 0x1E0 =
    // 480.
    AddIntValue(QStringLiteral("ImageWidth"), (b[0] << 4) | (b[1] >> 4));
    AddIntValue(QStringLiteral("ImageHeight"), ((b[1] & 0x0F) << 8) | b[2]);
    AddValue(QStringLiteral("FrameRate"), FrameRateText(b[3] & 0x0F));
}
