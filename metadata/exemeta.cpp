#include "metadata/exemeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

constexpr std::uint32_t RtVersion = 16;
constexpr int MaxSections = 96;  // the PE loader's own limit
constexpr int MaxDirEntries = 4096;  // per resource directory
constexpr std::int64_t MaxVersionSize = 65536;  // wLength is 16 bits
constexpr int MaxBlocks = 4096;

struct Section
{
    std::uint32_t Va, Vsize, RawSize, RawPtr;
};

// The file offset of an RVA, or -1 when no section holds it.
std::int64_t RvaToOffset(const std::vector<Section> &Sections, std::uint32_t Rva)
{
    for (const Section &s : Sections) {
        const std::uint64_t span = std::max(s.Vsize, s.RawSize);
        if (Rva >= s.Va && std::uint64_t(Rva) < std::uint64_t(s.Va) + span) {
            const std::uint64_t delta = Rva - s.Va;
            if (delta >= s.RawSize)
                return -1;
            return std::int64_t(std::uint64_t(s.RawPtr) + delta);
        }
    }
    return -1;
}

// The offset (within the resource section) that the first entry of a
// resource directory points to; with wantId >= 0 the first entry of that
// ID. -1 when there is none; isDir tells whether it is a subdirectory.
std::int64_t FirstEntry(TByteReader &Rsrc, std::int64_t DirOffset, std::int64_t WantId, bool &IsDir)
{
    Rsrc.Seek(DirOffset);
    Rsrc.Skip(12);
    const int named = Rsrc.ReadU16LE();
    const int ids = Rsrc.ReadU16LE();
    const int total = std::min(named + ids, MaxDirEntries);
    for (int i = 0; i < total; ++i) {
        const std::uint32_t name = Rsrc.ReadU32LE();
        const std::uint32_t target = Rsrc.ReadU32LE();
        if (WantId >= 0 && ((name & 0x80000000u) || name != std::uint32_t(WantId)))
            continue;
        IsDir = (target & 0x80000000u) != 0;
        return std::int64_t(target & 0x7FFFFFFFu);
    }
    return -1;
}

struct Block
{
    std::int64_t Start, End;  // within the resource
    QString Key;
    std::int64_t ValueStart;  // after the key and its padding
    std::int64_t ValueLength;  // as declared (bytes or words, by block type)
};

std::int64_t Align4(std::int64_t P)
{
    return (P + 3) & ~std::int64_t(3);
}

// Reads the block header at the stream's position, which must lie within
// [.., limit). Returns false when no block fits.
bool ReadBlock(TByteReader &R, std::int64_t Limit, Block &B)
{
    B.Start = R.Position();
    if (Limit - B.Start < 6)
        return false;
    const std::int64_t length = R.ReadU16LE();
    B.ValueLength = R.ReadU16LE();
    R.Skip(2);  // wType
    if (length < 6 || B.Start + length > Limit)
        return false;
    B.End = B.Start + length;
    QString key;
    while (R.Position() + 2 <= B.End) {
        const char16_t c = R.ReadU16LE();
        if (c == 0)
            break;
        key.append(QChar(c));
    }
    B.Key = key;
    B.ValueStart = std::min(Align4(R.Position()), B.End);
    return true;
}

// The UTF-16 text from the position up to a terminator or the limit.
QString ReadText(TByteReader &R, std::int64_t Limit)
{
    QString s;
    while (R.Position() + 2 <= Limit) {
        const char16_t c = R.ReadU16LE();
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}

}  // namespace

void TExeMeta::LoadFromFile(const QString &FileName)
{
    TByteReader stream = TByteReader::FromFile(FileName);
    ReadFromStream(stream);
}

void TExeMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    TByteReader resource = FindVersionResource(Stream);
    if (resource.Size() == 0)
        return;
    const QHash<QString, QString> s = ReadVersionStrings(resource);
    const QString product = s.value(QStringLiteral("ProductVersion"));
    AddValue(QStringLiteral("Product"), s.value(QStringLiteral("ProductName")));
    AddValue(QStringLiteral("Version"), product);
    const QStringList parts = product.split(u'.');
    if (!product.isEmpty())
        AddValue(QStringLiteral("VersionMajor"), parts[0]);
    if (parts.size() > 1)
        AddValue(QStringLiteral("VersionMinor"), parts[1]);
    AddValue(QStringLiteral("FileVersion"), s.value(QStringLiteral("FileVersion")));
    AddValue(QStringLiteral("Company"), s.value(QStringLiteral("CompanyName")));
    AddValue(QStringLiteral("Description"), s.value(QStringLiteral("FileDescription")));
}

TByteReader TExeMeta::FindVersionResource(TByteReader &Stream)
{
    char mz[2];
    if (Stream.Read(mz, 2) != 2 || mz[0] != 'M' || mz[1] != 'Z')
        return {};
    if (Stream.Size() < 0x40)
        return {};
    Stream.Seek(0x3C);
    const std::int64_t peOffset = Stream.ReadU32LE();
    if (peOffset + 24 > Stream.Size())
        return {};
    Stream.Seek(peOffset);
    if (Stream.ReadU32BE() != 0x50450000u)  // "PE\0\0"
        return {};
    Stream.Skip(2);  // machine
    const int sectionCount = Stream.ReadU16LE();
    Stream.Skip(12);
    const std::int64_t optionalSize = Stream.ReadU16LE();
    Stream.Skip(2);  // characteristics
    const std::int64_t optionalStart = Stream.Position();
    const int magic = Stream.ReadU16LE();
    std::int64_t dirsAt;  // the count of data directories, within the optional header
    if (magic == 0x10B)
        dirsAt = 92;
    else if (magic == 0x20B)
        dirsAt = 108;
    else
        return {};
    if (optionalSize < dirsAt + 4 + 3 * 8)
        return {};
    Stream.Seek(optionalStart + dirsAt);
    const std::uint32_t dirCount = Stream.ReadU32LE();
    if (dirCount < 3)
        return {};
    Stream.Skip(16);  // export and import directories
    const std::uint32_t rsrcRva = Stream.ReadU32LE();
    const std::uint32_t rsrcSize = Stream.ReadU32LE();
    if (rsrcRva == 0 || rsrcSize == 0)
        return {};

    Stream.Seek(optionalStart + optionalSize);
    std::vector<Section> sections;
    for (int i = 0; i < std::min(sectionCount, MaxSections); ++i) {
        Stream.Skip(8);  // name
        Section s;
        s.Vsize = Stream.ReadU32LE();
        s.Va = Stream.ReadU32LE();
        s.RawSize = Stream.ReadU32LE();
        s.RawPtr = Stream.ReadU32LE();
        Stream.Skip(16);
        sections.push_back(s);
    }
    const std::int64_t rsrcOffset = RvaToOffset(sections, rsrcRva);
    if (rsrcOffset < 0 || rsrcOffset >= Stream.Size())
        return {};
    Stream.Seek(rsrcOffset);
    TByteReader rsrc = Stream.SubViewAvailable(std::min<std::int64_t>(rsrcSize, TByteReader::MaxBlockSize));

    // Type, then name, then language: three fixed levels, no recursion.
    bool isDir = false;
    std::int64_t at = FirstEntry(rsrc, 0, RtVersion, isDir);
    if (at < 0 || !isDir)
        return {};
    at = FirstEntry(rsrc, at, -1, isDir);
    if (at < 0 || !isDir)
        return {};
    at = FirstEntry(rsrc, at, -1, isDir);
    if (at < 0 || isDir)
        return {};
    rsrc.Seek(at);
    const std::uint32_t dataRva = rsrc.ReadU32LE();
    const std::int64_t dataSize = std::min<std::int64_t>(rsrc.ReadU32LE(), MaxVersionSize);
    const std::int64_t dataOffset = RvaToOffset(sections, dataRva);
    if (dataOffset < 0 || dataOffset >= Stream.Size())
        return {};
    Stream.Seek(dataOffset);
    return Stream.SubViewAvailable(dataSize);
}

// VS_VERSIONINFO > StringFileInfo > string table > string: four fixed
// levels walked in loops, so no nesting can make it recurse.
QHash<QString, QString> TExeMeta::ReadVersionStrings(TByteReader &R)
{
    QHash<QString, QString> out;
    R.Seek(0);
    Block root;
    if (!ReadBlock(R, R.Size(), root) || root.Key != u"VS_VERSION_INFO")
        return out;
    // The fixed file info, then the children.
    const std::int64_t children = std::min(Align4(root.ValueStart + root.ValueLength), root.End);
    int blocks = 0;
    std::int64_t p = children;
    while (p < root.End && ++blocks < MaxBlocks) {
        R.Seek(p);
        Block info;
        if (!ReadBlock(R, root.End, info))
            break;
        if (info.Key == u"StringFileInfo") {
            // The first string table: the first language.
            R.Seek(info.ValueStart);
            Block table;
            if (!ReadBlock(R, info.End, table))
                break;
            std::int64_t q = table.ValueStart;
            while (q < table.End && ++blocks < MaxBlocks) {
                R.Seek(q);
                Block str;
                if (!ReadBlock(R, table.End, str))
                    break;
                R.Seek(str.ValueStart);
                const QString value = str.ValueLength > 0 ? ReadText(R, str.End) : QString();
                if (!out.contains(str.Key))
                    out.insert(str.Key, value);
                q = Align4(str.End);
            }
            break;
        }
        p = Align4(info.End);
    }
    return out;
}
