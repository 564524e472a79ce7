#pragma once

#include "metadata/metadata.h"

#include <cstdint>

// Reader of GIF87a and GIF89a files: version, screen size and colour map
// flag; for GIF89a the frames (graphic control extensions), their summed
// delays and the XMP application extension, handed to a child reader.
class TGifMeta : public TMetaData
{
public:
    std::uint32_t FrameCount = 0;  // graphic control extensions seen
    std::uint32_t DelayTime = 0;  // their delays summed, hundredths of a second

    void ReadFromStream(TByteReader &Stream) override;

    // Larger XMP packets are passed over rather than collected.
    static constexpr std::int64_t MaxXmpSize = std::int64_t(16) * 1024 * 1024;

private:
    void ReadBlocks(TByteReader &Stream);
    void ReadGraphicControl(TByteReader &Stream);
    void ReadApplication(TByteReader &Stream);
};
