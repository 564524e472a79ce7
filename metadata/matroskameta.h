#pragma once

#include <cstdint>

#include "metadata/metadata.h"

// Reader of Matroska and WebM files. The EBML elements are read as one flat
// sequence: the header-level master elements are entered, Info and
// SimpleTag are read inside their sizes, everything else is skipped, and
// the walk stops at the first cluster, so the media data is never read.
// No stack of open elements is kept, so nesting costs nothing.
class TMatroskaMeta : public TMetaData {
public:
    // Elements read in one walk.
    static constexpr int MaxElements = 1 << 20;

    void ReadFromStream(TByteReader &stream) override;

    // An element ID with its length marker kept (1 to 8 bytes).
    static std::uint64_t ReadElementId(TByteReader &stream);
    // An element size with the marker cleared; sets unknown when every
    // value bit is set (the size of a live stream's open element).
    static std::uint64_t ReadElementSize(TByteReader &stream, bool *unknown = nullptr);

    static QString TrackTypeName(std::uint64_t type);
    static QString DisplayUnitName(std::uint64_t unit);

    void ReadElements(TByteReader &stream);

private:
    void ReadInfo(TByteReader &stream, std::int64_t end);
    void ReadSimpleTag(TByteReader &stream, std::int64_t end);
    // Counts elements of every loop; false once the cap is reached.
    bool CountElement() { return ++elements_ <= MaxElements; }

    int elements_ = 0;
};
