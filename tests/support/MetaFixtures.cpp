/*
 * Builds JPEG and TIFF bytes in memory and runs external tools on media files. JpegBuilder appends
 * at once, so the call order is the marker order in the result. TiffBuilder instead collects
 * entries by directory index and works out the offsets only in Build, whose result can be handed
 * to JpegBuilder::Exif. ThumbnailOffset is filled in by Build, so it has to be read afterwards.
 */
#include "MetaFixtures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace metafix {

QByteArray BE16(std::uint16_t v)
{
    QByteArray b;
    b.append(char(v >> 8)).append(char(v & 0xFF));
    return b;
}

QByteArray BE32(std::uint32_t v)
{
    return BE16(std::uint16_t(v >> 16)) + BE16(std::uint16_t(v & 0xFFFF));
}

QByteArray LE16(std::uint16_t v)
{
    QByteArray b;
    b.append(char(v & 0xFF)).append(char(v >> 8));
    return b;
}

QByteArray LE32(std::uint32_t v)
{
    return LE16(std::uint16_t(v & 0xFFFF)) + LE16(std::uint16_t(v >> 16));
}

// ---- JpegBuilder ----

JpegBuilder::JpegBuilder()
{
    bytes_.append(char(0xFF)).append(char(0xD8));
}

JpegBuilder &JpegBuilder::Segment(std::uint8_t marker, const QByteArray &payload)
{
    bytes_.append(char(0xFF)).append(char(marker));
    // The length counts its own two bytes but not the marker: a 65-byte payload gives 67. Payloads
    // must stay within 65533 bytes, or the 16-bit length wraps.
    bytes_.append(BE16(std::uint16_t(payload.size() + 2)));
    bytes_.append(payload);
    return *this;
}

JpegBuilder &JpegBuilder::App(int n, const QByteArray &identifier, const QByteArray &body)
{
    QByteArray payload = identifier;
    payload.append('\0');
    payload.append(body);
    // n runs from 0 to 15, giving markers E0 to EF.
    return Segment(std::uint8_t(0xE0 + n), payload);
}

JpegBuilder &JpegBuilder::Jfif(int major, int minor, int units, int xDensity, int yDensity,
                               int thumbW, int thumbH)
{
    QByteArray body;
    body.append(char(major)).append(char(minor)).append(char(units));
    body.append(BE16(std::uint16_t(xDensity))).append(BE16(std::uint16_t(yDensity)));
    body.append(char(thumbW)).append(char(thumbH));
    // An uncompressed thumbnail takes three bytes per pixel, so 2 by 2 adds 12 bytes and the
    // default size of 0 adds none.
    body.append(QByteArray(thumbW * thumbH * 3, '\x40'));
    return App(0, "JFIF", body);
}

JpegBuilder &JpegBuilder::Exif(const QByteArray &tiff)
{
    // App writes the first zero after "Exif" and this adds the second; TIFF offsets count from the
    // byte after it.
    return App(1, "Exif", QByteArray(1, '\0') + tiff);
}

JpegBuilder &JpegBuilder::Frame(std::uint8_t marker, int width, int height, int components,
                                int precision)
{
    QByteArray p;
    // Height comes before width in the frame header, the reverse of the parameter order.
    p.append(char(precision)).append(BE16(std::uint16_t(height))).append(BE16(std::uint16_t(width)));
    p.append(char(components));
    // Each component gets an id counted from 1, 1x1 sampling (0x11) and quantization table 0.
    for (int c = 0; c < components; ++c)
        p.append(char(c + 1)).append(char(0x11)).append(char(0));
    return Segment(marker, p);
}

JpegBuilder &JpegBuilder::Dqt()
{
    // The leading zero selects 8-bit entries and table 0; the 64 entries are all 1.
    return Segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));
}

JpegBuilder &JpegBuilder::Sos()
{
    QByteArray p;
    // One component with id 1 uses Huffman tables 0, over the full coefficient range 0 to 63.
    p.append(char(1)).append(char(1)).append(char(0)).append(char(0)).append(char(63)).append(char(0));
    Segment(0xDA, p);
    // Scan data follows the segment and is not part of its length. It holds no FF byte, so a
    // reader finds no marker inside it.
    bytes_.append(QByteArray::fromHex("12345678"));
    return *this;
}

JpegBuilder &JpegBuilder::Eoi()
{
    bytes_.append(char(0xFF)).append(char(0xD9));
    return *this;
}

JpegBuilder &JpegBuilder::Raw(const QByteArray &bytes)
{
    bytes_.append(bytes);
    return *this;
}

// ---- TiffBuilder ----

TiffBuilder::TiffBuilder(bool bigEndian, std::uint16_t magic) : big_(bigEndian), magic_(magic)
{
    ifds_.emplace_back();
}

QByteArray TiffBuilder::U16(std::uint16_t v) const
{
    return big_ ? BE16(v) : LE16(v);
}

QByteArray TiffBuilder::U32(std::uint32_t v) const
{
    return big_ ? BE32(v) : LE32(v);
}

int TiffBuilder::NewIfd()
{
    ifds_.emplace_back();
    return int(ifds_.size() - 1);
}

TiffBuilder &TiffBuilder::Entry(int ifd, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                                const QByteArray &value)
{
    // The index is not checked; it must be 0 or a value returned by NewIfd.
    ifds_[size_t(ifd)].items.push_back({tag, type, count, value});
    return *this;
}

TiffBuilder &TiffBuilder::Short(int ifd, std::uint16_t tag, std::initializer_list<std::uint16_t> values)
{
    QByteArray v;
    for (auto x : values)
        v.append(U16(x));
    // The count is in values, not bytes: two shorts fill the 4-byte value field, while three take
    // 6 bytes and go to the data area.
    return Entry(ifd, tag, SHORT, std::uint32_t(values.size()), v);
}

TiffBuilder &TiffBuilder::Long(int ifd, std::uint16_t tag, std::uint32_t value)
{
    return Entry(ifd, tag, LONG, 1, U32(value));
}

TiffBuilder &TiffBuilder::Ascii(int ifd, std::uint16_t tag, const QByteArray &text)
{
    QByteArray v = text;
    v.append('\0');
    // The count includes the zero byte, so "abc" has count 4 and fits the value field, while
    // "abcd" has 5 and goes to the data area.
    return Entry(ifd, tag, ASCII, std::uint32_t(v.size()), v);
}

TiffBuilder &TiffBuilder::Rational(int ifd, std::uint16_t tag,
                                   std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> values)
{
    QByteArray v;
    for (auto [n, d] : values)
        v.append(U32(n)).append(U32(d));
    return Entry(ifd, tag, RATIONAL, std::uint32_t(values.size()), v);
}

TiffBuilder &TiffBuilder::SubIfd(int parent, std::uint16_t tag, int child)
{
    // The child's offset is unknown until Build, which looks it up through pointsTo. The 4-byte
    // placeholder keeps the first pass from reserving data space for it.
    Item it{tag, LONG, 1, U32(0)};
    it.pointsTo = child;
    ifds_[size_t(parent)].items.push_back(it);
    return *this;
}

TiffBuilder &TiffBuilder::Next(int ifd, int next)
{
    ifds_[size_t(ifd)].next = next;
    return *this;
}

TiffBuilder &TiffBuilder::Thumbnail(int ifd, const QByteArray &jpeg)
{
    // There is one thumbnail per builder, so a later call replaces these bytes for earlier entries
    // too.
    thumb_ = jpeg;
    Item off{513, LONG, 1, U32(0)};
    off.thumbnail = true;
    ifds_[size_t(ifd)].items.push_back(off);
    return Long(ifd, 514, std::uint32_t(jpeg.size()));
}

// Offsets can point forward to later directories, so the first pass fixes all positions before the
// second writes anything. Both passes must count sizes alike, or the stored offsets miss their
// targets.
QByteArray TiffBuilder::Build() const
{
    // Pass 1: where each directory and its data area go.
    std::vector<std::uint32_t> ifdOffset(ifds_.size());
    // The header takes 8 bytes: byte order, magic number and the offset of IFD 0.
    std::uint32_t pos = 8;
    for (size_t i = 0; i < ifds_.size(); ++i) {
        ifdOffset[i] = pos;
        // Entry count, 12 bytes per entry, then the next-directory offset. With two entries in IFD
        // 0 that is 30 bytes, so its data area starts at 38.
        pos += 2 + 12 * std::uint32_t(ifds_[i].items.size()) + 4;
        for (const Item &it : ifds_[i].items)
            if (it.value.size() > 4)
                pos += std::uint32_t(it.value.size() + (it.value.size() & 1));
    }
    thumbOffset_ = thumb_.isEmpty() ? 0 : pos;

    // Pass 2: write.
    QByteArray out = big_ ? QByteArray("MM") : QByteArray("II");
    out.append(U16(magic_)).append(U32(8));
    for (size_t i = 0; i < ifds_.size(); ++i) {
        std::vector<Item> items = ifds_[i].items;
        // Sorting a copy leaves the builder unchanged, and a stable sort keeps entries with equal
        // tags in the order they were added. The data area keeps its total size whatever the
        // order.
        std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.tag < b.tag; });
        std::uint32_t data = ifdOffset[i] + 2 + 12 * std::uint32_t(items.size()) + 4;
        QByteArray area;
        out.append(U16(std::uint16_t(items.size())));
        for (const Item &it : items) {
            out.append(U16(it.tag)).append(U16(it.type)).append(U32(it.count));
            if (it.pointsTo >= 0) {
                out.append(U32(ifdOffset[size_t(it.pointsTo)]));
            } else if (it.thumbnail) {
                out.append(U32(thumbOffset_));
            } else if (it.value.size() <= 4) {
                // Short values sit at the start of the field in either byte order, with zeros
                // after them.
                out.append(it.value + QByteArray(4 - it.value.size(), '\0'));
            } else {
                out.append(U32(data + std::uint32_t(area.size())));
                area.append(it.value);
                // The pad byte keeps the next value on an even offset; the first pass counted it
                // through size() & 1.
                if (it.value.size() & 1)
                    area.append('\0');
            }
        }
        const int next = ifds_[i].next;
        // An offset of 0 ends the directory chain.
        out.append(U32(next >= 0 ? ifdOffset[size_t(next)] : 0));
        out.append(area);
    }
    out.append(thumb_);
    return out;
}

// ---- tools ----

bool RunConvert(const QStringList &args, const QString &outPath, QString *error)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (exe.isEmpty()) {
        if (error)
            *error = QStringLiteral("ImageMagick convert not found");
        return false;
    }
    QProcess p;
    p.start(exe, args + QStringList{outPath});
    // Failing to start, running over 60 seconds, crashing and a non-zero exit code all count as
    // failure.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    // A normal exit with nothing at outPath also returns false, and error is then left untouched.
    return QFile::exists(outPath);
}

bool RunTool(const QString &program, const QStringList &args, QString *error)
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) {
        if (error)
            *error = program + QStringLiteral(" not found");
        return false;
    }
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // The program name goes in front, so the message tells which tool failed even when it
        // printed nothing.
        if (error)
            *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    // An unreadable file and an empty one both give an empty array.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short count, or -1 on an error, makes this false.
    return f.write(bytes) == bytes.size();
}

} // namespace metafix
