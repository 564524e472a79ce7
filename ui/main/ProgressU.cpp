/*
 * Follows a running batch, collects the outcome of its items and offers the resulting paths to be
 * added again. SetTotal() comes first, then StepItem() fills the four path lists and the error
 * rows, and ShowResult() turns the window into a result page. The running flag has to be cleared
 * before ShowResult(), which may close the window at once, because closeEvent() treats a close
 * during the run as a stop request. A close after the run passes the chosen list to OnAddItems and
 * enables the main window.
 */
#include "ui/main/ProgressU.h"

#include "core/RenInfo.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the window without owning it; the QPointer becomes null when the window is destroyed
// elsewhere, for example by its parent.
QPointer<TProgress> &CurrentProgress()
{
    static QPointer<TProgress> progress;
    return progress;
}

} // namespace

// A null MainForm is accepted and nothing happens, Keep included. Keep matters only when
// disabling, and it must come second, since disabling MainForm would switch it off again.
void SetMainFormEnabled(QWidget *MainForm, bool Enabled, QWidget *Keep)
{
    if (!MainForm)
        return;
    MainForm->setEnabled(Enabled);
    if (!Enabled && Keep)
        Keep->setEnabled(true);
}

TProgress *TProgress::Current()
{
    return CurrentProgress().data();
}

// The old window is deleted at once, so nothing may still be using it, least of all a running
// batch. Its destructor clears the shared pointer, which is why the new window is stored
// afterwards. Passing the current window again deletes nothing.
void TProgress::SetCurrent(TProgress *Progress)
{
    QPointer<TProgress> &current = CurrentProgress();
    if (current && current.data() != Progress)
        delete current.data();
    current = Progress;
}

// Builds both pages into one layout, with the error page and the result row hidden until they are
// needed. The wait cursor stays until ShowResult() removes it.
TProgress::TProgress(QWidget *MainForm)
    : QDialog(MainForm, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , FMainForm(MainForm)
{
    setObjectName(QStringLiteral("Progress"));
    setWindowTitle(tr("Progress"));
    setCursor(Qt::WaitCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    // Progress page.
    pnlProgress = new QWidget(this);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
    auto *progressLayout = new QVBoxLayout(pnlProgress);
    lblPleaseWait = new QLabel(tr("Please wait while performing batch..."), pnlProgress);
    lblPleaseWait->setObjectName(QStringLiteral("lblPleaseWait"));
    progressLayout->addWidget(lblPleaseWait);
    // Takes the label members by reference to pointer, so that each call fills in two fields of
    // the class.
    auto addValueRow = [&](QLabel *&caption, QLabel *&value, const QString &text, const char *captionName,
                           const char *valueName) {
        auto *row = new QHBoxLayout;
        caption = new QLabel(text, pnlProgress);
        caption->setObjectName(QLatin1String(captionName));
        value = new QLabel(QStringLiteral("0"), pnlProgress);
        value->setObjectName(QLatin1String(valueName));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(caption);
        row->addStretch();
        row->addWidget(value);
        progressLayout->addLayout(row);
    };
    addValueRow(lblTotalFiles, lblTotalFilesValue, tr("Total amount of files: "), "lblTotalFiles",
                "lblTotalFilesValue");
    addValueRow(lblErrorsFound, lblErrorsFoundValue, tr("Errors found:"), "lblErrorsFound", "lblErrorsFoundValue");
    ProgressBar1 = new QProgressBar(pnlProgress);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // An empty range shows a busy bar until SetTotal() knows the count.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    progressLayout->addWidget(ProgressBar1);
    btnSeeErrors = new QPushButton(tr("See Errors"), pnlProgress);
    btnSeeErrors->setObjectName(QStringLiteral("btnSeeErrors"));
    btnSeeErrors->setAutoDefault(false);
    btnSeeErrors->hide();
    auto *seeRow = new QHBoxLayout;
    seeRow->addStretch();
    seeRow->addWidget(btnSeeErrors);
    progressLayout->addLayout(seeRow);
    progressLayout->addStretch();
    layout->addWidget(pnlProgress, 1);

    // Error page.
    pnlErrors = new QWidget(this);
    pnlErrors->setObjectName(QStringLiteral("pnlErrors"));
    auto *errorsLayout = new QVBoxLayout(pnlErrors);
    errorsLayout->setContentsMargins(0, 0, 0, 0);
    ListView1 = new QTreeWidget(pnlErrors);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels({tr("Filename"), tr("ErrorCode"), tr("Error Desc")});
    ListView1->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    ListView1->header()->setSectionsClickable(false);
    ListView1->header()->setStretchLastSection(true);
    ListView1->setColumnWidth(0, 250);
    ListView1->setColumnWidth(1, 75);
    errorsLayout->addWidget(ListView1, 1);
    auto *statusRow = new QHBoxLayout;
    // The bare texts are kept apart from the labels, because ShowResult() and changeEvent() put
    // the counts behind them anew each time.
    FStatusTexts[0] = tr("Total files: ");
    FStatusTexts[1] = tr("Successfull:");
    FStatusTexts[2] = tr("Errors:");
    for (int i = 0; i < 3; ++i) {
        StatusBar1[i] = new QLabel(FStatusTexts[i], pnlErrors);
        StatusBar1[i]->setObjectName(QStringLiteral("StatusBar1_%1").arg(i));
        StatusBar1[i]->setFixedWidth(150);
        statusRow->addWidget(StatusBar1[i]);
    }
    statusRow->addStretch();
    errorsLayout->addLayout(statusRow);
    pnlErrors->hide();
    layout->addWidget(pnlErrors, 1);

    // Result row.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *resultRow = new QHBoxLayout(Panel1);
    resultRow->setContentsMargins(0, 0, 0, 0);
    lblAddFiles = new QLabel(tr("Add files:"), Panel1);
    lblAddFiles->setObjectName(QStringLiteral("lblAddFiles"));
    cbAddFiles = new QComboBox(Panel1);
    cbAddFiles->setObjectName(QStringLiteral("cbAddFiles"));
    cbAddFiles->setEditable(false);
    chkNeverAskAgain = new QCheckBox(tr("Never ask again"), Panel1);
    chkNeverAskAgain->setObjectName(QStringLiteral("chkNeverAskAgain"));
    btnOK = new QPushButton(tr("OK"), Panel1);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    resultRow->addWidget(lblAddFiles);
    resultRow->addWidget(cbAddFiles, 1);
    resultRow->addWidget(chkNeverAskAgain);
    resultRow->addWidget(btnOK);
    layout->addWidget(Panel1);

    // The entries must exist before an index can be selected. The lists are still empty, so no
    // counts are shown yet.
    FillAddFilesCombo(false);
    const int stored = Config().MainAddFilesAfterBatch;
    // Only 1 to 4 name a list. Other values, such as the 100 that ShowResult() tests for, select
    // the first entry, which adds nothing.
    cbAddFiles->setCurrentIndex(stored >= 1 && stored <= 4 ? stored : 0);
    Panel1->hide();

    connect(btnOK, &QPushButton::clicked, this, &TProgress::btnOKClick);
    connect(btnSeeErrors, &QPushButton::clicked, this, &TProgress::btnSeeErrorsClick);
    resize(420, 180);
    FTexts.Capture(this);
}

TProgress::~TProgress()
{
    // After SetCurrent() has stored another window, that entry must survive the end of this one.
    if (CurrentProgress().data() == this)
        CurrentProgress() = nullptr;
}

// The order of the entries is a contract: FormCloseQuery() maps the index to a list, and the
// configuration stores the same number. The selection is read before clear() drops it; on the
// first call it is -1 and becomes 0. With counts, a list of three paths adds " (3)" to its entry.
void TProgress::FillAddFilesCombo(bool WithCounts)
{
    const int selected = cbAddFiles->currentIndex();
    auto entry = [&](std::string_view name, const QStringList &list) {
        QString text = LangText(name);
        if (WithCounts)
            text += QStringLiteral(" (%1)").arg(list.size());
        return text;
    };
    cbAddFiles->clear();
    cbAddFiles->addItem(LangText("txtnone"));
    cbAddFiles->addItem(entry("txtallitems", FAll));
    cbAddFiles->addItem(entry("txtwitherrors", FWithErrors));
    cbAddFiles->addItem(entry("txtwithouterrors", FWithoutErrors));
    cbAddFiles->addItem(entry("txtunchangeditems", FUnchanged));
    cbAddFiles->setCurrentIndex(selected >= 0 && selected <= 4 ? selected : 0);
}

void TProgress::SetTotal(int Count)
{
    // Negative counts are raised to 0, which leaves the bar in its busy state.
    ProgressBar1->setRange(0, qMax(Count, 0));
    ProgressBar1->setValue(0);
    lblTotalFilesValue->setText(QString::number(Count));
}

// Call it once per item, after the item's outcome is known. The lists overlap: one renamed item,
// one passed item without changes and one failure give 3 paths in FAll, 2 in FWithoutErrors, 1 in
// FUnchanged and 1 in FWithErrors.
void TProgress::StepItem(TRenInfo *Item, bool Passed)
{
    if (ProgressBar1->value() < ProgressBar1->maximum())
        ProgressBar1->setValue(ProgressBar1->value() + 1);
    if (Passed) {
        // A passed item is recorded under its new path, a failed one below under its present name,
        // so that the paths point to where the items should be after the run.
        const QString target = Item->GetNewFullPath();
        FAll.append(target);
        FWithoutErrors.append(target);
        if (!Item->HasChanges())
            FUnchanged.append(Item->Filename());
        return;
    }
    FAll.append(Item->Filename());
    FWithErrors.append(Item->Filename());
    auto *row = new QTreeWidgetItem(ListView1);
    row->setText(0, Item->Filename());
    row->setText(1, QString::number(Item->ErrorCode()));
    row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    row->setText(2, Item->ErrorText());
}

void TProgress::SetProgressToMaximum()
{
    ProgressBar1->setValue(ProgressBar1->maximum());
}

// Stops repainting while many rows are added; each call with true needs a later one with false, or
// the list stays frozen.
void TProgress::SuspendErrorList(bool Suspend)
{
    ListView1->setUpdatesEnabled(!Suspend);
}

void TProgress::ShowResult()
{
    FResultShown = true;
    unsetCursor();
    Panel1->show();
    btnSeeErrors->show();
    lblPleaseWait->hide();
    // Same order as FStatusTexts: total, successful, errors.
    const qsizetype counts[3] = {FAll.size(), FWithoutErrors.size(), FWithErrors.size()};
    for (int i = 0; i < 3; ++i)
        StatusBar1[i]->setText(FStatusTexts[i] + u' ' + QString::number(counts[i]));
    // Filled again because the lists now have their final sizes.
    FillAddFilesCombo(true);
    lblErrorsFoundValue->setText(QString::number(FWithErrors.size()));
    // With errors the window stays open whatever the configuration says, so that they can be read.
    if (!FWithErrors.isEmpty()) {
        for (QLabel *label : {lblErrorsFound, lblErrorsFoundValue}) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, TAppGuiHelper::Colors().Error);
            label->setPalette(palette);
        }
        return;
    }
    // The value 100 keeps the window open for a choice. Any other value was stored as an answer,
    // so the window closes as if OK had been pressed.
    if (Config().MainAddFilesAfterBatch != 100)
        btnOKClick();
}

void TProgress::btnOKClick()
{
    // The index stored here is never 100, so later batches without errors skip the question.
    if (chkNeverAskAgain->isChecked()) {
        Config().MainAddFilesAfterBatch = cbAddFiles->currentIndex();
        TAppGuiHelper::SaveConfig(this);
    }
    close();
}

void TProgress::btnSeeErrorsClick()
{
    pnlErrors->show();
    pnlProgress->hide();
    // The size is meant for 96 dpi and grows with the screen: at 144 dpi the factor is 1.5 and the
    // window becomes 900 by 600.
    const qreal scale = logicalDpiX() > 0 ? logicalDpiX() / 96.0 : 1.0;
    resize(qRound(600 * scale), qRound(400 * scale));
}

void TProgress::FormCloseQuery()
{
    // Items are offered back only by a shown result, and only once.
    if (!FResultShown || FAddedBack)
        return;
    const QStringList *lists[5] = {nullptr, &FAll, &FWithErrors, &FWithoutErrors, &FUnchanged};
    // The index picks from the table above, whose order follows FillAddFilesCombo(). With entry 0
    // the function returns before FAddedBack is set, so a list can still be chosen if the window
    // is shown again.
    const int index = cbAddFiles->currentIndex();
    if (index < 1 || index > 4)
        return;
    // Set before the callback, so that a second close from within it cannot add the paths twice.
    FAddedBack = true;
    if (OnAddItems && !lists[index]->isEmpty())
        OnAddItems(*lists[index]);
}

void TProgress::closeEvent(QCloseEvent *Event)
{
    if (FRunning) {
        // The batch still uses the lists: stop it instead of closing.
        FCancelRequested = true;
        Event->ignore();
        return;
    }
    // The paths are handed over first, while the main window is still disabled; it is enabled as
    // the last step.
    FormCloseQuery();
    // done() hides the window and ends a modal showing; QDialog::closeEvent
    // would call reject(), which comes back here.
    QDialog::done(QDialog::Rejected);
    Event->accept();
    SetMainFormEnabled(FMainForm, true);
}

void TProgress::reject()
{
    // Escape goes the same way as the close button.
    close();
}

void TProgress::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange) {
        FTexts.Apply();
        ListView1->setHeaderLabels({tr("Filename"), tr("ErrorCode"), tr("Error Desc")});
        FStatusTexts[0] = tr("Total files: ");
        FStatusTexts[1] = tr("Successfull:");
        FStatusTexts[2] = tr("Errors:");
        // Before the result is shown the labels carry no counts, so only a finished result needs
        // them rebuilt.
        if (FResultShown) {
            const qsizetype counts[3] = {FAll.size(), FWithoutErrors.size(), FWithErrors.size()};
            for (int i = 0; i < 3; ++i)
                StatusBar1[i]->setText(FStatusTexts[i] + u' ' + QString::number(counts[i]));
        }
    }
    QDialog::changeEvent(Event);
}
