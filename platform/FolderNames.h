#pragma once

// The names of one folder, read at once, so that a run with many targets in
// it can tell "nothing is called this here" without one lookup per name.
//
// A listing is only taken where it answers exactly what a lookup would:
// the folder's file system must be one that never folds letter case or
// normalises names (tmpfs, ext2/3/4, btrfs, f2fs), and on those that can
// fold per folder (ext4, f2fs, tmpfs) the folder must not have the casefold
// attribute. Anywhere else Read gives nothing and the caller looks names up
// one by one. A name the listing holds says nothing on its own (the entry
// may be gone or be a symlink): the caller looks it up as before.

#include <QByteArray>
#include <QtGlobal>
#include <memory>
#include <vector>

class TFolderNames
{
public:
    // Folder as the file system spells it (QFile::encodeName). Null when the
    // folder cannot be read, its names cannot be trusted as above, or it
    // holds more than MaxBytes of names.
    static std::unique_ptr<TFolderNames> Read(const QByteArray &Folder, qsizetype MaxBytes = 256 * 1024 * 1024);

    bool Contains(const char *Name, qsizetype Length) const;
    bool Contains(const QByteArray &Name) const { return Contains(Name.constData(), Name.size()); }
    qsizetype Count() const { return FCount; }

private:
    TFolderNames() = default;
    // Hash: HashOf(Name, Length).
    void Insert(quint32 Hash, quint32 Offset, const char *Name, qsizetype Length);

    // One probe reads one slot: the name's hash, where it is and how long.
    struct TSlot
    {
        quint32 Hash = 0;
        quint32 Offset = 0;  // + 1; 0 = free
        quint32 Length = 0;
    };
    QByteArray FNames;  // each name, then a NUL
    std::vector<TSlot> FSlots;  // open addressing, at most half full
    quint32 FMask = 0;
    qsizetype FCount = 0;
};
