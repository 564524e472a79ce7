// The main window's settings side: the settings dialog, the language chooser
// at start, About, the first-use dialog, the folder picker it keeps, and the
// column dialog.

#include "core/BatchList.h"
#include "core/uConfig.h"
#include "ui/dialogs/AboutU.h"
#include "ui/dialogs/AddDirU.h"
#include "ui/dialogs/CustomizeColsU.h"
#include "ui/dialogs/FirstUseU.h"
#include "ui/dialogs/SelectLanguageU.h"
#include "ui/dialogs/SettingsU.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/helpers/column.h"
#include "ui/main/ItemsListHelper.h"
#include "ui/main/MainU.h"

#include <QComboBox>
#include <QToolButton>

void TQorvMain::mniSettingsClick()
{
    if (FRunning)
        return;
    TSettings Dialog(this);
    Dialog.OnClearSettings = [this] { ClearSettingsAndRestart(); };
    if (Dialog.exec() != QDialog::Accepted)
        return;
    TAppGuiHelper::FillBatchModeCombo(cbBatchMode, FFileMode);
    ApplySettings();
    // Analysis settings (what to read, the image date) may have changed.
    if (FCurrentList && FCurrentList->Count() > 0) {
        AnalyzeItems(0, FCurrentList->Count() - 1);
        if (!AutoRefresh->isChecked())
            ItemsChangedRefresh(true);
    }
}

void TQorvMain::mniAboutClick()
{
    TAbout Dialog(this);
    Dialog.exec();
}

void TQorvMain::ChooseLanguageAtStart()
{
    TSelectLanguage Dialog(this);
    if (Dialog.exec() == QDialog::Accepted && btnStartBatch)
        ApplySettings();
}

void TQorvMain::ShowFirstUse()
{
    WhenDrawn([this] {
        TfrmFirstUse Dialog(this);
        Dialog.exec();
    });
}

TAddDir *TQorvMain::AddDirDialog()
{
    if (!FAddDir)
        FAddDir = new TAddDir(this);
    return FAddDir;
}

void TQorvMain::mniMoreColumnsClick()
{
    TCustomizeCols Dialog(this, CurrentColumns(), FFileMode);
    if (Dialog.exec() == QDialog::Accepted)
        FItemsHelper->RebuildColumns();
    // Saved in every case.
    StoreConfigColumns();
    TAppGuiHelper::SaveConfig(this);
}
