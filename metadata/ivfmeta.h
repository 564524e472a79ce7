#pragma once

#include "metadata/metadata.h"

// Reader of IVF files (the simple container of VP8, VP9 and AV1 streams):
// frame size and frame rate from the 32-byte file header.
class TIvfMeta : public TMetaData
{
public:
    void ReadFromStream(TByteReader &Stream) override;
};
