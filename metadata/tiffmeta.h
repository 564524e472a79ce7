#pragma once

// Reader of TIFF files and of the TIFF-based raw formats: the whole file is
// one TIFF structure, read by a TExif child (priority 4).

#include "metadata/metadata.h"

#include <cstdint>

class TTiffMeta : public TMetaData
{
public:
    // The stream stands at the start of the file.
    void ReadFromStream(TByteReader &Stream) override;
    // The header magic accepted besides 42.
    virtual std::uint16_t GetTiffMagic() const;
};
