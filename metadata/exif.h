#pragma once

// Reader of a TIFF structure (header and image file directories) with its
// EXIF, GPS and TIFF tags: the child reader of every format that embeds an
// EXIF block, and the core of the TIFF and raw readers.
//
// The structure comes from files anyone can make, so the walk is bounded:
// each directory is read at most once per structure, sub-directories nest
// at most a few levels, a structure reads a fixed number of directories at
// most, and no value is read or copied beyond the stream or a fixed size.

#include "metadata/metadata.h"

#include <QSet>
#include <QString>
#include <cstdint>

class TByteReader;

class TExif : public TMetaData
{
public:
    std::uint16_t ExpectedMagic = 0;  // header magic accepted besides 42
    std::uint8_t IfdKind = 0;  // kind of the first directories: 0 main, 1 GPS, 2 Nikon maker note
    std::int64_t BaseOffset = 0;  // stream position of the TIFF header; offsets count from it
    bool BigEndian = false;

    // Reads the structure at the stream's position: IFD0 with its
    // sub-directories and IFD1. A stream that ends inside a directory
    // throws EMetaReadError; what was stored before stays.
    void ReadFromStream(TByteReader &Stream) override;

    // Builds the tag tables once per process.
    static void InitTagNames();

    std::uint16_t ReadWord(TByteReader &Stream) const;
    std::uint32_t ReadDWord(TByteReader &Stream) const;

    // The general float text of stored fractions: up to 15 significant
    // digits, no trailing zeros, the locale's decimal separator.
    static QString FormatFloat(double Value);

protected:
    // Reads the header at the position; false (nothing read) when it is not
    // a TIFF header of an accepted magic.
    bool ReadTiffHeader(TByteReader &Stream);
    // Reads one directory at the position; false when its entry count is
    // not 1 to 254 (so no chain offset follows that can be trusted).
    bool ReadIfd(TByteReader &Stream, std::uint8_t Kind);
    // Starts a new structure: forgets the directories of the previous one.
    void ResetWalk();

private:
    struct Entry;
    void ReadEntry(TByteReader &Stream, std::uint8_t Kind);
    void StorePendingGps();
    void ReadSubIfd(TByteReader &Stream, std::int64_t Position, std::uint8_t Kind);
    void ReadMakerNote(TByteReader &Stream, std::int64_t Position);
    void ReadBlock(TByteReader &Stream, const Entry &E, std::int64_t Position);
    QString ValueText(TByteReader &Stream, const Entry &E, std::uint8_t Kind);
    bool ReadAt(TByteReader &Stream, std::int64_t Position, void *Dest, std::int64_t Count) const;
    std::uint16_t Word(const unsigned char *P) const;
    std::uint32_t DWord(const unsigned char *P) const;

    QSet<std::int64_t> FVisited;  // absolute positions of directories read
    int FDepth = 0;  // sub-directory nesting of the walk
    int FIfdsRead = 0;  // directories read, all kinds
    int FBlocksRead = 0;  // embedded blocks handed on
    std::int64_t FTextBudget = 0;  // bytes of text values still allowed
    QString FPendingLatitude;  // GPS coordinates wait for their references
    QString FPendingLongitude;
};
