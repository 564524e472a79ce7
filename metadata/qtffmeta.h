#pragma once

// Reader of the QuickTime file format and the ISO base media file format
// (MOV, MP4, M4A, 3GP ...) with its HEIF/AVIF image form. Walks the atom
// (box) tree, stores the movie and track facts, the sound and video sample
// descriptions, the user-data texts and the metadata item lists, turns
// ISO 6709 positions into GPS keys and hands embedded XMP (priority 2) and
// EXIF (priority 4) to child readers. All numbers are big-endian.
//
// Atoms come from files anyone can make, so the walk is bounded: every
// atom and item must lie inside the atom that holds it (a size that reaches
// beyond ends that walk), every step advances, containers nest at most
// MaxDepth levels, one read takes at most MaxSteps steps over atoms, items
// and entries, the per-meta-atom lists are capped, and no text or block is
// read or copied beyond what its atom holds or beyond the stream's 64 MiB
// block cap. An atom size of 0 means "to the end of the enclosing atom" (at
// the top, the end of the file); inside a meta atom a zero word is passed
// over instead, which is how the version and flags of an ISO meta atom go.
// 64-bit atom sizes are read in the atom tree and in meta atoms.
//
// Items stored in an "idat" atom (construction method 1) are read from that
// atom; items built from other items (method 2) are not read.

#include "metadata/metadata.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class TByteReader;

// One "infe" entry of an item-information atom.
struct TQtffInformation
{
    std::uint8_t Version = 0;
    std::uint32_t ItemID = 0;
    std::uint16_t ProtectionIndex = 0;
    QString ItemType;
    QString ItemName;
    QString ContentType;
    QString ContentEncoding;
    QString ItemUriType;
};

struct TQtffItemLocationExtent
{
    std::uint64_t Index = 0;
    std::uint64_t Offset = 0;
    std::uint64_t Length = 0;
};

// One item of an item-location atom.
struct TQtffItemLocation
{
    std::uint64_t BaseOffset = 0;
    std::uint32_t Version = 0;
    std::uint32_t ItemID = 0;
    std::uint16_t DataReferenceIndex = 0;
    std::uint8_t ConstructionMethod = 0;  // 0 file, 1 "idat", 2 other items
    std::vector<TQtffItemLocationExtent> Extents;
};

class TQtffMeta : public TMetaData
{
public:
    static constexpr int MaxDepth = 16;
    static constexpr std::int64_t MaxSteps = std::int64_t(1) << 20;
    static constexpr int MaxListEntries = 65536;  // keys, item pairs, records, extents per meta atom

    // Handler type of the track whose media atom is being read: "soun",
    // "vide" or empty; empty outside a media atom.
    QString HandlerType;

    void ReadFromStream(TByteReader &Stream) override;
    // "LocationISO6709" and "GPSCoordinates" (exact case) are turned into
    // GPSLatitude, GPSLongitude and GPSAltitude and not stored themselves.
    void AddValue(const QString &Key, const QString &Value) override;

    // The first atom must be "moov", "ftyp" or "pnot"; false stores nothing.
    bool CheckHeader(TByteReader &Stream);
    // Reads an atom header at the position; the atom must end at or before
    // limit. On failure the stream moves to limit.
    bool ReadAtomHeader(TByteReader &Stream, std::int64_t Limit, QByteArray &Type, std::int64_t &DataSize);
    // Reads one atom that must end at or before limit, and leaves the stream
    // at its end ("moov": at its first child).
    void ReadAtom(TByteReader &Stream, std::int64_t Limit);
    // Keeps the larger of the frames seen (a taller or wider one replaces
    // both values); zeros are never stored.
    void SetImageSize(std::int64_t Width, std::int64_t Height);

    // The map from four raw bytes of an atom or item name to a key name.
    static const QHash<QByteArray, QString> &TagMap();

private:
    struct MetaLists;

    bool Step(std::int64_t Count = 1);
    void ReadContainer(TByteReader &Stream, std::int64_t Start, std::int64_t Size);
    void ReadMovieHeader(TByteReader &Stream, std::int64_t Start, std::int64_t Size);
    void ReadTrackHeader(TByteReader &Stream, std::int64_t Start, std::int64_t Size);
    void ReadMedia(TByteReader &Stream, std::int64_t Start, std::int64_t Size);
    void ReadHandler(TByteReader &Stream, std::int64_t Start, std::int64_t Size);
    void ReadSampleDescription(TByteReader &Stream, std::int64_t Start, std::int64_t Size);
    void ReadUserData(TByteReader &Stream, std::int64_t Start, std::int64_t Size);
    void ReadMeta(TByteReader &Stream, std::int64_t Start, std::int64_t Size);
    void ReadKeys(TByteReader &Stream, std::int64_t Start, std::int64_t Size, MetaLists &Lists);
    void ReadItemList(TByteReader &Stream, std::int64_t Start, std::int64_t Size, MetaLists &Lists);
    void ReadItemInfo(TByteReader &Stream, std::int64_t Start, std::int64_t Size, MetaLists &Lists);
    void ReadItemLocations(TByteReader &Stream, std::int64_t Start, std::int64_t Size, MetaLists &Lists);
    void ReadItemProperties(TByteReader &Stream, std::int64_t Start, std::int64_t Size, bool InIpco);
    void ApplyItemList(const MetaLists &Lists);
    void ExtractItems(TByteReader &Stream, const MetaLists &Lists);
    void ReadXmpData(TByteReader &Stream, std::int64_t Start, std::int64_t Size);
    void ReadUuid(TByteReader &Stream, std::int64_t Start, std::int64_t Size);
    void ReadExifItem(const QByteArray &Data);
    void StoreImageSize();

    int FDepth = 0;
    std::int64_t FSteps = 0;
    std::int64_t FCopyBudget = 0;  // bytes of XMP and EXIF blocks still allowed
    int FItemsLeft = 0;  // items still allowed to be extracted
    // The frame size kept by SetImageSize, stored when the read ends.
    std::optional<std::int32_t> FWidth;
    std::optional<std::int32_t> FHeight;
};

// Turns an ISO 6709 position text ("+48.8577+002.2950+035.000/") into the
// GPS texts "48 deg 51' 27.72\" N", "2 deg 17' 42.00\" E" and "35.000".
// False when the text does not match; a part that cannot be read is empty.
bool ParseISO6709(const QString &Text, QString &Latitude, QString &Longitude, QString &Altitude);
