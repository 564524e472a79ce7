#pragma once

#include <cstdint>

#include "metadata/metadata.h"

// Reader of JPEG files (also .mpo and .jps): walks the marker segments up to
// the image data, stores the frame facts and hands the application segments
// to child readers (JFIF, XMP, EXIF, IPTC, JPS).
class TJpegMeta : public TMetaData {
public:
    void ReadFromStream(TByteReader &stream) override;

    bool CheckHeader(TByteReader &stream);
    void ReadMarkers(TByteReader &stream);
    void ReadFrameHeader(TByteReader &stream, std::uint8_t marker);
    void ReadTrailerIptc(TByteReader &stream);

private:
    void ReadAppSegment(TByteReader &block, std::int64_t segmentEnd);
};
