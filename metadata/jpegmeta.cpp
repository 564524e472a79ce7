#include "metadata/jpegmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"
#include "metadata/exif.h"
#include "metadata/iptc.h"
#include "metadata/jfif.h"
#include "metadata/jps.h"
#include "metadata/xmp.h"
#include "metadata/xmp_extended.h"

namespace {

enum class MarkerClass { Frame, Restart, StartOfImage, EndOfImage, StartOfScan, QuantTable, RestartInterval, App, Comment, Other };

MarkerClass classify(std::uint8_t m)
{
    if (m >= 0xC0 && m <= 0xCF)
        return MarkerClass::Frame;
    if (m >= 0xD0 && m <= 0xD7)
        return MarkerClass::Restart;
    if (m >= 0xE0 && m <= 0xEF)
        return MarkerClass::App;
    switch (m) {
    case 0xD8: return MarkerClass::StartOfImage;
    case 0xD9: return MarkerClass::EndOfImage;
    case 0xDA: return MarkerClass::StartOfScan;
    case 0xDB: return MarkerClass::QuantTable;
    case 0xDD: return MarkerClass::RestartInterval;
    case 0xFE: return MarkerClass::Comment;
    default: return MarkerClass::Other;
    }
}

const char *encodingProcess(std::uint8_t m)
{
    switch (m) {
    case 0xC0: return "Baseline DCT, Huffman coding";
    case 0xC1: return "Extended sequential DCT, Huffman coding";
    case 0xC2: return "Progressive DCT, Huffman coding";
    case 0xC3: return "Lossless, Huffman coding";
    case 0xC5: return "Sequential DCT, differential Huffman coding";
    case 0xC6: return "Progressive DCT, differential Huffman coding";
    case 0xC7: return "Lossless, Differential Huffman coding";
    case 0xC9: return "Extended sequential DCT, arithmetic coding";
    case 0xCA: return "Progressive DCT, arithmetic coding";
    case 0xCB: return "Lossless, arithmetic coding";
    case 0xCD: return "Sequential DCT, differential arithmetic coding";
    case 0xCE: return "Progressive DCT, differential arithmetic coding";
    case 0xCF: return "Lossless, differential arithmetic coding";
    default: return "";
    }
}

// Reads the marker's two bytes; the first must be FF.
std::uint8_t readMarker(TByteReader &stream)
{
    if (stream.ReadU8() != 0xFF)
        throw EMetaDataError("Invalid marker");
    return stream.ReadU8();
}

const QString kXmpId = QStringLiteral("http://ns.adobe.com/xap/1.0/");
const QString kXmpExtendedId = QStringLiteral("http://ns.adobe.com/xmp/extension/");

// The EXIF block of an APP1 segment, stream at its TIFF header; returns the
// child that read it, whose thumbnail position is relative to the block.
TMetaData *ReadExifBlock(TMetaData &owner, TByteReader &block)
{
    TExif *exif = owner.Children.GetOrAdd<TExif>(4);
    // A thumbnail position left from an earlier block is relative to that
    // block and would point into the wrong bytes here.
    exif->ThumbnailOffset = 0;
    exif->ThumbnailLength = 0;
    exif->ReadFromStream(block);
    return exif;
}

// One chunk of an extended XMP packet; the packet is completed after the walk.
void ReadExtendedXmpChunk(TMetaData &owner, TByteReader &block)
{
    owner.Children.GetOrAdd<TXmpExtended>(3)->ReadFromStream(block);
}

void FinishExtendedXmp(TMetaData &owner)
{
    if (TXmpExtended *extended = owner.Children.FindByClass<TXmpExtended>())
        extended->Finish();
}

} // namespace

void TJpegMeta::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    if (!CheckHeader(stream))
        return;
    ReadMarkers(stream);
    if (Children.Count() == 0)
        ReadTrailerIptc(stream);
}

bool TJpegMeta::CheckHeader(TByteReader &stream)
{
    unsigned char sig[2];
    if (stream.Read(sig, 2) != 2)
        return false;
    return sig[0] == 0xFF && sig[1] == 0xD8;
}

void TJpegMeta::ReadMarkers(TByteReader &stream)
{
    std::uint8_t marker = readMarker(stream);
    for (;;) {
        const MarkerClass cls = classify(marker);
        if (cls != MarkerClass::Frame && cls != MarkerClass::QuantTable
            && cls != MarkerClass::RestartInterval && cls != MarkerClass::App
            && cls != MarkerClass::Comment)
            break;
        const std::uint16_t length = stream.ReadU16BE();
        // The length counts its own two bytes; less would move backwards
        // and walk the same bytes for ever.
        if (length < 2)
            throw EMetaDataError("Invalid segment length");
        if (cls == MarkerClass::App) {
            TByteReader block = stream.SubView(length - 2);
            ReadAppSegment(block, stream.Position());
        } else if (cls == MarkerClass::Frame && length > 7 && marker != 0xC4 && marker != 0xC8
                   && marker != 0xCC) {
            ReadFrameHeader(stream, marker);
            stream.Skip(length - 8);
        } else {
            stream.Skip(length - 2);
        }
        marker = readMarker(stream);
    }
    FinishExtendedXmp(*this);
}

void TJpegMeta::ReadAppSegment(TByteReader &block, std::int64_t segmentEnd)
{
    const QString id = ReadZString(block, TMetaTextEncoding::Latin1);
    if (id == u"JFIF") {
        Children.GetOrAdd<TJFIF>(1)->ReadFromStream(block);
    } else if (id == kXmpId) {
        Children.GetOrAdd<TXmp>(2)->ReadFromStream(block);
    } else if (id == kXmpExtendedId) {
        ReadExtendedXmpChunk(*this, block);
    } else if (id == u"Exif") {
        StreamSkip(block, 1);
        TMetaData *exif = ReadExifBlock(*this, block);
        if (exif && exif->ThumbnailOffset != 0 && exif->ThumbnailLength != 0) {
            ThumbnailOffset = segmentEnd - block.Size() + exif->ThumbnailOffset;
            ThumbnailLength = exif->ThumbnailLength;
        }
    } else if (id == u"Photoshop 3.0") {
        Children.GetOrAdd<TIptc>(5)->ReadFromStream(block);
    } else if (id == u"_JPSJPS_") {
        Children.GetOrAdd<TJPS>(6)->ReadFromStream(block);
    }
}

void TJpegMeta::ReadFrameHeader(TByteReader &stream, std::uint8_t marker)
{
    const int precision = stream.ReadU8();
    const int lines = stream.ReadU16BE();
    const int samples = stream.ReadU16BE();
    const int components = stream.ReadU8();
    Values.AddValue(QStringLiteral("ImageWidth"), QString::number(samples));
    Values.AddValue(QStringLiteral("ImageHeight"), QString::number(lines));
    Values.AddValue(QStringLiteral("EncodingProcess"), QString::fromLatin1(encodingProcess(marker)));
    Values.AddValue(QStringLiteral("BitsPerSample"), QString::number(precision));
    Values.AddValue(QStringLiteral("ColorComponents"), QString::number(components));
}

void TJpegMeta::ReadTrailerIptc(TByteReader &stream)
{
    const std::int64_t p = stream.Size() - 12;
    if (p < 0)
        return;
    stream.Seek(p);
    if (ReadRawString(stream, 4) != "AXS!")
        return;
    const std::int64_t start = std::int64_t(stream.ReadU32BE()) + 12;
    // Anything larger is no IPTC block of a real file.
    if (start >= p || p - start > TByteReader::MaxBlockSize)
        return;
    stream.Seek(start);
    TByteReader block = stream.SubView(p - start);
    if (ReadRawString(block, 4) != "IPTC")
        return;
    StreamSkip(block, 8);
    Children.GetOrAdd<TIptc>(5)->ReadFromStream(block);
}
