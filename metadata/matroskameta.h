#pragma once

#include "metadata/metadata.h"

#include <cstdint>

// Reader of Matroska and WebM files. The EBML elements are read as one flat
// sequence: the header-level master elements are entered, Info and
// SimpleTag are read inside their sizes, everything else is skipped, and
// the walk stops at the first cluster, so the media data is never read.
// No stack of open elements is kept, so nesting costs nothing.
class TMatroskaMeta : public TMetaData
{
public:
    // Elements read in one walk.
    static constexpr int MaxElements = 1 << 20;

    void ReadFromStream(TByteReader &Stream) override;

    // An element ID with its length marker kept (1 to 8 bytes).
    static std::uint64_t ReadElementId(TByteReader &Stream);
    // An element size with the marker cleared; sets unknown when every
    // value bit is set (the size of a live stream's open element).
    static std::uint64_t ReadElementSize(TByteReader &Stream, bool *Unknown = nullptr);

    static QString TrackTypeName(std::uint64_t Type);
    static QString DisplayUnitName(std::uint64_t Unit);

    void ReadElements(TByteReader &Stream);

private:
    void ReadInfo(TByteReader &Stream, std::int64_t End);
    void ReadSimpleTag(TByteReader &Stream, std::int64_t End);
    // Counts elements of every loop; false once the cap is reached.
    bool CountElement() { return ++FElements <= MaxElements; }

    int FElements = 0;
};
