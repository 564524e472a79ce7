#include "metadata/xmp.h"

#include "metadata/ByteReader.h"

void TXmp::ReadFromStream(TByteReader &)
{
    BeginRead();
}

void TXmp::ParseXmp(const QString &) {}
