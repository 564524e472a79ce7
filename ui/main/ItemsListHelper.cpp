/*
 * Drives a table view over a batch list: a thin model reports cells, while the helper holds the
 * list, the columns and the commands on them. Grid column 0 is the check box, so grid column n
 * stands for entry n - 1 of the column list. The model keeps its own row count; commands that add,
 * remove or move items change the list first and then call Refresh to bring the view in line.
 * Keys, drops and right clicks enter through eventFilter, and a drag within the grid goes on
 * through the view to dropMimeData and DropOnRow.
 */
#include "ui/main/ItemsListHelper.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StuffFileOps.h"
#include "core/StuffSearch.h"
#include "engine/uTagParser.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/helpers/column.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QUrl>
#include <algorithm>

// ============================================================ the model

TItemsModel::TItemsModel(TItemsListHelper *Helper) : QAbstractTableModel(Helper), FHelper(Helper) {}

// Reports FRows and not the list's count, because the view must see a count that changes only
// between the begin and end calls. A valid parent is a cell, and cells have no children in a
// table.
int TItemsModel::rowCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : FRows; }

int TItemsModel::columnCount(const QModelIndex &Parent) const
{
    if (Parent.isValid())
        return 0;
    return 1 + (FHelper->Columns() ? FHelper->Columns()->Count() : 0);
}

QVariant TItemsModel::data(const QModelIndex &Index, int Role) const
{
    // An invalid index has row -1, and a row may be gone from the list already; both give null and
    // so an empty value.
    TRenInfo *Item = FHelper->ItemAt(Index.row());
    if (!Item)
        return QVariant();
    if (Index.column() == 0) {
        if (Role == Qt::CheckStateRole)
            return Item->Checked() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    }
    const TColumn *Column = FHelper->ColumnAt(Index.column());
    if (!Column)
        return QVariant();
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return Column->GetText(Item);
    case Qt::TextAlignmentRole:
        return int((Column->Alignment() == caRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
        // An invalid colour becomes an empty value, so the view uses its own text colour.
        const QColor C = FHelper->CellColor(Item, Column);
        return C.isValid() ? QVariant(C) : QVariant();
    }
    case Qt::DecorationRole:
        if (Column->Kind() == ckFilename)
            return FHelper->IconFor(Item);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TItemsModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal)
        return QVariant();
    if (Role == Qt::DisplayRole) {
        // Null for section 0, which gives the check box column an empty caption.
        const TColumn *C = FHelper->ColumnAt(Section);
        return C ? C->Caption() : QString();
    }
    if (Role == Qt::TextAlignmentRole) {
        const TColumn *C = FHelper->ColumnAt(Section);
        return int((C && C->Alignment() == caRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return QVariant();
}

Qt::ItemFlags TItemsModel::flags(const QModelIndex &Index) const
{
    // The area below the last row has no valid index. Without this flag the view would refuse a
    // drop there, which eventFilter records as row -1.
    if (!Index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags F = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (Index.column() == 0)
        F |= Qt::ItemIsUserCheckable;
    return F;
}

// The view calls this when a check box is clicked. ToggleCheck changes the item, informs the
// listener and repaints through Refresh, so no dataChanged is emitted here.
bool TItemsModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (Index.column() != 0 || Role != Qt::CheckStateRole || !FHelper->ItemAt(Index.row()))
        return false;
    FHelper->ToggleCheck(Index.row(), Value.toInt() == Qt::Checked);
    return true;
}

QStringList TItemsModel::mimeTypes() const { return {QString::fromLatin1(ItemRowsMimeType)}; }

QMimeData *TItemsModel::mimeData(const QModelIndexList &Indexes) const
{
    Q_UNUSED(Indexes);   // the rows moved are the grid's selection
    auto *M = new QMimeData();
    // The model's own address marks the drag, so dropMimeData can tell this grid's rows from those
    // of another grid using the same type.
    M->setData(QString::fromLatin1(ItemRowsMimeType), QByteArray::number(quintptr(this)));
    return M;
}

bool TItemsModel::dropMimeData(const QMimeData *Data, Qt::DropAction Action, int Row, int Column,
                               const QModelIndex &Parent)
{
    Q_UNUSED(Action);
    Q_UNUSED(Row);
    Q_UNUSED(Column);
    Q_UNUSED(Parent);
    // Only the grid's own rows; the row under the mouse was taken by the driver.
    if (!Data || Data->data(QString::fromLatin1(ItemRowsMimeType)) != QByteArray::number(quintptr(this)))
        return false;
    // Taken and cleared at once, so one recorded row serves one drop. -2 means none is pending, -1
    // the empty area and 0 or more a row.
    const int R = FHelper->FDropRow;
    FHelper->FDropRow = -2;
    if (R >= -1)
        FHelper->DropOnRow(R);
    // Nothing for the view to remove afterwards.
    return false;
}

Qt::DropActions TItemsModel::supportedDropActions() const { return Qt::MoveAction; }
Qt::DropActions TItemsModel::supportedDragActions() const { return Qt::MoveAction; }

// Reports growth and shrinkage at the end only, then marks all remaining cells as changed. With 10
// items and number 3 deleted, the view hears that row 9 went and rows 0 to 8 changed. Selection
// and scroll position are thus kept, but by row number and not by item.
void TItemsModel::SyncRows()
{
    const int N = FHelper->Items() ? FHelper->Items()->Count() : 0;
    if (N > FRows) {
        beginInsertRows(QModelIndex(), FRows, N - 1);
        FRows = N;
        endInsertRows();
    } else if (N < FRows) {
        beginRemoveRows(QModelIndex(), N, FRows - 1);
        FRows = N;
        endRemoveRows();
    }
    if (FRows > 0)
        emit dataChanged(index(0, 0), index(FRows - 1, columnCount() - 1));
}

// A reset makes the view drop its selection and current row, so this suits a different list, while
// SyncRows suits the same list with new content.
void TItemsModel::ResetAll()
{
    beginResetModel();
    FRows = FHelper->Items() ? FHelper->Items()->Count() : 0;
    endResetModel();
}

// The ends are clipped, so callers need not know the row count. With no rows Last becomes -1 and
// nothing is sent.
void TItemsModel::RowsChanged(int First, int Last)
{
    First = std::max(First, 0);
    Last = std::min(Last, FRows - 1);
    if (First <= Last)
        emit dataChanged(index(First, 0), index(Last, columnCount() - 1));
}

void TItemsModel::ColumnChanged(int GridColumn)
{
    if (FRows > 0 && GridColumn >= 0 && GridColumn < columnCount())
        emit dataChanged(index(0, GridColumn), index(FRows - 1, GridColumn));
}

// ============================================================ the driver

TItemsListHelper::TItemsListHelper(QObject *Parent) : QObject(Parent), FModel(new TItemsModel(this)) {}

// The model is a child of this object and goes with it, so the view has to let go of it first.
TItemsListHelper::~TItemsListHelper()
{
    if (FGrid)
        FGrid->setModel(nullptr);
}

void TItemsListHelper::SetGrid(QTableView *Grid)
{
    FGrid = Grid;
    if (!Grid)
        return;
    // Has to come before the connections below, since setModel gives the view a new selection
    // model.
    Grid->setModel(FModel);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setWordWrap(false);
    Grid->setTextElideMode(Qt::ElideRight);
    // A header click reorders the list itself through HeaderClicked; the view does no sorting of
    // its own.
    Grid->setSortingEnabled(false);
    Grid->setCornerButtonEnabled(false);
    Grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    Grid->setDragEnabled(true);
    Grid->setAcceptDrops(true);
    Grid->setDragDropMode(QAbstractItemView::DragDrop);
    Grid->setDragDropOverwriteMode(true);
    Grid->setDefaultDropAction(Qt::MoveAction);
    Grid->setDropIndicatorShown(true);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ApplyRowHeight();
    QHeaderView *H = Grid->horizontalHeader();
    H->setSectionsClickable(true);
    H->setSectionsMovable(false);
    H->setHighlightSections(false);
    H->setStretchLastSection(false);
    // Low enough not to interfere with stored widths; HeaderResized holds the user's dragging to
    // MinDataColumnWidth.
    H->setMinimumSectionSize(1);
    H->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int Icon = TAppGuiHelper::ScaleForDpi(16);
    Grid->setIconSize(QSize(Icon, Icon));
    connect(H, &QHeaderView::sectionClicked, this, &TItemsListHelper::HeaderClicked);
    connect(H, &QHeaderView::sectionResized, this, &TItemsListHelper::HeaderResized);
    connect(Grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (OnSelectionChanged)
            OnSelectionChanged();
    });
    // The focus can move without a change of selection, so both signals feed the same callback.
    // One click may therefore call it twice.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (OnSelectionChanged)
            OnSelectionChanged();
    });
    // Keys reach the grid itself, while mouse and drag events reach the viewports, hence three
    // filters.
    Grid->installEventFilter(this);
    Grid->viewport()->installEventFilter(this);
    H->viewport()->installEventFilter(this);
    RebuildColumns();
}

void TItemsListHelper::ApplyRowHeight()
{
    if (!FGrid)
        return;
    // The larger one wins: if the scaled default were 18 and the font 20 pixels high, rows would
    // be 24 high.
    const int H = std::max(TAppGuiHelper::ScaleForDpi(DefaultRowHeight), FGrid->fontMetrics().height() + 4);
    FGrid->verticalHeader()->setMinimumSectionSize(1);
    FGrid->verticalHeader()->setDefaultSectionSize(H);
}

void TItemsListHelper::SetPopupMenus(QMenu *RowMenu, QMenu *HeaderMenu)
{
    FRowMenu = RowMenu;
    FHeaderMenu = HeaderMenu;
}

void TItemsListHelper::SetColumns(TColumnList *Columns)
{
    FColumns = Columns;
    RebuildColumns();
}

void TItemsListHelper::SetItems(TBatchList *Items)
{
    // Passing the same list again keeps the selection; only another list causes a reset.
    if (Items != FItems) {
        FItems = Items;
        FModel->ResetAll();
    }
    Refresh();
}

TRenInfo *TItemsListHelper::ItemAt(int Row) const
{
    // Both counts are checked, because the list may be shorter or longer than FRows between a
    // change and the next Refresh.
    if (!FItems || Row < 0 || Row >= FItems->Count() || Row >= FModel->FRows)
        return nullptr;
    return FItems->GetItem(Row);
}

TColumn *TItemsListHelper::ColumnAt(int GridColumn) const
{
    // Valid numbers run from 1 to Count(); the check box column gives null like any number out of
    // range.
    if (!FColumns || GridColumn < 1 || GridColumn > FColumns->Count())
        return nullptr;
    return FColumns->Get(GridColumn - 1);
}

void TItemsListHelper::Refresh()
{
    // Painting is held back while the rows are synced, so the grid does not repaint for each step.
    if (FGrid)
        FGrid->setUpdatesEnabled(false);
    FModel->SyncRows();
    if (FGrid)
        FGrid->setUpdatesEnabled(true);
    if (OnListChanged)
        OnListChanged();
}

// The number of columns may have changed, so the model is reset first, which also clears the
// selection. Only then does the header have the sections whose widths are set below.
void TItemsListHelper::RebuildColumns()
{
    // resizeSection emits sectionResized. With FBuilding set HeaderResized ignores it, so scaled
    // widths are not written back to the columns as if the user had dragged them.
    FBuilding = true;
    FModel->beginResetModel();
    FModel->FRows = FItems ? FItems->Count() : 0;
    FModel->endResetModel();
    if (FGrid) {
        QHeaderView *H = FGrid->horizontalHeader();
        H->setSectionResizeMode(QHeaderView::Interactive);
        if (H->count() > 0) {
            H->setSectionResizeMode(0, QHeaderView::Fixed);
            H->resizeSection(0, TAppGuiHelper::ScaleForDpi(CheckColumnWidth));
        }
        for (int I = 1; I < H->count(); ++I)
            if (const TColumn *C = ColumnAt(I))
                H->resizeSection(I, TAppGuiHelper::ScaleForDpi(C->Width()));
    }
    FBuilding = false;
}

TRenInfo *TItemsListHelper::FocusedItem() const
{
    if (!FGrid || !FGrid->selectionModel())
        return nullptr;
    // The current row counts even when it is not selected.
    const QModelIndex I = FGrid->selectionModel()->currentIndex();
    return I.isValid() ? ItemAt(I.row()) : nullptr;
}

void TItemsListHelper::InvalidateResultColumns()
{
    if (!FColumns)
        return;
    for (int I = 0; I < FColumns->Count(); ++I) {
        switch (FColumns->Get(I)->Kind()) {
        case ckError: case ckFilename: case ckNewFilename: case ckNewPath: case ckNewCreatedDate:
        case ckNewModifiedDate:
            FModel->ColumnChanged(I + 1);
            break;
        default:
            break;
        }
    }
}

void TItemsListHelper::InvalidateRows(int First, int Last) { FModel->RowsChanged(First, Last); }

QList<int> TItemsListHelper::SelectedRows() const
{
    QList<int> Rows;
    if (!FGrid || !FGrid->selectionModel())
        return Rows;
    // Ranges, not indexes: a selection of every row stays cheap.
    for (const QItemSelectionRange &R : FGrid->selectionModel()->selection())
        for (int Row = R.top(); Row <= R.bottom(); ++Row)
            Rows << Row;
    // Ranges come in no particular order and may overlap, yet the move commands rely on ascending
    // rows without repeats.
    std::sort(Rows.begin(), Rows.end());
    Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
    // After sorting, rows beyond the model's count can only stand at the end.
    while (!Rows.isEmpty() && Rows.last() >= FModel->FRows)
        Rows.removeLast();
    return Rows;
}

// Numbers out of range are clamped, so a caller may pass rows that have just vanished.
void TItemsListHelper::SelectRows(int First, int Last, int Current)
{
    if (!FGrid || FModel->FRows == 0)
        return;
    First = std::clamp(First, 0, FModel->FRows - 1);
    Last = std::clamp(Last, 0, FModel->FRows - 1);
    const int LastCol = FModel->columnCount() - 1;
    QItemSelectionModel *S = FGrid->selectionModel();
    // NoUpdate moves the focus without touching the selection, which the next call then replaces
    // as a whole.
    S->setCurrentIndex(FModel->index(std::clamp(Current, 0, FModel->FRows - 1), 0), QItemSelectionModel::NoUpdate);
    S->select(QItemSelection(FModel->index(First, 0), FModel->index(Last, LastCol)),
              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FGrid->scrollTo(FModel->index(std::clamp(Current, 0, FModel->FRows - 1), 0));
}

// Sets the items directly and refreshes once at the end; going through ToggleCheck would refresh
// for each item changed.
void TItemsListHelper::SetCheckOnSelected(bool Value, bool OnlySelected)
{
    if (!FItems)
        return;
    if (OnlySelected) {
        for (int Row : SelectedRows())
            if (TRenInfo *I = ItemAt(Row))
                I->SetChecked(Value);
    } else {
        for (TRenInfo *I : FItems->Items())
            I->SetChecked(Value);
    }
    Refresh();
}

void TItemsListHelper::RemoveWhere(const std::function<bool(int, TRenInfo *)> &Match)
{
    if (!FItems)
        return;
    // Runs from the end, so a deletion shifts only rows already visited and Row stays right for
    // Match.
    for (int Row = FItems->Count() - 1; Row >= 0; --Row) {
        TRenInfo *I = FItems->GetItem(Row);
        if (Match(Row, I))
            FItems->Delete(I);
    }
    ClearItemCounters();
    Refresh();
}

void TItemsListHelper::RemoveSelected()
{
    const QList<int> Rows = SelectedRows();
    if (Rows.isEmpty() || !FItems)
        return;
    // The items are gathered before any is deleted, since each deletion shifts the row numbers
    // behind it.
    QList<TRenInfo *> Doomed;
    for (int Row : Rows)
        if (TRenInfo *I = ItemAt(Row))
            Doomed << I;
    // Cleared while the items still exist, so the selection callback does not meet a half-deleted
    // list and the rows that move up are not left selected.
    if (FGrid)
        FGrid->selectionModel()->clearSelection();
    for (TRenInfo *I : Doomed)
        FItems->Delete(I);
    ClearItemCounters();
    Refresh();
}

void TItemsListHelper::RemoveAll()
{
    if (!FItems)
        return;
    FItems->Clear();
    ClearItemCounters();
    Refresh();
}

void TItemsListHelper::RemoveChecked() { RemoveWhere([](int, TRenInfo *I) { return I->Checked(); }); }
void TItemsListHelper::RemoveUnchecked() { RemoveWhere([](int, TRenInfo *I) { return !I->Checked(); }); }
void TItemsListHelper::RemoveUnchanged() { RemoveWhere([](int, TRenInfo *I) { return !I->HasChanges(); }); }

// Gathers the selected rows into one block and moves it up. With rows 3 and 5 and N = 1, row 3
// goes to 2 and row 5 to 3, and rows 2 and 3 end up selected.
void TItemsListHelper::MoveSelectedUp(int N)
{
    if (!FItems || N < 1)
        return;
    QList<int> Rows = SelectedRows();
    Rows.removeAll(0);   // the first item cannot move up
    if (Rows.isEmpty())
        return;
    const int F = Rows.first();
    // Stops at the top: asked for 10 with the first row at 3, the block moves by 3.
    N = std::min(N, F);
    int Target = F - N;
    // Ascending order matters. A move up shifts only the rows between target and source, so the
    // row numbers still to come remain right.
    for (int Row : Rows) {
        if (Target >= 0)
            FItems->Move(Row, Target);
        ++Target;
    }
    Refresh();
    // Refresh leaves the selection on its old row numbers, so it is set anew to follow the moved
    // items.
    SelectRows(F - N, F - N + int(Rows.size()) - 1, F - N);
}

// The mirror image of MoveSelectedUp. With 10 items, rows 2 and 4 and N = 3, row 4 goes to 7 and
// row 2 to 6, and rows 6 and 7 end up selected.
void TItemsListHelper::MoveSelectedDown(int N)
{
    if (!FItems || N < 1)
        return;
    const int Count = FItems->Count();
    QList<int> Rows = SelectedRows();
    Rows.removeAll(Count - 1);   // the last item cannot move down
    if (Rows.isEmpty())
        return;
    // The lowest row on screen goes first, because a move down shifts only rows between source and
    // target and leaves those above alone.
    std::reverse(Rows.begin(), Rows.end());
    const int L = Rows.first();
    // The distance left to the last row is the limit: with 10 items and L = 8 it is 1.
    N = std::min(N, Count - 1 - L);
    int Target = L + N;
    for (int Row : Rows) {
        if (Target < Count)
            FItems->Move(Row, Target);
        --Target;
    }
    Refresh();
    SelectRows(L + N - int(Rows.size()) + 1, L + N, L + N);
}

void TItemsListHelper::MoveSelectedTop()
{
    // With row 0 selected the distance is 0, which MoveSelectedUp refuses, so nothing moves.
    const QList<int> Rows = SelectedRows();
    if (!Rows.isEmpty())
        MoveSelectedUp(Rows.first());
}

void TItemsListHelper::MoveSelectedBottom()
{
    // Likewise, a selection that holds the last row gives a distance of 0 and stays put.
    const QList<int> Rows = SelectedRows();
    if (!Rows.isEmpty() && FItems)
        MoveSelectedDown(FItems->Count() - 1 - Rows.last());
}

// The target row decides the direction. Above the selection, its first row lands on the target;
// below, its last row does. With rows 2 and 3 selected, a drop on 7 moves them down by 4 to rows 6
// and 7. A drop anywhere from the first to the last selected row changes nothing.
void TItemsListHelper::DropOnRow(int Row)
{
    if (!FItems || FItems->Count() == 0)
        return;
    const QList<int> Rows = SelectedRows();
    if (Rows.isEmpty())
        return;
    // A negative row is the empty area under the list and counts as the last row.
    const int R = Row < 0 ? FItems->Count() - 1 : std::min(Row, FItems->Count() - 1);
    const int F = Rows.first(), L = Rows.last();
    if (R < F)
        MoveSelectedUp(F - R);
    else if (R > L)
        MoveSelectedDown(R - L);
}

void TItemsListHelper::SelectAll()
{
    // The focused row is passed along, since SelectRows sets the focus and scrolls to it.
    if (FModel->FRows > 0)
        SelectRows(0, FModel->FRows - 1, FGrid && FGrid->currentIndex().isValid() ? FGrid->currentIndex().row() : 0);
}

void TItemsListHelper::OpenFocused()
{
    if (TRenInfo *I = FocusedItem())
        QDesktopServices::openUrl(QUrl::fromLocalFile(I->Filename()));
}

// Sorts the list in place and remembers the column, so a repeated call for it can reverse the
// order. Returns false, with nothing changed, when there is no list or the column cannot be
// sorted.
bool TItemsListHelper::SortByColumn(const TColumn &Column)
{
    if (!FItems || !Column.Sortable())
        return false;
    // Kind alone does not identify a column, so the field is compared too. After an ascending sort
    // the same column gives descending, then ascending again; another column starts ascending.
    const bool Same = FSortKind == Column.Kind() && FSortField == Column.Field();
    const bool Descending = Same && FSortAscending;
    SortItemsByColumn(*FItems, Column, Descending);
    FSortKind = Column.Kind();
    FSortField = Column.Field();
    FSortAscending = !Descending;
    // The row count is unchanged, so repainting is enough. The selection stays on its row numbers,
    // not on its items.
    FModel->RowsChanged(0, FModel->FRows - 1);
    return true;
}

void TItemsListHelper::FitColumns()
{
    if (!FGrid || !FColumns || FColumns->Count() == 0)
        return;
    const int Available = FGrid->viewport()->width() - FGrid->horizontalHeader()->sectionSize(0);
    // Shares out the width beside the check box column: 1000 pixels over 3 columns gives 333 each.
    // Rounding can leave the sum a few pixels off.
    const int Each = int(std::lround(double(Available) / FColumns->Count()));
    // Columns store widths without the screen scaling; RebuildColumns scales them again for
    // display.
    for (TColumn *C : FColumns->Items())
        C->SetWidth(TAppGuiHelper::UnscaleFromDpi(Each));
    RebuildColumns();
    if (OnColumnsEdited)
        OnColumnsEdited();
}

void TItemsListHelper::OverrideNewNames(const QString &Pattern)
{
    TTagParser &P = TagParser();
    // The pattern is normalized once for the whole selection; only the expansion depends on the
    // row and item.
    const QString Normalized = P.Normalize(Pattern);
    for (int Row : SelectedRows())
        if (TRenInfo *I = ItemAt(Row))
            I->SetNewNameOverride(P.Expand(Normalized, Row, *I).trimmed());
    Refresh();
}

void TItemsListHelper::ToggleCheck(int Row, bool Checked)
{
    TRenInfo *I = ItemAt(Row);
    // Stopping early for an unchanged state spares the callback and the full Refresh.
    if (!I || I->Checked() == Checked)
        return;
    I->SetChecked(Checked);
    if (OnCheckChanged)
        OnCheckChanged();
    Refresh();
}

// Serves the Space key and repaints a single row, without the callback and full Refresh of
// ToggleCheck.
void TItemsListHelper::FlipCheck(int Row)
{
    TRenInfo *I = ItemAt(Row);
    if (!I)
        return;
    I->SetChecked(!I->Checked());
    FModel->RowsChanged(Row, Row);
}

QColor TItemsListHelper::CellColor(const TRenInfo *Item, const TColumn *Column) const
{
    const TAppColors &C = TAppGuiHelper::Colors();
    const int Code = Item->ErrorCode();
    // Codes 0 and 100 have no colour of their own and fall through to the comparisons below. Any
    // other code outranks them, so such an item has one colour across all its columns.
    if (Code != 100 && Code != 0) {
        if (IsSuccessCode(Code))
            return IsOkVariantCode(Code) ? C.OkVariant : C.Warning;
        return C.Error;
    }
    switch (Column->Kind()) {
    case ckNewFilename:
        // Whole paths are compared, so a file that keeps its name but changes folder does not
        // count as unchanged.
        if (Item->GetNewFullPath() == Item->Filename())
            return C.Unchanged;
        break;
    case ckNewPath:
        if (Item->NewPath() == Item->Path())
            return C.Unchanged;
        break;
    case ckNewModifiedDate:
        if (Item->NewModifiedDate() == Item->ModifiedDate())
            return C.Unchanged;
        break;
    default:
        break;
    }
    return C.Default;
}

QIcon TItemsListHelper::IconFor(const TRenInfo *Item) const
{
    // One icon per file type, looked up when a row is first painted.
    const QString Key = Item->isFile() ? Item->Extension().toLower() : QStringLiteral("/");
    // A file name cannot hold a slash, so the folder key clashes with no extension. Lower case
    // lets "JPG" and "jpg" share one entry.
    auto It = FIconCache.constFind(Key);
    if (It != FIconCache.constEnd())
        return *It;
    static QFileIconProvider Provider;
    QIcon Icon;
    if (!Item->isFile()) {
        Icon = Provider.icon(QFileIconProvider::Folder);
    } else {
        static QMimeDatabase Db;
        // Matching by extension decides from the name alone, so painting a row does not open the
        // file.
        const QMimeType M = Db.mimeTypeForFile(Item->Name() + Item->Extension(), QMimeDatabase::MatchExtension);
        // Tries the type's own theme icon, then its generic one; if the theme has neither, the
        // provider's plain file icon is used.
        Icon = QIcon::fromTheme(M.iconName(), QIcon::fromTheme(M.genericIconName()));
        if (Icon.isNull())
            Icon = Provider.icon(QFileIconProvider::File);
    }
    FIconCache.insert(Key, Icon);
    return Icon;
}

void TItemsListHelper::HeaderClicked(int Section)
{
    const TColumn *C = ColumnAt(Section);
    if (!C)
        return;
    // SortByColumn only repaints; Refresh also tells the OnListChanged listener about the new
    // order.
    if (SortByColumn(*C))
        Refresh();
}

void TItemsListHelper::HeaderResized(int Section, int OldSize, int NewSize)
{
    Q_UNUSED(OldSize);
    if (FBuilding || !FGrid)
        return;
    QHeaderView *H = FGrid->horizontalHeader();
    if (Section == 0) {
        const int W = TAppGuiHelper::ScaleForDpi(CheckColumnWidth);
        if (NewSize != W) {
            // resizeSection emits sectionResized and so enters this method again; FBuilding makes
            // that inner call return at once.
            FBuilding = true;
            H->resizeSection(0, W);
            FBuilding = false;
        }
        return;
    }
    TColumn *C = ColumnAt(Section);
    if (!C)
        return;
    // A column dragged too narrow is widened before its width is stored, so the stored width
    // matches the one on screen.
    if (NewSize < MinDataColumnWidth) {
        FBuilding = true;
        H->resizeSection(Section, MinDataColumnWidth);
        FBuilding = false;
        NewSize = MinDataColumnWidth;
    }
    C->SetWidth(TAppGuiHelper::UnscaleFromDpi(NewSize));
    if (OnColumnsEdited)
        OnColumnsEdited();
}

// Returning true ends the event here; false lets the grid handle it in its usual way.
bool TItemsListHelper::eventFilter(QObject *Watched, QEvent *Event)
{
    if (!FGrid)
        return false;
    if (Watched == FGrid && Event->type() == QEvent::KeyPress) {
        auto *K = static_cast<QKeyEvent *>(Event);
        // The keypad flag is removed, otherwise Enter on the number pad would count as a modified
        // key and not open the file.
        const Qt::KeyboardModifiers Mods = K->modifiers() & ~Qt::KeypadModifier;
        if (Mods == Qt::ControlModifier && K->key() == Qt::Key_A) {
            SelectAll();
            return true;
        }
        // Combinations such as Shift with an arrow key stay with the view, which extends the
        // selection.
        if (Mods != Qt::NoModifier)
            return false;
        switch (K->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OpenFocused();
            return true;
        case Qt::Key_Space:
            if (FGrid->currentIndex().isValid())
                FlipCheck(FGrid->currentIndex().row());
            return true;
        case Qt::Key_Delete:
            RemoveSelected();
            return true;
        default:
            return false;
        }
    }
    if (Watched == FGrid->viewport()) {
        switch (Event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *D = static_cast<QDragMoveEvent *>(Event);
            if (D->source() != FGrid) {
                // Files from outside go to the window's drop handler.
                if (D->mimeData()->hasUrls() && OnFilesDropped)
                    D->acceptProposedAction();
                else
                    D->ignore();
                return true;
            }
            // A drag of the grid's own rows is left to the view, which checks it against the
            // model.
            return false;
        }
        case QEvent::Drop: {
            auto *D = static_cast<QDropEvent *>(Event);
            if (D->source() != FGrid) {
                // Only local files are taken from the drop. If the URLs hold none, the list stays
                // empty and the drop is refused.
                QStringList Names;
                for (const QUrl &U : D->mimeData()->urls())
                    if (U.isLocalFile())
                        Names << U.toLocalFile();
                if (!Names.isEmpty() && OnFilesDropped) {
                    D->acceptProposedAction();
                    OnFilesDropped(Names);
                } else {
                    D->ignore();
                }
                return true;
            }
            const QModelIndex I = FGrid->indexAt(D->position().toPoint());
            // Recorded before the view handles the drop and calls dropMimeData, which uses this
            // row in place of the view's own arguments.
            FDropRow = I.isValid() ? I.row() : -1;
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto *M = static_cast<QMouseEvent *>(Event);
            if (M->button() == Qt::RightButton && FRowMenu) {
                const QModelIndex I = FGrid->indexAt(M->position().toPoint());
                // The row menu opens on data cells only; a release on the check box column or the
                // empty area goes on to the view.
                if (I.isValid() && I.column() >= 1 && ItemAt(I.row())) {
                    FRowMenu->popup(M->globalPosition().toPoint());
                    return true;
                }
            }
            return false;
        }
        default:
            return false;
        }
    }
    // The header has a viewport of its own, so its right clicks do not pass through the branch
    // above.
    if (Watched == FGrid->horizontalHeader()->viewport() && Event->type() == QEvent::MouseButtonRelease) {
        auto *M = static_cast<QMouseEvent *>(Event);
        if (M->button() == Qt::RightButton && FHeaderMenu) {
            FHeaderMenu->popup(M->globalPosition().toPoint());
            return true;
        }
    }
    return false;
}
