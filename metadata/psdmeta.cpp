#include "metadata/psdmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exif.h"
#include "metadata/iptc.h"
#include "metadata/xmp.h"

namespace {

const char *colorModeText(int mode)
{
    switch (mode) {
    case 0: return "Bitmap";
    case 1: return "Grayscale";
    case 2: return "Indexed";
    case 3: return "RGB";
    case 4: return "CMYK";
    case 7: return "Multichannel";
    case 8: return "Duotone";
    case 9: return "Lab";
    default: return "";
    }
}

} // namespace

void TPsdMeta::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    if (!ReadHeader(stream))
        return;
    stream.Skip(stream.ReadU32BE());  // colour mode data
    ReadImageResources(stream);
}

bool TPsdMeta::ReadHeader(TByteReader &stream)
{
    if (ReadRawString(stream, 4) != "8BPS")
        return false;
    if (stream.ReadU16BE() != 1)
        return false;
    stream.Skip(8);
    const std::uint32_t rows = stream.ReadU32BE();
    const std::uint32_t columns = stream.ReadU32BE();
    stream.Skip(2);
    const std::uint16_t mode = stream.ReadU16BE();
    AddIntValue(QStringLiteral("ImageWidth"), std::int32_t(columns));
    AddIntValue(QStringLiteral("ImageHeight"), std::int32_t(rows));
    AddValue(QStringLiteral("ColorMode"), QString::fromLatin1(colorModeText(mode)));
    return true;
}

void TPsdMeta::ReadImageResources(TByteReader &stream)
{
    const std::uint32_t length = stream.ReadU32BE();
    if (length == 0)
        return;
    const std::int64_t start = stream.Position();
    // A short read at the end of the file simply fails the signature test.
    QByteArray sig = ReadRawString(stream, 4);
    for (int n = 0; n < MaxResources && stream.Position() - start < std::int64_t(length); ++n) {
        if (stream.Remaining() <= 10 || sig != "8BIM")
            break;
        const std::uint16_t id = stream.ReadU16BE();
        // The name is a Pascal string (length byte, text), padded to an even
        // size; an empty name is two zero bytes.
        const std::uint8_t nameLength = stream.ReadU8();
        stream.Skip(nameLength + ((1 + nameLength) & 1));
        const std::uint32_t size = stream.ReadU32BE();
        switch (id) {
        case 1028: {
            TByteReader block = stream.SubView(size);
            Children.GetOrAdd<TIptc>(5)->ReadFromStream(block);
            break;
        }
        case 1058:
        case 1059: {
            TByteReader block = stream.SubView(size);
            Children.GetOrAdd<TExif>(4)->ReadFromStream(block);
            break;
        }
        case 1060: {
            TByteReader block = stream.SubView(size);
            Children.GetOrAdd<TXmp>(2)->ReadFromStream(block);
            break;
        }
        default:
            stream.Skip(size);
            break;
        }
        if (size & 1)
            stream.Skip(1);
        sig = ReadRawString(stream, 4);
    }
}
