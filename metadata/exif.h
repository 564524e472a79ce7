#pragma once

// Reader of a TIFF structure (header and image file directories) with its
// EXIF, GPS and TIFF tags: the child reader of every format that embeds an
// EXIF block, and the core of the TIFF and raw readers.
//
// The structure comes from files anyone can make, so the walk is bounded:
// each directory is read at most once per structure, sub-directories nest
// at most a few levels, a structure reads a fixed number of directories at
// most, and no value is read or copied beyond the stream or a fixed size.

#include <QSet>
#include <QString>

#include <cstdint>

#include "metadata/metadata.h"

class TByteReader;

class TExif : public TMetaData {
public:
    std::uint16_t ExpectedMagic = 0;  // header magic accepted besides 42
    std::uint8_t IfdKind = 0;         // kind of the first directories: 0 main, 1 GPS, 2 Nikon maker note
    std::int64_t BaseOffset = 0;      // stream position of the TIFF header; offsets count from it
    bool BigEndian = false;

    // Reads the structure at the stream's position: IFD0 with its
    // sub-directories and IFD1. A stream that ends inside a directory
    // throws EMetaReadError; what was stored before stays.
    void ReadFromStream(TByteReader &stream) override;

    // Builds the tag tables once per process.
    static void InitTagNames();

    std::uint16_t ReadWord(TByteReader &stream) const;
    std::uint32_t ReadDWord(TByteReader &stream) const;

    // The general float text of stored fractions: up to 15 significant
    // digits, no trailing zeros, the locale's decimal separator.
    static QString FormatFloat(double value);

protected:
    // Reads the header at the position; false (nothing read) when it is not
    // a TIFF header of an accepted magic.
    bool ReadTiffHeader(TByteReader &stream);
    // Reads one directory at the position; false when its entry count is
    // not 1 to 254 (so no chain offset follows that can be trusted).
    bool ReadIfd(TByteReader &stream, std::uint8_t kind);
    // Starts a new structure: forgets the directories of the previous one.
    void ResetWalk();

private:
    struct Entry;
    void ReadEntry(TByteReader &stream, std::uint8_t kind);
    void StorePendingGps();
    void ReadSubIfd(TByteReader &stream, std::int64_t position, std::uint8_t kind);
    void ReadMakerNote(TByteReader &stream, std::int64_t position);
    void ReadBlock(TByteReader &stream, const Entry &e, std::int64_t position);
    QString ValueText(TByteReader &stream, const Entry &e, std::uint8_t kind);
    bool ReadAt(TByteReader &stream, std::int64_t position, void *dest, std::int64_t count) const;
    std::uint16_t Word(const unsigned char *p) const;
    std::uint32_t DWord(const unsigned char *p) const;

    QSet<std::int64_t> visited_;  // absolute positions of directories read
    int depth_ = 0;               // sub-directory nesting of the walk
    int ifdsRead_ = 0;            // directories read, all kinds
    int blocksRead_ = 0;          // embedded blocks handed on
    std::int64_t textBudget_ = 0; // bytes of text values still allowed
    QString pendingLatitude_;     // GPS coordinates wait for their references
    QString pendingLongitude_;
};
