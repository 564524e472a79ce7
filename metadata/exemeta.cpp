#include "metadata/exemeta.h"

#include <QStringList>

#include <algorithm>
#include <vector>

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"

namespace {

constexpr std::uint32_t kRtVersion = 16;
constexpr int kMaxSections = 96;          // the PE loader's own limit
constexpr int kMaxDirEntries = 4096;      // per resource directory
constexpr std::int64_t kMaxVersionSize = 65536;  // wLength is 16 bits
constexpr int kMaxBlocks = 4096;

struct Section {
    std::uint32_t va, vsize, rawSize, rawPtr;
};

// The file offset of an RVA, or -1 when no section holds it.
std::int64_t rvaToOffset(const std::vector<Section> &sections, std::uint32_t rva)
{
    for (const Section &s : sections) {
        const std::uint64_t span = std::max(s.vsize, s.rawSize);
        if (rva >= s.va && std::uint64_t(rva) < std::uint64_t(s.va) + span) {
            const std::uint64_t delta = rva - s.va;
            if (delta >= s.rawSize)
                return -1;
            return std::int64_t(std::uint64_t(s.rawPtr) + delta);
        }
    }
    return -1;
}

// The offset (within the resource section) that the first entry of a
// resource directory points to; with wantId >= 0 the first entry of that
// ID. -1 when there is none; isDir tells whether it is a subdirectory.
std::int64_t firstEntry(TByteReader &rsrc, std::int64_t dirOffset, std::int64_t wantId, bool &isDir)
{
    rsrc.Seek(dirOffset);
    rsrc.Skip(12);
    const int named = rsrc.ReadU16LE();
    const int ids = rsrc.ReadU16LE();
    const int total = std::min(named + ids, kMaxDirEntries);
    for (int i = 0; i < total; ++i) {
        const std::uint32_t name = rsrc.ReadU32LE();
        const std::uint32_t target = rsrc.ReadU32LE();
        if (wantId >= 0 && ((name & 0x80000000u) || name != std::uint32_t(wantId)))
            continue;
        isDir = (target & 0x80000000u) != 0;
        return std::int64_t(target & 0x7FFFFFFFu);
    }
    return -1;
}

struct Block {
    std::int64_t start, end;  // within the resource
    QString key;
    std::int64_t valueStart;  // after the key and its padding
    std::int64_t valueLength; // as declared (bytes or words, by block type)
};

std::int64_t align4(std::int64_t p) { return (p + 3) & ~std::int64_t(3); }

// Reads the block header at the stream's position, which must lie within
// [.., limit). Returns false when no block fits.
bool readBlock(TByteReader &r, std::int64_t limit, Block &b)
{
    b.start = r.Position();
    if (limit - b.start < 6)
        return false;
    const std::int64_t length = r.ReadU16LE();
    b.valueLength = r.ReadU16LE();
    r.Skip(2);  // wType
    if (length < 6 || b.start + length > limit)
        return false;
    b.end = b.start + length;
    QString key;
    while (r.Position() + 2 <= b.end) {
        const char16_t c = r.ReadU16LE();
        if (c == 0)
            break;
        key.append(QChar(c));
    }
    b.key = key;
    b.valueStart = std::min(align4(r.Position()), b.end);
    return true;
}

// The UTF-16 text from the position up to a terminator or the limit.
QString readText(TByteReader &r, std::int64_t limit)
{
    QString s;
    while (r.Position() + 2 <= limit) {
        const char16_t c = r.ReadU16LE();
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}

} // namespace

void TExeMeta::LoadFromFile(const QString &fileName)
{
    TByteReader stream = TByteReader::FromFile(fileName);
    ReadFromStream(stream);
}

void TExeMeta::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    TByteReader resource = FindVersionResource(stream);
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

TByteReader TExeMeta::FindVersionResource(TByteReader &stream)
{
    char mz[2];
    if (stream.Read(mz, 2) != 2 || mz[0] != 'M' || mz[1] != 'Z')
        return {};
    if (stream.Size() < 0x40)
        return {};
    stream.Seek(0x3C);
    const std::int64_t peOffset = stream.ReadU32LE();
    if (peOffset + 24 > stream.Size())
        return {};
    stream.Seek(peOffset);
    if (stream.ReadU32BE() != 0x50450000u)  // "PE\0\0"
        return {};
    stream.Skip(2);  // machine
    const int sectionCount = stream.ReadU16LE();
    stream.Skip(12);
    const std::int64_t optionalSize = stream.ReadU16LE();
    stream.Skip(2);  // characteristics
    const std::int64_t optionalStart = stream.Position();
    const int magic = stream.ReadU16LE();
    std::int64_t dirsAt;  // the count of data directories, within the optional header
    if (magic == 0x10B)
        dirsAt = 92;
    else if (magic == 0x20B)
        dirsAt = 108;
    else
        return {};
    if (optionalSize < dirsAt + 4 + 3 * 8)
        return {};
    stream.Seek(optionalStart + dirsAt);
    const std::uint32_t dirCount = stream.ReadU32LE();
    if (dirCount < 3)
        return {};
    stream.Skip(16);  // export and import directories
    const std::uint32_t rsrcRva = stream.ReadU32LE();
    const std::uint32_t rsrcSize = stream.ReadU32LE();
    if (rsrcRva == 0 || rsrcSize == 0)
        return {};

    stream.Seek(optionalStart + optionalSize);
    std::vector<Section> sections;
    for (int i = 0; i < std::min(sectionCount, kMaxSections); ++i) {
        stream.Skip(8);  // name
        Section s;
        s.vsize = stream.ReadU32LE();
        s.va = stream.ReadU32LE();
        s.rawSize = stream.ReadU32LE();
        s.rawPtr = stream.ReadU32LE();
        stream.Skip(16);
        sections.push_back(s);
    }
    const std::int64_t rsrcOffset = rvaToOffset(sections, rsrcRva);
    if (rsrcOffset < 0 || rsrcOffset >= stream.Size())
        return {};
    stream.Seek(rsrcOffset);
    TByteReader rsrc = stream.SubViewAvailable(std::min<std::int64_t>(rsrcSize, TByteReader::MaxBlockSize));

    // Type, then name, then language: three fixed levels, no recursion.
    bool isDir = false;
    std::int64_t at = firstEntry(rsrc, 0, kRtVersion, isDir);
    if (at < 0 || !isDir)
        return {};
    at = firstEntry(rsrc, at, -1, isDir);
    if (at < 0 || !isDir)
        return {};
    at = firstEntry(rsrc, at, -1, isDir);
    if (at < 0 || isDir)
        return {};
    rsrc.Seek(at);
    const std::uint32_t dataRva = rsrc.ReadU32LE();
    const std::int64_t dataSize = std::min<std::int64_t>(rsrc.ReadU32LE(), kMaxVersionSize);
    const std::int64_t dataOffset = rvaToOffset(sections, dataRva);
    if (dataOffset < 0 || dataOffset >= stream.Size())
        return {};
    stream.Seek(dataOffset);
    return stream.SubViewAvailable(dataSize);
}

// VS_VERSIONINFO > StringFileInfo > string table > string: four fixed
// levels walked in loops, so no nesting can make it recurse.
QHash<QString, QString> TExeMeta::ReadVersionStrings(TByteReader &r)
{
    QHash<QString, QString> out;
    r.Seek(0);
    Block root;
    if (!readBlock(r, r.Size(), root) || root.key != u"VS_VERSION_INFO")
        return out;
    // The fixed file info, then the children.
    const std::int64_t children = std::min(align4(root.valueStart + root.valueLength), root.end);
    int blocks = 0;
    std::int64_t p = children;
    while (p < root.end && ++blocks < kMaxBlocks) {
        r.Seek(p);
        Block info;
        if (!readBlock(r, root.end, info))
            break;
        if (info.key == u"StringFileInfo") {
            // The first string table: the first language.
            r.Seek(info.valueStart);
            Block table;
            if (!readBlock(r, info.end, table))
                break;
            std::int64_t q = table.valueStart;
            while (q < table.end && ++blocks < kMaxBlocks) {
                r.Seek(q);
                Block str;
                if (!readBlock(r, table.end, str))
                    break;
                r.Seek(str.valueStart);
                const QString value = str.valueLength > 0 ? readText(r, str.end) : QString();
                if (!out.contains(str.key))
                    out.insert(str.key, value);
                q = align4(str.end);
            }
            break;
        }
        p = align4(info.end);
    }
    return out;
}
