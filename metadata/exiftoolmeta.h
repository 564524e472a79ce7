#pragma once

#include "metadata/metadata.h"

// The store of a file whose metadata only ExifTool reads: it reads nothing
// itself; the ExifTool bridge fills its Values.
class TExifToolMeta : public TMetaData
{
};
