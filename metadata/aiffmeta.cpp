/*
 * Walks the FORM containers of an AIFF or AIFF-C stream and stores what their chunks say as
 * metadata values. ReadFromStream checks each declared size against both the enclosing form and
 * the stream before a chunk is used, then seeks to the next chunk by computed position. Sound
 * parameters go through ReadComm, which relies on AiffExtendedToDouble for the sample rate.
 * Malformed structure ends the walk quietly, and values found before it stay.
 */
#include "metadata/aiffmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/id3.h"

#include <cmath>
#include <limits>

namespace {

constexpr int MaxForms = 1000;
constexpr int MaxChunks = 100000;

bool IsId(const unsigned char *P, const char *Id)
{
    return P[0] == std::uint8_t(Id[0]) && P[1] == std::uint8_t(Id[1]) && P[2] == std::uint8_t(Id[2])
        && P[3] == std::uint8_t(Id[3]);
}

// The nearest whole number, a half going to the even neighbour; 0 when the
// value is not positive or does not fit a 32-bit number.
std::int32_t RoundedPositive(double V)
{
    // The limit is tested after rounding, so a value that rounds up past the 32-bit maximum gives
    // 0 too. Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    if (!std::isfinite(V) || V <= 0)
        return 0;
    const double r = std::nearbyint(V);
    if (r > double(std::numeric_limits<std::int32_t>::max()))
        return 0;
    return std::int32_t(r);
}

}  // namespace

double AiffExtendedToDouble(const unsigned char B[10])
{
    const bool negative = (B[0] & 0x80) != 0;
    const int exponent = (B[0] & 0x7F) << 8 | B[1];
    std::uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = mantissa << 8 | B[i];
    if (exponent == 0x7FFF || mantissa == 0)
        return 0;
    // The mantissa has its integer bit on top, so 63 is taken off along with the bias 16383. Bytes
    // 40 0E AC 44 and six zeros: exponent 16398 gives 2^-48 times 0xAC44 shifted left by 48, which
    // is 44100.
    const double v = std::ldexp(double(mantissa), exponent - 16383 - 63);
    if (!std::isfinite(v))
        return 0;
    return negative ? -v : v;
}

void TAiffMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    for (int form = 0; form < MaxForms && Stream.Remaining() >= 12; ++form) {
        unsigned char head[12];
        Stream.ReadExact(head, 12);
        if (!IsId(head, "FORM") || !(IsId(head + 8, "AIFF") || IsId(head + 8, "AIFC")))
            return;
        const std::int64_t dataStart = Stream.Position() - 4;  // the form type is counted
        const std::int64_t formSize = std::int64_t(head[4]) << 24 | head[5] << 16 | head[6] << 8 | head[7];
        const std::int64_t formEnd = dataStart + formSize;
        for (int n = 0; n < MaxChunks && Stream.Position() < formEnd; ++n) {
            if (Stream.Remaining() < 8)
                return;
            unsigned char ch[8];
            Stream.ReadExact(ch, 8);
            const std::uint32_t size = std::uint32_t(ch[4]) << 24 | ch[5] << 16 | ch[6] << 8 | ch[7];
            // Negative as a signed size: it would move backwards.
            if (size > 0x7FFFFFFFu)
                return;
            const std::int64_t chunkStart = Stream.Position();
            // This also catches a chunk header that itself ran past the form's end: the difference
            // is then negative and any size exceeds it.
            if (size > formEnd - chunkStart || size > Stream.Remaining())
                return;
            if (size > 0) {
                if (IsId(ch, "COMM")) {
                    TByteReader chunk = Stream.SubView(size);
                    ReadComm(chunk);
                } else if (IsId(ch, "ID3 ")) {
                    TByteReader chunk = Stream.SubView(std::min<std::int64_t>(size, TByteReader::MaxBlockSize));
                    Children.GetOrAdd<TID3>(1)->ReadFromStream(chunk);
                } else if (IsId(ch, "NAME")) {
                    AddValue(QStringLiteral("Name"), ReadMacRomanString(Stream, size));
                } else if (IsId(ch, "AUTH")) {
                    AddValue(QStringLiteral("Author"), ReadMacRomanString(Stream, size));
                } else if (IsId(ch, "(c) ")) {
                    AddValue(QStringLiteral("Copyright"), ReadMacRomanString(Stream, size));
                }
            }
            // Chunks are padded to even length: 5 bytes starting at 100 put the next chunk at 106.
            // Seeking there makes it irrelevant how much the branches above consumed.
            const std::int64_t next = chunkStart + size + (size & 1);
            if (next > Stream.Size())
                return;
            Stream.Seek(next);
        }
        if (formEnd > Stream.Size())
            return;
        // The larger position wins, so a form size too small to cover its own type, or a pad byte
        // beyond the form, cannot move the walk backwards.
        Stream.Seek(std::max(formEnd, Stream.Position()));
    }
}

void TAiffMeta::ReadComm(TByteReader &Chunk)
{
    AddIntValue(QStringLiteral("AudioChannels"), Chunk.ReadU16BE());
    const std::uint32_t frames = Chunk.ReadU32BE();
    Chunk.Skip(2);  // sample size
    unsigned char ext[10];
    Chunk.ReadExact(ext, 10);
    const double rate = AiffExtendedToDouble(ext);
    AddIntValue(QStringLiteral("AudioSampleRate"), RoundedPositive(rate));
    // Duration is in seconds: 441000 frames at 44100 per second give 10. The test on rate prevents
    // a division by zero.
    if (frames > 0 && rate > 0)
        AddIntValue(QStringLiteral("Duration"), RoundedPositive(double(frames) / rate));
}
