#pragma once

// Olympus raw files: a TIFF structure whose magic is the bytes R and O.

#include "metadata/tiffmeta.h"

class TOrfMeta : public TTiffMeta
{
public:
    std::uint16_t GetTiffMagic() const override;
};
