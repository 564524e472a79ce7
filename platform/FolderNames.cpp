#include "platform/FolderNames.h"

#include <QHashFunctions>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif

namespace {

constexpr unsigned long TmpfsMagic = 0x01021994;
constexpr unsigned long Ext4Magic = 0xEF53;  // ext2 and ext3 too
constexpr unsigned long BtrfsMagic = 0x9123683E;
constexpr unsigned long F2fsMagic = 0xF2F52010;

quint32 HashOf(const char *Name, qsizetype Length)
{
    return quint32(qHashBits(Name, size_t(Length), 0));
}

// True when a lookup in the open folder matches names byte for byte.
bool NamesAreExact(int Fd)
{
    struct statfs Fs;
    if (::fstatfs(Fd, &Fs) != 0)
        return false;
    const unsigned long Type = static_cast<unsigned long>(Fs.f_type) & 0xFFFFFFFFul;
    if (Type == BtrfsMagic)
        return true;  // knows no case folding
    if (Type != TmpfsMagic && Type != Ext4Magic && Type != F2fsMagic)
        return false;  // xfs has an ASCII case-insensitive format; others may fold too
    int Flags = 0;
    if (::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0)
        return (Flags & FS_CASEFOLD_FL) == 0;
    // A tmpfs that cannot tell its flags is older than its case folding.
    return Type == TmpfsMagic && (errno == ENOTTY || errno == EOPNOTSUPP);
}

}  // namespace

std::unique_ptr<TFolderNames> TFolderNames::Read(const QByteArray &Folder, qsizetype MaxBytes)
{
    if (Folder.isEmpty() || Folder.contains('\0'))
        return nullptr;
    const int Fd = ::open(Folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0)
        return nullptr;
    if (!NamesAreExact(Fd)) {
        ::close(Fd);
        return nullptr;
    }
    DIR *Dir = ::fdopendir(Fd);
    if (!Dir) {
        ::close(Fd);
        return nullptr;
    }
    std::unique_ptr<TFolderNames> Result(new TFolderNames);
    QByteArray &Names = Result->FNames;
    struct stat St;
    // Room taken up front, not grown and copied on the way: the folder's size is about
    // its names' bytes (tmpfs gives 20 per entry, others the blocks the names take).
    // Only what is written is ever touched.
    if (::fstat(Fd, &St) == 0 && St.st_size > 0)
        Names.reserve(qsizetype(std::min<qint64>({St.st_size, MaxBytes, 32 * 1024 * 1024})));
    struct TEntry
    {
        quint32 Offset, Length, Hash;
    };
    // Each name is hashed while it is at hand, not read again from the whole listing.
    std::vector<TEntry> Entries;
    Entries.reserve(size_t(std::min<qsizetype>(Names.capacity() / 16, 4 * 1024 * 1024)));
    bool Ok = true;
    for (;;) {
        errno = 0;
        const dirent *Entry = ::readdir(Dir);
        if (!Entry) {
            Ok = errno == 0;
            break;
        }
        const qsizetype Length = qsizetype(std::strlen(Entry->d_name));
        if (Names.size() + Length + 1 > MaxBytes || Names.size() + Length + 1 >= qsizetype(UINT32_MAX)) {
            Ok = false;
            break;
        }
        Entries.push_back(TEntry {quint32(Names.size()), quint32(Length), HashOf(Entry->d_name, Length)});
        Names.append(Entry->d_name, Length + 1);
    }
    ::closedir(Dir);
    if (!Ok)
        return nullptr;

    // At most half full, so a probe for a missing name ends soon.
    quint32 Size = 16;
    while (Size < Entries.size() * 2)
        Size *= 2;
    Result->FSlots.assign(Size, TSlot());
    Result->FMask = Size - 1;
    for (const TEntry &Entry : Entries)
        Result->Insert(Entry.Hash, Entry.Offset, Names.constData() + Entry.Offset, Entry.Length);
    return Result;
}

void TFolderNames::Insert(quint32 Hash, quint32 Offset, const char *Name, qsizetype Length)
{
    quint32 Index = Hash & FMask;
    for (; FSlots[Index].Offset != 0; Index = (Index + 1) & FMask) {
        const TSlot &Slot = FSlots[Index];
        if (Slot.Hash == Hash && Slot.Length == quint32(Length)
            && std::memcmp(FNames.constData() + Slot.Offset - 1, Name, size_t(Length)) == 0)
            return;
    }
    FSlots[Index] = TSlot {Hash, Offset + 1, quint32(Length)};
    ++FCount;
}

bool TFolderNames::Contains(const char *Name, qsizetype Length) const
{
    if (FSlots.empty() || Length < 0 || Length > qsizetype(UINT32_MAX))
        return false;
    const quint32 Hash = HashOf(Name, Length);
    for (quint32 Index = Hash & FMask; FSlots[Index].Offset != 0; Index = (Index + 1) & FMask) {
        const TSlot &Slot = FSlots[Index];
        if (Slot.Hash == Hash && Slot.Length == quint32(Length)
            && std::memcmp(FNames.constData() + Slot.Offset - 1, Name, size_t(Length)) == 0)
            return true;
    }
    return false;
}
