#pragma once

#include "metadata/metadata.h"

#include <cstdint>

// Reader of AIFF and AIFF-C files: the COMM chunk gives channels, sample
// rate and duration; NAME, AUTH and "(c) " give texts in Mac OS Roman; an
// "ID3 " chunk goes to a TID3 child.
class TAiffMeta : public TMetaData
{
public:
    void ReadFromStream(TByteReader &Stream) override;

    void ReadComm(TByteReader &Chunk);
};

// An 80-bit IEEE 754 extended number (big-endian: sign and 15-bit exponent,
// then a 64-bit mantissa with explicit integer bit). Infinities, NaNs and
// values beyond a double's range give 0, so no non-finite value escapes.
double AiffExtendedToDouble(const unsigned char Bytes[10]);
