#include "metadata/pngmeta.h"

#include <cmath>
#include <limits>

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exif.h"
#include "metadata/xmp.h"

namespace {

QString colorTypeText(int v)
{
    switch (v) {
    case 0: return QStringLiteral("Grayscale");
    case 2: return QStringLiteral("RGB");
    case 3: return QStringLiteral("Palette");
    case 4: return QStringLiteral("Grayscale with Alpha");
    case 6: return QStringLiteral("RGB with Alpha");
    default: return QString::number(v);
    }
}

QString namedOrNumber(int v, int named, const char *text)
{
    return v == named ? QString::fromLatin1(text) : QString::number(v);
}

const QByteArray kXmpKeyword = "XML:com.adobe.xmp";

} // namespace

void TPngMeta::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    AnimationTime = 0;
    if (stream.Remaining() < 8)
        return;
    const QByteArray sig = ReadRawString(stream, 8);
    if (!sig.startsWith("\x89PNG"))
        return;
    for (std::int64_t n = 0; n < MaxChunks && ReadChunk(stream); ++n) {
    }
    if (AnimationTime > 0)
        AddValue(QStringLiteral("Duration"), TExif::FormatFloat(AnimationTime / 1000.0));
}

bool TPngMeta::ReadChunk(TByteReader &stream)
{
    const std::uint32_t length = stream.ReadU32BE();
    const QByteArray type = ReadRawString(stream, 4);
    if (type.size() != 4)
        throw EMetaReadError();
    const std::int64_t dataStart = stream.Position();
    // Every chunk ends where its length says, whatever the fields read from
    // it: a length that lies can then neither move the walk backwards nor
    // make it read the next chunk's bytes as this one's.
    const std::int64_t chunkEnd = dataStart + std::int64_t(length) + 4;

    if (type == "IHDR") {
        Values.AddValue(QStringLiteral("ImageWidth"), QString::number(stream.ReadU32BE()));
        Values.AddValue(QStringLiteral("ImageHeight"), QString::number(stream.ReadU32BE()));
        const int depth = stream.ReadU8();
        const int color = stream.ReadU8();
        const int compression = stream.ReadU8();
        const int filter = stream.ReadU8();
        const int interlace = stream.ReadU8();
        Values.AddValue(QStringLiteral("BitDepth"), QString::number(depth));
        Values.AddValue(QStringLiteral("ColorType"), colorTypeText(color));
        Values.AddValue(QStringLiteral("Compression"), namedOrNumber(compression, 0, "Deflate/Inflate"));
        Values.AddValue(QStringLiteral("Filter"), namedOrNumber(filter, 0, "Adaptive"));
        Values.AddValue(QStringLiteral("Interlace"),
                        interlace == 1 ? QStringLiteral("Adam7 Interlace")
                                       : namedOrNumber(interlace, 0, "Noninterlaced"));
    } else if (type == "iTXt" && stream.Remaining() > 26) {
        // Only an uncompressed chunk without language tag or translated
        // keyword holds the packet as plain text at this position.
        const QByteArray keyword = ReadRawString(stream, 17);
        if (keyword == kXmpKeyword && length >= 22) {
            StreamSkip(stream, 5);
            TByteReader block = stream.SubView(std::int64_t(length) - 22);
            Children.GetOrAdd<TXmp>(2)->ReadFromStream(block);
        }
    } else if (type == "eXIf") {
        TByteReader block = stream.SubView(length);
        Children.GetOrAdd<TExif>(4)->ReadFromStream(block);
    } else if (type == "acTL") {
        const std::uint32_t frames = stream.ReadU32BE();
        const std::uint32_t plays = stream.ReadU32BE();
        Values.AddValue(QStringLiteral("FrameCount"), QString::number(frames));
        Values.AddValue(QStringLiteral("Plays"), plays == 0 ? QStringLiteral("infinite") : QString::number(plays));
    } else if (type == "fcTL") {
        stream.Skip(20);
        const std::uint16_t num = stream.ReadU16BE();
        std::uint16_t den = stream.ReadU16BE();
        stream.Skip(2);
        if (num != 0) {
            if (den == 0)
                den = 100;
            // nearbyint rounds halves to the even neighbour.
            const double ms = std::nearbyint(double(num) / double(den) * 1000.0);
            if (ms > 1) {
                const std::uint64_t sum = std::uint64_t(AnimationTime) + std::uint64_t(ms);
                AnimationTime = std::uint32_t(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
            }
        }
    } else if (type == "IEND") {
        return false;
    }
    stream.Seek(chunkEnd);
    return stream.Position() <= stream.Size() - 12;
}
