/*
 * Supplies 0x55, which the inherited ReadFromStream gives its TExif child as ExpectedMagic.
 */
#include "metadata/rw2meta.h"

std::uint16_t TRW2Meta::GetTiffMagic() const
{
    return 0x55;
}
