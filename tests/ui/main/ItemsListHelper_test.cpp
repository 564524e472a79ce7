/*
 * Runs a TItemsListHelper against a real QTableView and a TBatchList, and checks that list, model,
 * selection, marks and column widths stay in step. The fixture connects helper, columns and view
 * first; a test then fills the list and hands it over with SetItems, since the model only has rows
 * to select or click after that. Actions arrive as direct helper calls, model writes or simulated
 * mouse and key input. Results are read back from the list order, the cells, the stored column
 * widths and two counters raised by the helper's callbacks.
 */
#include "ui/main/ItemsListHelper.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/helpers/column.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A grid over N items named /t/f0.txt ... (no files needed: cells read the items).
class Grid : public ::testing::Test {
protected:
    // Each item starts as unchanged: its new name and path equal the current ones and its code is
    // 100. The removal and colour tests build on this state. Items are appended, so a test that
    // fills twice has to clear the list first.
    void Fill(int N)
    {
        for (int I = 0; I < N; ++I) {
            auto *Item = new TRenInfo(QStringLiteral("/t/f%1.txt").arg(I), true);
            Item->SetNewName(Item->Name() + Item->Extension());
            Item->SetNewPath(Item->Path());
            Item->SetErrorCode(100);
            List.Add(Item);
        }
    }
    void SetUp() override
    {
        Columns.AssignMinimal();
        View.resize(800, 400);
        Helper.SetColumns(&Columns);
        Helper.SetGrid(&View);
        Helper.OnListChanged = [this] { ++ListChanged; };
        Helper.OnCheckChanged = [this] { ++CheckChanged; };
    }
    // Reduces each name to what follows its first character, so f3 reads as "3". A name of one
    // letter gives an empty string.
    QStringList Order() const
    {
        QStringList O;
        for (TRenInfo *I : List.Items())
            O << I->Name().mid(1);
        return O;
    }
    // The Select flag only adds rows, so the old selection is cleared first; going row by row
    // allows gaps such as rows 1 and 4.
    void Select(const QList<int> &Rows)
    {
        View.selectionModel()->clearSelection();
        for (int R : Rows)
            View.selectionModel()->select(Helper.Model()->index(R, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Grid columns are one ahead of the entries in Columns, because grid column 0 holds the check
    // box: the file name is grid column 1 but Columns.Get(0).
    QString Cell(int Row, int GridColumn, int Role = Qt::DisplayRole) const
    {
        return Helper.Model()->index(Row, GridColumn).data(Role).toString();
    }

    // Members are destroyed in reverse order, so the helper goes first, while the list, columns
    // and view whose addresses it was given still exist. Keep it declared after them.
    TBatchList List;
    TColumnList Columns;
    QTableView View;
    TItemsListHelper Helper;
    int ListChanged = 0, CheckChanged = 0;
};

} // namespace

TEST_F(Grid, ShowsTwentyFiveThousandItemsWithoutAWidgetPerRow)
{
    Fill(25000);
    Helper.SetItems(&List);
    View.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
    EXPECT_EQ(Helper.Model()->rowCount(), 25000);
    // Taken once the first rows are on screen; if scrolling created a widget for each row, the
    // later count would be higher.
    const auto WidgetsBefore = View.findChildren<QWidget *>().size();

    View.verticalScrollBar()->setValue(View.verticalScrollBar()->maximum());
    QApplication::processEvents();
    // Picks the row just above the bottom edge of the viewport. The items are still in the order
    // they were filled, so the row number is also the number in the file name.
    const QModelIndex Last = View.indexAt(QPoint(30, View.viewport()->height() - 5));
    EXPECT_GT(Last.row(), 24900);
    EXPECT_EQ(Last.sibling(Last.row(), 1).data().toString(), QStringLiteral("f%1.txt").arg(Last.row()));
    View.verticalScrollBar()->setValue(12000);
    QApplication::processEvents();
    EXPECT_EQ(View.findChildren<QWidget *>().size(), WidgetsBefore);

    // The cell reads the item at paint time: nothing is copied.
    List.GetItem(24999)->SetName(QStringLiteral("renamed"));
    EXPECT_EQ(Cell(24999, 1), QStringLiteral("renamed.txt"));
}

TEST_F(Grid, RowMovesFollowTheSelection)
{
    struct Case { const char *Name; QList<int> Selected; std::function<void(TItemsListHelper &)> Op; QStringList Expected; QList<int> SelectedAfter; };
    // A block moves as one: in "gather up" rows 1 and 4 end at 0 and 1, because the first selected
    // row moves by one and the other closes up behind it. A selected row already at the edge stays
    // and loses its selection, and too large a step stops at the edge. A drop lands before the
    // target when the block comes from below it and after the target when it comes from above; row
    // -1 means the end.
    const Case Cases[] = {
        {"up one", {2, 3}, [](TItemsListHelper &H) { H.MoveSelectedUp(1); }, {"0", "2", "3", "1", "4", "5"}, {1, 2}},
        {"gather up", {1, 4}, [](TItemsListHelper &H) { H.MoveSelectedUp(1); }, {"1", "4", "0", "2", "3", "5"}, {0, 1}},
        {"first row stays", {0, 3}, [](TItemsListHelper &H) { H.MoveSelectedUp(1); }, {"0", "1", "3", "2", "4", "5"}, {2}},
        {"too far up", {3}, [](TItemsListHelper &H) { H.MoveSelectedUp(10); }, {"3", "0", "1", "2", "4", "5"}, {0}},
        {"down one", {1, 2}, [](TItemsListHelper &H) { H.MoveSelectedDown(1); }, {"0", "3", "1", "2", "4", "5"}, {2, 3}},
        {"last row stays", {2, 5}, [](TItemsListHelper &H) { H.MoveSelectedDown(1); }, {"0", "1", "3", "2", "4", "5"}, {3}},
        {"top", {3, 4}, [](TItemsListHelper &H) { H.MoveSelectedTop(); }, {"3", "4", "0", "1", "2", "5"}, {0, 1}},
        {"bottom", {0, 2}, [](TItemsListHelper &H) { H.MoveSelectedBottom(); }, {"1", "3", "4", "5", "0", "2"}, {4, 5}},
        {"drop above", {3, 4}, [](TItemsListHelper &H) { H.DropOnRow(1); }, {"0", "3", "4", "1", "2", "5"}, {1, 2}},
        {"drop below", {0, 1}, [](TItemsListHelper &H) { H.DropOnRow(4); }, {"2", "3", "4", "0", "1", "5"}, {3, 4}},
        {"drop on own block", {1, 2, 3}, [](TItemsListHelper &H) { H.DropOnRow(2); }, {"0", "1", "2", "3", "4", "5"}, {1, 2, 3}},
        {"drop past the end", {1}, [](TItemsListHelper &H) { H.DropOnRow(-1); }, {"0", "2", "3", "4", "5", "1"}, {5}},
    };
    for (const Case &C : Cases) {
        List.Clear();
        Fill(6);
        // The list was refilled directly, so it is handed over again before rows are selected;
        // each case then starts from the order 0 to 5.
        Helper.SetItems(&List);
        Select(C.Selected);
        C.Op(Helper);
        EXPECT_EQ(Order(), C.Expected) << C.Name;
        EXPECT_EQ(Helper.SelectedRows(), C.SelectedAfter) << C.Name;
        // Each row shows the item now at its place.
        EXPECT_EQ(Cell(0, 1), List.GetItem(0)->Name() + QStringLiteral(".txt")) << C.Name;
    }
}

TEST_F(Grid, HeaderClicksSortSortableColumnsAscendingThenDescending)
{
    Fill(3);
    Helper.SetItems(&List);
    List.GetItem(0)->SetName(QStringLiteral("b"));
    List.GetItem(1)->SetName(QStringLiteral("c10"));
    List.GetItem(2)->SetName(QStringLiteral("c9"));
    View.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
    QHeaderView *H = View.horizontalHeader();
    auto Click = [&](int Section) {
        // Mouse events of a header view are handled by its viewport. The position is asked for at
        // each click, so it holds for whatever widths the columns have.
        QTest::mouseClick(H->viewport(), Qt::LeftButton, {}, QPoint(H->sectionViewportPosition(Section) + 10, 5));
    };
    const int Before = ListChanged;
    Click(1);   // Filename
    // The names b, c9 and c10 shorten to "", "9" and "10". Digits compare as numbers here; as
    // plain text c10 would come before c9.
    EXPECT_EQ(Order(), (QStringList{"", "9", "10"}));
    EXPECT_EQ(List.GetItem(0)->Name(), QStringLiteral("b"));
    EXPECT_GT(ListChanged, Before);
    Click(1);
    EXPECT_EQ(List.GetItem(0)->Name(), QStringLiteral("c10"));
    Click(2);   // New Filename: comes from a run, never sorts
    EXPECT_EQ(List.GetItem(0)->Name(), QStringLiteral("c10"));
    Click(1);   // the last sort was descending: ascending again
    EXPECT_EQ(List.GetItem(0)->Name(), QStringLiteral("b"));
    Click(1);
    EXPECT_EQ(List.GetItem(0)->Name(), QStringLiteral("c10"));
}

TEST_F(Grid, CheckBoxesAndKeys)
{
    Fill(4);
    Helper.SetItems(&List);
    View.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));

    // The check box: the mark, the check-changed callback, then a refresh.
    const int Refreshes = ListChanged;
    // Writing the check state through the model takes the same way as a click on the box: one
    // check-changed call and one list-changed call.
    EXPECT_TRUE(Helper.Model()->setData(Helper.Model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(List.GetItem(1)->Checked());
    EXPECT_EQ(CheckChanged, 1);
    EXPECT_EQ(ListChanged, Refreshes + 1);
    Helper.ToggleCheck(1, false);   // already in that state: nothing
    EXPECT_EQ(CheckChanged, 1);
    EXPECT_EQ(Cell(1, 0, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // Space flips the current row without the callbacks.
    View.setFocus();
    // The current cell is in the name column, so Space has to act on the row and not just on a
    // focused check box cell.
    View.setCurrentIndex(Helper.Model()->index(1, 1));
    QTest::keyClick(&View, Qt::Key_Space);
    EXPECT_TRUE(List.GetItem(1)->Checked());
    EXPECT_EQ(CheckChanged, 1);
    EXPECT_EQ(ListChanged, Refreshes + 1);

    QTest::keyClick(&View, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Helper.SelectedRows(), (QList<int>{0, 1, 2, 3}));
    Select({1, 2});
    QTest::keyClick(&View, Qt::Key_Delete);
    EXPECT_EQ(Order(), (QStringList{"0", "3"}));
    EXPECT_EQ(Helper.Model()->rowCount(), 2);
    QTest::keyClick(&View, Qt::Key_Delete, Qt::ShiftModifier);   // modifiers: not ours
    EXPECT_EQ(List.Count(), 2);
}

TEST_F(Grid, RemovalsByMarkAndChange)
{
    Fill(5);
    Helper.SetItems(&List);
    List.GetItem(1)->SetChecked(false);
    List.GetItem(3)->SetChecked(false);
    List.GetItem(4)->SetNewName(QStringLiteral("other.txt"));
    // Items 0 to 3 still have their own name as new name and go, whether marked or not; only item
    // 4 differs.
    Helper.RemoveUnchanged();
    EXPECT_EQ(Order(), (QStringList{"4"}));
    List.Clear();
    // The list is refilled without a new SetItems, and the row count must still be right after the
    // removal. Items start marked, so only the unmarked item 0 stays.
    Fill(4);
    List.GetItem(0)->SetChecked(false);
    Helper.RemoveChecked();
    EXPECT_EQ(Order(), (QStringList{"0"}));
    EXPECT_EQ(Helper.Model()->rowCount(), 1);
    Helper.RemoveAll();
    EXPECT_EQ(Helper.Model()->rowCount(), 0);
}

TEST_F(Grid, ColumnSizing)
{
    Fill(2);
    Helper.SetItems(&List);
    View.resize(800 + View.verticalScrollBar()->sizeHint().width() + 2 * View.frameWidth(), 300);
    View.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
    int Edited = 0;
    Helper.OnColumnsEdited = [&] { ++Edited; };
    QHeaderView *H = View.horizontalHeader();

    // A width below the minimum is raised in the header and in the stored column alike. The check
    // box column springs back to its fixed width, and 5000 is stored as 1000.
    H->resizeSection(2, 10);
    EXPECT_EQ(H->sectionSize(2), MinDataColumnWidth);
    EXPECT_EQ(Columns.Get(1)->Width(), 50);
    H->resizeSection(0, 80);
    EXPECT_EQ(H->sectionSize(0), CheckColumnWidth);
    H->resizeSection(1, 5000);
    EXPECT_EQ(Columns.Get(0)->Width(), 1000);
    EXPECT_GT(Edited, 0);

    View.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View.resize(800 + 2 * View.frameWidth(), 300);
    QApplication::processEvents();
    // The expected widths below are worked out from a viewport of exactly 800 pixels, so nothing
    // after this holds without it.
    ASSERT_EQ(View.viewport()->width(), 800);
    // Each of the four columns gets an equal share of what is left: (800 - 22) / 4 = 194.5, which
    // lround takes up to 195.
    Helper.FitColumns();
    for (int I = 0; I < 4; ++I)
        EXPECT_EQ(Columns.Get(I)->Width(), int(std::lround((800 - 22) / 4.0))) << I;
}

TEST_F(Grid, TextColoursFollowTheStatus)
{
    // Has to run before the table below, which copies the colours when it is built.
    TAppGuiHelper::InitColors();
    const TAppColors &Col = TAppGuiHelper::Colors();
    Fill(1);
    Helper.SetItems(&List);
    TRenInfo *Item = List.GetItem(0);
    // An invalid QColor as the expected value means that the status sets no colour for that cell.
    struct Case { int Code; bool Renamed; int Kind; QColor Expected; };
    // With code 100 the colour depends on the column and on whether the name changes: an equal new
    // name is shown as unchanged, while the current name gets no colour. The warning and error
    // codes colour the cell whether or not the item is renamed.
    const Case Cases[] = {
        {100, false, ckNewFilename, Col.Unchanged},
        {100, true, ckNewFilename, QColor()},
        {0, false, ckNewPath, Col.Unchanged},
        {100, false, ckFilename, QColor()},
        {128, false, ckFilename, Col.OkVariant},
        {130, true, ckNewFilename, Col.OkVariant},
        {115, false, ckError, Col.Warning},
        {105, true, ckNewFilename, Col.Error},
        {101, false, ckFilename, Col.Error},
    };
    for (const Case &C : Cases) {
        Item->SetErrorCode(C.Code);
        Item->SetNewName(C.Renamed ? QStringLiteral("x.txt") : QStringLiteral("f0.txt"));
        TColumn Column(C.Kind);
        EXPECT_EQ(Helper.CellColor(Item, &Column), C.Expected) << C.Code << " kind " << C.Kind;
    }
}

TEST_F(Grid, OverriddenNamesComeFromThePatternForTheSelectedRowsOnly)
{
    Fill(3);
    Helper.SetItems(&List);
    Select({0, 2});
    // The blanks around the pattern are dropped and the tag is filled in for each item, so row 0
    // gets f0-x, without an extension.
    Helper.OverrideNewNames(QStringLiteral("  <Name>-x  "));
    EXPECT_EQ(List.GetItem(0)->NewNameOverride(), QStringLiteral("f0-x"));
    EXPECT_EQ(List.GetItem(1)->NewNameOverride(), QString());
    EXPECT_EQ(List.GetItem(2)->NewNameOverride(), QStringLiteral("f2-x"));
    // With true as second argument only the selected rows 0 and 2 lose their mark; with false the
    // selection is ignored and row 1 follows.
    Helper.SetCheckOnSelected(false, true);
    EXPECT_FALSE(List.GetItem(2)->Checked());
    EXPECT_TRUE(List.GetItem(1)->Checked());
    Helper.SetCheckOnSelected(false, false);
    EXPECT_EQ(List.CheckedCount(), 0);
}
