#pragma once

// Panasonic raw files: a TIFF structure with the magic 0x55.

#include "metadata/tiffmeta.h"

class TRW2Meta : public TTiffMeta
{
public:
    std::uint16_t GetTiffMagic() const override;
};
