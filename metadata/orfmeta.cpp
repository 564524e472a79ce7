#include "metadata/orfmeta.h"

std::uint16_t TOrfMeta::GetTiffMagic() const
{
    return 0x4F52;  // "RO" read little-endian
}
