#pragma once

#include "metadata/metadata.h"

#include <QString>
#include <cstdint>

// Reader of FLAC files: the STREAMINFO block gives the stream parameters and
// the duration, the VORBIS_COMMENT block one key per comment field. Other
// blocks and the audio are skipped.
class TFlacMeta : public TMetaData
{
public:
    void ReadFromStream(TByteReader &Stream) override;

    void ReadStreamInfo(TByteReader &Block);
    void ReadVorbisComment(TByteReader &Block);
};

// The FLAC rule for comment field names: lower-cased, then the first letter
// and every letter after '_' raised and every '_' removed
// (ALBUM_ARTIST -> AlbumArtist, ALBUM ARTIST -> Album artist).
QString FlacNormalizeFieldName(const QString &Name);

// Reads a Vorbis comment list (little-endian lengths: vendor, count, then
// length-prefixed "NAME=value" texts in UTF-8) from the block's position and
// stores each value under normalize(NAME); skip(key) drops a field. A length
// that reaches past the block, or more than MaxVorbisComments entries, ends
// the list there.
constexpr std::uint32_t MaxVorbisComments = 100000;
void ReadVorbisCommentList(TMetaData &Owner, TByteReader &Block, QString (*Normalize)(const QString &Name),
    bool (*Skip)(const QString &Key) = nullptr);
