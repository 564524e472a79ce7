#pragma once

#include <QString>

#include <cstdint>

#include "metadata/metadata.h"

// Reader of FLAC files: the STREAMINFO block gives the stream parameters and
// the duration, the VORBIS_COMMENT block one key per comment field. Other
// blocks and the audio are skipped.
class TFlacMeta : public TMetaData {
public:
    void ReadFromStream(TByteReader &stream) override;

    void ReadStreamInfo(TByteReader &block);
    void ReadVorbisComment(TByteReader &block);
};

// The FLAC rule for comment field names: lower-cased, then the first letter
// and every letter after '_' raised and every '_' removed
// (ALBUM_ARTIST -> AlbumArtist, ALBUM ARTIST -> Album artist).
QString FlacNormalizeFieldName(const QString &name);

// Reads a Vorbis comment list (little-endian lengths: vendor, count, then
// length-prefixed "NAME=value" texts in UTF-8) from the block's position and
// stores each value under normalize(NAME); skip(key) drops a field. A length
// that reaches past the block, or more than MaxVorbisComments entries, ends
// the list there.
constexpr std::uint32_t MaxVorbisComments = 100000;
void ReadVorbisCommentList(TMetaData &owner, TByteReader &block,
                           QString (*normalize)(const QString &name),
                           bool (*skip)(const QString &key) = nullptr);
