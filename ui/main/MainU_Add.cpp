// Adding items to the main window's lists.
//
// Only local files and folders that exist become items. A path whose name is
// not valid UTF-8 cannot be renamed safely (it would be renamed under a
// mangled name), so it is refused with a message naming it. Adding runs on
// the window thread; while its progress window pumps messages, and while a
// run is under way, paths that arrive from outside wait and are added after.

#include "ui/main/MainU.h"

#include "core/RenInfo.h"
#include "core/Stuff.h"
#include "core/StuffSearch.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "ui/dialogs/AddDirU.h"
#include "ui/main/AddFolderChoiceU.h"
#include <QTableView>   // before ItemsListHelper.h, whose inline Grid() needs it
#include "ui/main/ItemsListHelper.h"
#include "ui/main/ProgressAddU.h"

#include "core/ItemAnalysis.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QUrl>
#include <algorithm>

namespace {

// Messages are pumped every this many paths or items while a progress window is up.
constexpr int PumpInterval = 35;
// At most this many names are listed in a report.
constexpr int MaxReportedNames = 20;

// The result holds at most 20 names. With 21 or more the first 20 are followed by a line of three
// dots, so callers state the full number in the message text themselves.
QString ListNames(const QStringList &Names)
{
    QStringList shown = Names.mid(0, MaxReportedNames);
    if (Names.size() > MaxReportedNames)
        shown.append(QStringLiteral("..."));
    return shown.join(u'\n');
}

// The sort is stable: names that compare as equal keep the order in which they arrived.
void SortNatural(QStringList &List)
{
    std::stable_sort(List.begin(), List.end(), TNaturalLess());
}

// Existing local files and folders among the names; everything else is
// dropped, except names that are not valid UTF-8, which go on to be refused.
void SplitExisting(const QStringList &Names, QStringList &Files, QStringList &Folders)
{
    for (const QString &name : Names) {
        if (name.isEmpty())
            continue;
        const QFileInfo info(name);
        // Cleaning makes differently written paths alike before they are tested and stored:
        // "/a/./b/../c" becomes "/a/c", and a trailing slash goes.
        const QString path = QDir::cleanPath(info.absoluteFilePath());
        if (!IsUtf8SafePath(path)) {
            // AddFiles refuses it with a message instead of dropping it unseen.
            Files.append(path);
            continue;
        }
        // This test follows the UTF-8 test on purpose, so a badly encoded name is reported whether
        // or not the lookup finds it. A link whose target is gone counts as not existing and is
        // dropped here.
        if (!info.exists())
            continue;
        // QFileInfo follows links, so a link to a folder lands among the folders.
        if (info.isDir())
            Folders.append(path);
        else
            Files.append(path);
    }
}

} // namespace

// The zero timer lets the current call finish first, so the waiting paths are never added from
// inside the add that is just ending. With this window as context, the call is dropped if the
// window is destroyed before it fires.
void TQorvMain::SchedulePendingPaths()
{
    if (!FPendingFiles.isEmpty() || !FPendingFolders.isEmpty())
        QTimer::singleShot(0, this, [this] { AddPendingPaths(); });
}

void TQorvMain::AddPendingPaths()
{
    // When busy, the waiting lists stay untouched. The end of an add schedules another attempt.
    if (FRunning || FAdding)
        return;
    // The lists are emptied before the add starts, because AddPaths may append to them again. It
    // also makes a second scheduled call harmless: it finds nothing to do.
    const QStringList files = std::exchange(FPendingFiles, {});
    const QStringList folders = std::exchange(FPendingFolders, {});
    if (!files.isEmpty() || !folders.isEmpty())
        AddPaths(files, folders);
}

// Files go in first, without a question; folders need the choice dialog, which decides whether
// their contents or the folders themselves become items. Cancelling that dialog therefore leaves
// the files already added in the list.
void TQorvMain::AddPaths(const QStringList &Files, const QStringList &Folders)
{
    if (FRunning || FAdding) {
        // The lists are in use: keep the paths for later.
        FPendingFiles += Files;
        FPendingFolders += Folders;
        return;
    }
    if (!Files.isEmpty()) {
        SetMode(true);
        AddFiles(Files);
    }
    if (Folders.isEmpty())
        return;
    bool ok = false;
    bool addFiles = true, subFolders = false, notMatching = false, addRoot = false, addSub = false;
    QString mask, regex;
    {
        // The choices are copied out before the dialog is destroyed at the end of this block,
        // since the adding below uses them after that point. They are read even after a cancel,
        // where they are simply not used.
        TfrmAddFolderChoice choice(this);
        ok = choice.exec() == QDialog::Accepted;
        addFiles = choice.rbAddFiles->isChecked();
        subFolders = choice.chkIncludeSubfolders->isChecked();
        mask = choice.edtMask->text();
        regex = choice.edtRegEx->text();
        notMatching = choice.chkNotMatching->isChecked();
        addRoot = choice.chkAddRootFolders->isChecked();
        addSub = choice.chkAddSubfolders->isChecked();
    }
    if (!ok)
        return;
    if (addFiles) {
        SetMode(true);
        AddFilesFromFolders(Folders, subFolders, mask, regex, notMatching);
    } else if (SetMode(false)) {
        // Folders become items only if the switch to folder mode succeeds; otherwise nothing is
        // added.
        AddFolders(Folders, addRoot, addSub);
    }
}

// For each folder the sorted subfolders come first and the folder itself last. With both options
// on, "/p" holding "a" and "b" gives "/p/a", "/p/b", "/p". Sorting is done per folder, so the
// order of the given folders is kept.
void TQorvMain::AddFolders(const QStringList &Folders, bool AddRoot, bool AddSub)
{
    QStringList collected, refused;
    for (const QString &folder : Folders) {
        if (AddSub) {
            QStringList subFolders;
            FindFolders(folder, subFolders, true, &refused);
            SortNatural(subFolders);
            collected += subFolders;
        }
        if (AddRoot)
            collected.append(folder);
    }
    AddFiles(collected, refused);
}

void TQorvMain::AddFilesFromFolders(const QStringList &Folders, bool SubFolders, const QString &Masks,
                                    const QString &RegEx, bool NotMatching)
{
    // An empty mask means every file. "*.jpg;*.png" becomes two masks, and a text of semicolons
    // alone splits into nothing, so "*.*" is put in below.
    QString text = Masks.isEmpty() ? QStringLiteral("*.*") : Masks;
    if (!text.endsWith(u';'))
        text += u';';
    QStringList masks = text.split(u';', Qt::SkipEmptyParts);
    if (masks.isEmpty())
        masks.append(QStringLiteral("*.*"));
    QStringList found, refused;
    for (const QString &folder : Folders)
        FindFiles(folder, SubFolders, found, masks, RegEx, NotMatching, &refused);
    // The call is also made when only refused names were met, since AddFiles is what reports them.
    if (!found.isEmpty() || !refused.isEmpty())
        AddFiles(found, refused);
}

// The common end of every way to add. Single paths can fall out (empty, shortcut, badly encoded,
// missing, duplicate) without stopping the rest, and the outcome is reported once at the end.
// Callers pick the mode beforehand, as the paths go into whichever list is current.
void TQorvMain::AddFiles(const QStringList &Paths, const QStringList &Refused)
{
    // No list changes while a run or another add works on the lists.
    if (FRunning || FAdding || !FCurrentList)
        return;
    ShowLastResultPanel(false);
    if (pnlHelpGettingStarted)
        pnlHelpGettingStarted->hide();
    FCancel = false;
    // The list starts with the names refused during the folder search and grows in the loop below,
    // so one message covers both.
    FLastRefusedPaths = Refused;
    const bool files = FCurrentList == FFileList.get();

    const int limit = Config().MainListLimit;
    // The add is refused as a whole, not cut short. With a limit of 1000 and 990 items listed, 10
    // paths pass and 11 do not. Duplicates count too, as they are not known yet. The 64-bit sum
    // cannot overflow.
    if (qint64(FCurrentList->Count()) + Paths.size() > limit) {
        QMessageBox::critical(this, LangText("msgtitle_error"),
                              FormatText(LangText("msg_error_cannotaddsomanyfiles"), {QString::number(limit)}));
        return;
    }

    FAdding = true;
    // The destructor runs on every way out, exceptions included, so the window can't stay locked.
    // The flag falls before the waiting paths are scheduled, and a progress window left over by an
    // exception is closed.
    struct TAddingGuard
    {
        TQorvMain *Main;
        ~TAddingGuard()
        {
            Main->FAdding = false;
            delete TProgressAdd::Current();
            Main->FProgressAdd = nullptr;
            Main->SchedulePendingPaths();
        }
    } guard{this};

    TProgressAdd *progress = nullptr;
    if (Paths.size() > 10) {
        // The window gets the address of FCancel, which the loops below read after each item.
        progress = new TProgressAdd(this, &FCancel);
        FProgressAdd = progress;
        progress->SetMaximum(int(Paths.size()));
        progress->SetText(LangText("txtaddingfiles"));
        progress->show();
    }

    TBatchList *list = FCurrentList;
    QList<TRenInfo *> added;
    QStringList notFound;
    int duplicates = 0;
    TAddSession session;
    for (int i = 0; i < Paths.size(); ++i) {
        QString path = Paths.at(i);
        if (!path.isEmpty() && !IsShortcutFile(path)) {
            // Folder paths lose their trailing slashes, so "/home/a//" is handled as "/home/a".
            // The length test keeps "/" itself from becoming empty.
            if (!files)
                while (path.size() > 1 && path.endsWith(u'/'))
                    path.chop(1);
            const QString full = CleanAddedPath(path);
            if (!IsUtf8SafePath(full)) {
                FLastRefusedPaths.append(full);
            } else {
                // The one look at the file: its facts stay with the item for the analysis.
                auto *item = new TRenInfo(full, files);
                if (!session.ReadAddedFileFacts(*item)) {
                    delete item;
                    notFound.append(path);
                } else {
                    try {
                        // The list owns the item only once Add returns. If it throws for a
                        // duplicate, the item is still ours and is deleted in the handler.
                        list->Add(item);
                        added.append(item);
                    } catch (const EAlreadyInListException &) {
                        delete item;
                        ++duplicates;
                    }
                }
            }
        }
        // The test comes after the item has been recorded in "added", so the rollback below also
        // covers the last one.
        if (FCancel)
            break;
        // The first turn pumps as well (0, 35, 70 and so on), which lets the window paint at once.
        if (progress && i % PumpInterval == 0) {
            progress->SetPosition(i);
            QCoreApplication::processEvents();
        }
    }

    if (progress) {
        // This window is closed before the analysis, which opens its own with another maximum and
        // text.
        delete progress;
        FProgressAdd = nullptr;
    }

    if (FCancel) {
        // A cancelled add leaves the list as it was.
        for (auto it = added.crbegin(); it != added.crend(); ++it)
            list->Delete(*it);
        added.clear();
    } else if (!added.isEmpty()) {
        // AnalyzeItems raises the flag for its own loop and puts back the value it found. It has
        // to find false here, or it would end without scheduling the waiting paths.
        FAdding = false;
        try {
            // New items stand at the end of the list, so the range from the first one added to the
            // last row covers exactly this add.
            AnalyzeItems(list->IndexOf(added.first()), list->Count() - 1);
        } catch (...) {
            // A preview that fails still leaves the grid matching the list.
            if (FItemsHelper)
                FItemsHelper->Refresh();
            throw;
        }
    }
    FAdding = false;

    if (FItemsHelper)
        FItemsHelper->Refresh();

    if (duplicates > 0)
        QMessageBox::information(this, QString(),
                                 FormatText(LangText("msg_info_itemsalreadyinlist"), {QString::number(duplicates)}));
    if (!notFound.isEmpty())
        QMessageBox::critical(this, LangText("msgtitle_error"),
                              FormatText(LangText("msg_error_notfounditems"),
                                         {QString::number(notFound.size()), ListNames(notFound)}));
    if (!FLastRefusedPaths.isEmpty())
        QMessageBox::critical(this, LangText("msgtitle_error"),
                              tr("%1 items were not added because their names are not valid UTF-8:\n\n%2")
                                  .arg(FLastRefusedPaths.size())
                                  .arg(ListNames(FLastRefusedPaths)));
}

// First and Last are inclusive list positions; a range that does not fit the list is ignored.
// Cancelling here only stops the analysis: the items stay listed, the rest without a fresh result.
void TQorvMain::AnalyzeItems(int First, int Last)
{
    FCancel = false;
    if (!FCurrentList || First < 0 || Last < First || Last >= FCurrentList->Count())
        return;
    TProgressAdd *progress = nullptr;
    // The difference is one less than the number of items, so rows 0 to 10 (11 items) run without
    // a window and rows 0 to 11 get one.
    if (Last - First > 10) {
        progress = TProgressAdd::Current();
        if (!progress)
            progress = new TProgressAdd(this, &FCancel);
        FProgressAdd = progress;
        progress->SetMaximum(Last - First + 1);
        progress->SetText(LangText("txtanalyzingfiles"));
        progress->show();
    }
    const bool wasAdding = FAdding;
    FAdding = true;   // paths from outside wait while messages are pumped
    // The count is read again on every turn, because pumped messages run other code between items.
    for (int i = First; i <= Last && i < FCurrentList->Count(); ++i) {
        Analyze(*FCurrentList->GetItem(i));
        if (FCancel)
            break;
        if (progress && i % PumpInterval == 0) {
            // Pumping goes by the list position, the display by the position within the range:
            // with First at 100 the first update comes at row 105 and shows 5.
            progress->SetPosition(i - First);
            QCoreApplication::processEvents();
        }
    }
    FAdding = wasAdding;
    if (progress) {
        delete progress;
        FProgressAdd = nullptr;
    }
    if (!FAdding)
        SchedulePendingPaths();
    ItemsChangedRefresh(false, First, Last);
}

void TQorvMain::mniAddFilesClick()
{
    if (FRunning)
        return;
    if (FFileMode) {
        QStringList chosen = QFileDialog::getOpenFileNames(this, LangText("txtaddfiles"), QString(),
                                                           LangText("txtallfiles") + QStringLiteral(" (*)"));
        if (chosen.isEmpty())
            return;
        SortNatural(chosen);
        AddFiles(chosen);
        return;
    }
    // Folder mode: folders as items, chosen in the tree alone.
    TAddDir *picker = AddDirDialog();
    picker->setWindowTitle(tr("Add Folder"));
    picker->chkIncludeSubFolders->hide();
    picker->ShowFilterOptions(false);
    picker->ShowRegexOptions(false);
    picker->btnNewFolder->hide();
    picker->SetOptionFlag(true);
    if (picker->exec() != QDialog::Accepted)
        return;
    QStringList folders;
    picker->GetSelectedFolders(folders);
    // With no folder selected, the one the dialog stands on is taken, provided it is a real
    // folder.
    if (folders.isEmpty() && QFileInfo(picker->CurrentFolder()).isDir())
        folders << picker->CurrentFolder();
    if (folders.isEmpty()) {
        QMessageBox::critical(this, LangText("msgtitle_error"), LangText("msg_error_invalidfolder"));
        return;
    }
    AddFiles(folders);
}

void TQorvMain::mniAddFoldersClick()
{
    if (FRunning)
        return;
    TAddDir *picker = AddDirDialog();
    picker->setWindowTitle(tr("Add Folder"));
    picker->chkIncludeSubFolders->show();
    picker->ShowFilterOptions(FFileMode);
    picker->ShowRegexOptions(FFileMode);
    picker->btnNewFolder->hide();
    picker->SetOptionFlag(true);
    if (picker->exec() != QDialog::Accepted)
        return;
    QStringList folders;
    picker->GetSelectedFolders(folders);
    if (folders.isEmpty() && QFileInfo(picker->CurrentFolder()).isDir())
        folders << picker->CurrentFolder();   // OK was enabled by the current folder alone
    if (folders.isEmpty())
        return;
    const bool subFolders = picker->chkIncludeSubFolders->isChecked();
    if (FFileMode)
        AddFilesFromFolders(folders, subFolders, picker->edtMask->text(), picker->edtRegExMatch->text(),
            picker->chkNotMatching->isChecked());
    else
        AddFolders(folders, !subFolders, subFolders);
}

void TQorvMain::FormDropFiles(const QStringList &FileNames)
{
    QStringList files, folders;
    SplitExisting(FileNames, files, folders);
    // Without this setting the items keep the order in which they were dropped.
    if (Config().MainDragDropSort) {
        SortNatural(files);
        SortNatural(folders);
    }
    if (!files.isEmpty() || !folders.isEmpty())
        AddPaths(files, folders);
}

void TQorvMain::mniFolderPanelAddSelectedClick()
{
    QStringList files, folders;
    for (const QString &path : FolderPanelSelection()) {
        const QFileInfo info(path);
        // A path seen before fails this test and also the one for files, so a repeated folder is
        // dropped rather than listed twice.
        if (info.isDir() && !folders.contains(path))
            folders << path;
        else if (info.isFile() && !files.contains(path))
            files << path;
    }
    // This is a plain comparison that ignores case, unlike SortNatural: "file10" comes before
    // "file2" here.
    const auto byName = [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; };
    std::sort(files.begin(), files.end(), byName);
    std::sort(folders.begin(), folders.end(), byName);
    if (!files.isEmpty() || !folders.isEmpty())
        AddPaths(files, folders);
}

void TQorvMain::ListLoadClick()
{
    if (FRunning)
        return;
    const QString fileName = QFileDialog::getOpenFileName(
        this, LangText("txtloadlist"), QString(),
        LangText("txttextlist") + QStringLiteral(" (*.txt);;") + LangText("txtall") + QStringLiteral(" (*)"));
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    // A list of paths is small; a huge file is not a list.
    constexpr qint64 MaxListBytes = 256LL * 1024 * 1024;
    // The size is read only once the file is open. A file that can't be opened and one above 256
    // MB (268435456 bytes) end in the same message.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxListBytes) {
        QMessageBox::critical(this, LangText("msgtitle_error"), LangText("msg_error_filenotfound"));
        return;
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Pairs are replaced before single carriage returns; the other way round, each Windows line
    // end would turn into two and leave an empty line after every path.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // Only empty lines at the end are removed here. Those in between are passed on, and AddFiles
    // skips them.
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    AddFiles(lines);
}

void TQorvMain::mniImportClick()
{
    // The import menu ("Files from CSV", "Data from CSV") opens below the button.
    if (PopupImport && mniImport)
        PopupImport->popup(mniImport->mapToGlobal(QPoint(0, mniImport->height() + 4)));
}
