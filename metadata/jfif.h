#pragma once

#include "metadata/metadata.h"

// The JFIF block of a JPEG APP0 segment.
class TJFIF : public TMetaData
{
public:
    // The stream stands right after the "JFIF" identifier and its zero byte.
    void ReadFromStream(TByteReader &Stream) override;
};
