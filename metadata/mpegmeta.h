#pragma once

#include "metadata/metadata.h"

// Reader of MPEG-1 and MPEG-2 video elementary streams: the sequence header
// at the very start of the file gives the frame size and frame rate. A
// program stream (pack header first) is not read.
class TMpegMeta : public TMetaData
{
public:
    void ReadFromStream(TByteReader &Stream) override;

    // The frame rate of a frame_rate_code; empty for reserved codes.
    static QString FrameRateText(int Code);
};
