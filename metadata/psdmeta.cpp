/*
 * Reads the sections of a Photoshop document in file order: the header, the colour mode data,
 * which is passed over, and the image resources. No section has a stored position, so each step
 * must leave the stream exactly where the next one starts. The resource walk tells blocks apart by
 * their numeric ID and gives IPTC, EXIF and XMP data to child readers.
 */
#include "metadata/psdmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exif.h"
#include "metadata/iptc.h"
#include "metadata/xmp.h"

namespace {

const char *ColorModeText(int Mode)
{
    switch (Mode) {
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

}  // namespace

void TPsdMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    if (!ReadHeader(Stream))
        return;
    // The section starts with its own length, so reading that number and skipping as many bytes
    // reaches the image resources.
    Stream.Skip(Stream.ReadU32BE());  // colour mode data
    ReadImageResources(Stream);
}

bool TPsdMeta::ReadHeader(TByteReader &Stream)
{
    if (ReadRawString(Stream, 4) != "8BPS")
        return false;
    if (Stream.ReadU16BE() != 1)
        return false;
    // Six reserved bytes and the channel count.
    Stream.Skip(8);
    const std::uint32_t rows = Stream.ReadU32BE();
    const std::uint32_t columns = Stream.ReadU32BE();
    // The bit depth of a channel, which is not stored.
    Stream.Skip(2);
    const std::uint16_t mode = Stream.ReadU16BE();
    AddIntValue(QStringLiteral("ImageWidth"), std::int32_t(columns));
    AddIntValue(QStringLiteral("ImageHeight"), std::int32_t(rows));
    AddValue(QStringLiteral("ColorMode"), QString::fromLatin1(ColorModeText(mode)));
    return true;
}

void TPsdMeta::ReadImageResources(TByteReader &Stream)
{
    const std::uint32_t length = Stream.ReadU32BE();
    if (length == 0)
        return;
    // The section length counts from here, just behind the length field, and so includes the first
    // signature.
    const std::int64_t start = Stream.Position();
    // A short read at the end of the file simply fails the signature test.
    QByteArray sig = ReadRawString(Stream, 4);
    for (int n = 0; n < MaxResources && Stream.Position() - start < std::int64_t(length); ++n) {
        if (Stream.Remaining() <= 10 || sig != "8BIM")
            break;
        const std::uint16_t id = Stream.ReadU16BE();
        // The name is a Pascal string (length byte, text), padded to an even
        // size; an empty name is two zero bytes.
        const std::uint8_t nameLength = Stream.ReadU8();
        // The length byte counts towards the even size: a name of 4 bytes makes 5 and needs one
        // more, a name of 5 makes 6 and needs none.
        Stream.Skip(nameLength + ((1 + nameLength) & 1));
        const std::uint32_t size = Stream.ReadU32BE();
        // Every branch has to leave the stream at the end of the resource data, because the
        // padding byte and the next signature are read from there.
        switch (id) {
        case 1028: {
            TByteReader block = Stream.SubView(size);
            Children.GetOrAdd<TIptc>(5)->ReadFromStream(block);
            break;
        }
        case 1058:
        case 1059: {
            TByteReader block = Stream.SubView(size);
            Children.GetOrAdd<TExif>(4)->ReadFromStream(block);
            break;
        }
        case 1060: {
            TByteReader block = Stream.SubView(size);
            Children.GetOrAdd<TXmp>(2)->ReadFromStream(block);
            break;
        }
        default: Stream.Skip(size); break;
        }
        // Data of odd size is followed by a byte that the size does not count: 7 bytes of data
        // take up 8.
        if (size & 1)
            Stream.Skip(1);
        sig = ReadRawString(Stream, 4);
    }
}
