#include "metadata/riffmeta.h"

#include <QHash>

#include <cmath>
#include <limits>

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exif.h"
#include "metadata/xmp.h"

namespace {

// Chunk identifier to key name of the INFO texts; built on first use.
const QHash<QByteArray, QString> &infoTags()
{
    static const QHash<QByteArray, QString> map = {
        {"IGNR", QStringLiteral("Genre")},       {"IART", QStringLiteral("Artist")},
        {"ICOP", QStringLiteral("Copyright")},   {"etim", QStringLiteral("TimeCreated")},
        {"ICRD", QStringLiteral("DateCreated")}, {"INAM", QStringLiteral("Title")},
        {"IPRD", QStringLiteral("Product")},     {"ISBJ", QStringLiteral("Subject")},
        {"ecor", QStringLiteral("Make")},        {"ISFT", QStringLiteral("Software")},
        {"ISRC", QStringLiteral("Source")},      {"TITL", QStringLiteral("Title")},
        {"emdl", QStringLiteral("Model")},
    };
    return map;
}

// Removes characters up to 32 at both ends (zero bytes included, which
// QString::trimmed keeps).
QString trimControl(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// Nearest whole number, a half to the even neighbour; -1 when the value is
// not finite or out of range, so it never becomes a stored number.
std::int64_t roundEven(double v)
{
    if (!std::isfinite(v) || v < 0 || v > double(std::numeric_limits<std::int32_t>::max()))
        return -1;
    return std::int64_t(std::nearbyint(v));
}

std::uint32_t read24LE(TByteReader &s)
{
    const std::uint32_t a = s.ReadU8(), b = s.ReadU8(), c = s.ReadU8();
    return a | (b << 8) | (c << 16);
}

} // namespace

QString TRiffMeta::AudioFormatName(std::uint16_t code)
{
    switch (code) {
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

void TRiffMeta::AddNumber(const QString &key, std::uint64_t value)
{
    // Unsigned header numbers keep their value; a 32-bit signed store would
    // show large ones negative.
    if (value != 0)
        AddValue(key, QString::number(value));
}

void TRiffMeta::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    if (!CheckHeader(stream))
        return;
    infoTags();
    const std::int64_t end = stream.Size();
    while (end - stream.Position() >= 8)
        if (!ReadChunk(stream, end, 0))
            break;
}

bool TRiffMeta::CheckHeader(TByteReader &stream)
{
    unsigned char sig[12];
    if (stream.Read(sig, 12) != 12)
        return false;
    if (QByteArrayView(reinterpret_cast<const char *>(sig), 4) != "RIFF")
        return false;
    const QByteArray form = QByteArray(reinterpret_cast<const char *>(sig + 8), 4).trimmed();
    return form == "AVI" || form == "WAVE" || form == "WEBP";
}

bool TRiffMeta::ReadChunk(TByteReader &stream, std::int64_t end, int depth)
{
    if (++chunks_ > MaxChunks)
        return false;
    const QByteArray id = ReadRawString(stream, 4);
    const std::uint32_t size = stream.ReadU32LE();
    const std::int64_t chunkEnd = stream.Position() + std::int64_t(size);
    if (id.size() != 4 || chunkEnd > end)
        return false;

    const auto info = infoTags().constFind(id);
    if (info != infoTags().cend()) {
        AddValue(*info, trimControl(ReadSysCPString(stream, size)));
    } else if (id == "LIST") {
        ReadList(stream, size, chunkEnd, depth);
    } else if (id == "avih") {
        ReadAviHeader(stream, size);
    } else if (id == "strh") {
        ReadStreamHeader(stream, size);
    } else if (id == "strf") {
        ReadStreamFormat(stream, size);
    } else if (id == "fmt ") {
        ReadWaveFormat(stream, size);
    } else if (id == "fact") {
        if (size >= 4)
            SampleCount = stream.ReadU32LE();
    } else if (id == "data") {
        ReadData(size);
    } else if (id == "_PMX" || id == "XMP " || id == "XMP_" || id == "aXML" || id == "iXML") {
        // A block too large to hold is skipped; the rest of the file is still read.
        if (size <= TByteReader::MaxBlockSize) {
            TByteReader block = stream.SubView(size);
            Children.GetOrAdd<TXmp>(2)->ReadFromStream(block);
        }
    } else if (id == "EXIF") {
        if (size <= TByteReader::MaxBlockSize) {
            TByteReader block = stream.SubView(size);
            Children.GetOrAdd<TExif>(4)->ReadFromStream(block);
        }
    } else if (id == "VP8X") {
        ReadVp8x(stream, size);
    } else if (id == "VP8 ") {
        ReadVp8(stream, size);
    } else if (id == "VP8L") {
        ReadVp8l(stream, size);
    }

    stream.Seek(chunkEnd);
    // The pad byte after an odd size; it may be missing at the very end.
    if ((size & 1) != 0 && chunkEnd < end)
        stream.Skip(1);
    return true;
}

void TRiffMeta::ReadList(TByteReader &stream, std::uint32_t size, std::int64_t chunkEnd, int depth)
{
    if (size <= 4)
        return;
    const QByteArray type = ReadRawString(stream, 4);
    // The media data is never read; too deep a nesting is no real file.
    if (type == "movi" || depth + 1 >= MaxDepth)
        return;
    while (chunkEnd - stream.Position() >= 8)
        if (!ReadChunk(stream, chunkEnd, depth + 1))
            break;
}

void TRiffMeta::ReadAviHeader(TByteReader &stream, std::uint32_t size)
{
    if (size < 40)
        return;
    stream.Skip(32);
    AddNumber(QStringLiteral("ImageWidth"), stream.ReadU32LE());
    AddNumber(QStringLiteral("ImageHeight"), stream.ReadU32LE());
}

void TRiffMeta::ReadStreamHeader(TByteReader &stream, std::uint32_t size)
{
    if (size < 4)
        return;
    StreamType = QString::fromLatin1(ReadRawString(stream, 4));
    if (StreamType != u"vids" || size < 56)
        return;
    const QByteArray handler = ReadRawString(stream, 4);
    stream.Skip(12);
    const std::uint32_t scale = stream.ReadU32LE();
    const std::uint32_t rate = stream.ReadU32LE();
    stream.Skip(4);
    const std::uint32_t length = stream.ReadU32LE();
    AddValue(QStringLiteral("Codec"), QString::fromLatin1(handler));
    if (scale == 0)
        return;
    const std::int64_t fps = roundEven(double(rate) / double(scale));
    if (fps > 0) {
        AddNumber(QStringLiteral("FrameRate"), std::uint64_t(fps));
        const std::int64_t duration = roundEven(double(length) / double(fps));
        if (duration > 0)
            AddNumber(QStringLiteral("Duration"), std::uint64_t(duration));
    }
}

void TRiffMeta::ReadStreamFormat(TByteReader &stream, std::uint32_t size)
{
    if (StreamType != u"auds" || size < 12)
        return;
    AudioFormatCode = stream.ReadU16LE();
    AddValue(QStringLiteral("AudioFormat"), AudioFormatName(AudioFormatCode));
    AddNumber(QStringLiteral("AudioChannels"), stream.ReadU16LE());
    AddNumber(QStringLiteral("AudioSampleRate"), stream.ReadU32LE());
}

void TRiffMeta::ReadWaveFormat(TByteReader &stream, std::uint32_t size)
{
    if (size < 16)
        return;
    HasFormat = true;
    AudioFormatCode = stream.ReadU16LE();
    const std::uint16_t channels = stream.ReadU16LE();
    SampleRate = stream.ReadU32LE();
    stream.Skip(4);
    BlockAlign = stream.ReadU16LE();
    const std::uint16_t bits = stream.ReadU16LE();
    // Extension size, valid bits, channel mask, then the sub-format GUID,
    // whose first two bytes are the format code proper.
    if (AudioFormatCode == 0xFFFE && size >= 40) {
        stream.Skip(8);
        SubFormatCode = stream.ReadU16LE();
    }
    AddValue(QStringLiteral("AudioFormat"), AudioFormatName(AudioFormatCode));
    AddNumber(QStringLiteral("AudioChannels"), channels);
    AddNumber(QStringLiteral("AudioSampleRate"), SampleRate);
    AddNumber(QStringLiteral("BitsPerSample"), bits);
}

void TRiffMeta::ReadData(std::uint32_t size)
{
    if (!HasFormat || SampleRate == 0)
        return;
    double seconds = -1;
    // Multichannel and 24-bit PCM is written in the extensible form; its
    // length follows from the block size as for plain PCM.
    const bool extensiblePcm
        = AudioFormatCode == 0xFFFE && (SubFormatCode == 0 || SubFormatCode == 1 || SubFormatCode == 3);
    if (AudioFormatCode == 1 || extensiblePcm) {
        if (BlockAlign > 0)
            seconds = double(size / BlockAlign) / double(SampleRate);
    } else if (SampleCount > 0) {
        seconds = double(SampleCount) / double(SampleRate);
    }
    const std::int64_t duration = roundEven(seconds);
    if (duration > 0)
        AddNumber(QStringLiteral("Duration"), std::uint64_t(duration));
}

void TRiffMeta::ReadVp8x(TByteReader &stream, std::uint32_t size)
{
    if (size < 10)
        return;
    stream.Skip(4);
    const std::uint32_t w = read24LE(stream) + 1;
    const std::uint32_t h = read24LE(stream) + 1;
    AddNumber(QStringLiteral("ImageWidth"), w);
    AddNumber(QStringLiteral("ImageHeight"), h);
}

void TRiffMeta::ReadVp8(TByteReader &stream, std::uint32_t size)
{
    if (size < 10)
        return;
    stream.Skip(3);
    unsigned char start[3];
    stream.ReadExact(start, 3);
    if (start[0] != 0x9D || start[1] != 0x01 || start[2] != 0x2A)
        return;
    AddNumber(QStringLiteral("ImageWidth"), stream.ReadU16LE() & 0x3FFF);
    AddNumber(QStringLiteral("ImageHeight"), stream.ReadU16LE() & 0x3FFF);
}

void TRiffMeta::ReadVp8l(TByteReader &stream, std::uint32_t size)
{
    if (size < 5 || stream.ReadU8() != 0x2F)
        return;
    const std::uint32_t v = stream.ReadU32LE();
    AddNumber(QStringLiteral("ImageWidth"), (v & 0x3FFF) + 1);
    AddNumber(QStringLiteral("ImageHeight"), ((v >> 14) & 0x3FFF) + 1);
}
