#pragma once

#include "metadata/metadata.h"

// Reader of an IPTC block, bare or in a Photoshop image resource. Not filled
// in yet: it stores nothing.
class TIptc : public TMetaData {
public:
    TIptc() = default;
    // The stream stands at the first dataset or at the resource header; the
    // rest of the stream is the block.
    void ReadFromStream(TByteReader &stream) override;
};
