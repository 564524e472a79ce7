#pragma once

#include <cstdint>

#include "metadata/metadata.h"

// Reader of Photoshop documents (version 1): size and colour mode from the
// header, and the IPTC, EXIF and XMP image resources handed to child readers.
class TPsdMeta : public TMetaData {
public:
    void ReadFromStream(TByteReader &stream) override;

    bool ReadHeader(TByteReader &stream);
    void ReadImageResources(TByteReader &stream);

    // Far more resources than any real document has; the walk stops there.
    static constexpr int MaxResources = 100000;
};
