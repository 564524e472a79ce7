/*
 * Edits a list of search and replacement pairs as a two-column grid, together with the options
 * that apply to the whole list. The check boxes and the apply-to list report a change at once
 * through ControlChanged. Grid changes go through edtReplaceValuesStringsChange, which restarts a
 * short timer, and only its timeout calls ControlChanged. StoreControls rebuilds both lists from
 * the whole grid, so row order is pair order. LoadControls does the reverse and stops the timer
 * when the grid is filled.
 */
#include "ui/dialogs/MethodFrameListReplaceU.h"

#include "core/lang.h"
#include "engine/BatchMethod_ListReplace.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

TMethodFrameListReplace::TMethodFrameListReplace(QWidget *Parent)
    : TMethodFrameKind(Parent)
{
    setObjectName(QStringLiteral("MethodFrameListReplace"));
    setProperty("helpKeyword", QStringLiteral("method_listreplace"));
    auto *G = new QGridLayout(this);
    pnlApplyTo = new TApplyToPanel(this);
    chkRegularExpressions = new QCheckBox(FrameText("Use regular expressions"), this);
    chkRegularExpressions->setObjectName(QStringLiteral("chkRegularExpressions"));
    chkCaseSensitive = new QCheckBox(FrameText("Case sensitive"), this);
    chkCaseSensitive->setObjectName(QStringLiteral("chkCaseSensitive"));
    btnAdd = new QPushButton(FrameText("Add"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnRemove = new QPushButton(FrameText("Remove"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    edtReplaceValues = new QTableWidget(1, 2, this);
    edtReplaceValues->setObjectName(QStringLiteral("edtReplaceValues"));
    edtReplaceValues->verticalHeader()->hide();
    edtReplaceValues->horizontalHeader()->setDefaultSectionSize(TAppGuiHelper::ScaleForDpi(140));
    edtReplaceValues->setColumnWidth(0, TAppGuiHelper::ScaleForDpi(140));
    edtReplaceValues->setColumnWidth(1, TAppGuiHelper::ScaleForDpi(195));
    edtReplaceValues->horizontalHeader()->setStretchLastSection(true);
    // Every edit trigger is on, so a cell opens for typing as soon as it is selected, without a
    // double click.
    edtReplaceValues->setEditTriggers(QAbstractItemView::AllEditTriggers);
    edtReplaceValues->setTabKeyNavigation(true);
    edtReplaceValues->setMinimumHeight(TAppGuiHelper::ScaleForDpi(140));
    edtReplaceValues->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sees the table's key presses before the table does, which lets eventFilter add a
    // row on the Down key.
    edtReplaceValues->installEventFilter(this);
    pmReplaceValues = new QMenu(this);
    mniRemoveRow = pmReplaceValues->addAction(FrameText("Remove row"));
    mniClear = pmReplaceValues->addAction(FrameText("Clear"));
    ValuesTimer = new QTimer(this);
    ValuesTimer->setObjectName(QStringLiteral("ValuesTimer"));
    // A run of changes less than 300 ms apart is reported once, 300 ms after the last one.
    ValuesTimer->setInterval(300);
    ValuesTimer->setSingleShot(true);

    auto *Buttons = new QHBoxLayout;
    Buttons->setSpacing(TAppGuiHelper::ScaleForDpi(8));
    Buttons->addWidget(btnAdd);
    Buttons->addWidget(btnRemove);
    Buttons->addStretch(1);
    G->addWidget(chkRegularExpressions, 0, 0);
    G->addWidget(chkCaseSensitive, 1, 0);
    G->addLayout(Buttons, 2, 0);
    G->addWidget(edtReplaceValues, 3, 0);
    G->addWidget(pnlApplyTo, 4, 0);

    for (QCheckBox *C : {chkRegularExpressions, chkCaseSensitive})
        connect(C, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    connect(pnlApplyTo->cbApplyTo, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
    connect(edtReplaceValues, &QTableWidget::itemChanged, this, [this] { edtReplaceValuesStringsChange(); });
    // Removing a row does not raise itemChanged, so the model's signal is needed for removals to
    // count as edits.
    connect(
        edtReplaceValues->model(), &QAbstractItemModel::rowsRemoved, this, [this] { edtReplaceValuesStringsChange(); });
    connect(ValuesTimer, &QTimer::timeout, this, &TMethodFrameListReplace::ValuesTimerTimer);
    connect(btnAdd, &QPushButton::clicked, this, &TMethodFrameListReplace::btnAddClick);
    // The button and the menu entry share one handler, so both keep the first row.
    connect(btnRemove, &QPushButton::clicked, this, &TMethodFrameListReplace::mniRemoveRowClick);
    connect(mniRemoveRow, &QAction::triggered, this, &TMethodFrameListReplace::mniRemoveRowClick);
    connect(mniClear, &QAction::triggered, this, &TMethodFrameListReplace::mniClearClick);
    // The requested position is relative to the viewport, not to the table with its header, so the
    // viewport has to map it.
    connect(edtReplaceValues, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &P) { pmReplaceValues->popup(edtReplaceValues->viewport()->mapToGlobal(P)); });
}

TBatchMethodListReplace *TMethodFrameListReplace::Method() const
{
    // The cast is unchecked: the bound method must be a TBatchMethodListReplace.
    return static_cast<TBatchMethodListReplace *>(BoundMethod());
}

void TMethodFrameListReplace::LoadControls()
{
    TBatchMethodListReplace *M = Method();
    TAppGuiHelper::FillApplyToCombo(pnlApplyTo->cbApplyTo);
    chkCaseSensitive->setChecked(M->CaseSensitive);
    chkRegularExpressions->setChecked(M->RegularExpressions);
    pnlApplyTo->cbApplyTo->setCurrentIndex(int(M->ApplyTo));
    edtReplaceValues->setHorizontalHeaderLabels({LangText("txtreplace"), LangText("txtreplacewith")});
    // Items of the longer list beyond the shorter one are not shown.
    const int Rows = int(qMin(M->Replace.size(), M->ReplaceWith.size()));
    // An empty list still gets one blank row to type in; StoreControls drops that row again if it
    // stays blank.
    edtReplaceValues->setRowCount(qMax(1, Rows));
    for (int R = 0; R < edtReplaceValues->rowCount(); ++R) {
        edtReplaceValues->setItem(R, 0, new QTableWidgetItem(R < Rows ? M->Replace[R] : QString()));
        edtReplaceValues->setItem(R, 1, new QTableWidgetItem(R < Rows ? M->ReplaceWith[R] : QString()));
    }
    // Cancels a report still pending from an edit before this load, which would otherwise arrive
    // as a change to the values just loaded.
    ValuesTimer->stop();
    UpdateConditionButton(pnlApplyTo->btnCondition, M);
}

void TMethodFrameListReplace::StoreControls()
{
    TBatchMethodListReplace *M = Method();
    QStringList Keys, Values;
    // Cells without an item count as empty text. Both lists grow by one entry per row, so equal
    // indexes always form a pair.
    for (int R = 0; R < edtReplaceValues->rowCount(); ++R) {
        const QTableWidgetItem *K = edtReplaceValues->item(R, 0);
        const QTableWidgetItem *V = edtReplaceValues->item(R, 1);
        Keys.append(K ? K->text() : QString());
        Values.append(V ? V->text() : QString());
    }
    // Blank rows at the end (left by adding rows) are no pairs.
    while (!Keys.isEmpty() && Keys.last().isEmpty() && Values.last().isEmpty()) {
        // Both lists shrink together to keep the pairs aligned. Of the rows (a, b), (blank,
        // blank), (c, blank), (blank, blank) only the last goes: a blank row between others stays,
        // and so does a key whose replacement is empty.
        Keys.removeLast();
        Values.removeLast();
    }
    M->Replace = Keys;
    M->ReplaceWith = Values;
    M->CaseSensitive = chkCaseSensitive->isChecked();
    M->RegularExpressions = chkRegularExpressions->isChecked();
    // No selection (-1) is stored as 0, and nothing above 2 reaches the cast.
    M->ApplyTo = TApplyTo(qBound(0, pnlApplyTo->cbApplyTo->currentIndex(), 2));
}

void TMethodFrameListReplace::edtReplaceValuesStringsChange()
{
    // Filling the grid changes cells too; those changes are not edits, and without a bound method
    // there is nothing to report to.
    if (Loading() || !BoundMethod())
        return;
    ValuesTimer->stop();
    ValuesTimer->start();
}

void TMethodFrameListReplace::ValuesTimerTimer()
{
    // A direct call also cancels a pending timeout, so the same change is not reported twice.
    ValuesTimer->stop();
    ControlChanged();
}

void TMethodFrameListReplace::btnAddClick()
{
    // N is the new row count, so the new row has index N - 1: one row becomes two and the new one
    // is row 1.
    const int N = edtReplaceValues->rowCount() + 1;
    edtReplaceValues->setRowCount(N);
    // Growing the table leaves the new cells without items, and scrollToItem below needs one.
    edtReplaceValues->setItem(N - 1, 0, new QTableWidgetItem);
    edtReplaceValues->setItem(N - 1, 1, new QTableWidgetItem);
    edtReplaceValues->scrollToItem(edtReplaceValues->item(N - 1, 0));
}

void TMethodFrameListReplace::mniRemoveRowClick()
{
    // The first data row stays, so the grid always has a row to type in.
    const int R = edtReplaceValues->currentRow();
    // currentRow is -1 when no cell is current, so the lower bound covers that case as well as the
    // first row.
    if (R >= 1 && R < edtReplaceValues->rowCount())
        edtReplaceValues->removeRow(R);
}

void TMethodFrameListReplace::mniClearClick()
{
    // "No" is the default button, so pressing Enter keeps the rows.
    if (QMessageBox::question(this, QStringLiteral("Nimbrel"), LangText("msg_confirm_clearrows"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    {
        // Silences the table's itemChanged while the blank row is set. The blocker does not cover
        // the model, whose rowsRemoved still arrives when rows go.
        const QSignalBlocker Block(edtReplaceValues);
        edtReplaceValues->setRowCount(1);
        edtReplaceValues->setItem(0, 0, new QTableWidgetItem);
        edtReplaceValues->setItem(0, 1, new QTableWidgetItem);
    }
    // Needed when the grid had a single row: no row is removed then and itemChanged was blocked,
    // so nothing else would report the clearing.
    edtReplaceValuesStringsChange();
}

bool TMethodFrameListReplace::eventFilter(QObject *Watched, QEvent *Event)
{
    // Moving below the last row adds a row.
    if (Watched == edtReplaceValues && Event->type() == QEvent::KeyPress) {
        auto *K = static_cast<QKeyEvent *>(Event);
        if (K->key() == Qt::Key_Down && edtReplaceValues->currentRow() == edtReplaceValues->rowCount() - 1) {
            btnAddClick();
            // Moves to the new last row in the same column, as the Down key would have done had
            // the row existed.
            edtReplaceValues->setCurrentCell(edtReplaceValues->rowCount() - 1, edtReplaceValues->currentColumn());
            // The key is used up here; passed on, the table would handle it a second time.
            return true;
        }
    }
    return TMethodFrameKind::eventFilter(Watched, Event);
}
