#include "metadata/makernote.h"

#include "metadata/ByteReader.h"

void TMakerNote::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    InitTagNames();
    ResetWalk();
    if (!ReadTiffHeader(stream))
        return;
    ReadIfd(stream, IfdKind);
}
