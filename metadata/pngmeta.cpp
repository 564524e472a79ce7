/*
 * Walks the chunks of a PNG file and turns the known ones into values or hands their data to child
 * readers. After the signature test, one call per chunk reads the length and type, handles the
 * data and moves to the end the length gives. Frame delays add up in AnimationTime over the whole
 * walk, so the duration can be stored only once the last chunk has been read.
 */
#include "metadata/pngmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exif.h"
#include "metadata/xmp.h"

#include <cmath>
#include <limits>

namespace {

QString ColorTypeText(int V)
{
    switch (V) {
    case 0: return QStringLiteral("Grayscale");
    case 2: return QStringLiteral("RGB");
    case 3: return QStringLiteral("Palette");
    case 4: return QStringLiteral("Grayscale with Alpha");
    case 6: return QStringLiteral("RGB with Alpha");
    default: return QString::number(V);
    }
}

// Gives the text for the one value that has a name and the plain number for others, so an unknown
// method still shows up in the metadata.
QString NamedOrNumber(int V, int Named, const char *Text)
{
    return V == Named ? QString::fromLatin1(Text) : QString::number(V);
}

const QByteArray XmpKeyword = "XML:com.adobe.xmp";

}  // namespace

void TPngMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    // The sum belongs to one file; without the reset a reader used twice would add the second
    // animation to the first.
    AnimationTime = 0;
    if (Stream.Remaining() < 8)
        return;
    const QByteArray sig = ReadRawString(Stream, 8);
    if (!sig.startsWith("\x89PNG"))
        return;
    for (std::int64_t n = 0; n < MaxChunks && ReadChunk(Stream); ++n) { }
    // A still image leaves the sum at 0 and gets no duration. The sum is in milliseconds, so 2500
    // is stored as 2.5 seconds.
    if (AnimationTime > 0)
        AddValue(QStringLiteral("Duration"), TExif::FormatFloat(AnimationTime / 1000.0));
}

bool TPngMeta::ReadChunk(TByteReader &Stream)
{
    const std::uint32_t length = Stream.ReadU32BE();
    const QByteArray type = ReadRawString(Stream, 4);
    // Fewer than four bytes mean that the file ends inside a chunk header.
    if (type.size() != 4)
        throw EMetaReadError();
    const std::int64_t dataStart = Stream.Position();
    // Every chunk ends where its length says, whatever the fields read from
    // it: a length that lies can then neither move the walk backwards nor
    // make it read the next chunk's bytes as this one's.
    const std::int64_t chunkEnd = dataStart + std::int64_t(length) + 4;

    if (type == "IHDR") {
        Values.AddValue(QStringLiteral("ImageWidth"), QString::number(Stream.ReadU32BE()));
        Values.AddValue(QStringLiteral("ImageHeight"), QString::number(Stream.ReadU32BE()));
        const int depth = Stream.ReadU8();
        const int color = Stream.ReadU8();
        const int compression = Stream.ReadU8();
        const int filter = Stream.ReadU8();
        const int interlace = Stream.ReadU8();
        Values.AddValue(QStringLiteral("BitDepth"), QString::number(depth));
        Values.AddValue(QStringLiteral("ColorType"), ColorTypeText(color));
        Values.AddValue(QStringLiteral("Compression"), NamedOrNumber(compression, 0, "Deflate/Inflate"));
        Values.AddValue(QStringLiteral("Filter"), NamedOrNumber(filter, 0, "Adaptive"));
        Values.AddValue(QStringLiteral("Interlace"),
            interlace == 1 ? QStringLiteral("Adam7 Interlace") : NamedOrNumber(interlace, 0, "Noninterlaced"));
    } else if (type == "iTXt" && Stream.Remaining() > 26) {
        // Only an uncompressed chunk without language tag or translated
        // keyword holds the packet as plain text at this position.
        const QByteArray keyword = ReadRawString(Stream, 17);
        // 22 is the 17-byte keyword plus the 5 bytes skipped next: its terminating zero, the
        // compression flag and method, and two empty texts, each a single zero. A chunk of length
        // 1022 thus holds a packet of 1000 bytes.
        if (keyword == XmpKeyword && length >= 22) {
            StreamSkip(Stream, 5);
            TByteReader block = Stream.SubView(std::int64_t(length) - 22);
            Children.GetOrAdd<TXmp>(2)->ReadFromStream(block);
        }
    } else if (type == "eXIf") {
        TByteReader block = Stream.SubView(length);
        Children.GetOrAdd<TExif>(4)->ReadFromStream(block);
    } else if (type == "acTL") {
        const std::uint32_t frames = Stream.ReadU32BE();
        const std::uint32_t plays = Stream.ReadU32BE();
        Values.AddValue(QStringLiteral("FrameCount"), QString::number(frames));
        Values.AddValue(QStringLiteral("Plays"), plays == 0 ? QStringLiteral("infinite") : QString::number(plays));
    } else if (type == "fcTL") {
        // Passes over the sequence number, width, height and the two offsets of the frame, four
        // bytes each, to reach the delay fraction.
        Stream.Skip(20);
        const std::uint16_t num = Stream.ReadU16BE();
        std::uint16_t den = Stream.ReadU16BE();
        Stream.Skip(2);
        // The delay is num/den seconds, and a denominator of 0 counts as 100: 5/0 becomes 50 ms,
        // 1/10 becomes 100 ms.
        if (num != 0) {
            if (den == 0)
                den = 100;
            // nearbyint rounds halves to the even neighbour.
            const double ms = std::nearbyint(double(num) / double(den) * 1000.0);
            if (ms > 1) {
                // Added in 64 bits, as a 32-bit sum could wrap before it is compared with the
                // limit.
                const std::uint64_t sum = std::uint64_t(AnimationTime) + std::uint64_t(ms);
                AnimationTime = std::uint32_t(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
            }
        }
    } else if (type == "IEND") {
        return false;
    }
    Stream.Seek(chunkEnd);
    // The smallest chunk takes 12 bytes: length, type and checksum, with no data between them.
    return Stream.Position() <= Stream.Size() - 12;
}
