#include "metadata/gifmeta.h"

#include <algorithm>
#include <limits>

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exif.h"
#include "metadata/xmp.h"

namespace {

std::int64_t colorTableSize(std::uint8_t flags)
{
    return 3 * (std::int64_t(1) << ((flags & 7) + 1));
}

void checkExtensionSize(std::uint8_t got, int expected)
{
    if (got != expected)
        throw EMetaDataError(QStringLiteral("Error reading extension size. Expected %1 but got %2")
                                 .arg(expected)
                                 .arg(got));
}

std::uint32_t addSaturated(std::uint32_t a, std::uint32_t b)
{
    const std::uint64_t s = std::uint64_t(a) + b;
    return std::uint32_t(std::min<std::uint64_t>(s, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace

// The blocks are walked straight from the stream (it is buffered) rather
// than from a copy of the whole file, so a large animation costs no memory.
void TGifMeta::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    const QByteArray sig = ReadRawString(stream, 3);
    const QByteArray version = ReadRawString(stream, 3);
    if (sig != "GIF" || (version != "87a" && version != "89a"))
        return;
    Values.AddValue(QStringLiteral("GIFVersion"), QString::fromLatin1(version));

    const std::uint16_t width = stream.ReadU16LE();
    const std::uint16_t height = stream.ReadU16LE();
    const std::uint8_t flags = stream.ReadU8();
    stream.Skip(2);
    Values.AddValue(QStringLiteral("ImageWidth"), QString::number(width));
    Values.AddValue(QStringLiteral("ImageHeight"), QString::number(height));
    Values.AddValue(QStringLiteral("HasColorMap"), (flags & 0x80) ? QStringLiteral("1") : QStringLiteral("0"));
    if (flags & 0x80)
        stream.Skip(colorTableSize(flags));

    if (version != "89a")
        return;
    ReadBlocks(stream);
    Values.AddValue(QStringLiteral("FrameCount"), QString::number(FrameCount));
    Values.AddValue(QStringLiteral("Duration"), TExif::FormatFloat(DelayTime / 100.0));
}

// Every pass consumes at least one byte, so the walk ends by the stream's end.
void TGifMeta::ReadBlocks(TByteReader &stream)
{
    bool expectBlock = true;
    while (!stream.AtEnd()) {
        const std::uint8_t b = stream.ReadU8();
        if (b == 0) {
            expectBlock = true;
        } else if (!expectBlock) {
            stream.Skip(b);
        } else if (b == 0x21) {
            const std::uint8_t label = stream.ReadU8();
            if (label == 0xF9)
                ReadGraphicControl(stream);
            else if (label == 0xFF)
                ReadApplication(stream);
            expectBlock = false;
        } else if (b == 0x2C) {
            stream.Skip(8);
            const std::uint8_t flags = stream.ReadU8();
            if (flags & 0x80)
                stream.Skip(colorTableSize(flags));
            stream.Skip(1);
            expectBlock = false;
        } else if (b == 0x3B) {
            break;
        } else {
            throw EMetaDataError(QStringLiteral("Unknown BlockIdentifier: 0x")
                                 + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0')));
        }
    }
}

void TGifMeta::ReadGraphicControl(TByteReader &stream)
{
    checkExtensionSize(stream.ReadU8(), 4);
    stream.Skip(1);
    const std::uint16_t delay = stream.ReadU16LE();
    stream.Skip(1);
    FrameCount = addSaturated(FrameCount, 1);
    if (delay != 0)
        DelayTime = addSaturated(DelayTime, delay);
}

void TGifMeta::ReadApplication(TByteReader &stream)
{
    checkExtensionSize(stream.ReadU8(), 11);
    const QByteArray id = ReadRawString(stream, 11);
    if (id != "XMP DataXMP")
        return;
    // The packet is stored raw; its "sub-block lengths" are its own bytes,
    // and the trailer after it leads every such walk to a zero byte, which
    // is left for the block walk.
    QByteArray packet;
    bool tooLarge = false;
    while (!stream.AtEnd()) {
        const QByteArrayView head = stream.Peek(1);
        const auto n = std::uint8_t(head[0]);
        if (n == 0)
            break;
        if (tooLarge || packet.size() + 1 + n > MaxXmpSize) {
            tooLarge = true;
            stream.Skip(1 + std::int64_t(n));
            continue;
        }
        const QByteArray bytes = stream.ReadBytes(1 + std::int64_t(n));
        if (bytes.size() != 1 + n)
            throw EMetaReadError();
        packet += bytes;
    }
    if (tooLarge)
        packet.clear();
    if (!packet.isEmpty()) {
        TByteReader block = TByteReader::FromBytes(packet);
        Children.GetOrAdd<TXmp>(2)->ReadFromStream(block);
    }
}
