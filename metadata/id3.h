#pragma once

// Reader of an ID3v2 tag (versions 2.2, 2.3 and 2.4) starting at the current
// stream position. Text frames are stored under descriptive key names
// ("Title", "Lead performer", "Artist", ...); frames the name table does not
// know are skipped. Never chosen by extension: the MP3 and AIFF readers attach
// it as a child.
//
// The tag is copied into memory in one piece (at most the 64 MiB block cap)
// and parsed there; every frame size is checked against what remains of the
// tag, so a lying size ends the frame walk instead of reading past it.
// Unsynchronised tags and frames are resynchronised before they are decoded.

#include "metadata/metadata.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class TID3 : public TMetaData
{
public:
    std::uint8_t MajorVersion = 0;  // 2, 3 or 4 (a version 1 header is read like 2)
    std::uint8_t Revision = 0;

    // Reads a tag at the stream position; no tag (wrong magic, version 0 or
    // above 4, fewer than 10 bytes) stores nothing and leaves the position.
    // A tag leaves the stream after its bytes.
    void ReadFromStream(TByteReader &Stream) override;

    // Reads the 10-byte header; false when there is no tag. On success
    // tagSize is the declared size, flags the header's flag byte.
    bool ReadHeader(TByteReader &Stream, std::uint32_t &TagSize, std::uint8_t &Flags);
    // Reads one frame from the tag buffer; false ends the frame walk.
    bool ReadFrame(TByteReader &Tag, bool UnsyncFrames);
};

// The key name of a frame identifier ("TIT2" -> "Title", "TP1" -> "Artist");
// empty when the table does not know it.
QString ID3FrameKeyName(const QByteArray &FrameId);
// The genre name of a genre number 0..191; empty outside the table.
QString ID3GenreName(int Index);
// "(17)" and "(17)Rock" give "Rock"; any other text is returned unchanged.
QString ID3ResolveGenre(const QString &Text);
// A 32-bit syncsafe number: four bytes of 7 bits, most significant first.
std::uint32_t ID3SyncSafe(std::uint32_t Raw);
// Reverses the unsynchronisation scheme: every FF 00 becomes FF.
QByteArray ID3Resync(const QByteArray &Bytes);
