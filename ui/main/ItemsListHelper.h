#pragma once

// The file grid: a QTableView over a table model that reads every cell
// straight from the items of the current list when the view paints it. The
// model holds no copy of the list and no texts; the view builds no widget
// per row, so a list of tens of thousands of items costs only the rows on
// screen. Column 0 is the check-box column, column c >= 1 shows the column
// set's column c - 1; model row r shows item r.
//
// The driver also handles the keys, the header (sorting, sizing, menu), row
// moves by drag and drop inside the grid and the row-level list edits.

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTableView>
#include <QMenu>
#include <functional>

class TBatchList;
class TColumn;
class TColumnList;
class TRenInfo;
class TItemsListHelper;

inline constexpr int CheckColumnWidth = 22;
inline constexpr int DefaultRowHeight = 21;
inline constexpr int MinDataColumnWidth = 50;
inline constexpr const char *ItemRowsMimeType = "application/x-nimbrel-rows";

class TItemsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TItemsModel(TItemsListHelper *Helper);

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &Indexes) const override;
    bool dropMimeData(const QMimeData *Data, Qt::DropAction Action, int Row, int Column,
                      const QModelIndex &Parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    // Row count follows the list, selection kept by row number (as a grid does).
    void SyncRows();
    void ResetAll();
    void RowsChanged(int First, int Last);
    void ColumnChanged(int GridColumn);

private:
    friend class TItemsListHelper;
    TItemsListHelper *FHelper;
    int FRows = 0;
};

class TItemsListHelper : public QObject
{
    Q_OBJECT

public:
    TItemsListHelper(QObject *Parent = nullptr);
    ~TItemsListHelper() override;

    void SetGrid(QTableView *Grid);
    void SetColumns(TColumnList *Columns);
    void SetItems(TBatchList *Items);
    void SetPopupMenus(QMenu *RowMenu, QMenu *HeaderMenu);

    QTableView *Grid() const { return FGrid; }
    TColumnList *Columns() const { return FColumns; }
    TBatchList *Items() const { return FItems; }
    TItemsModel *Model() const { return FModel; }

    // Row count from the list, repaint, then the list-changed callback.
    void Refresh();
    void RebuildColumns();
    TRenInfo *FocusedItem() const;
    TRenInfo *ItemAt(int Row) const;
    TColumn *ColumnAt(int GridColumn) const;
    void InvalidateResultColumns();
    void InvalidateRows(int First, int Last);

    // Selected rows, ascending.
    QList<int> SelectedRows() const;
    void SelectRows(int First, int Last, int Current);

    void SetCheckOnSelected(bool Value, bool OnlySelected);
    void RemoveSelected();
    void RemoveAll();
    void RemoveChecked();
    void RemoveUnchecked();
    void RemoveUnchanged();
    void MoveSelectedUp(int N);
    void MoveSelectedDown(int N);
    void MoveSelectedTop();
    void MoveSelectedBottom();
    void SelectAll();
    void OpenFocused();
    // Sorts (ascending, or descending when the same column was sorted
    // ascending last); false when the column does not sort.
    bool SortByColumn(const TColumn &Column);
    void FitColumns();
    void OverrideNewNames(const QString &Pattern);

    // A drop of the grid's own selection onto row Row (-1: below the last row).
    void DropOnRow(int Row);
    // The check-box toggle of a row (mouse).
    void ToggleCheck(int Row, bool Checked);
    // Space: flips the mark, repaints the row only.
    void FlipCheck(int Row);

    // The text colour of a cell (invalid: the default colour).
    QColor CellColor(const TRenInfo *Item, const TColumn *Column) const;
    QIcon IconFor(const TRenInfo *Item) const;

    std::function<void()> OnCheckChanged;   // lstItemsCheckboxChanged
    std::function<void()> OnListChanged;    // ItemsChanged
    std::function<void()> OnColumnsEdited;  // widths or the set changed by the user
    std::function<void()> OnSelectionChanged;
    std::function<void(const QStringList &)> OnFilesDropped;   // files dropped from outside

    int LastSortKind() const { return FSortKind; }
    // The next column sort starts ascending.
    void ForgetLastSort()
    {
        FSortKind = -1;
        FSortField.clear();
        FSortAscending = false;
    }
    bool LastSortAscending() const { return FSortAscending; }

protected:
    friend class TItemsModel;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void HeaderClicked(int Section);
    void HeaderResized(int Section, int OldSize, int NewSize);
    void RemoveWhere(const std::function<bool(int Row, TRenInfo *Item)> &Match);
    void ApplyRowHeight();

    QPointer<QTableView> FGrid;
    TItemsModel *FModel = nullptr;
    TColumnList *FColumns = nullptr;
    TBatchList *FItems = nullptr;
    QPointer<QMenu> FRowMenu, FHeaderMenu;
    bool FBuilding = false;
    int FDropRow = -2;
    int FSortKind = -1;
    QString FSortField;
    bool FSortAscending = false;
    mutable QHash<QString, QIcon> FIconCache;
};
