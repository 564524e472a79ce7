#pragma once

// Fills items from ExifTool: the seam between the item list and the bridge
// in metadata/ExifToolUtil, which works on paths only.

#include <QList>

class TBatchList;
class TExifToolUtil;
struct TExifToolFile;
class TRenInfo;

// A file whose size and extension the bridge accepts.
bool ExifToolCanRead(const TRenInfo &Item);

// One run for every item of the list that is not loaded yet and that
// ExifToolCanRead accepts; the others not loaded are marked loaded untried.
// Each item read gets its values (in its ExifTool values and, when its reader
// is the ExifTool reader, there too); an item ExifTool printed nothing for is
// marked loaded with status 125. Raises what TExifToolUtil::ReadFiles raises,
// after marking the run's items loaded with 125, so a hanging ExifTool is not
// waited for again and again.
void ReadExifToolItems(TExifToolUtil &Util, const QList<TRenInfo *> &Items);

// Puts what ExifTool printed for the item's file into its ExifTool values
// (and its reader's, when that is the ExifTool reader) and marks it loaded.
// For callers that ran the bridge themselves, e.g. off the window thread.
void StoreExifToolValues(TRenInfo &Item, const TExifToolFile &File);

// The batch runner's loader (TBatchRunner::SetExifToolLoadHandler): one run
// over every item of the run's list. Errors are dropped; a failed run leaves
// its items with status 125.
void LoadExifToolRunList(TBatchList *Items);
