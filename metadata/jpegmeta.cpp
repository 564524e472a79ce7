/*
 * Walks the segments of a JPEG file up to the image data and collects its metadata. After
 * CheckHeader, ReadMarkers goes from marker to marker, stores the frame header's values itself and
 * hands each APP segment to ReadAppSegment, which picks a child reader by the identifier at its
 * start. Extended XMP arrives in chunks and is completed once the walk is over. If no segment
 * produced a child, ReadTrailerIptc looks for an IPTC block at the end of the file.
 */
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

// Groups the markers by how the walk in ReadMarkers treats them: some classes carry a segment to
// read or skip, the others end the walk.
enum class MarkerClass
{
    Frame,
    Restart,
    StartOfImage,
    EndOfImage,
    StartOfScan,
    QuantTable,
    RestartInterval,
    App,
    Comment,
    Other
};

MarkerClass Classify(std::uint8_t M)
{
    // The range also takes in C4, C8 and CC, which are not frame headers. ReadMarkers excludes
    // them by number and skips them by their length.
    if (M >= 0xC0 && M <= 0xCF)
        return MarkerClass::Frame;
    if (M >= 0xD0 && M <= 0xD7)
        return MarkerClass::Restart;
    if (M >= 0xE0 && M <= 0xEF)
        return MarkerClass::App;
    switch (M) {
    case 0xD8: return MarkerClass::StartOfImage;
    case 0xD9: return MarkerClass::EndOfImage;
    case 0xDA: return MarkerClass::StartOfScan;
    case 0xDB: return MarkerClass::QuantTable;
    case 0xDD: return MarkerClass::RestartInterval;
    case 0xFE: return MarkerClass::Comment;
    default: return MarkerClass::Other;
    }
}

// Names the coding process of a frame marker. C4, C8 and CC have no entry and would give an empty
// text, but ReadMarkers does not pass them on.
const char *EncodingProcess(std::uint8_t M)
{
    switch (M) {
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
std::uint8_t ReadMarker(TByteReader &Stream)
{
    if (Stream.ReadU8() != 0xFF)
        throw EMetaDataError("Invalid marker");
    return Stream.ReadU8();
}

// Compared with an identifier that ReadZString has already read, so the terminating zero is not
// part of these texts.
const QString XmpId = QStringLiteral("http://ns.adobe.com/xap/1.0/");
const QString XmpExtendedId = QStringLiteral("http://ns.adobe.com/xmp/extension/");

// The EXIF block of an APP1 segment, stream at its TIFF header; returns the
// child that read it, whose thumbnail position is relative to the block.
TMetaData *ReadExifBlock(TMetaData &Owner, TByteReader &Block)
{
    TExif *exif = Owner.Children.GetOrAdd<TExif>(4);
    // A thumbnail position left from an earlier block is relative to that
    // block and would point into the wrong bytes here.
    exif->ThumbnailOffset = 0;
    exif->ThumbnailLength = 0;
    exif->ReadFromStream(Block);
    return exif;
}

// One chunk of an extended XMP packet; the packet is completed after the walk.
void ReadExtendedXmpChunk(TMetaData &Owner, TByteReader &Block)
{
    Owner.Children.GetOrAdd<TXmpExtended>(3)->ReadFromStream(Block);
}

void FinishExtendedXmp(TMetaData &Owner)
{
    // There is a TXmpExtended child only if the walk met at least one chunk; without one there is
    // nothing to complete.
    if (TXmpExtended *extended = Owner.Children.FindByClass<TXmpExtended>())
        extended->Finish();
}

}  // namespace

void TJpegMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    if (!CheckHeader(Stream))
        return;
    ReadMarkers(Stream);
    // The trailer is tried only when the walk attached no child at all.
    if (Children.Count() == 0)
        ReadTrailerIptc(Stream);
}

bool TJpegMeta::CheckHeader(TByteReader &Stream)
{
    // Reading the two bytes also leaves the stream at the first marker, where ReadMarkers expects
    // it.
    unsigned char sig[2];
    if (Stream.Read(sig, 2) != 2)
        return false;
    return sig[0] == 0xFF && sig[1] == 0xD8;
}

void TJpegMeta::ReadMarkers(TByteReader &Stream)
{
    std::uint8_t marker = ReadMarker(Stream);
    for (;;) {
        const MarkerClass cls = Classify(marker);
        // Any other class ends the walk. After a start of scan come compressed data, which cannot
        // be stepped over by segment lengths.
        if (cls != MarkerClass::Frame && cls != MarkerClass::QuantTable && cls != MarkerClass::RestartInterval
            && cls != MarkerClass::App && cls != MarkerClass::Comment)
            break;
        const std::uint16_t length = Stream.ReadU16BE();
        // The length counts its own two bytes; less would move backwards
        // and walk the same bytes for ever.
        if (length < 2)
            throw EMetaDataError("Invalid segment length");
        if (cls == MarkerClass::App) {
            // Taking the sub view moves the stream past the segment, so the position passed on
            // below is the segment's end. However little a child reads, the next marker is found.
            TByteReader block = Stream.SubView(length - 2);
            ReadAppSegment(block, Stream.Position());
        } else if (cls == MarkerClass::Frame && length > 7 && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            ReadFrameHeader(Stream, marker);
            // The length field (2 bytes) and the fields read by ReadFrameHeader (6) are already
            // consumed, hence 8 and the test for more than 7. A length of 17 with three components
            // leaves 9 bytes, three for each.
            Stream.Skip(length - 8);
        } else {
            Stream.Skip(length - 2);
        }
        marker = ReadMarker(Stream);
    }
    // The chunks may be spread over several APP1 segments, so the packet can be put together only
    // after the last one.
    FinishExtendedXmp(*this);
}

void TJpegMeta::ReadAppSegment(TByteReader &Block, std::int64_t SegmentEnd)
{
    const QString id = ReadZString(Block, TMetaTextEncoding::Latin1);
    if (id == u"JFIF") {
        Children.GetOrAdd<TJFIF>(1)->ReadFromStream(Block);
    } else if (id == XmpId) {
        Children.GetOrAdd<TXmp>(2)->ReadFromStream(Block);
    } else if (id == XmpExtendedId) {
        ReadExtendedXmpChunk(*this, Block);
    } else if (id == u"Exif") {
        // The Exif identifier is followed by two zero bytes; ReadZString took the first, and this
        // passes the second so that the block stands at the TIFF header.
        StreamSkip(Block, 1);
        TMetaData *exif = ReadExifBlock(*this, Block);
        if (exif && exif->ThumbnailOffset != 0 && exif->ThumbnailLength != 0) {
            // Turns the block position into a stream position. A segment content of 1000 bytes
            // that ends at 1020 starts at 20, so a thumbnail at 306 in the block is at 326 in the
            // stream.
            ThumbnailOffset = SegmentEnd - Block.Size() + exif->ThumbnailOffset;
            ThumbnailLength = exif->ThumbnailLength;
        }
    } else if (id == u"Photoshop 3.0") {
        // The block stands at the image resource header here, which TIptc passes over itself.
        Children.GetOrAdd<TIptc>(5)->ReadFromStream(Block);
    } else if (id == u"_JPSJPS_") {
        Children.GetOrAdd<TJPS>(6)->ReadFromStream(Block);
    }
}

// Reads the six bytes after the length field; ReadMarkers counts on exactly that number. The
// height (lines) comes before the width (samples).
void TJpegMeta::ReadFrameHeader(TByteReader &Stream, std::uint8_t Marker)
{
    const int precision = Stream.ReadU8();
    const int lines = Stream.ReadU16BE();
    const int samples = Stream.ReadU16BE();
    const int components = Stream.ReadU8();
    Values.AddValue(QStringLiteral("ImageWidth"), QString::number(samples));
    Values.AddValue(QStringLiteral("ImageHeight"), QString::number(lines));
    Values.AddValue(QStringLiteral("EncodingProcess"), QString::fromLatin1(EncodingProcess(Marker)));
    Values.AddValue(QStringLiteral("BitsPerSample"), QString::number(precision));
    Values.AddValue(QStringLiteral("ColorComponents"), QString::number(components));
}

void TJpegMeta::ReadTrailerIptc(TByteReader &Stream)
{
    // The trailer is the last 12 bytes: "AXS!" and a four-byte offset, followed by four bytes not
    // read here. A file shorter than that has none.
    const std::int64_t p = Stream.Size() - 12;
    if (p < 0)
        return;
    Stream.Seek(p);
    if (ReadRawString(Stream, 4) != "AXS!")
        return;
    // Widened to 64 bits before the addition, so a large offset cannot wrap round. In a file of
    // 5000 bytes p is 4988; an offset of 4000 gives start 4012 and a block of 976 bytes.
    const std::int64_t start = std::int64_t(Stream.ReadU32BE()) + 12;
    // Anything larger is no IPTC block of a real file.
    if (start >= p || p - start > TByteReader::MaxBlockSize)
        return;
    Stream.Seek(start);
    TByteReader block = Stream.SubView(p - start);
    if (ReadRawString(block, 4) != "IPTC")
        return;
    // With the four bytes of "IPTC" this passes a 12-byte block header, and the child starts at
    // what follows.
    StreamSkip(block, 8);
    Children.GetOrAdd<TIptc>(5)->ReadFromStream(block);
}
