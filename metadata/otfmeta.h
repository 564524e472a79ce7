#pragma once

#include "metadata/metadata.h"

// Reader of the naming table of OpenType and TrueType fonts (.otf, .ttf).
// Font collections are not read. For each name ID with a key the first
// record giving a non-empty text keeps it (records are sorted by platform,
// so Unicode and Macintosh names come before Windows ones).
class TOtfMeta : public TMetaData
{
public:
    void ReadFromStream(TByteReader &Stream) override;

    // True for "OTTO", "true" or 00 01 00 00.
    bool CheckHeader(TByteReader &Stream);
    // The key of a name ID; empty for IDs without one (15, above 22).
    static QString NameIdKey(int NameId);

private:
    void ReadNameTable(TByteReader &Table);
};
