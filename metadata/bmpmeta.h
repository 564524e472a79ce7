#pragma once

#include "metadata/metadata.h"

// Reader of Windows and OS/2 bitmaps: the picture size from the info header.
class TBmpMeta : public TMetaData
{
public:
    void ReadFromStream(TByteReader &Stream) override;
};
