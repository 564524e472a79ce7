#pragma once

// Reader of a Nikon maker note: the TIFF header that follows the Nikon
// header, and one directory of Nikon tags. Its offsets count from that
// header, so the same note reads the same in a JPEG and in a raw file.

#include "metadata/exif.h"

class TMakerNote : public TExif
{
public:
    // The stream stands at the note's TIFF header.
    void ReadFromStream(TByteReader &Stream) override;
};
