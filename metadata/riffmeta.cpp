/*
 * Reads RIFF containers (AVI, WAVE, WEBP) as a walk over little-endian chunks and stores sizes,
 * formats, durations and INFO texts as key/value pairs. ReadFromStream checks the 12-byte header,
 * then ReadChunk dispatches on each four-byte identifier, and ReadList calls it again for nested
 * lists. Some handlers depend on state left by earlier chunks: a stream format is read according
 * to the preceding stream header, and a WAVE duration needs the format chunk, sometimes also the
 * sample count, before the data chunk. XMP and EXIF blocks go to child readers.
 */
#include "metadata/riffmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exif.h"
#include "metadata/xmp.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace {

// Chunk identifier to key name of the INFO texts; built on first use.
const QHash<QByteArray, QString> &InfoTags()
{
    static const QHash<QByteArray, QString> map = {
        {"IGNR", QStringLiteral("Genre")},
        {"IART", QStringLiteral("Artist")},
        {"ICOP", QStringLiteral("Copyright")},
        {"etim", QStringLiteral("TimeCreated")},
        {"ICRD", QStringLiteral("DateCreated")},
        {"INAM", QStringLiteral("Title")},
        {"IPRD", QStringLiteral("Product")},
        {"ISBJ", QStringLiteral("Subject")},
        {"ecor", QStringLiteral("Make")},
        {"ISFT", QStringLiteral("Software")},
        {"ISRC", QStringLiteral("Source")},
        {"TITL", QStringLiteral("Title")},
        {"emdl", QStringLiteral("Model")},
    };
    return map;
}

// Removes characters up to 32 at both ends (zero bytes included, which
// QString::trimmed keeps).
QString TrimControl(const QString &S)
{
    // A text made up only of such characters leaves b equal to e, so the result is empty.
    qsizetype b = 0, e = S.size();
    while (b < e && S[b].unicode() <= 32)
        ++b;
    while (e > b && S[e - 1].unicode() <= 32)
        --e;
    return S.mid(b, e - b);
}

// Nearest whole number, a half to the even neighbour; -1 when the value is
// not finite or out of range, so it never becomes a stored number.
std::int64_t RoundEven(double V)
{
    // The range test comes before the cast because converting a NaN or an oversized double to an
    // integer is undefined. Callers may therefore pass a negative value to mean "unknown".
    if (!std::isfinite(V) || V < 0 || V > double(std::numeric_limits<std::int32_t>::max()))
        return -1;
    // nearbyint follows the current rounding mode, which by default sends halves to even: 2.5
    // gives 2 and 3.5 gives 4.
    return std::int64_t(std::nearbyint(V));
}

std::uint32_t Read24Le(TByteReader &S)
{
    // Separate declarators are evaluated left to right, which fixes the byte order. Merging the
    // three reads into one expression would leave their order unspecified.
    const std::uint32_t a = S.ReadU8(), b = S.ReadU8(), c = S.ReadU8();
    return a | (b << 8) | (c << 16);
}

}  // namespace

// Several codes share one name, and a code not listed gives a null string.
QString TRiffMeta::AudioFormatName(std::uint16_t Code)
{
    switch (Code) {
    case 0x0001: return QStringLiteral("PCM");
    case 0x0003: return QStringLiteral("IEEE float");
    case 0x0006: return QStringLiteral("ALAW");
    case 0x0007: return QStringLiteral("MULAW");
    case 0x0050:
    case 0x0055: return QStringLiteral("MP3");
    case 0x2000:
    case 0x3326:
    case 0x706D: return QStringLiteral("AC-3");
    case 0x0160:
    case 0x0161:
    case 0x0162:
    case 0x0163: return QStringLiteral("WMA");
    case 0x2001: return QStringLiteral("DTS");
    case 0xFFFE: return QStringLiteral("Extensible");
    default: return {};
    }
}

void TRiffMeta::AddNumber(const QString &Key, std::uint64_t Value)
{
    // Unsigned header numbers keep their value; a 32-bit signed store would
    // show large ones negative.
    if (Value != 0)
        AddValue(Key, QString::number(Value));
}

void TRiffMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    if (!CheckHeader(Stream))
        return;
    InfoTags();
    // The walk is bounded by the real stream size; the length field in the RIFF header is not
    // consulted.
    const std::int64_t end = Stream.Size();
    while (end - Stream.Position() >= 8)
        if (!ReadChunk(Stream, end, 0))
            break;
}

bool TRiffMeta::CheckHeader(TByteReader &Stream)
{
    unsigned char sig[12];
    if (Stream.Read(sig, 12) != 12)
        return false;
    if (QByteArrayView(reinterpret_cast<const char *>(sig), 4) != "RIFF")
        return false;
    // Trimming lets the four-byte form "AVI " match "AVI". The 12 bytes consumed here leave the
    // stream at the first chunk.
    const QByteArray form = QByteArray(reinterpret_cast<const char *>(sig + 8), 4).trimmed();
    return form == "AVI" || form == "WAVE" || form == "WEBP";
}

// Returns false to end the enclosing loop: when the chunk budget is spent, the identifier is cut
// short, or the chunk would reach beyond End. Unknown identifiers are passed over and still return
// true.
bool TRiffMeta::ReadChunk(TByteReader &Stream, std::int64_t End, int Depth)
{
    if (++FChunks > MaxChunks)
        return false;
    const QByteArray id = ReadRawString(Stream, 4);
    const std::uint32_t size = Stream.ReadU32LE();
    const std::int64_t chunkEnd = Stream.Position() + std::int64_t(size);
    if (id.size() != 4 || chunkEnd > End)
        return false;

    // Text identifiers are matched at every nesting level, not only within an INFO list.
    const auto info = InfoTags().constFind(id);
    if (info != InfoTags().cend()) {
        AddValue(*info, TrimControl(ReadSysCPString(Stream, size)));
    } else if (id == "LIST") {
        ReadList(Stream, size, chunkEnd, Depth);
    } else if (id == "avih") {
        ReadAviHeader(Stream, size);
    } else if (id == "strh") {
        ReadStreamHeader(Stream, size);
    } else if (id == "strf") {
        ReadStreamFormat(Stream, size);
    } else if (id == "fmt ") {
        ReadWaveFormat(Stream, size);
    } else if (id == "fact") {
        if (size >= 4)
            SampleCount = Stream.ReadU32LE();
    } else if (id == "data") {
        // Only the declared size is needed for the duration, so the samples themselves are not
        // read.
        ReadData(size);
    } else if (id == "_PMX" || id == "XMP " || id == "XMP_" || id == "aXML" || id == "iXML") {
        // A block too large to hold is skipped; the rest of the file is still read.
        if (size <= TByteReader::MaxBlockSize) {
            TByteReader block = Stream.SubView(size);
            Children.GetOrAdd<TXmp>(2)->ReadFromStream(block);
        }
    } else if (id == "EXIF") {
        if (size <= TByteReader::MaxBlockSize) {
            TByteReader block = Stream.SubView(size);
            Children.GetOrAdd<TExif>(4)->ReadFromStream(block);
        }
    } else if (id == "VP8X") {
        ReadVp8x(Stream, size);
    } else if (id == "VP8 ") {
        ReadVp8(Stream, size);
    } else if (id == "VP8L") {
        ReadVp8l(Stream, size);
    }

    // Seeking to the computed end lets handlers return early or read only part of a chunk without
    // putting the walk out of step.
    Stream.Seek(chunkEnd);
    // The pad byte after an odd size; it may be missing at the very end.
    if ((size & 1) != 0 && chunkEnd < End)
        Stream.Skip(1);
    return true;
}

void TRiffMeta::ReadList(TByteReader &Stream, std::uint32_t Size, std::int64_t ChunkEnd, int Depth)
{
    // The size includes the four-byte list type, so a list of 4 bytes or fewer has no children.
    if (Size <= 4)
        return;
    const QByteArray type = ReadRawString(Stream, 4);
    // The media data is never read; too deep a nesting is no real file.
    if (type == "movi" || Depth + 1 >= MaxDepth)
        return;
    while (ChunkEnd - Stream.Position() >= 8)
        if (!ReadChunk(Stream, ChunkEnd, Depth + 1))
            break;
}

void TRiffMeta::ReadAviHeader(TByteReader &Stream, std::uint32_t Size)
{
    if (Size < 40)
        return;
    // Width and height lie at offsets 32 and 36, hence the 40-byte minimum.
    Stream.Skip(32);
    AddNumber(QStringLiteral("ImageWidth"), Stream.ReadU32LE());
    AddNumber(QStringLiteral("ImageHeight"), Stream.ReadU32LE());
}

void TRiffMeta::ReadStreamHeader(TByteReader &Stream, std::uint32_t Size)
{
    if (Size < 4)
        return;
    // Set before the size check because ReadStreamFormat uses it to tell whether the next "strf"
    // describes audio.
    StreamType = QString::fromLatin1(ReadRawString(Stream, 4));
    if (StreamType != u"vids" || Size < 56)
        return;
    const QByteArray handler = ReadRawString(Stream, 4);
    Stream.Skip(12);
    const std::uint32_t scale = Stream.ReadU32LE();
    const std::uint32_t rate = Stream.ReadU32LE();
    Stream.Skip(4);
    const std::uint32_t length = Stream.ReadU32LE();
    AddValue(QStringLiteral("Codec"), QString::fromLatin1(handler));
    if (scale == 0)
        return;
    // The rate is a fraction: 30000 / 1001 is about 29.97 and is stored as 30. The duration below
    // divides by this rounded value, so 900 frames give 30 seconds.
    const std::int64_t fps = RoundEven(double(rate) / double(scale));
    if (fps > 0) {
        AddNumber(QStringLiteral("FrameRate"), std::uint64_t(fps));
        const std::int64_t duration = RoundEven(double(length) / double(fps));
        if (duration > 0)
            AddNumber(QStringLiteral("Duration"), std::uint64_t(duration));
    }
}

void TRiffMeta::ReadStreamFormat(TByteReader &Stream, std::uint32_t Size)
{
    if (StreamType != u"auds" || Size < 12)
        return;
    AudioFormatCode = Stream.ReadU16LE();
    AddValue(QStringLiteral("AudioFormat"), AudioFormatName(AudioFormatCode));
    AddNumber(QStringLiteral("AudioChannels"), Stream.ReadU16LE());
    AddNumber(QStringLiteral("AudioSampleRate"), Stream.ReadU32LE());
}

void TRiffMeta::ReadWaveFormat(TByteReader &Stream, std::uint32_t Size)
{
    if (Size < 16)
        return;
    // ReadData stores no duration until this is set, so the format chunk has to come before the
    // data chunk.
    HasFormat = true;
    AudioFormatCode = Stream.ReadU16LE();
    const std::uint16_t channels = Stream.ReadU16LE();
    SampleRate = Stream.ReadU32LE();
    Stream.Skip(4);
    BlockAlign = Stream.ReadU16LE();
    const std::uint16_t bits = Stream.ReadU16LE();
    // Extension size, valid bits, channel mask, then the sub-format GUID,
    // whose first two bytes are the format code proper.
    if (AudioFormatCode == 0xFFFE && Size >= 40) {
        Stream.Skip(8);
        SubFormatCode = Stream.ReadU16LE();
    }
    AddValue(QStringLiteral("AudioFormat"), AudioFormatName(AudioFormatCode));
    AddNumber(QStringLiteral("AudioChannels"), channels);
    AddNumber(QStringLiteral("AudioSampleRate"), SampleRate);
    AddNumber(QStringLiteral("BitsPerSample"), bits);
}

void TRiffMeta::ReadData(std::uint32_t Size)
{
    if (!HasFormat || SampleRate == 0)
        return;
    // Stays -1 when no length can be derived; RoundEven passes that on as -1 and nothing is
    // stored.
    double seconds = -1;
    // Multichannel and 24-bit PCM is written in the extensible form; its
    // length follows from the block size as for plain PCM.
    const bool extensiblePcm
        = AudioFormatCode == 0xFFFE && (SubFormatCode == 0 || SubFormatCode == 1 || SubFormatCode == 3);
    if (AudioFormatCode == 1 || extensiblePcm) {
        // One block holds one sample for all channels: 1764000 bytes with a block size of 4 are
        // 441000 samples, or 10 seconds at 44100 Hz.
        if (BlockAlign > 0)
            seconds = double(Size / BlockAlign) / double(SampleRate);
    } else if (SampleCount > 0) {
        // For other formats the byte count does not give the length, so the count from an earlier
        // "fact" chunk is used.
        seconds = double(SampleCount) / double(SampleRate);
    }
    const std::int64_t duration = RoundEven(seconds);
    if (duration > 0)
        AddNumber(QStringLiteral("Duration"), std::uint64_t(duration));
}

void TRiffMeta::ReadVp8x(TByteReader &Stream, std::uint32_t Size)
{
    if (Size < 10)
        return;
    Stream.Skip(4);
    // The canvas sizes are stored minus one in 24 bits: bytes 7F 07 00 are 1919, meaning a width
    // of 1920.
    const std::uint32_t w = Read24Le(Stream) + 1;
    const std::uint32_t h = Read24Le(Stream) + 1;
    AddNumber(QStringLiteral("ImageWidth"), w);
    AddNumber(QStringLiteral("ImageHeight"), h);
}

void TRiffMeta::ReadVp8(TByteReader &Stream, std::uint32_t Size)
{
    if (Size < 10)
        return;
    Stream.Skip(3);
    unsigned char start[3];
    Stream.ReadExact(start, 3);
    // These three bytes are the start code of a VP8 key frame; without them no dimensions follow
    // at this place.
    if (start[0] != 0x9D || start[1] != 0x01 || start[2] != 0x2A)
        return;
    // The low 14 bits hold the size and the top two a scaling hint, so 0x4280 gives 640.
    AddNumber(QStringLiteral("ImageWidth"), Stream.ReadU16LE() & 0x3FFF);
    AddNumber(QStringLiteral("ImageHeight"), Stream.ReadU16LE() & 0x3FFF);
}

void TRiffMeta::ReadVp8l(TByteReader &Stream, std::uint32_t Size)
{
    // The size test comes first, so the signature byte is not read from a chunk that is too short.
    if (Size < 5 || Stream.ReadU8() != 0x2F)
        return;
    const std::uint32_t v = Stream.ReadU32LE();
    // Both sizes are packed minus one, width in the low 14 bits and height in the next 14:
    // 0x010DC77F gives 1919 and 1079, so 1920 by 1080.
    AddNumber(QStringLiteral("ImageWidth"), (v & 0x3FFF) + 1);
    AddNumber(QStringLiteral("ImageHeight"), ((v >> 14) & 0x3FFF) + 1);
}
