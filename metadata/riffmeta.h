#pragma once

#include <cstdint>

#include <QString>

#include "metadata/metadata.h"

// Reader of RIFF files: AVI video, WAVE audio and WebP images. Walks the
// chunk tree (lists nested to a bounded depth), stores stream facts,
// durations, image sizes and INFO texts, and hands XMP and EXIF chunks to
// child readers.
//
// Chunks are walked in place inside the bounds of their list, so nothing is
// copied or read beyond what the list or the file holds. A chunk whose size
// runs past its list ends the walk of that list.
class TRiffMeta : public TMetaData {
public:
    // Lists nested deeper than this are skipped whole.
    static constexpr int MaxDepth = 32;
    // Chunks walked in one read, all lists together.
    static constexpr int MaxChunks = 1 << 20;

    // Facts carried from one chunk to a later one.
    std::uint16_t AudioFormatCode = 0;
    QString StreamType;
    std::uint16_t BlockAlign = 0;
    // Of a WAVE_FORMAT_EXTENSIBLE "fmt ": the format code in its sub-format
    // GUID; 0 when there is none.
    std::uint16_t SubFormatCode = 0;
    std::uint32_t SampleRate = 0;
    std::uint32_t SampleCount = 0;
    bool HasFormat = false;

    void ReadFromStream(TByteReader &stream) override;

    // RIFF signature and one of the form types AVI, WAVE, WEBP.
    bool CheckHeader(TByteReader &stream);
    // Reads the chunk at the position; end is the bound of the enclosing
    // list. Returns false when the chunk runs past it (the list's walk ends).
    bool ReadChunk(TByteReader &stream, std::int64_t end, int depth = 0);

    // The name of a WAVE format code; empty for codes without one.
    static QString AudioFormatName(std::uint16_t code);

private:
    void ReadList(TByteReader &stream, std::uint32_t size, std::int64_t chunkEnd, int depth);
    void ReadAviHeader(TByteReader &stream, std::uint32_t size);
    void ReadStreamHeader(TByteReader &stream, std::uint32_t size);
    void ReadStreamFormat(TByteReader &stream, std::uint32_t size);
    void ReadWaveFormat(TByteReader &stream, std::uint32_t size);
    void ReadData(std::uint32_t size);
    void ReadVp8x(TByteReader &stream, std::uint32_t size);
    void ReadVp8(TByteReader &stream, std::uint32_t size);
    void ReadVp8l(TByteReader &stream, std::uint32_t size);
    void AddNumber(const QString &key, std::uint64_t value);

    int chunks_ = 0;
};
