// CSV import of names and of item data, and the list export, on the main window.
//
// Imported names go to their items by position in the whole list (that is
// how the list method works), so the lines are laid out over the list as it
// stands after the add: an imported item gets its new name from the file,
// every other item its own current name. A name import into a list that
// already holds items therefore never renames those items. Paths that are
// not absolute and clean, or that are not existing files (folders in folder
// mode), are dropped before they reach AddFiles, which checks the rest as
// it does for every added path.

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "engine/BatchMethod_List.h"
#include "ui/dialogs/CSVImportDataU.h"
#include "ui/dialogs/CSVImportU.h"
#include "ui/dialogs/CSVSettingsU.h"
#include "ui/dialogs/ExportU.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/helpers/column.h"
#include "ui/main/MainU.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

void TQorvMain::mniImportFilesCSVFileClick()
{
    if (FRunning || FAdding)
        return;
    QStringList Paths, Names;
    {
        TfrmCSVImport Dlg(this);
        Dlg.SetFoldersMode(!FFileMode);
        if (Dlg.exec() != QDialog::Accepted)
            return;
        Paths = Dlg.GetOriginalNames();
        Names = Dlg.GetNewNames();
    }
    ImportCsvNames(Paths, Names);
}

void TQorvMain::ImportCsvNames(QStringList Paths, QStringList NewNames)
{
    if (FRunning || FAdding || !FCurrentList || Paths.size() != NewNames.size())
        return;
    const bool Folders = !FFileMode;
    for (qsizetype I = Paths.size() - 1; I >= 0; --I) {
        const QString &P = Paths.at(I);
        const QFileInfo Info(P);
        const bool Usable
            = QDir::isAbsolutePath(P) && QDir::cleanPath(P) == P && (Folders ? Info.isDir() : Info.isFile());
        if (!Usable) {
            Paths.removeAt(I);
            NewNames.removeAt(I);
        }
    }
    if (Paths.isEmpty())
        return;
    if (Folders)
        AddFolders(Paths, true, false);
    else
        AddFiles(Paths);

    QHash<QString, QString> NameOf;
    for (qsizetype I = 0; I < Paths.size(); ++I)
        if (!NewNames.at(I).isEmpty() && !NameOf.contains(Paths.at(I)))
            NameOf.insert(Paths.at(I), NewNames.at(I));
    QStringList Lines;
    Lines.reserve(FCurrentList->Count());
    bool AnyNew = false;
    for (const TRenInfo *Item : FCurrentList->Items()) {
        const auto It = NameOf.constFind(Item->Filename());
        if (It != NameOf.constEnd()) {
            Lines << *It;
            AnyNew = true;
        } else {
            Lines << Item->Name() + Item->Extension();
        }
    }
    // Without a single new name the method would only restate the names.
    if (!AnyNew)
        return;
    auto Method = std::make_unique<TBatchMethodList>();
    Method->Active = true;
    Method->NewNames = Lines;
    Method->ApplyTo = TApplyTo::NameAndExtension;
    AddMethodFrame(std::move(Method), true);
    RestartAutoTest();
}

void TQorvMain::mniImportCsvDataClick()
{
    if (FRunning || FAdding || !FCurrentList)
        return;
    bool Ok = false;
    {
        TfrmCSVImportData Dlg(FCurrentList, this);
        Ok = Dlg.exec() == QDialog::Accepted;
    }
    if (Ok)
        TBItem6Click();
}

void TQorvMain::mniExportClick()
{
    if (FRunning || !FCurrentList)
        return;
    TfrmExport Dlg(FCurrentList, FFileMode, &CurrentColumns(), this);
    Dlg.exec();
}

void TQorvMain::mniSaveToCSVFileClick()
{
    if (FRunning || !FCurrentList)
        return;
    TAppGuiHelper::ExportListToCSV(this, CurrentColumns(), *FCurrentList, [this] {
        TfrmCSVSettings Dlg(this);
        return Dlg.exec() == QDialog::Accepted;
    });
}
