/*
 * Shows what would happen to a set of files when they are moved, trashed or renamed, and does it
 * on OK. Edits, row ticks and showing the dialog restart a short timer; when it fires, RunAction
 * resets the items, hands them to RunBatch or RecycleFiles in preview mode and redraws the rows.
 * OK takes the same path with preview off, so both start from the same reset state. Items and rows
 * are paired by index: a row's tick is copied to its item before a pass, and RefreshList copies it
 * back afterwards. The item list and the action type must be set before a pass can act on files.
 */
#include "ui/dialogs/TargetFileActionsU.h"

#include "core/BatchList.h"
#include "core/PlatformUtils.h"
#include "core/RenInfo.h"
#include "core/StatusCodes.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "engine/BatchMethod_NewName.h"
#include "engine/BatchMethod_OutputFolder.h"
#include "engine/NameCollisionRule.h"
#include "platform/NoReplace.h"
#include "ui/dialogs/InsertTagWndU.h"
#include "ui/dialogs/AddDirU.h"
#include "ui/helpers/GuiHelper.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Green for a good state; lighter on a dark background so that it stays legible.
QColor OkColour()
{
    return TAppGuiHelper::Colors().DarkMode ? QColor(0x5c, 0xd0, 0x5c) : QColor(0, 128, 0);
}

// Only a forward slash separates. "/a/b.txt" has its last slash at 2 and gives "b.txt" from
// position 3; without a slash lastIndexOf is -1 and the whole text comes back.
QString NamePart(const QString &Path)
{
    return Path.mid(Path.lastIndexOf(u'/') + 1);
}

// Decides the colour of a row only. Whether an item counts as done is asked of IsSuccessCode
// instead.
bool IsPlainCode(int Code)
{
    return Code == 0 || Code == scOk || Code == scOkFilePair;
}

// "%d files was successfully %s.\n%d files could not be %s."
QString ResultText(int Done, int Failed, const QString &Verb)
{
    QString text = LangText("msg_info_fileactionresult");
    const QString values[] = {QString::number(Done), Verb, QString::number(Failed), Verb};
    for (const QString &value : values) {
        // Fills the first placeholder still left on each round, so the values must be in the order
        // of the text: 3 done and 2 failed with "moved" become 3, moved, 2, moved. Both
        // placeholder forms are two characters long, hence the 2 in the replace. A translation
        // with fewer placeholders ends the loop early.
        const int at = text.indexOf(QRegularExpression(QStringLiteral("%[ds]")));
        if (at < 0)
            break;
        text.replace(at, 2, value);
    }
    return text;
}

}  // namespace

TfrmTargetFilesAction::TfrmTargetFilesAction(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TargetFilesAction"));
    setWindowTitle(tr("Target files action"));
    auto *layout = new QVBoxLayout(this);

    listFiles = new QTreeWidget(this);
    listFiles->setObjectName(QStringLiteral("listFiles"));
    listFiles->setRootIsDecorated(false);
    listFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    listFiles->setHeaderLabels({tr("Filename"), tr("New Filename"), tr("Path"), tr("New Path"), tr("Error")});
    listFiles->header()->setSectionsClickable(false);
    // Starting widths, 964 pixels together, which fits the starting width of 980. They are set
    // before RestoreColumnWidths is called with the stored ones.
    const int widths[] = {188, 300, 188, 188, 100};
    for (int c = 0; c < 5; ++c)
        listFiles->setColumnWidth(c, widths[c]);
    layout->addWidget(listFiles, 1);

    pnlMoveToFolder = new QWidget(this);
    pnlMoveToFolder->setObjectName(QStringLiteral("pnlMoveToFolder"));
    auto *moveRow = new QHBoxLayout(pnlMoveToFolder);
    moveRow->setContentsMargins(0, 0, 0, 0);
    lblMoveToFolder = new QLabel(tr("Move files to this folder:"), pnlMoveToFolder);
    edtOutputFolder = new QLineEdit(pnlMoveToFolder);
    edtOutputFolder->setObjectName(QStringLiteral("edtOutputFolder"));
    btnOutputFolderSelect = new QToolButton(pnlMoveToFolder);
    btnOutputFolderSelect->setObjectName(QStringLiteral("btnOutputFolderSelect"));
    btnOutputFolderSelect->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    btnOutputFolderSelect->setToolTip(tr("Select folder"));
    btnOutputFolderTags = new QToolButton(pnlMoveToFolder);
    btnOutputFolderTags->setObjectName(QStringLiteral("btnOutputFolderTags"));
    btnOutputFolderTags->setText(QStringLiteral("<>"));
    btnOutputFolderTags->setToolTip(tr("Tags"));
    moveRow->addWidget(lblMoveToFolder);
    moveRow->addWidget(edtOutputFolder, 1);
    moveRow->addWidget(btnOutputFolderSelect);
    moveRow->addWidget(btnOutputFolderTags);
    layout->addWidget(pnlMoveToFolder);

    pnlMoveToRecycleBin = new QWidget(this);
    pnlMoveToRecycleBin->setObjectName(QStringLiteral("pnlMoveToRecycleBin"));
    auto *trashRow = new QHBoxLayout(pnlMoveToRecycleBin);
    trashRow->setContentsMargins(0, 0, 0, 0);
    lblMoveToRecycleBin = new QLabel(tr("Move files to recycle bin"), pnlMoveToRecycleBin);
    trashRow->addWidget(lblMoveToRecycleBin);
    layout->addWidget(pnlMoveToRecycleBin);

    pnlRename = new QWidget(this);
    pnlRename->setObjectName(QStringLiteral("pnlRename"));
    auto *renameRow = new QHBoxLayout(pnlRename);
    renameRow->setContentsMargins(0, 0, 0, 0);
    lblRename = new QLabel(tr("Rename files"), pnlRename);
    rbRenameAddPrefix = new QRadioButton(tr("Add prefix"), pnlRename);
    rbRenameAddPrefix->setObjectName(QStringLiteral("rbRenameAddPrefix"));
    rbRenameAddSurfix = new QRadioButton(tr("Add surfix"), pnlRename);
    rbRenameAddSurfix->setObjectName(QStringLiteral("rbRenameAddSurfix"));
    rbRenameAddSurfix->setChecked(true);
    rbRenameNewName = new QRadioButton(tr("New name"), pnlRename);
    rbRenameNewName->setObjectName(QStringLiteral("rbRenameNewName"));
    lblRenameNewName = new QLabel(pnlRename);
    edtRenameNewName = new QLineEdit(pnlRename);
    edtRenameNewName->setObjectName(QStringLiteral("edtRenameNewName"));
    renameRow->addWidget(lblRename);
    renameRow->addSpacing(8);
    renameRow->addWidget(rbRenameAddPrefix);
    renameRow->addWidget(rbRenameAddSurfix);
    renameRow->addWidget(rbRenameNewName);
    renameRow->addSpacing(8);
    renameRow->addWidget(lblRenameNewName);
    renameRow->addWidget(edtRenameNewName, 1);
    layout->addWidget(pnlRename);

    layout->addLayout(TAppGuiHelper::MakeOkCancelRow(this, tr("OK"), tr("Cancel"), btnOK, btnCancel));

    StartBatchTimer = new QTimer(this);
    // One start gives one preview. The 400 ms let a burst of typing end before a test run is made.
    StartBatchTimer->setSingleShot(true);
    StartBatchTimer->setInterval(400);

    for (QWidget *panel : {pnlMoveToFolder, pnlMoveToRecycleBin, pnlRename})
        panel->hide();
    resize(980, 420);
    TAppGuiHelper::RestoreFormBounds(this);
    TAppGuiHelper::RestoreColumnWidths(listFiles, Config().TargetFileActionsListViewColumnsWidth);
    // The stored values go into the controls before the signals are connected, so restoring them
    // starts no preview.
    edtOutputFolder->setText(Config().TargetFileActionsMoveFolder);
    edtRenameNewName->setText(Config().TargetFileActionsRenamePattern);
    // The same three words are written by SaveState; an empty or unknown value falls back to the
    // suffix choice.
    const QString option = Config().TargetFileActionsRenameOption;
    if (option == u"prefix")
        rbRenameAddPrefix->setChecked(true);
    else if (option == u"newname")
        rbRenameNewName->setChecked(true);
    else
        rbRenameAddSurfix->setChecked(true);
    // No action type is set yet, so this leaves OK disabled and only fills the label of the name
    // field.
    UpdateOkState();

    connect(StartBatchTimer, &QTimer::timeout, this, [this] { RunAction(true); });
    for (QLineEdit *edit : {edtOutputFolder, edtRenameNewName})
        connect(edit, &QLineEdit::textChanged, this, &TfrmTargetFilesAction::RestartPreview);
    for (QRadioButton *button : {rbRenameAddPrefix, rbRenameAddSurfix, rbRenameNewName})
        connect(button, &QRadioButton::toggled, this, [this](bool On) {
            // Choosing another radio button toggles two of them, the old one off and the new one
            // on. Only the one switched on restarts the preview.
            if (On)
                RestartPreview();
        });
    // Reports ticks made by the user. RefreshList blocks the signals of the list while it writes,
    // so its own changes do not come back here.
    connect(listFiles, &QTreeWidget::itemChanged, this, [this] { RestartPreview(); });
    connect(btnOutputFolderSelect, &QToolButton::clicked, this, &TfrmTargetFilesAction::btnOutputFolderSelectClick);
    connect(btnOutputFolderTags, &QToolButton::clicked, this,
        [this] { TInsertTagWnd::Execute(edtOutputFolder, false, nullptr, this); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmTargetFilesAction::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmTargetFilesAction::~TfrmTargetFilesAction()
{
    // Covers a dialog destroyed without passing through done(); after done() the flag in SaveState
    // makes this a no-op.
    SaveState();
}

void TfrmTargetFilesAction::SaveState()
{
    // Only the first call writes, because both done() and the destructor come here.
    if (FStateSaved)
        return;
    FStateSaved = true;
    TAppGuiHelper::SaveFormBounds(this);
    Config().TargetFileActionsListViewColumnsWidth = TAppGuiHelper::SaveColumnWidths(listFiles);
    Config().TargetFileActionsMoveFolder = edtOutputFolder->text();
    Config().TargetFileActionsRenameOption = rbRenameAddPrefix->isChecked() ? QStringLiteral("prefix")
        : rbRenameNewName->isChecked()                                      ? QStringLiteral("newname")
                                                                            : QStringLiteral("surfix");
    Config().TargetFileActionsRenamePattern = edtRenameNewName->text();
    TAppGuiHelper::SaveConfig();
}

void TfrmTargetFilesAction::done(int Result)
{
    // A preview still pending must not fire once the dialog is closed.
    StartBatchTimer->stop();
    SaveState();
    QDialog::done(Result);
}

void TfrmTargetFilesAction::showEvent(QShowEvent *Event)
{
    TAppGuiHelper::AdjustButtons(this);
    QDialog::showEvent(Event);
    // The list has no rows until the first preview has run, so showing the dialog is what fills
    // it.
    RestartPreview();
}

void TfrmTargetFilesAction::SetActionType(int Action)
{
    FActionType = Action;
    pnlMoveToFolder->setVisible(Action == taMoveToFolder);
    pnlMoveToRecycleBin->setVisible(Action == taMoveToRecycleBin);
    pnlRename->setVisible(Action == taRename);
    UpdateOkState();
}

// Judges only the action type and its own input: a folder for moving, a chosen option and a text
// for renaming, nothing for the trash. Any other type keeps OK disabled. The errors of the items
// play no part; RunBatch asks about those.
void TfrmTargetFilesAction::UpdateOkState()
{
    QRadioButton *checked = rbRenameAddPrefix->isChecked() ? rbRenameAddPrefix
        : rbRenameAddSurfix->isChecked()                   ? rbRenameAddSurfix
        : rbRenameNewName->isChecked()                     ? rbRenameNewName
                                                           : nullptr;
    // The name field is labelled with the chosen option, without its shortcut mark: "&New name"
    // becomes "New name:".
    lblRenameNewName->setText(checked ? checked->text().remove(u'&') + u':' : QString());
    bool ok = false;
    if (FActionType == taMoveToFolder)
        ok = !edtOutputFolder->text().isEmpty();
    else if (FActionType == taMoveToRecycleBin)
        ok = true;
    else if (FActionType == taRename)
        ok = checked && !edtRenameNewName->text().isEmpty();
    btnOK->setEnabled(ok);
}

void TfrmTargetFilesAction::RestartPreview()
{
    // OK stays off until the preview has caught up with the input. RunAction switches it on again
    // through UpdateOkState.
    btnOK->setEnabled(false);
    StartBatchTimer->stop();
    StartBatchTimer->start();
}

void TfrmTargetFilesAction::btnOutputFolderSelectClick()
{
    const QString start = edtOutputFolder->text();
    const QString folder = OnBrowseFolder ? OnBrowseFolder(start) : TAddDir::BrowseForFolder(this, start);
    if (!folder.isEmpty()) {
        edtOutputFolder->setText(folder);
        // setText emits textChanged only for a different text, so picking the same folder again
        // would otherwise not renew the preview.
        RestartPreview();
    }
}

void TfrmTargetFilesAction::btnOKClick()
{
    // The dialog closes only when the action reports full success; otherwise it stays open with
    // the remaining rows.
    if (RunAction(false))
        accept();
}

// The result matters for a real pass only: true lets the dialog close. A preview returns false
// from both actions.
bool TfrmTargetFilesAction::RunAction(bool Preview)
{
    // The message boxes of a real pass run their own event loop, in which a pending timer could
    // start a preview in the middle of it.
    StartBatchTimer->stop();
    UpdateOkState();
    if (!FItems)
        return false;
    for (int i = 0; i < FItems->Count(); ++i) {
        TRenInfo *item = FItems->GetItem(i);
        // Drops the target left by an earlier pass, so that a changed prefix or folder starts
        // again from the current name and path. Filename() holds the full path, hence NamePart.
        item->SetNewName(NamePart(item->Filename()));
        item->SetNewPath(item->Path());
        // Before the first refresh there is no row, and the item then keeps its own checked flag.
        if (QTreeWidgetItem *row = listFiles->topLevelItem(i))
            item->SetChecked(row->checkState(0) == Qt::Checked);
    }
    bool result = false;
    if (FActionType == taMoveToFolder || FActionType == taRename)
        result = RunBatch(Preview);
    else if (FActionType == taMoveToRecycleBin)
        result = RecycleFiles(Preview);
    // A real pass redraws by itself where rows remain to be shown.
    if (Preview)
        RefreshList();
    return result;
}

// Does a test run first, even on OK, so the question about errors rests on fresh results. The real
// run then uses a second runner with the same set-up.
bool TfrmTargetFilesAction::RunBatch(bool Preview)
{
    if (FActionType != taMoveToFolder && FActionType != taRename)
        return false;
    // Asked for previews too. The guard is created only after a yes, so a refused start never
    // calls OnEndRun.
    if (OnBeginRun && !OnBeginRun())
        return false;  // another run is under way
    // Lowers the flag on every way out, early returns and exceptions included. Being declared
    // before the methods, the rule and the runners, it is destroyed after them, so the flag stays
    // up through the message boxes and until both runners are gone.
    struct TRunGuard
    {
        std::function<void()> End;
        ~TRunGuard()
        {
            if (End)
                End();
        }
    } guard {OnEndRun};

    const bool move = FActionType == taMoveToFolder;
    TBatchMethodOutputFolder folder;
    folder.OutputFolder = edtOutputFolder->text();
    TBatchMethodNewName newName;
    newName.ApplyTo = TApplyTo::Name;
    const QString text = edtRenameNewName->text();
    // With the text "old_" the prefix option gives "old_<Name>" and the suffix option
    // "<Name>old_"; the new name option uses the text as the whole mask.
    newName.Mask = rbRenameAddPrefix->isChecked() ? text + QStringLiteral("<Name>")
        : rbRenameNewName->isChecked()            ? text
                                                  : QStringLiteral("<Name>") + text;
    TNameCollisionRuleFail rule;
    // The runner receives pointers to the locals above, so they have to outlive it. A runner
    // installed through OnExecuteRealRunner must have finished when the hook returns, as the
    // results are read from the items right after.
    auto setUp = [&](TBatchRunner &Runner) {
        Runner.UpdateMainList = false;
        Runner.FileMode = true;
        Runner.Items = FItems;
        Runner.CollisionRule = &rule;
        Runner.BatchMode = move ? bmMove : bmRename;
        Runner.OutputFolderMethod = move ? &folder : nullptr;
        Runner.Methods.clear();
        if (!move)
            Runner.Methods.append(&newName);
    };
    TBatchRunner test;
    setUp(test);
    test.Run(true);
    if (Preview)
        return false;

    int checked = 0, errors = 0;
    for (const TRenInfo *item : FItems->Items()) {
        if (!item->Checked())
            continue;
        ++checked;
        if (!IsSuccessCode(item->ErrorCode()))
            ++errors;
    }
    // Nothing is ticked, so there is nothing to do and the dialog stays open.
    if (checked == 0)
        return false;
    // With 5 ticked and 2 failing the test the user decides. OK continues with all ticked items,
    // and those that fail again are reported below.
    if (errors > 0) {
        const QString question = LangText(move ? "msg_confirm_filescannotbemoved" : "msg_confirm_filescannotberenamed");
        if (QMessageBox::question(this, windowTitle(), question, QMessageBox::Ok | QMessageBox::Cancel)
            != QMessageBox::Ok)
            return false;
    }
    std::unique_ptr<TBatchRunner> real = OnCreateRealRunner ? OnCreateRealRunner() : std::make_unique<TBatchRunner>();
    setUp(*real);
    if (OnExecuteRealRunner)
        OnExecuteRealRunner(*real);
    else
        real->Run(false);
    int done = 0;
    for (TRenInfo *item : FItems->Items()) {
        if (!item->Checked() || !IsSuccessCode(item->ErrorCode()))
            continue;
        // The text for the row is taken now because the next RunAction resets the new name and
        // path. Clearing the tick keeps the item out of the counts of a second try.
        ++done;
        // Done: left out of any further try, and its row tells where it went.
        FDoneText.insert(item, tr("Done: %1").arg(item->GetNewFullPath()));
        item->SetChecked(false);
    }
    // Once set it stays set: a later try that moves nothing must not hide an earlier change from
    // the opener.
    FChangedFiles = FChangedFiles || done > 0;
    QMessageBox::information(
        this, windowTitle(), ResultText(done, checked - done, LangText(move ? "txtmoved" : "txtrenamed").toLower()));
    if (done == checked)
        return true;
    // What is left stays in view with its reason.
    RefreshList();
    return false;
}

bool TfrmTargetFilesAction::RecycleFiles(bool Preview)
{
    // Stands in the new path column as a label, not as a folder; the file itself is handed over by
    // its Filename().
    const QString marker = QStringLiteral("<< ") + LangText("txtrecyclebin") + QStringLiteral(" >>");
    for (TRenInfo *item : FItems->Items()) {
        item->SetNewPath(marker);
        if (Preview)
            item->SetErrorCode(scOk);
    }
    if (Preview)
        return false;
    int done = 0, failed = 0;
    for (TRenInfo *item : FItems->Items()) {
        if (!item->Checked())
            continue;
        // Caught per item, so one file that cannot be trashed does not stop the rest, and its row
        // shows the message of the exception.
        try {
            TPlatformUtils::MoveToRecycleBin(item->Filename());
            item->SetErrorCode(scOk);
            item->SetErrorMessage(QString());
            item->SetChecked(false);  // gone: nothing left to do for it
            FDoneText.insert(item, tr("Moved to the trash"));
            FChangedFiles = true;
            ++done;
        } catch (const std::exception &E) {
            item->SetErrorCode(scUnknownError);
            item->SetErrorMessage(QString::fromUtf8(E.what()));
            ++failed;
        }
    }
    RefreshList();
    QMessageBox::information(this, windowTitle(), ResultText(done, failed, LangText("txtmoved").toLower()));
    return failed == 0;
}

void TfrmTargetFilesAction::RefreshList()
{
    if (!FItems)
        return;
    // The writes below would otherwise raise itemChanged and restart the preview from within a
    // refresh, replacing the reasons just shown.
    const QSignalBlocker block(listFiles);
    // Rows are rebuilt only when the counts differ, which keeps selection and scroll position on
    // an ordinary refresh. Row i must stand for item i, as RunAction reads the ticks by index.
    if (listFiles->topLevelItemCount() != FItems->Count()) {
        listFiles->clear();
        for (int i = 0; i < FItems->Count(); ++i) {
            auto *row = new QTreeWidgetItem(listFiles);
            row->setCheckState(0, Qt::Checked);
            // The loop below takes the tick from the item, so a new row would lose its tick if the
            // item were not checked as well.
            FItems->GetItem(i)->SetChecked(true);
        }
    }
    const QBrush normal = listFiles->palette().brush(QPalette::Text);
    const QBrush error(TAppGuiHelper::Colors().Error);
    for (int i = 0; i < FItems->Count(); ++i) {
        const TRenInfo *item = FItems->GetItem(i);
        QTreeWidgetItem *row = listFiles->topLevelItem(i);
        row->setCheckState(0, item->Checked() ? Qt::Checked : Qt::Unchecked);
        row->setText(0, NamePart(item->Filename()));
        row->setText(2, item->Path());
        if (item->Checked()) {
            row->setText(1, NamePart(item->GetNewFullPath()));
            row->setText(3, item->NewPath());
            row->setText(4, item->ErrorText());
        } else {
            row->setText(1, QString());
            row->setText(3, QString());
            // A row the user unticked has no entry and shows an empty text; a finished one shows
            // where its file went.
            row->setText(4, FDoneText.value(item));
        }
        row->setToolTip(4, row->text(4));
        const bool plain = IsPlainCode(item->ErrorCode());
        for (int c = 0; c < 5; ++c)
            row->setForeground(c, plain ? normal : error);
        // Comes after the loop over all columns, because it replaces the normal colour in the last
        // one.
        if (plain)
            row->setForeground(4, QBrush(OkColour()));
    }
    // The reason is what the user reads first: never cut it below its text.
    const int width = listFiles->columnWidth(4);
    // The column can grow but not shrink: at 100 wide, a text needing 60 leaves it at 100, while
    // one needing 240 widens it to 240.
    listFiles->resizeColumnToContents(4);
    if (listFiles->columnWidth(4) < width)
        listFiles->setColumnWidth(4, width);
}
