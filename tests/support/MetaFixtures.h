#pragma once

// Builders of small JPEG and TIFF files in memory, and a wrapper around
// ImageMagick for real encoder output, for the metadata reader tests.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace metafix {

QByteArray BE16(std::uint16_t v);
QByteArray BE32(std::uint32_t v);
QByteArray LE16(std::uint16_t v);
QByteArray LE32(std::uint32_t v);

// A JPEG file marker by marker; starts with FF D8.
class JpegBuilder {
public:
    JpegBuilder();
    // FF, marker, 16-bit length (payload + 2), payload.
    JpegBuilder &Segment(std::uint8_t marker, const QByteArray &payload);
    // APPn with an identifier, its zero byte, and the body.
    JpegBuilder &App(int n, const QByteArray &identifier, const QByteArray &body);
    JpegBuilder &Jfif(int major, int minor, int units, int xDensity, int yDensity, int thumbW = 0,
                      int thumbH = 0);
    // APP1 "Exif\0\0" followed by a TIFF structure.
    JpegBuilder &Exif(const QByteArray &tiff);
    // A frame header: precision, lines, samples per line, components.
    JpegBuilder &Frame(std::uint8_t marker, int width, int height, int components = 3,
                       int precision = 8);
    JpegBuilder &Dqt();
    // Start of scan with a few bytes of entropy-coded data.
    JpegBuilder &Sos();
    JpegBuilder &Eoi();
    JpegBuilder &Raw(const QByteArray &bytes);
    QByteArray Bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// A TIFF structure: header, directories, value data. IFD 0 exists from the
// start; the entries of a directory are written in tag order.
class TiffBuilder {
public:
    enum Type : std::uint16_t { BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5,
                                UNDEFINED = 7, SLONG = 9, SRATIONAL = 10, UTF8 = 129 };

    explicit TiffBuilder(bool bigEndian = false, std::uint16_t magic = 42);

    int NewIfd();
    // An entry with its value bytes already in the builder's byte order;
    // up to 4 bytes go into the value field, more into the data area.
    TiffBuilder &Entry(int ifd, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                       const QByteArray &value);
    TiffBuilder &Short(int ifd, std::uint16_t tag, std::initializer_list<std::uint16_t> values);
    TiffBuilder &Long(int ifd, std::uint16_t tag, std::uint32_t value);
    // The text with a terminating zero byte.
    TiffBuilder &Ascii(int ifd, std::uint16_t tag, const QByteArray &text);
    TiffBuilder &Rational(int ifd, std::uint16_t tag,
                          std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> values);
    // A LONG entry in the parent holding the child directory's offset
    // (34665 Exif, 34853 GPS).
    TiffBuilder &SubIfd(int parent, std::uint16_t tag, int child);
    // The child directory follows the parent in the chain (IFD 0 -> IFD 1).
    TiffBuilder &Next(int ifd, int next);
    // JPEGInterchangeFormat (513) and its length (514) in the directory,
    // the bytes placed at the end of the structure.
    TiffBuilder &Thumbnail(int ifd, const QByteArray &jpeg);

    QByteArray Build() const;
    // Offset of the thumbnail in the last Build(), from the TIFF header.
    std::uint32_t ThumbnailOffset() const { return thumbOffset_; }

    QByteArray U16(std::uint16_t v) const;
    QByteArray U32(std::uint32_t v) const;

private:
    struct Item {
        std::uint16_t tag, type;
        std::uint32_t count;
        QByteArray value;
        int pointsTo = -1;     // sub-directory index
        bool thumbnail = false;
    };
    struct Ifd {
        std::vector<Item> items;
        int next = -1;
    };
    bool big_;
    std::uint16_t magic_;
    std::vector<Ifd> ifds_;
    QByteArray thumb_;
    mutable std::uint32_t thumbOffset_ = 0;
};

// Runs ImageMagick's convert with the arguments and the output path last;
// returns false when convert is missing or fails (message in error).
bool RunConvert(const QStringList &args, const QString &outPath, QString *error = nullptr);

// Runs a media tool found on PATH (ffmpeg, sox, exiftool, convert) with the
// arguments; false when it is missing or fails (its error output in error).
bool RunTool(const QString &program, const QStringList &args, QString *error = nullptr);

QByteArray ReadFileBytes(const QString &path);
bool WriteFileBytes(const QString &path, const QByteArray &bytes);

} // namespace metafix
