/*
 * Turns a stereo descriptor into text values: mono or stereo, the layout, half or full height and
 * width, and an optional comment. The fields must be taken in stream order, since each read moves
 * the position the next one starts from.
 */
#include "metadata/jps.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"

void TJPS::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    const std::uint16_t len = Stream.ReadU16LE();
    const std::uint8_t b0 = Stream.ReadU8();
    const std::uint8_t b1 = Stream.ReadU8();
    const std::uint8_t b2 = Stream.ReadU8();
    Stream.ReadU8();

    static const char *const monoLayouts[] = {"Both Eyes", "Left Eye", "Right Eye"};
    static const char *const stereoLayouts[] = {"Interleaved", "Side By Side", "Over Under", "Anaglyph"};
    if (b2 == 0) {
        AddValue(QStringLiteral("JPSType"), QStringLiteral("Mono"));
        if (b1 <= 2)
            AddValue(QStringLiteral("JPSLayout"), QString::fromLatin1(monoLayouts[b1]));
    } else if (b2 == 1) {
        AddValue(QStringLiteral("JPSType"), QStringLiteral("Stereo"));
        // Stereo codes count from 1, so code 2 takes index 1, "Side By Side"; 0 or a code above 4
        // stores no layout.
        if (b1 >= 1 && b1 <= 4)
            AddValue(QStringLiteral("JPSLayout"), QString::fromLatin1(stereoLayouts[b1 - 1]));
    }
    AddValue(QStringLiteral("JPSHeightFlag"), (b0 & 1) ? QStringLiteral("Half height") : QStringLiteral("Full height"));
    AddValue(QStringLiteral("JPSWidthFlag"), (b0 & 2) ? QStringLiteral("Half width") : QStringLiteral("Full width"));

    // Four bytes after len have been read by now, so a len of 6 skips two more.
    if (len > 4)
        Stream.Skip(len - 4);
    const std::uint8_t n = Stream.ReadU8();
    if (n > 0)
        AddValue(QStringLiteral("JPSComment"), ReadSysCPString(Stream, n));
}
