#include "metadata/mp3meta.h"

#include "metadata/ByteReader.h"
#include "metadata/id3.h"

#include <algorithm>

namespace {

// Rows by the version bits (0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1),
// columns by the sample-rate index; index 3 is reserved.
constexpr std::int32_t SampleRates[4][4] = {
    {11025, 12000, 8000, 0},
    {0, 0, 0, 0},
    {22050, 24000, 16000, 0},
    {44100, 48000, 32000, 0},
};

const char *const ChannelModes[4] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono"};

}  // namespace

void TMp3Meta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    if (Stream.Remaining() < 3)
        return;
    if (Stream.Peek(3) == QByteArrayView("ID3"))
        Children.GetOrAdd<TID3>(1)->ReadFromStream(Stream);
    if (FindFrameSync(Stream))
        ReadFrameHeader(Stream);
}

bool TMp3Meta::FindFrameSync(TByteReader &Stream)
{
    constexpr std::int64_t Chunk = 64 * 1024;
    const std::int64_t limit = std::min(Stream.Size(), Stream.Position() + MaxSyncSearch);
    // Each pass moves forward by at least one byte and never past limit.
    while (Stream.Position() < limit && Stream.Remaining() >= 2) {
        const std::int64_t pos = Stream.Position();
        const QByteArrayView chunk = Stream.Peek(std::min(Chunk, limit - pos) + 1);
        const qsizetype last = chunk.size() - 1;  // the last byte is only looked at as a follower
        for (qsizetype i = 0; i < last; ++i) {
            if (std::uint8_t(chunk[i]) == 0xFF && (std::uint8_t(chunk[i + 1]) & 0xE0) == 0xE0) {
                Stream.Seek(pos + i + 1);
                return true;
            }
        }
        Stream.Seek(pos + std::max<qsizetype>(last, 1));
    }
    return false;
}

void TMp3Meta::ReadFrameHeader(TByteReader &Stream)
{
    const std::uint8_t b1 = Stream.ReadU8();
    const int version = (b1 >> 3) & 3;
    if (version == 1)
        return;
    const std::uint8_t b2 = Stream.ReadU8();
    AddIntValue(QStringLiteral("AudioSampleRate"), SampleRates[version][(b2 >> 2) & 3]);
    const std::uint8_t b3 = Stream.ReadU8();
    AddValue(QStringLiteral("ChannelMode"), QString::fromLatin1(ChannelModes[(b3 >> 6) & 3]));
}
