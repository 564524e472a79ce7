#pragma once

#include <QString>
#include <cstdint>

// Tag-name and value-text tables of the EXIF reader. Built once per process
// on first use, read-only afterwards.

// Directory kinds of a TIFF structure.
enum : uint8_t
{
    ifdMain = 0,  // IFD0, IFD1 and the EXIF sub-directory
    ifdGps = 1,  // GPS sub-directory
    ifdNikon = 2,  // Nikon maker-note directory
};

// Key name of a tag in a directory of the given kind; empty when the table
// has no entry for it (such a tag is never stored).
QString ExifTagName(uint8_t Kind, uint16_t Tag);

// True when a main-directory tag has its numbers replaced by texts.
bool ExifTagHasValueTexts(uint16_t Tag);

// The text for number n of such a tag; empty when n is not in its list.
QString ExifValueText(uint16_t Tag, uint32_t N);

// Builds all tables; later calls do nothing.
void ExifInitTagTables();
