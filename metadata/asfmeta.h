#pragma once

#include "metadata/metadata.h"

#include <QByteArray>
#include <cstdint>

// Reader of ASF container headers (Windows Media video and audio): file
// properties (duration, creation date), the extended content description
// (named attributes, "WM/" dropped) and stream properties (audio and video
// presence, frame size). Only the header object is read; every object is
// read inside its own declared bounds, so a lying size cannot reach other
// objects or past the header.
class TAsfMeta : public TMetaData
{
public:
    // Objects walked in one header.
    static constexpr int MaxObjects = 1 << 16;

    void ReadFromStream(TByteReader &Stream) override;

    // The first 16 bytes are the Header object's GUID.
    bool CheckHeader(TByteReader &Stream);

    // A GUID text ("75B22630-668E-11CF-A6D9-00AA0062CE6C") in the 16-byte
    // mixed-endian form files hold.
    static QByteArray GuidBytes(const char *Text);

private:
    void ReadFileProperties(TByteReader &Object);
    void ReadExtendedContent(TByteReader &Object);
    void ReadStreamProperties(TByteReader &Object);
    void AddNumber(const QString &Key, std::uint64_t Value);
};
