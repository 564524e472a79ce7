#pragma once

#include "metadata/metadata.h"

#include <cstdint>

// Reader of Photoshop documents (version 1): size and colour mode from the
// header, and the IPTC, EXIF and XMP image resources handed to child readers.
class TPsdMeta : public TMetaData
{
public:
    void ReadFromStream(TByteReader &Stream) override;

    bool ReadHeader(TByteReader &Stream);
    void ReadImageResources(TByteReader &Stream);

    // Far more resources than any real document has; the walk stops there.
    static constexpr int MaxResources = 100000;
};
