#pragma once

#include "metadata/metadata.h"

// The stereo descriptor of a JPS file's "_JPSJPS_" segment.
class TJPS : public TMetaData
{
public:
    // The stream stands right after the identifier and the zero byte that
    // ended it, which is one byte into the descriptor's length field.
    void ReadFromStream(TByteReader &Stream) override;
};
