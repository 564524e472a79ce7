#pragma once

#include "metadata/metadata.h"

#include <cstdint>

// Reader of JPEG files (also .mpo and .jps): walks the marker segments up to
// the image data, stores the frame facts and hands the application segments
// to child readers (JFIF, XMP, EXIF, IPTC, JPS).
class TJpegMeta : public TMetaData
{
public:
    void ReadFromStream(TByteReader &Stream) override;

    bool CheckHeader(TByteReader &Stream);
    void ReadMarkers(TByteReader &Stream);
    void ReadFrameHeader(TByteReader &Stream, std::uint8_t Marker);
    void ReadTrailerIptc(TByteReader &Stream);

private:
    void ReadAppSegment(TByteReader &Block, std::int64_t SegmentEnd);
};
