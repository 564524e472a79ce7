#pragma once

#include "metadata/metadata.h"

#include <cstdint>

// Reader of PNG and animated PNG files: the IHDR facts, the APNG frame count,
// plays and summed frame delays, and the XMP (iTXt) and EXIF (eXIf) blocks
// handed to child readers.
class TPngMeta : public TMetaData
{
public:
    // Frame delays summed so far, in milliseconds; stops at the largest
    // value instead of wrapping round to a short duration.
    std::uint32_t AnimationTime = 0;

    void ReadFromStream(TByteReader &Stream) override;
    // One chunk; false when the walk is over (IEND, or no room for another chunk).
    bool ReadChunk(TByteReader &Stream);

    // Far more chunks than any real file has; the walk stops there.
    static constexpr std::int64_t MaxChunks = 10'000'000;
};
