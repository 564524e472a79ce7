#pragma once

// Extended XMP: a packet too large for one JPEG segment, spread over APP1
// chunks that may arrive in any order. Each chunk names the packet's GUID
// (the MD5 digest of the whole packet in hexadecimal), the full length and
// its own offset. Finish checks the assembled packet against the digest and
// stores its properties.
//
// The full length is checked against MaxFullLength before anything is
// allocated, and the number of chunks and the bytes they bring are capped,
// so a file made of chunks cannot make the reader hold or copy more than a
// few times the largest packet.

#include "metadata/metadata.h"

#include <QByteArray>
#include <cstdint>

class TXmpExtended : public TMetaData
{
public:
    static constexpr std::int64_t MaxFullLength = std::int64_t(16) * 1024 * 1024;
    static constexpr int MaxChunks = 1024;
    static constexpr std::int64_t MaxChunkBytes = 2 * MaxFullLength;

    QByteArray Buffer;  // the packet assembled so far
    QByteArray Guid;  // the GUID field of the last chunk read

    TXmpExtended() = default;
    // The stream stands right after the extended-XMP identifier of an APP1
    // segment; the rest of the stream is one chunk.
    void ReadFromStream(TByteReader &Stream) override;
    // After the last segment: when the digest of Buffer matches Guid, the
    // packet's properties are stored. Never throws.
    void Finish();

private:
    int FChunks = 0;
    std::int64_t FChunkBytes = 0;
    bool FOverflow = false;  // chunks were dropped: the packet cannot be complete
};
