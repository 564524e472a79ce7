#pragma once

#include "metadata/metadata.h"

#include <cstdint>

// Reader of MP3 files: an ID3v2 tag at the start goes to a TID3 child, then
// the first MPEG audio frame header gives "AudioSampleRate" and "ChannelMode".
// The frame-sync search is bounded: a file with no sync within
// MaxSyncSearch bytes of where the search starts stores no frame facts.
class TMp3Meta : public TMetaData
{
public:
    static constexpr std::int64_t MaxSyncSearch = std::int64_t(4) * 1024 * 1024;

    void ReadFromStream(TByteReader &Stream) override;

    // Moves to the second byte of the first frame sync (FF followed by a
    // byte whose three top bits are set); false when there is none.
    static bool FindFrameSync(TByteReader &Stream);
    // Reads the header from the second sync byte.
    void ReadFrameHeader(TByteReader &Stream);
};
