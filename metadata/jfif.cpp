/*
 * Reads the fixed fields of a JFIF block in their stored order, multi-byte numbers big-endian, and
 * stores version, density and thumbnail size as metadata values.
 */
#include "metadata/jfif.h"

#include "metadata/ByteReader.h"

void TJFIF::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    const int major = Stream.ReadU8();
    const int minor = Stream.ReadU8();
    const int units = Stream.ReadU8();
    const int xDensity = Stream.ReadU16BE();
    const int yDensity = Stream.ReadU16BE();
    const int thumbWidth = Stream.ReadU8();
    const int thumbHeight = Stream.ReadU8();

    // The minor number is padded to two digits: 1 and 2 give "1.02".
    if (major != 0)
        AddValue(QStringLiteral("JFIFVersion"), QStringLiteral("%1.%2").arg(major).arg(minor, 2, 10, QChar(u'0')));
    // An unknown unit code stores no unit, but the densities below are still stored.
    switch (units) {
    case 0: AddValue(QStringLiteral("ResolutionUnit"), QStringLiteral("None")); break;
    case 1: AddValue(QStringLiteral("ResolutionUnit"), QStringLiteral("inches")); break;
    case 2: AddValue(QStringLiteral("ResolutionUnit"), QStringLiteral("cm")); break;
    default: break;
    }
    AddIntValue(QStringLiteral("XResolution"), xDensity);
    AddIntValue(QStringLiteral("YResolution"), yDensity);
    AddIntValue(QStringLiteral("ThumbnailWidth"), thumbWidth);
    AddIntValue(QStringLiteral("ThumbnailHeight"), thumbHeight);
}
