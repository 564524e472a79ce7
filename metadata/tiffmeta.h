#pragma once

// Reader of TIFF files and of the TIFF-based raw formats: the whole file is
// one TIFF structure, read by a TExif child (priority 4).

#include <cstdint>

#include "metadata/metadata.h"

class TTiffMeta : public TMetaData {
public:
    // The stream stands at the start of the file.
    void ReadFromStream(TByteReader &stream) override;
    // The header magic accepted besides 42.
    virtual std::uint16_t GetTiffMagic() const;
};
