/*
 * Hands the whole stream to a TExif child, first giving it the magic from the virtual
 * GetTiffMagic.
 */
#include "metadata/tiffmeta.h"

#include "metadata/exif.h"

void TTiffMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    TExif *exif = Children.GetOrAdd<TExif>(4);
    exif->ExpectedMagic = GetTiffMagic();
    exif->ReadFromStream(Stream);
}

std::uint16_t TTiffMeta::GetTiffMagic() const
{
    return 42;
}
