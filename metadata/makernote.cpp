/*
 * Reads a maker note's directory with the TIFF reading inherited from TExif, after resetting its
 * walk.
 */
#include "metadata/makernote.h"

#include "metadata/ByteReader.h"

void TMakerNote::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    InitTagNames();
    ResetWalk();
    if (!ReadTiffHeader(Stream))
        return;
    ReadIfd(Stream, IfdKind);
}
