#pragma once

#include "metadata/metadata.h"

#include <QString>
#include <cstdint>

// Reader of RIFF files: AVI video, WAVE audio and WebP images. Walks the
// chunk tree (lists nested to a bounded depth), stores stream facts,
// durations, image sizes and INFO texts, and hands XMP and EXIF chunks to
// child readers.
//
// Chunks are walked in place inside the bounds of their list, so nothing is
// copied or read beyond what the list or the file holds. A chunk whose size
// runs past its list ends the walk of that list.
class TRiffMeta : public TMetaData
{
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

    void ReadFromStream(TByteReader &Stream) override;

    // RIFF signature and one of the form types AVI, WAVE, WEBP.
    bool CheckHeader(TByteReader &Stream);
    // Reads the chunk at the position; end is the bound of the enclosing
    // list. Returns false when the chunk runs past it (the list's walk ends).
    bool ReadChunk(TByteReader &Stream, std::int64_t End, int Depth = 0);

    // The name of a WAVE format code; empty for codes without one.
    static QString AudioFormatName(std::uint16_t Code);

private:
    void ReadList(TByteReader &Stream, std::uint32_t Size, std::int64_t ChunkEnd, int Depth);
    void ReadAviHeader(TByteReader &Stream, std::uint32_t Size);
    void ReadStreamHeader(TByteReader &Stream, std::uint32_t Size);
    void ReadStreamFormat(TByteReader &Stream, std::uint32_t Size);
    void ReadWaveFormat(TByteReader &Stream, std::uint32_t Size);
    void ReadData(std::uint32_t Size);
    void ReadVp8x(TByteReader &Stream, std::uint32_t Size);
    void ReadVp8(TByteReader &Stream, std::uint32_t Size);
    void ReadVp8l(TByteReader &Stream, std::uint32_t Size);
    void AddNumber(const QString &Key, std::uint64_t Value);

    int FChunks = 0;
};
