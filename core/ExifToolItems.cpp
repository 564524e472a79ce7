/*
 * Reads tag values for many batch items in one run of TExifToolUtil and stores them in the items.
 * ReadExifToolItems gathers the files still to be read, has them filled, then stores the values or
 * marks the item as failed; LoadExifToolRunList does this for a whole list and lets no exception
 * out. FExifToolLoaded ties the steps together: once set, ReadExifToolItems skips the item,
 * whether or not values came.
 */
#include "core/ExifToolItems.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StatusCodes.h"
#include "metadata/ExifToolUtil.h"
#include "metadata/exiftoolmeta.h"
#include "metadata/metadata.h"

namespace {

void ClearExifToolValues(TRenInfo &Item)
{
    TMetaDataDictionary &Values = Item.ExifToolValues();
    const TMetaFileTypes Kinds = Values.FileTypes;
    // The fresh dictionary would lose the file kinds as well, so they are carried across.
    Values = TMetaDataDictionary();
    Values.FileTypes = Kinds;
}

void MarkFailed(const QList<TRenInfo *> &Group)
{
    // Items that already have their values are passed over, so this can also run after a
    // successful read.
    for (TRenInfo *Item : Group)
        if (!Item->FExifToolLoaded) {
            Item->FExifToolLoaded = true;
            Item->SetErrorCode(scExifToolFailed);
        }
}

void StoreValues(TRenInfo &Item, const TExifToolFile &File)
{
    Item.FExifToolLoaded = true;
    ClearExifToolValues(Item);
    TExifToolMeta *Meta = dynamic_cast<TExifToolMeta *>(Item.MetaData());
    for (const auto &[Tag, Value] : File.Values) {
        Item.ExifToolValues().AddValue(Tag, Value);
        if (Meta)
            Meta->Values.AddValue(Tag, Value);
    }
}

} // namespace

bool ExifToolCanRead(const TRenInfo &Item)
{
    return Item.isFile() && TExifToolUtil::CanRead(Item.Filename(), Item.LowerCaseExt(), Item.Size());
}

void ReadExifToolItems(TExifToolUtil &Util, const QList<TRenInfo *> &Items)
{
    // Stands before any item is touched: if it throws, no flag has been set and a later call can
    // try again.
    Util.RequireProgram();
    QList<TRenInfo *> Group;
    QList<TExifToolFile> Files;
    for (TRenInfo *Item : Items) {
        if (!Item || Item->FExifToolLoaded)
            continue;
        if (ExifToolCanRead(*Item)) {
            // Group and Files grow together, and index i must still mean the same file in both
            // after ReadFiles.
            Group.append(Item);
            Files.append(TExifToolFile{Item->Filename(), false, {}});
        } else {
            Item->FExifToolLoaded = true;
        }
    }
    try {
        Util.ReadFiles(Files);
    } catch (...) {
        MarkFailed(Group);
        throw;
    }
    for (qsizetype i = 0; i < Group.size(); ++i)
        if (Files.at(i).Found)
            StoreValues(*Group.at(i), Files.at(i));
    // Catches the items whose file came back without Found.
    MarkFailed(Group);
}

void StoreExifToolValues(TRenInfo &Item, const TExifToolFile &File)
{
    StoreValues(Item, File);
}

void LoadExifToolRunList(TBatchList *Items)
{
    if (!Items)
        return;
    try {
        TExifToolUtil Util;
        // When ReadFiles throws, the items concerned already carry their error code, so the
        // exception can end here.
        ReadExifToolItems(Util, Items->Items());
    } catch (...) {
    }
}
