/*
 * Lists stored undo jobs and reverts the checked pairs of the selected one. LoadJobList() fills
 * the left list from FJobs, SelectJob() loads one file into FUndoList and checks the pairs that
 * still look revertible, and btnUndoListClick() reverts them and writes back what is left.
 * FRowIndex ties each row on the right to its pair in FUndoList, with -1 for a pair already dealt
 * with. Rows on the left have the same index as their job in FJobs, so both must be rebuilt
 * together.
 */
#include "ui/main/UndoBatchU.h"

#include "core/PlatformUtils.h"
#include "core/StuffDates.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "platform/NoReplace.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/MainU.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Green for a good state; lighter on a dark background so that it stays legible.
QColor OkColour()
{
    return TAppGuiHelper::Colors().DarkMode ? QColor(0x5c, 0xd0, 0x5c) : QColor(0, 128, 0);
}

// Item data role on column 0 that holds the TPairState, so that code can read a row's state
// without parsing its translated text.
constexpr int StateRole = Qt::UserRole + 1;

// Without a slash lastIndexOf() gives -1, so the whole text is the name and FolderPart() returns
// an empty string. "/tmp/a.txt" splits into "a.txt" and "/tmp/".
QString NamePart(const QString &Path)
{
    return Path.mid(Path.lastIndexOf(u'/') + 1);
}

QString FolderPart(const QString &Path)
{
    return Path.left(Path.lastIndexOf(u'/') + 1);
}

// The kind of entry counts, not just the path: utFolders asks for a folder, any other type for a
// file.
bool ExistsAs(const QString &Path, quint8 Type)
{
    return Type == utFolders ? IsExistingFolder(Path) : IsExistingFile(Path);
}

// Restores the cursor however the revert ends.
struct TWaitCursor
{
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// An empty Folder makes LoadJobList() use the default place of FJobs. The job list is loaded last,
// because that needs the widgets created here.
TUndoBatchForm::TUndoBatchForm(QWidget *Parent, const QString &Folder)
    : QDialog(Parent)
    , FFolder(Folder)
    , FUndoList(std::make_unique<TUndoList>())
    , FJobs(std::make_unique<TUndoJobList>())
{
    setObjectName(QStringLiteral("Undo"));
    setWindowTitle(tr("Undo"));
    setProperty("helpKeyword", QStringLiteral("undobatch"));
    auto *layout = new QVBoxLayout(this);

    lblUndoDesciption = new QLabel(tr("Choose a batch from within the last 30 days to the left and click the button "
                                      "\"Undo this list\" to rollback the batch job."),
        this);
    lblUndoDesciption->setObjectName(QStringLiteral("lblUndoDesciption"));
    lblUndoDesciption->setWordWrap(true);
    layout->addWidget(lblUndoDesciption);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    listUndoJobs = new QTreeWidget(splitter);
    listUndoJobs->setObjectName(QStringLiteral("listUndoJobs"));
    listUndoJobs->setColumnCount(1);
    listUndoJobs->setHeaderHidden(true);
    listUndoJobs->setRootIsDecorated(false);
    listUndoJobs->setSelectionMode(QAbstractItemView::SingleSelection);
    listUndoJobs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listUndoJobs->setContextMenuPolicy(Qt::CustomContextMenu);
    listUndoJobs->setMinimumWidth(170);
    pmUndoJobs = new QMenu(this);
    mniDeleteUndoJob = pmUndoJobs->addAction(tr("Delete..."));
    mniDeleteUndoJob->setObjectName(QStringLiteral("mniDeleteUndoJob"));
    mniRefreshUndoJobs = pmUndoJobs->addAction(tr("Refresh"));
    mniRefreshUndoJobs->setObjectName(QStringLiteral("mniRefreshUndoJobs"));

    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    lblSelectUndoJob = new QLabel(tr("Select an undo job in the list to the left"), right);
    lblSelectUndoJob->setObjectName(QStringLiteral("lblSelectUndoJob"));
    lblSelectUndoJob->setAlignment(Qt::AlignCenter);
    rightLayout->addWidget(lblSelectUndoJob, 1);
    listUndoFiles = new QTreeWidget(right);
    listUndoFiles->setObjectName(QStringLiteral("listUndoFiles"));
    listUndoFiles->setRootIsDecorated(false);
    listUndoFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listUndoFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    listUndoFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listUndoFiles->setHeaderLabels(
        {tr("Original Item"), tr("Renamed Filename"), tr("Error"), tr("Original Folder"), tr("Renamed Folder")});
    listUndoFiles->header()->setSectionsClickable(false);
    // Default widths; RestoreColumnWidths() runs later in this constructor so that saved widths
    // can replace them.
    for (int c = 0; c < 5; ++c)
        listUndoFiles->setColumnWidth(c, c == 2 ? 150 : 188);
    listUndoFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    // The file list and the hint label share one place, and only one of them is visible at a time.
    listUndoFiles->hide();
    rightLayout->addWidget(listUndoFiles, 1);
    PopupMenu1 = new QMenu(this);
    Checkall1 = PopupMenu1->addAction(tr("Check all"));
    Uncheckall1 = PopupMenu1->addAction(tr("Uncheck all"));
    mniUncheckerroneousitems = PopupMenu1->addAction(tr("Uncheck &erroneous items"));
    splitter->addWidget(listUndoJobs);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 700});
    layout->addWidget(splitter, 1);

    auto *buttons = new QHBoxLayout;
    btnUndoList = new QPushButton(tr("Undo this list"), this);
    btnUndoList->setObjectName(QStringLiteral("btnUndoList"));
    btnUndoList->setEnabled(false);
    btnClose = new QPushButton(tr("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    buttons->addWidget(btnUndoList);
    layout->addLayout(buttons);

    // Current is null when the list loses its current item, and then there is no job to load.
    connect(listUndoJobs, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *Current) {
        if (Current)
            SelectJob(listUndoJobs->indexOfTopLevelItem(Current));
    });
    connect(listUndoJobs, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        // Deleting works on the current job, so the action is off when there is none.
        mniDeleteUndoJob->setEnabled(listUndoJobs->currentItem() != nullptr);
        // A scroll area reports the position relative to its viewport, so it has to be mapped from
        // there and not from the widget.
        pmUndoJobs->popup(listUndoJobs->viewport()->mapToGlobal(At));
    });
    connect(listUndoFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        const bool rows = listUndoFiles->topLevelItemCount() > 0;
        Checkall1->setEnabled(rows);
        Uncheckall1->setEnabled(rows);
        PopupMenu1->popup(listUndoFiles->viewport()->mapToGlobal(At));
    });
    connect(mniDeleteUndoJob, &QAction::triggered, this, &TUndoBatchForm::mniDeleteUndoJobClick);
    connect(mniRefreshUndoJobs, &QAction::triggered, this, &TUndoBatchForm::LoadJobList);
    connect(Checkall1, &QAction::triggered, this, &TUndoBatchForm::Checkall1Click);
    connect(Uncheckall1, &QAction::triggered, this, &TUndoBatchForm::Uncheckall1Click);
    connect(mniUncheckerroneousitems, &QAction::triggered, this, &TUndoBatchForm::mniUncheckerroneousitemsClick);
    connect(btnUndoList, &QPushButton::clicked, this, &TUndoBatchForm::btnUndoListClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    resize(960, 480);
    TAppGuiHelper::RestoreFormBounds(this);
    TAppGuiHelper::RestoreColumnWidths(listUndoFiles, Config().UndoListViewColumnsWidth);
    LoadJobList();
}

// The widths are read while the list still exists: child widgets are destroyed only after this
// body has run. Saving the configuration comes last so that it includes them.
TUndoBatchForm::~TUndoBatchForm()
{
    TAppGuiHelper::SaveFormBounds(this);
    Config().UndoListViewColumnsWidth = TAppGuiHelper::SaveColumnWidths(listUndoFiles);
    TAppGuiHelper::SaveConfig();
}

void TUndoBatchForm::showEvent(QShowEvent *Event)
{
    TAppGuiHelper::AdjustButtons(this);
    QDialog::showEvent(Event);
}

// F1 and F5 count only without modifiers. Other keys go to QDialog, which keeps Escape closing the
// window.
void TUndoBatchForm::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1 && Event->modifiers() == Qt::NoModifier) {
        TAppGuiHelper::HandleHelpKey(this, focusWidget() ? focusWidget() : this);
        return;
    }
    if (Event->key() == Qt::Key_F5 && Event->modifiers() == Qt::NoModifier) {
        LoadJobList();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// Judges from the disk whether a pair can be reverted. The new name must exist in every mode.
// After a rename or move the old name must be free, while after a copy the original should still
// be there. The answer holds only for the moment of the call.
TUndoBatchForm::TPairState TUndoBatchForm::PairState(const TUndoList &List, int Index)
{
    const TUndoItem *pair = List.GetItem(Index);
    const quint8 type = List.UndoType;
    if (!ExistsAs(pair->NewFilename, type))
        return psNewNotFound;
    const bool oldExists = ExistsAs(pair->OldFilename, type);
    // For "a.txt" renamed to "A.txt" the names are equal apart from case, and IsSameEntry() must
    // confirm that both lead to one entry. On a case-sensitive file system they can be two files,
    // and then the old name counts as taken.
    if (List.BatchMode != bmCopy && oldExists) {
        // A case-only rename on a case-folding file system finds its own
        // new name under the old one: that is no other file.
        const bool sameEntry = pair->OldFilename.compare(pair->NewFilename, Qt::CaseInsensitive) == 0
            && IsSameEntry(pair->OldFilename, pair->NewFilename);
        if (!sameEntry)
            return psOriginalStillExists;
    }
    if (List.BatchMode == bmCopy && !oldExists)
        return psOriginalNotFound;
    return psOk;
}

// Mode matters only for psNewNotFound, whose text names the kind of batch; three of the states
// also have separate texts for files and folders.
QString TUndoBatchForm::StateText(TPairState State, TBatchMode Mode, quint8 UndoType)
{
    const bool folders = UndoType == utFolders;
    switch (State) {
    case psOk: return LangText("txtok");
    case psNewNotFound:
        if (Mode == bmMove)
            return LangText(folders ? "movedfoldercouldnotbefound" : "movedfilecouldnotbefound");
        if (Mode == bmCopy)
            return LangText(folders ? "copiedfoldercouldnotbefound" : "copiedfilecouldnotbefound");
        return LangText(folders ? "renamedfoldercouldnotbefound" : "renamedfilecouldnotbefound");
    case psOriginalStillExists: return LangText(folders ? "originalfolderstillexists" : "originalfilestillexists");
    case psOriginalNotFound: return LangText(folders ? "originalfoldernotfound" : "originalfilenotfound");
    case psReverted: return LangText("txtitemrevertedok");
    case psNotReverted: return LangText("txtitemnotreverted");
    case psTrashed: return tr("Copy moved to the trash (its original is gone)");
    case psNotTrashed: return tr("Copy could not be moved to the trash");
    }
    // Reached only by a value outside the enumeration, such as a damaged number from the item
    // data.
    return QString();
}

// A row that does not exist reads as not reverted, so callers need no null check.
TUndoBatchForm::TPairState TUndoBatchForm::RowState(int Row) const
{
    const QTreeWidgetItem *item = listUndoFiles->topLevelItem(Row);
    return item ? TPairState(item->data(0, StateRole).toInt()) : psNotReverted;
}

// Stores the state for RowState() and shows it as text and colour. The wording depends on the mode
// and type in FUndoList, so that list must be loaded first. A reason, if given, follows the text
// in brackets.
void TUndoBatchForm::SetRowState(QTreeWidgetItem *Row, TPairState State, const QString &Reason)
{
    Row->setData(0, StateRole, int(State));
    QString text = StateText(State, FUndoList->BatchMode, FUndoList->UndoType);
    if (!Reason.isEmpty())
        text += QStringLiteral(" (") + Reason + u')';
    Row->setText(2, text);
    Row->setToolTip(2, text);
    // A trashed copy is a success for the user although its original is gone, so it is not painted
    // as an error.
    const bool good = IsGoodState(State) || State == psTrashed;
    const QBrush normal = listUndoFiles->palette().brush(QPalette::Text);
    const QBrush error(TAppGuiHelper::Colors().Error);
    for (int c = 0; c < 5; ++c)
        Row->setForeground(c, good ? normal : error);
    // Comes after the loop, which has just given this column the normal colour as well.
    if (good)
        Row->setForeground(2, QBrush(OkColour()));
}

void TUndoBatchForm::ShowSelectHint()
{
    lblSelectUndoJob->show();
    listUndoFiles->hide();
    btnUndoList->setEnabled(false);
}

void TUndoBatchForm::LoadJobList()
{
    ShowSelectHint();
    // Clearing could report a change of the current item and load a job in the middle of the
    // rebuild, so the signals are held back.
    listUndoJobs->blockSignals(true);
    listUndoJobs->clear();
    listUndoJobs->blockSignals(false);
    listUndoFiles->clear();
    FRowIndex.clear();
    FUndoList->Clear();
    if (FFolder.isEmpty())
        FJobs->LoadFolder();
    else
        FJobs->LoadFolder(FFolder);
    const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    // One row per job, in the order of FJobs and without sorting; SelectJob() and
    // mniDeleteUndoJobClick() use the row number as the job index.
    for (int i = 0; i < FJobs->Count(); ++i) {
        auto *row = new QTreeWidgetItem(listUndoJobs);
        row->setText(0, FormatDateTimeText(FJobs->GetItem(i)->Date));
        row->setIcon(0, icon);
        row->setToolTip(0, FJobs->GetItem(i)->FileName);
    }
}

void TUndoBatchForm::SelectJob(int Row)
{
    // Guards against -1 from indexOfTopLevelItem() and against rows beyond the loaded jobs.
    if (Row < 0 || Row >= FJobs->Count())
        return;
    lblSelectUndoJob->hide();
    listUndoFiles->show();
    btnUndoList->setEnabled(true);
    listUndoFiles->clear();
    FRowIndex.clear();
    // An undo file that fails to load must leave no half-read list behind: it is cleared and the
    // hint comes back, which also disables the undo button.
    try {
        FUndoList->LoadFromFile(FJobs->GetItem(Row)->FileName);
    } catch (const std::exception &E) {
        FUndoList->Clear();
        ShowSelectHint();
        TQorvMain::AppException(this, QString::fromUtf8(E.what()));
        return;
    }
    QString item = LangText("txtrenameditem"), path = LangText("txtrenameditempath");
    if (FUndoList->BatchMode == bmMove) {
        item = LangText("txtmoveditem");
        path = LangText("txtmoveditempath");
    } else if (FUndoList->BatchMode == bmCopy) {
        item = LangText("txtcopieditem");
        path = LangText("txtcopieditempath");
    }
    // Columns 1 and 4 describe the new name and its folder, so their titles follow the batch mode.
    listUndoFiles->headerItem()->setText(1, item);
    listUndoFiles->headerItem()->setText(4, path);
    for (int i = 0; i < FUndoList->Count(); ++i) {
        const TUndoItem *pair = FUndoList->GetItem(i);
        auto *row = new QTreeWidgetItem(listUndoFiles);
        row->setText(0, NamePart(pair->OldFilename));
        row->setText(1, NamePart(pair->NewFilename));
        row->setText(3, FolderPart(pair->OldFilename));
        row->setText(4, FolderPart(pair->NewFilename));
        row->setToolTip(0, pair->OldFilename);
        row->setToolTip(1, pair->NewFilename);
        const TPairState state = PairState(*FUndoList, i);
        SetRowState(row, state);
        // Only pairs in perfect state are checked at first; the user can still check others and
        // try them.
        row->setCheckState(0, state == psOk ? Qt::Checked : Qt::Unchecked);
        FRowIndex.append(i);
    }
    // The state is what the user reads first: never cut it below its text.
    const int width = listUndoFiles->columnWidth(2);
    listUndoFiles->resizeColumnToContents(2);
    if (listUndoFiles->columnWidth(2) < width)
        listUndoFiles->setColumnWidth(2, width);
}

// Reverts the checked pairs one by one; a failure is counted and shown in its row but does not
// stop the others. Successful pairs leave FUndoList, so the saved file holds only what can still
// be undone. After errors the rows stay on view for another attempt, otherwise the job list is
// loaded again.
void TUndoBatchForm::btnUndoListClick()
{
    if (FUndoList->Count() == 0) {
        QMessageBox::critical(this, LangText("msgtitle_error"), LangText("msg_error_noundolist"));
        return;
    }
    int errors = 0;
    {
        // The braces around this end the wait cursor before the message boxes appear.
        TWaitCursor wait;
        // The checked rows, newest pair first.
        QList<int> rows;
        // Rows with index -1 were reverted in an earlier pass and are passed over even if they
        // have been checked again.
        for (int r = 0; r < listUndoFiles->topLevelItemCount(); ++r)
            if (FRowIndex.value(r, -1) >= 0 && listUndoFiles->topLevelItem(r)->checkState(0) == Qt::Checked)
                rows.append(r);
        // Falling indexes serve two ends: later renames are undone before those they may build on,
        // and Delete(index) shifts only pairs that were already handled, so the indexes still to
        // come stay valid.
        std::sort(rows.begin(), rows.end(), [this](int A, int B) { return FRowIndex[A] > FRowIndex[B]; });
        QList<int> removed;
        for (const int r : rows) {
            QTreeWidgetItem *row = listUndoFiles->topLevelItem(r);
            const int index = FRowIndex[r];
            const TUndoItem *pair = FUndoList->GetItem(index);
            bool done = false;
            TPairState failState = psNotReverted;
            QString reason;
            // Applies to a copy whose original is missing, while the copy itself exists and its
            // path passes IsSafePath(). Every other case goes through RevertItem().
            if (FUndoList->BatchMode == bmCopy && !ExistsAs(pair->OldFilename, FUndoList->UndoType)
                && PathEntryExists(pair->NewFilename) && TUndoList::IsSafePath(pair->NewFilename)) {
                // The copy may be the only data left: into the trash, never deleted.
                failState = psNotTrashed;
                try {
                    TPlatformUtils::MoveToRecycleBin(pair->NewFilename);
                    // Success is judged by the disk: the copy must be gone from its path, even if
                    // the call raised no exception.
                    done = !PathEntryExists(pair->NewFilename);
                } catch (const std::exception &E) {
                    reason = QString::fromUtf8(E.what());
                }
                if (done)
                    SetRowState(row, psTrashed);
            } else {
                TFileOpResult result;
                done = FUndoList->RevertItem(index, &result);
                if (done)
                    SetRowState(row, psReverted);
                else
                    reason = result.SystemText.isEmpty() ? NoReplaceErrorText(result.Error) : result.SystemText;
            }
            if (done) {
                // Must come after the last use of pair, which belongs to the list entry removed
                // here. FRowIndex is left alone until the loop ends, since removed holds the old
                // numbering.
                FUndoList->Delete(index);
                removed.append(index);
                row->setCheckState(0, Qt::Unchecked);
            } else {
                ++errors;
                SetRowState(row, failState, reason);
            }
        }
        // Indexes of the pairs that stay, after the deletions.
        for (int r = 0; r < FRowIndex.size(); ++r) {
            const int index = FRowIndex[r];
            if (index < 0)
                continue;
            if (removed.contains(index)) {
                FRowIndex[r] = -1;
                continue;
            }
            // Each pair moves down by the number of removed pairs before it. With 1 and 3 removed
            // from five pairs, 0 stays 0, 2 becomes 1 and 4 becomes 2.
            FRowIndex[r]
                = index - int(std::count_if(removed.begin(), removed.end(), [index](int R) { return R < index; }));
        }
    }
    const QString fileName = FUndoList->FileName;
    try {
        // Pairs that failed or were left unchecked are written back under the same name. An undo
        // file without pairs has no use and is removed.
        if (errors > 0) {
            FUndoList->SaveToFile(fileName);
        } else if (FUndoList->Count() > 0) {
            FUndoList->SaveToFile(fileName);
        } else {
            QFile::remove(fileName);
        }
    } catch (const std::exception &E) {
        TQorvMain::AppException(this, QString::fromUtf8(E.what()));
    }
    if (errors > 0) {
        listUndoFiles->resizeColumnToContents(2);
        QMessageBox::information(this, windowTitle(),
            LangText("msg_info_undohasended").replace(QStringLiteral("%d"), QString::number(errors)));
        // Returns without reloading, so that the reasons in the rows remain readable.
        return;
    }
    QMessageBox::information(this, windowTitle(), LangText("msg_info_undosuccess"));
    LoadJobList();
    ShowSelectHint();
}

// Sets every row, including those already reverted; btnUndoListClick() ignores these because their
// index is -1.
void TUndoBatchForm::SetAllChecks(bool Checked)
{
    for (int r = 0; r < listUndoFiles->topLevelItemCount(); ++r)
        listUndoFiles->topLevelItem(r)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

void TUndoBatchForm::Checkall1Click()
{
    SetAllChecks(true);
}

void TUndoBatchForm::Uncheckall1Click()
{
    SetAllChecks(false);
}

// Goes by the state stored in the row, which reflects the last load or undo attempt and not a new
// look at the disk.
void TUndoBatchForm::mniUncheckerroneousitemsClick()
{
    for (int r = 0; r < listUndoFiles->topLevelItemCount(); ++r)
        if (!IsGoodState(RowState(r)))
            listUndoFiles->topLevelItem(r)->setCheckState(0, Qt::Unchecked);
}

// Removes only the undo file; the renamed items are not touched, but the batch can no longer be
// undone from here.
void TUndoBatchForm::mniDeleteUndoJobClick()
{
    QTreeWidgetItem *current = listUndoJobs->currentItem();
    if (!current)
        return;
    const int row = listUndoJobs->indexOfTopLevelItem(current);
    if (row < 0 || row >= FJobs->Count())
        return;
    // If the file cannot be removed, the list stays as it is, since the job still exists.
    if (QFile::remove(FJobs->GetItem(row)->FileName))
        LoadJobList();
}
