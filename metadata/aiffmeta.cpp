#include "metadata/aiffmeta.h"

#include <cmath>
#include <limits>

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/id3.h"

namespace {

constexpr int kMaxForms = 1000;
constexpr int kMaxChunks = 100000;

bool isId(const unsigned char *p, const char *id)
{
    return p[0] == std::uint8_t(id[0]) && p[1] == std::uint8_t(id[1]) && p[2] == std::uint8_t(id[2])
        && p[3] == std::uint8_t(id[3]);
}

// The nearest whole number, a half going to the even neighbour; 0 when the
// value is not positive or does not fit a 32-bit number.
std::int32_t roundedPositive(double v)
{
    if (!std::isfinite(v) || v <= 0)
        return 0;
    const double r = std::nearbyint(v);
    if (r > double(std::numeric_limits<std::int32_t>::max()))
        return 0;
    return std::int32_t(r);
}

} // namespace

double AiffExtendedToDouble(const unsigned char b[10])
{
    const bool negative = (b[0] & 0x80) != 0;
    const int exponent = (b[0] & 0x7F) << 8 | b[1];
    std::uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = mantissa << 8 | b[i];
    if (exponent == 0x7FFF || mantissa == 0)
        return 0;
    const double v = std::ldexp(double(mantissa), exponent - 16383 - 63);
    if (!std::isfinite(v))
        return 0;
    return negative ? -v : v;
}

void TAiffMeta::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    for (int form = 0; form < kMaxForms && stream.Remaining() >= 12; ++form) {
        unsigned char head[12];
        stream.ReadExact(head, 12);
        if (!isId(head, "FORM") || !(isId(head + 8, "AIFF") || isId(head + 8, "AIFC")))
            return;
        const std::int64_t dataStart = stream.Position() - 4;  // the form type is counted
        const std::int64_t formSize = std::int64_t(head[4]) << 24 | head[5] << 16 | head[6] << 8 | head[7];
        const std::int64_t formEnd = dataStart + formSize;
        for (int n = 0; n < kMaxChunks && stream.Position() < formEnd; ++n) {
            if (stream.Remaining() < 8)
                return;
            unsigned char ch[8];
            stream.ReadExact(ch, 8);
            const std::uint32_t size = std::uint32_t(ch[4]) << 24 | ch[5] << 16 | ch[6] << 8 | ch[7];
            // Negative as a signed size: it would move backwards.
            if (size > 0x7FFFFFFFu)
                return;
            const std::int64_t chunkStart = stream.Position();
            if (size > formEnd - chunkStart || size > stream.Remaining())
                return;
            if (size > 0) {
                if (isId(ch, "COMM")) {
                    TByteReader chunk = stream.SubView(size);
                    ReadComm(chunk);
                } else if (isId(ch, "ID3 ")) {
                    TByteReader chunk = stream.SubView(std::min<std::int64_t>(size, TByteReader::MaxBlockSize));
                    Children.GetOrAdd<TID3>(1)->ReadFromStream(chunk);
                } else if (isId(ch, "NAME")) {
                    AddValue(QStringLiteral("Name"), ReadMacRomanString(stream, size));
                } else if (isId(ch, "AUTH")) {
                    AddValue(QStringLiteral("Author"), ReadMacRomanString(stream, size));
                } else if (isId(ch, "(c) ")) {
                    AddValue(QStringLiteral("Copyright"), ReadMacRomanString(stream, size));
                }
            }
            const std::int64_t next = chunkStart + size + (size & 1);
            if (next > stream.Size())
                return;
            stream.Seek(next);
        }
        if (formEnd > stream.Size())
            return;
        stream.Seek(std::max(formEnd, stream.Position()));
    }
}

void TAiffMeta::ReadComm(TByteReader &chunk)
{
    AddIntValue(QStringLiteral("AudioChannels"), chunk.ReadU16BE());
    const std::uint32_t frames = chunk.ReadU32BE();
    chunk.Skip(2);  // sample size
    unsigned char ext[10];
    chunk.ReadExact(ext, 10);
    const double rate = AiffExtendedToDouble(ext);
    AddIntValue(QStringLiteral("AudioSampleRate"), roundedPositive(rate));
    if (frames > 0 && rate > 0)
        AddIntValue(QStringLiteral("Duration"), roundedPositive(double(frames) / rate));
}
