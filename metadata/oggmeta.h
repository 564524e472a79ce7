#pragma once

#include "metadata/metadata.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// One Ogg page while it is read.
struct TOggPage
{
    enum Flag : std::uint8_t
    {
        Continued = 0x01,
        FirstPage = 0x02,
        LastPage = 0x04
    };
    std::uint8_t Flags = 0;
    QByteArray Data;  // the page body; empty when the page has none
};

// Reader of Ogg files with Vorbis, Opus and Theora streams. Every page is
// walked; the bodies of a page and of the pages continuing it are collected
// into one packet buffer, whose start is identified (identification and
// comment headers). A buffer above PacketLimit is dropped with the pages
// that continue it; so is one whose first bytes match no header.
class TOggMeta : public TMetaData
{
public:
    static constexpr qsizetype PacketLimit = 0x100000;
    // Pages are at least 4 bytes apart, so this only stops pathological files.
    static constexpr std::int64_t MaxPages = std::int64_t(1) << 24;

    void ReadFromStream(TByteReader &Stream) override;

    // Reads the page at the position; false when the stream has no whole
    // page header left. A page without the "OggS" pattern is empty and not
    // continued, and the position moves 4 bytes on. A continued page's body
    // is skipped, not read, unless continuationWanted.
    static bool ReadPage(TByteReader &Stream, TOggPage &Page, bool ContinuationWanted);
    // Identifies a packet buffer by its first bytes and stores its values.
    void IdentifyPacket(const QByteArray &Packet);
};

// The Ogg rule for comment field names: first character raised, the others
// lowered, and a ' ', ':' or '_' followed by another character dropped with
// that character raised (REPLAYGAIN_TRACK_GAIN -> ReplaygainTrackGain).
QString OggNormalizeFieldName(const QString &Name);
