#pragma once

#include <QString>

#include "metadata/metadata.h"

// Reader of an XMP packet. Not filled in yet: it stores nothing.
class TXmp : public TMetaData {
public:
    TXmp() = default;
    // The stream stands at the packet's first byte; the rest is the packet.
    void ReadFromStream(TByteReader &stream) override;
    // Parses an XMP text (UTF-8 in the file) and stores its properties.
    void ParseXmp(const QString &text);
};
