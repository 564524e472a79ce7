#pragma once

#include "metadata/metadata.h"

// Reader of Windows icons and cursors: the number of images and the sizes
// of the largest and the smallest.
class TIcoMeta : public TMetaData
{
public:
    void ReadFromStream(TByteReader &Stream) override;
};
