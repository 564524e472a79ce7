// The tool windows the main window opens: the metadata writer and the
// command-line builder.
#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/lang.h"
#include "metadata/ExifToolUtil.h"
#include "ui/dialogs/CommandLineU.h"
#include "ui/dialogs/MetaDataBatchFormU.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/MainU.h"

void TQorvMain::mniMetadataClick()
{
    if (!FCurrentList || FCurrentList->Count() == 0) {
        TAppGuiHelper::ShowError(this, LangText("msg_error_listisempty"));
        return;
    }
    const QList<TRenInfo *> &Items = FCurrentList->Items();
    const QString Ext = Items.first()->LowerCaseExt();
    for (const TRenInfo *Item : Items)
        if (Item->LowerCaseExt() != Ext) {
            TAppGuiHelper::ShowError(this, LangText("msg_error_musthavesingleextension"));
            return;
        }
    // The writable formats are those ExifTool reported at start.
    if (!TExifToolUtil::IsWritable(Ext)) {
        TAppGuiHelper::ShowError(this, FormatText(LangText("msg_error_metadatawriteunsupportedformat"), {Ext}));
        return;
    }
    TMetaDataBatchForm Form(Items, this);
    Form.exec();
}

void TQorvMain::mniCommandLineConfigClick()
{
    TfrmCommandLine Form(this);
    Form.exec();
}
