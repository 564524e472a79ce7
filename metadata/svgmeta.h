#pragma once

#include "metadata/metadata.h"

#include <cstdint>

// Reader of SVG documents: the root's width and height in pixels, its title
// and description, and the RDF block of its metadata element, read by the
// XMP child reader.
//
// The document is read as a stream, so memory stays small whatever its
// size; only an RDF block is built into a tree, and it is capped. A document
// type declaration is refused (no entity can expand, nothing is fetched),
// and so is a document larger than MaxDocumentSize.
class TSvgMeta : public TMetaData
{
public:
    void ReadFromStream(TByteReader &Stream) override;

    // A width or height attribute in whole pixels; 0 when it is not a pixel
    // length ("100%", "10mm", not a number).
    static std::int32_t ParseLength(const QString &Value);

    static constexpr std::int64_t MaxDocumentSize = std::int64_t(64) * 1024 * 1024;
};
