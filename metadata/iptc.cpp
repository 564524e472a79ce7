#include "metadata/iptc.h"

#include "metadata/ByteReader.h"

void TIptc::ReadFromStream(TByteReader &)
{
    BeginRead();
}
