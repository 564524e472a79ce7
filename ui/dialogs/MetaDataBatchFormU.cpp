/*
 * Writes one metadata field to a list of files through ExifTool, with a row per file and one file
 * at a time. When first shown, the window builds the rows and reads the missing values on a worker
 * thread; ValuesRead then offers the fields that can be written. RunBatch starts a chain in which
 * NextRow skips a row or starts a worker, RowWritten checks the outcome and calls NextRow again,
 * and FinishBatch ends it. Window and worker share only FResult, which the window leaves alone
 * until the thread has finished. FRunning and FDone keep the window open during a run and allow
 * one run per window.
 */
#include "ui/dialogs/MetaDataBatchFormU.h"

#include "core/ExifToolItems.h"
#include "core/RenInfo.h"
#include "core/StuffPaths.h"
#include "core/lang.h"
#include "metadata/ExifToolUtil.h"
#include "metadata/FileLauncher.h"
#include "metadata/metadata.h"
#include "ui/helpers/GuiHelper.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Row columns (left, width) in px.
constexpr int NameLeft = 8, CurrentLeft = 183, NewLeft = 358, EditWidth = 169, ActionLeft = 533;
constexpr int StatusLeft = 632, StatusWidth = 260, RowHeight = 36;

// Makes a field for display only: it takes no focus, so Tab passes it by, and the button colour
// sets it apart from the field that can be edited.
void SetButtonFace(QLineEdit *Edit)
{
    Edit->setReadOnly(true);
    Edit->setFocusPolicy(Qt::NoFocus);
    QPalette P = Edit->palette();
    P.setColor(QPalette::Base, P.color(QPalette::Button));
    Edit->setPalette(P);
}

// The order of FWritable. The binary search in ValuesRead must use the same comparison as the
// sort, or it misses names.
bool LessNoCase(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) < 0;
}

}  // namespace

// What the worker hands back to the window thread.
struct TMetaDataBatchForm::TWorkResult
{
    // The window thread puts in the paths before the worker starts; the worker fills in the rest.
    QList<TExifToolFile> Files;  // the read (all items, or the row's file)
    QString Error;  // the write failed: why
    // A flag of its own, because RowWritten takes any text in Error as a failed write. When
    // reading back fails after a write, only this flag is set.
    bool ReadFailed = false;
};

// ---------------------------------------------------------------- a row

TMetaDataBatchPanel::TMetaDataBatchPanel(TMetaDataBatchForm *Form, TRenInfo *Item, QWidget *Parent)
    : QWidget(Parent)
    , FForm(Form)
    , FItem(Item)
{
    setFixedHeight(RowHeight);
    // The header has the same minimum, 632 + 260 + 8 = 900 px, and the same left edges, which
    // keeps the captions above their columns.
    setMinimumWidth(StatusLeft + StatusWidth + 8);
    auto MakeEdit = [this](int Left) {
        auto *E = new QLineEdit(this);
        E->setGeometry(Left, 6, EditWidth, 24);
        return E;
    };
    edtName = MakeEdit(NameLeft);
    SetButtonFace(edtName);
    edtCurrent = MakeEdit(CurrentLeft);
    SetButtonFace(edtCurrent);
    edtNew = MakeEdit(NewLeft);
    edtNew->setObjectName(QStringLiteral("edtNew"));
    btnAction = new QPushButton(LangText("txtaction"), this);
    btnAction->setGeometry(ActionLeft, 5, 90, 26);
    // Otherwise Enter in the new value field could press the button and open the menu.
    btnAction->setAutoDefault(false);
    mnuRow = new QMenu(this);
    mnuRow->addAction(LangText("txtcopyvaluetoall"), this, &TMetaDataBatchPanel::CopyValueToAll);
    mnuRow->addAction(LangText("txtcopyvaluetoallabove"), this, &TMetaDataBatchPanel::CopyValueToAllAbove);
    mnuRow->addAction(LangText("txtcopyvaluetoallbelow"), this, &TMetaDataBatchPanel::CopyValueToAllBelow);
    connect(btnAction, &QPushButton::clicked, this,
        [this] { mnuRow->popup(btnAction->mapToGlobal(QPoint(0, btnAction->height()))); });
    lblRowStatus = new QLabel(this);
    lblRowStatus->setGeometry(StatusLeft, 8, StatusWidth, 20);
    // No field is chosen yet, so this shows the file name and leaves the new value disabled.
    LoadValue();
}

// Sets the row back to what the item holds for the chosen field. Both value fields get the same
// text, so anything typed before is lost, and so is the last status.
void TMetaDataBatchPanel::LoadValue()
{
    edtName->setText(FItem->Name() + FItem->Extension());
    edtName->setCursorPosition(0);
    // The values are stored under lower case keys, while FieldName has the spelling of the
    // writable list.
    const QString Value = FieldName.isEmpty() ? QString() : FItem->ExifToolValues().Value(FieldName.toLower());
    edtCurrent->setText(Value);
    edtCurrent->setCursorPosition(0);
    edtNew->setText(Value);
    edtNew->setEnabled(!FieldName.isEmpty());
    SetStatus(QString());
}

// Nothing unlocks a row again. LoadValue would enable the new value, but cbMetaDataFieldSelect
// does not get that far during or after a run.
void TMetaDataBatchPanel::Lock()
{
    for (QWidget *W : std::initializer_list<QWidget *> {edtName, edtCurrent, edtNew, btnAction})
        W->setEnabled(false);
}

// Trimmed here once, so the comparison, the write and the check afterwards all use the same text:
// " Paris " counts as "Paris".
QString TMetaDataBatchPanel::NewValue() const
{
    return edtNew->text().trimmed();
}

void TMetaDataBatchPanel::SetNewValue(const QString &Value)
{
    edtNew->setText(Value.trimmed());
}

QString TMetaDataBatchPanel::CurrentValue() const
{
    return edtCurrent->text();
}

QString TMetaDataBatchPanel::Status() const
{
    return lblRowStatus->text();
}

// Clears the colour of an earlier status, so the two coloured variants must call this first and
// set their style afterwards. The tool tip holds the whole text where the label is too narrow.
void TMetaDataBatchPanel::SetStatus(const QString &Text)
{
    lblRowStatus->setStyleSheet(QString());
    lblRowStatus->setText(Text);
    lblRowStatus->setToolTip(Text);
}

void TMetaDataBatchPanel::SetOkStatus(const QString &Text)
{
    SetStatus(Text);
    lblRowStatus->setStyleSheet(QStringLiteral("color: rgb(0,128,0);"));
}

void TMetaDataBatchPanel::SetErrorStatus(const QString &Text)
{
    SetStatus(Text);
    lblRowStatus->setStyleSheet(QStringLiteral("color: %1;").arg(TAppGuiHelper::Colors().Error.name()));
}

// The position is searched at each call and not stored. The cast is needed only because the list
// holds non-const pointers.
int TMetaDataBatchPanel::IndexOfSelf() const
{
    const int Index = int(FForm->Rows().indexOf(const_cast<TMetaDataBatchPanel *>(this)));
    if (Index < 0)
        throw ENimbrelException(QStringLiteral("Index not found for self"));
    return Index;
}

void TMetaDataBatchPanel::CopyValueToAll()
{
    const QString Value = NewValue();
    for (TMetaDataBatchPanel *Row : FForm->Rows())
        Row->SetNewValue(Value);
}

// Sets rows 0 to Index, this one included: from row 2 the rows 0, 1 and 2 get the value. The first
// row has nothing above it and returns early.
void TMetaDataBatchPanel::CopyValueToAllAbove()
{
    const int Index = IndexOfSelf();
    if (Index == 0)
        return;
    const QString Value = NewValue();
    for (int I = 0; I <= Index; ++I)
        FForm->Rows().at(I)->SetNewValue(Value);
}

// The counterpart downwards: with 5 rows and Index 3, rows 3 and 4 are set. The last row returns
// early.
void TMetaDataBatchPanel::CopyValueToAllBelow()
{
    const int Index = IndexOfSelf();
    if (Index == FForm->Rows().size() - 1)
        return;
    const QString Value = NewValue();
    for (int I = Index; I < FForm->Rows().size(); ++I)
        FForm->Rows().at(I)->SetNewValue(Value);
}

// ---------------------------------------------------------------- the form

TMetaDataBatchForm::TMetaDataBatchForm(const QList<TRenInfo *> &Items, QWidget *Parent)
    : QDialog(Parent)
    , FItems(Items)
{
    setObjectName(QStringLiteral("MetaDataBatchForm"));
    setWindowTitle(QStringLiteral("Batch write metadata"));
    setProperty("helpKeyword", QStringLiteral("write_metadata"));
    auto *Main = new QVBoxLayout(this);

    auto *Top = new QHBoxLayout;
    lblMetadataField = new QLabel(QStringLiteral("Metadata field:"), this);
    cbMetaDataField = new QComboBox(this);
    cbMetaDataField->setObjectName(QStringLiteral("cbMetaDataField"));
    cbMetaDataField->setMaxVisibleItems(20);
    cbMetaDataField->setMinimumWidth(220);
    // Enabled by ValuesRead once there are fields to choose from; the start button follows when
    // one is chosen.
    cbMetaDataField->setEnabled(false);
    lblMetadataField->setBuddy(cbMetaDataField);
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setMaximumWidth(180);
    pbProgress->hide();
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnCancelBatch = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancelBatch->setObjectName(QStringLiteral("btnCancelBatch"));
    btnStart = new QPushButton(QStringLiteral("START BATCH"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setEnabled(false);
    btnClose->hide();
    btnCancelBatch->hide();
    // Enter in a new value field must not start the batch.
    for (QPushButton *B : {btnClose, btnCancelBatch, btnStart})
        B->setAutoDefault(false);
    Top->addWidget(lblMetadataField);
    Top->addWidget(cbMetaDataField);
    Top->addWidget(lblInfo, 1);
    Top->addWidget(pbProgress);
    Top->addWidget(btnClose);
    Top->addWidget(btnCancelBatch);
    Top->addWidget(btnStart);
    Main->addLayout(Top);

    auto *Header = new QWidget(this);
    Header->setFixedHeight(20);
    Header->setMinimumWidth(StatusLeft + StatusWidth + 8);
    const std::pair<int, QString> Heads[]
        = {{NameLeft, QStringLiteral("Filename")}, {CurrentLeft, QStringLiteral("Original value")},
            {NewLeft, QStringLiteral("New value")}, {StatusLeft, QStringLiteral("Status")}};
    for (const auto &[Left, Caption] : Heads) {
        auto *L = new QLabel(Caption, Header);
        L->setGeometry(Left, 2, EditWidth, 16);
        QFont F = L->font();
        F.setBold(true);
        L->setFont(F);
    }
    Main->addWidget(Header);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    auto *Box = new QWidget(ScrollBox1);
    FRowsLayout = new QVBoxLayout(Box);
    FRowsLayout->setContentsMargins(0, 0, 0, 0);
    FRowsLayout->setSpacing(0);
    FRowsLayout->addStretch(1);
    ScrollBox1->setWidget(Box);
    Main->addWidget(ScrollBox1, 1);

    lblDesc = new QLabel(
        QStringLiteral("Changing metadata of files can potentially corrupt files. Please make sure to backup any "
                       "files before attempting to change any metadata. Also only use this functionality on files "
                       "located on local hard drive. Will work with most JPEGs and many other file types."),
        this);
    lblDesc->setWordWrap(true);
    Main->addWidget(lblDesc);

    // This signal comes only from a choice by the user, so filling the list in ValuesRead does not
    // count as choosing a field.
    connect(cbMetaDataField, &QComboBox::textActivated, this, &TMetaDataBatchForm::cbMetaDataFieldSelect);
    connect(btnStart, &QPushButton::clicked, this, &TMetaDataBatchForm::RunBatch);
    connect(btnCancelBatch, &QPushButton::clicked, this, &TMetaDataBatchForm::btnCancelBatchClick);
    // Goes past the check in reject, which is fine because the button stays hidden until
    // FinishBatch.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(StatusLeft + StatusWidth + 50, 460);
    TAppGuiHelper::RestoreFormBounds(this);
}

TMetaDataBatchForm::~TMetaDataBatchForm()
{
    // A worker is bounded by ExifTool's time limit; it touches only its result.
    if (FWorker) {
        // The worker writes into FResult, so it must have ended before the result is deleted
        // below.
        FWorker->wait();
        delete FWorker;
    }
    delete FResult;
    TAppGuiHelper::SaveFormBounds(this);
}

void TMetaDataBatchForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (FShown)
        return;
    // FormShow appends a row for each item, so a second call would double the list.
    FShown = true;
    TAppGuiHelper::AdjustButtons(this);
    FormShow();
}

void TMetaDataBatchForm::closeEvent(QCloseEvent *Event)
{
    // FRunning is tested too because it stays true between two rows, also while a queued NextRow
    // is waiting.
    if (Busy() || FRunning)
        Event->ignore();
    else
        QDialog::closeEvent(Event);
}

// Escape comes here without a close event, so it needs the same test.
void TMetaDataBatchForm::reject()
{
    if (!Busy() && !FRunning)
        QDialog::reject();
}

void TMetaDataBatchForm::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1 && !(Event->modifiers() & Qt::ShiftModifier)) {
        TAppGuiHelper::OpenUserGuide(QStringLiteral("write_metadata"));
        return;
    }
    QDialog::keyPressEvent(Event);
}

// Runs Work on a new thread and Done on the window thread: the connection has this window as its
// context, so Qt delivers the signal through its event loop. Work must not touch widgets, Done
// may.
void TMetaDataBatchForm::StartWorker(std::function<void()> Work, void (TMetaDataBatchForm::*Done)())
{
    FWorker = QThread::create(std::move(Work));
    connect(FWorker, &QThread::finished, this, [this, Done] {
        FWorker->deleteLater();
        // Cleared before Done runs, because Done may start the next worker and store it in
        // FWorker; clearing it afterwards would lose that one.
        FWorker = nullptr;
        (this->*Done)();
    });
    FWorker->start();
}

void TMetaDataBatchForm::FormShow()
{
    // Without the list FWritable stays empty, no field passes the check in ValuesRead and the
    // combo box stays disabled. The message remains in the label, as ValuesRead clears only its
    // own "Reading" text.
    try {
        FWritable = TExifToolUtil::LoadWritableTags(GetAppPath(apWriteable));
    } catch (const ENimbrelException &E) {
        lblInfo->setText(E.Message());
    }
    std::sort(FWritable.begin(), FWritable.end(), LessNoCase);
    for (TRenInfo *Item : FItems) {
        auto *Row = new TMetaDataBatchPanel(this, Item, ScrollBox1->widget());
        // The last layout entry is the stretch, so count() - 1 puts each row after the earlier
        // ones and before it: the first row at index 0, the second at 1.
        FRowsLayout->insertWidget(FRowsLayout->count() - 1, Row);
        FRows.append(Row);
    }

    // The values are read once, off the window thread.
    delete FResult;
    FResult = new TWorkResult;
    // Items that already have their values are not read again. If nothing is left to read,
    // ValuesRead is called directly, without a thread.
    for (TRenInfo *Item : FItems)
        if (!Item->FExifToolLoaded && ExifToolCanRead(*Item))
            FResult->Files.append(TExifToolFile {Item->Filename(), false, {}});
    if (FResult->Files.isEmpty()) {
        ValuesRead();
        return;
    }
    if (lblInfo->text().isEmpty())
        lblInfo->setText(QStringLiteral("Reading metadata..."));
    // A range from 0 to 0 makes Qt show a busy bar; ReadFiles reports no progress to count.
    pbProgress->setRange(0, 0);
    pbProgress->show();
    // The worker gets the bare result pointer and not the window, which keeps it away from the
    // window's members.
    TWorkResult *R = FResult;
    StartWorker(
        [R] {
            // An exception that left the thread function would end the program, so it is turned
            // into a text for the window.
            try {
                TExifToolUtil Util;
                Util.ReadFiles(R->Files);
            } catch (const std::exception &E) {
                R->ReadFailed = true;
                R->Error = QString::fromUtf8(E.what());
            }
        },
        &TMetaDataBatchForm::ValuesRead);
}

void TMetaDataBatchForm::ValuesRead()
{
    pbProgress->hide();
    if (lblInfo->text() == QStringLiteral("Reading metadata..."))
        lblInfo->clear();
    if (FResult && FResult->ReadFailed)
        lblInfo->setText(FResult->Error);
    // The same test as in FormShow. Since that one skipped items, results are matched by path and
    // not by position. An item whose file was not found keeps the state it had.
    for (TRenInfo *Item : FItems) {
        if (Item->FExifToolLoaded || !ExifToolCanRead(*Item))
            continue;
        const auto It = std::find_if(FResult->Files.cbegin(), FResult->Files.cend(),
            [Item](const TExifToolFile &F) { return F.Path == Item->Filename(); });
        if (It != FResult->Files.cend() && It->Found)
            StoreExifToolValues(*Item, *It);
    }

    // The field names the items have and ExifTool can write, sorted, once each.
    QStringList Candidates;
    for (TRenInfo *Item : FItems)
        for (const auto &Pair : Item->ExifToolValues()) {
            // The keys are lower case: the list shows the writable list's spelling.
            const auto It = std::lower_bound(FWritable.cbegin(), FWritable.cend(), Pair.first, LessNoCase);
            // lower_bound gives the first name that is not smaller, which may be another one:
            // "artist" looked up in "Album", "Author" ends at "Author". Hence the test for
            // equality.
            if (It != FWritable.cend() && It->compare(Pair.first, Qt::CaseInsensitive) == 0
                && !Candidates.contains(*It, Qt::CaseInsensitive))
                Candidates.append(*It);
        }
    std::sort(Candidates.begin(), Candidates.end(), LessNoCase);
    cbMetaDataField->clear();
    cbMetaDataField->addItems(Candidates);
    // Adding entries to an empty combo box selects the first; this undoes it, so the user has to
    // choose the field.
    cbMetaDataField->setCurrentIndex(-1);
    cbMetaDataField->setEnabled(!Candidates.isEmpty());
    for (TMetaDataBatchPanel *Row : FRows)
        Row->LoadValue();
}

// Each choice reloads all rows, which drops new values typed for the field chosen before.
void TMetaDataBatchForm::cbMetaDataFieldSelect(const QString &Text)
{
    if (FRunning || FDone)
        return;
    FFieldName = Text;
    for (TMetaDataBatchPanel *Row : FRows) {
        Row->FieldName = Text;
        Row->LoadValue();
    }
    btnStart->setEnabled(!FFieldName.isEmpty());
}

void TMetaDataBatchForm::RunBatch()
{
    if (FRunning || FDone || Busy() || FFieldName.isEmpty())
        return;
    FCancel = false;
    FRunning = true;
    Processed = OkCount = Unchanged = Errors = 0;
    lblMetadataField->setEnabled(false);
    cbMetaDataField->setEnabled(false);
    btnStart->setEnabled(false);
    btnCancelBatch->show();
    // NextRow reads a row's new value only when its turn comes, so the rows must not change once
    // the run has begun.
    for (TMetaDataBatchPanel *Row : FRows)
        Row->Lock();
    pbProgress->setRange(0, int(FRows.size()));
    pbProgress->setValue(0);
    pbProgress->show();
    FRow = 0;
    NextRow();
}

// Handles the row at FRow, or ends the batch. A cancel is noticed before a row is begun, so a
// write already under way is finished and checked first.
void TMetaDataBatchForm::NextRow()
{
    if (FCancel || FRow >= FRows.size()) {
        FinishBatch(QString());
        return;
    }
    TMetaDataBatchPanel *Row = FRows.at(FRow);
    // Each row counted here later adds to exactly one of the other counters. Five rows, two of
    // them with equal text and three written, give 5, 3 OK, 2 unchanged and 0 errors.
    ++Processed;
    ScrollBox1->ensureWidgetVisible(Row);
    if (Row->NewValue() == Row->CurrentValue()) {
        Row->SetStatus(LangText("txtnochange"));
        ++Unchanged;
        ++FRow;
        pbProgress->setValue(FRow);
        // Through the event loop, so that a long list keeps "Cancel" alive.
        QMetaObject::invokeMethod(this, &TMetaDataBatchForm::NextRow, Qt::QueuedConnection);
        return;
    }
    Row->SetStatus(QStringLiteral("..."));
    // The previous worker has ended by now, so nothing uses the old result any more.
    delete FResult;
    FResult = new TWorkResult;
    FResult->Files.append(TExifToolFile {Row->Item()->Filename(), false, {}});
    TWorkResult *R = FResult;
    // Copies for the worker, which must not read the row's widgets.
    const QString Field = FFieldName, Value = Row->NewValue();
    StartWorker(
        [R, Field, Value] {
            // Declared outside the try block so that the handler can still read WriteFailure,
            // which takes precedence over the exception's own text.
            TExifToolUtil Util;
            try {
                Util.WriteTags(R->Files.first().Path, Field, Value);
            } catch (const EFileLauncherException &E) {
                R->Error = Util.WriteFailure.isEmpty() ? E.Message() : Util.WriteFailure;
                return;
            } catch (const std::exception &E) {
                R->Error = QString::fromUtf8(E.what());
                return;
            }
            // The file is read again to check what was really stored. A failure here does not end
            // the batch, unlike one while writing.
            try {
                Util.ReadFiles(R->Files);
            } catch (const std::exception &) {
                R->ReadFailed = true;
            }
        },
        &TMetaDataBatchForm::RowWritten);
}

// Judges the finished write. A failed write ends the whole batch and leaves the later rows
// untouched; a value that reads back differently counts as an error, but the run goes on.
void TMetaDataBatchForm::RowWritten()
{
    TMetaDataBatchPanel *Row = FRows.at(FRow);
    if (!FResult->Error.isEmpty()) {
        Row->SetErrorStatus(FResult->Error);
        ++Errors;
        FinishBatch(FResult->Error + QStringLiteral("\n") + Row->Item()->Filename());
        return;
    }
    // The written file's values replace the old ones, read or not.
    TExifToolFile File = FResult->Files.first();
    // After a failed read the values are unknown. Cleared, they make Back empty, so a new value
    // that is not empty is marked as an error and not taken as written.
    if (FResult->ReadFailed || !File.Found)
        File.Values.clear();
    StoreExifToolValues(*Row->Item(), File);
    const QString Back = Row->Item()->ExifToolValues().Value(FFieldName.toLower());
    // An exact comparison: a value written as "5" that comes back as "5.0" counts as an error.
    if (Back != Row->NewValue()) {
        Row->SetErrorStatus(LangText("err_fieldwriteerror"));
        ++Errors;
    } else {
        Row->SetOkStatus(LangText("txtok"));
        ++OkCount;
    }
    ++FRow;
    pbProgress->setValue(FRow);
    // A direct call is enough here, as this method was itself reached through the event loop.
    // NextRow deletes FResult, so nothing may use it after this line.
    NextRow();
}

void TMetaDataBatchForm::FinishBatch(const QString &Error)
{
    // Both flags are set before a message box opens, since the box runs its own event loop and the
    // window must already count as finished.
    FRunning = false;
    FDone = true;
    btnCancelBatch->hide();
    btnClose->show();
    btnClose->setFocus();
    if (!Error.isEmpty()) {
        // As the program reports an error that reached it; no summary.
        QMessageBox::critical(this, QStringLiteral("Nimbrel"), QStringLiteral("Error\n\n") + Error);
        return;
    }
    // Shown after a cancel too, with the counts so far: ten rows cancelled after four give 4
    // processed.
    QMessageBox::information(this, windowTitle(),
        FormatText(LangText("msg_info_batchwritemetadatacompleted"),
            {QString::number(Processed), QString::number(OkCount), QString::number(Unchanged),
                QString::number(Errors)}));
}
