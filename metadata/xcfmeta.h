#pragma once

#include <cstdint>

#include "metadata/metadata.h"

// Reader of GIMP's XCF files: version, size and base type from the header,
// the compression property, and the EXIF, XMP and image-metadata parasites,
// whose values go to child readers.
class TXcfMeta : public TMetaData {
public:
    void ReadFromStream(TByteReader &stream) override;

    // The version, or -1 when the header is not an XCF header.
    int ReadHeader(TByteReader &stream);
    void ReadProperties(TByteReader &stream);
    void ReadParasites(TByteReader &stream);
    // The "gimp-image-metadata" document; malformed XML throws EMetaDataError.
    void ReadImageMetadata(const QByteArray &xml);

    // Far more properties or parasites than any real file has.
    static constexpr int MaxEntries = 100000;
    static constexpr int MaxXmlDepth = 256;
};
