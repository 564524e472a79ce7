#pragma once

#include "metadata/metadata.h"

#include <cstdint>

// Reader of GIMP's XCF files: version, size and base type from the header,
// the compression property, and the EXIF, XMP and image-metadata parasites,
// whose values go to child readers.
class TXcfMeta : public TMetaData
{
public:
    void ReadFromStream(TByteReader &Stream) override;

    // The version, or -1 when the header is not an XCF header.
    int ReadHeader(TByteReader &Stream);
    void ReadProperties(TByteReader &Stream);
    void ReadParasites(TByteReader &Stream);
    // The "gimp-image-metadata" document; malformed XML throws EMetaDataError.
    void ReadImageMetadata(const QByteArray &Xml);

    // Far more properties or parasites than any real file has.
    static constexpr int MaxEntries = 100000;
    static constexpr int MaxXmlDepth = 256;
};
