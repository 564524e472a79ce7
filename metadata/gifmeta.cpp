/*
 * Reads the GIF header and, for version 89a, walks the blocks that follow to count frames, sum
 * delays and collect an XMP packet. ReadBlocks drives the walk and calls the two extension
 * readers, which consume only part of their extension and leave the rest, down to the closing zero
 * byte, to the walk. The totals gather in FrameCount and DelayTime and are stored after the walk
 * returns.
 */
#include "metadata/gifmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exif.h"
#include "metadata/xmp.h"

#include <algorithm>
#include <limits>

namespace {

// The low three bits give the table size as a power of two, at 3 bytes a colour: bits of 0 mean 2
// colours and 6 bytes, bits of 7 mean 256 colours and 768 bytes.
std::int64_t ColorTableSize(std::uint8_t Flags)
{
    return 3 * (std::int64_t(1) << ((Flags & 7) + 1));
}

// A wrong size means the fixed fields cannot be located, so the read ends with an exception.
void CheckExtensionSize(std::uint8_t Got, int Expected)
{
    if (Got != Expected)
        throw EMetaDataError(
            QStringLiteral("Error reading extension size. Expected %1 but got %2").arg(Expected).arg(Got));
}

// The sum is formed in 64 bits, so it stops at the 32-bit maximum and does not wrap to a small
// number.
std::uint32_t AddSaturated(std::uint32_t A, std::uint32_t B)
{
    const std::uint64_t s = std::uint64_t(A) + B;
    return std::uint32_t(std::min<std::uint64_t>(s, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

// The blocks are walked straight from the stream (it is buffered) rather
// than from a copy of the whole file, so a large animation costs no memory.
void TGifMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    const QByteArray sig = ReadRawString(Stream, 3);
    const QByteArray version = ReadRawString(Stream, 3);
    if (sig != "GIF" || (version != "87a" && version != "89a"))
        return;
    Values.AddValue(QStringLiteral("GIFVersion"), QString::fromLatin1(version));

    const std::uint16_t width = Stream.ReadU16LE();
    const std::uint16_t height = Stream.ReadU16LE();
    const std::uint8_t flags = Stream.ReadU8();
    Stream.Skip(2);
    Values.AddValue(QStringLiteral("ImageWidth"), QString::number(width));
    Values.AddValue(QStringLiteral("ImageHeight"), QString::number(height));
    Values.AddValue(QStringLiteral("HasColorMap"), (flags & 0x80) ? QStringLiteral("1") : QStringLiteral("0"));
    if (flags & 0x80)
        Stream.Skip(ColorTableSize(flags));

    // Version 87a has no graphic control extensions, so it gets no frame count or duration.
    if (version != "89a")
        return;
    ReadBlocks(Stream);
    Values.AddValue(QStringLiteral("FrameCount"), QString::number(FrameCount));
    Values.AddValue(QStringLiteral("Duration"), TExif::FormatFloat(DelayTime / 100.0));
}

// Every pass consumes at least one byte, so the walk ends by the stream's end.
void TGifMeta::ReadBlocks(TByteReader &Stream)
{
    // True where a block identifier is due, false inside a chain of sub-blocks, where the same
    // byte is a length.
    bool expectBlock = true;
    while (!Stream.AtEnd()) {
        const std::uint8_t b = Stream.ReadU8();
        if (b == 0) {
            expectBlock = true;
        } else if (!expectBlock) {
            // b is a sub-block length here: pass its data and land on the next length or the
            // closing zero.
            Stream.Skip(b);
        } else if (b == 0x21) {
            const std::uint8_t label = Stream.ReadU8();
            if (label == 0xF9)
                ReadGraphicControl(Stream);
            else if (label == 0xFF)
                ReadApplication(Stream);
            // Extensions with other labels need no reader: their sub-blocks are skipped from here
            // by length.
            expectBlock = false;
        } else if (b == 0x2C) {
            // Passes the frame's position and size; the flags after them tell whether a local
            // colour table follows.
            Stream.Skip(8);
            const std::uint8_t flags = Stream.ReadU8();
            if (flags & 0x80)
                Stream.Skip(ColorTableSize(flags));
            // The LZW minimum code size stands before the image data sub-blocks.
            Stream.Skip(1);
            expectBlock = false;
        } else if (b == 0x3B) {
            break;
        } else {
            throw EMetaDataError(QStringLiteral("Unknown BlockIdentifier: 0x")
                + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0')));
        }
    }
}

void TGifMeta::ReadGraphicControl(TByteReader &Stream)
{
    CheckExtensionSize(Stream.ReadU8(), 4);
    Stream.Skip(1);
    const std::uint16_t delay = Stream.ReadU16LE();
    Stream.Skip(1);
    FrameCount = AddSaturated(FrameCount, 1);
    if (delay != 0)
        DelayTime = AddSaturated(DelayTime, delay);
}

void TGifMeta::ReadApplication(TByteReader &Stream)
{
    CheckExtensionSize(Stream.ReadU8(), 11);
    const QByteArray id = ReadRawString(Stream, 11);
    if (id != "XMP DataXMP")
        return;
    // The packet is stored raw; its "sub-block lengths" are its own bytes,
    // and the trailer after it leads every such walk to a zero byte, which
    // is left for the block walk.
    QByteArray packet;
    bool tooLarge = false;
    while (!Stream.AtEnd()) {
        const QByteArrayView head = Stream.Peek(1);
        const auto n = std::uint8_t(head[0]);
        if (n == 0)
            break;
        // Once over the limit, the rest is still stepped through, so that the block walk resumes
        // at the right byte.
        if (tooLarge || packet.size() + 1 + n > MaxXmpSize) {
            tooLarge = true;
            Stream.Skip(1 + std::int64_t(n));
            continue;
        }
        // The length byte is fetched along with its data because it is a character of the packet
        // too.
        const QByteArray bytes = Stream.ReadBytes(1 + std::int64_t(n));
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
