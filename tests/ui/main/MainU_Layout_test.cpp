// Covers ui/main/MainU_Layout: the command bar's position and sizing, the
// small menus, and the left panel's pages (details, preview, folder tree).

#include "core/RenInfo.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "support/ModalWatcher.h"
#include "ui/helpers/column.h"
#include "ui/main/ItemsListHelper.h"
#include "ui/main/MainU.h"
#include "tests/support/WindowSettings.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

// Builds a real main window from prepared settings, then changes its width, its sizing or its
// pages and looks at the widgets found by object name. Settings a test needs from the start are
// written to Config() before Open builds the window; later changes reach it through
// ApplyMenuLayout. Resizes and layout changes take effect through posted events, so Settle runs
// before the sizes are read again. PrintTo lets gtest show QString values as text and is global so
// that argument-dependent lookup finds it.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

class MenuLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid() && Dir.isValid());
        UseFreshWindowSettings(Home.path(), Home.filePath("runtime"));
    }
    // Main is empty when a test has closed its window itself or never got to Open. The cache is
    // cleared last, since the temporary folder goes away with the fixture.
    void TearDown() override
    {
        if (Main) {
            Main->SetSaveOnDestroy(false);
            Main.reset();
        }
        ClearDataFolderCache();
    }
    void Open()
    {
        Main = std::make_unique<TQorvMain>();
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    }
    // One round of events can post further layout requests, so several rounds are run.
    void Settle()
    {
        for (int I = 0; I < 5; ++I)
            QApplication::processEvents();
    }
    // Name has to be the object name of an existing button, as the pointer is used straight away.
    int Height(const char *Name) { return Main->findChild<QToolButton *>(Name)->height(); }
    QWidget *ListArea() { return Main->findChild<QWidget *>("Panel3"); }

    QTemporaryDir Home, Dir;
    std::unique_ptr<TQorvMain> Main;
};

}  // namespace

TEST_F(MenuLayout, AutomaticPositionFollowsTheWidthOfTheListArea)
{
    Config().MainMenuPosition = QStringLiteral("auto");
    Open();
    auto *Splitter = Main->findChild<QSplitter *>("Splitter1");
    Main->resize(1600, 700);
    Settle();
    // The widths the bar needs, from the groups side by side.
    int Needed = 15;
    // Each of the six groups adds its width hint and 6 pixels to the base of 15: hints of 900 in
    // total would give 15 + 900 + 36 = 951.
    for (const char *G :
        {"pnlMenuAdd", "pnlMenuList", "pnlMenuOptions", "pnlMenuNameCollisionRule", "pnlMenuTools", "pnlMenuHelp"})
        Needed += Main->findChild<QWidget *>(G)->sizeHint().width() + 6;

    struct TStep
    {
        int ListWidth;
        bool Top;
    };
    // With 951 needed, the list widths are 991, 911, 751 and 961: the bar starts beside the list,
    // goes to the top, stays there and comes back. The last step shows that the change works in
    // both directions.
    const QList<TStep> Steps = {{Needed + 40, false}, {Needed - 40, true}, {Needed - 200, true}, {Needed + 10, false}};
    for (const TStep &S : Steps) {
        SCOPED_TRACE(S.ListWidth);
        const int Left = 300;
        // The window first gets the sum of both parts and the handle, because a splitter spreads
        // the sizes given to setSizes over whatever width it has.
        Main->resize(Left + S.ListWidth + Splitter->handleWidth(), 700);
        Splitter->setSizes({Left, S.ListWidth});
        Settle();
        // The decision means something only at the intended width, so that is checked first.
        ASSERT_NEAR(ListArea()->width(), S.ListWidth, 2);
        Main->AutoPlaceMenu();
        EXPECT_EQ(Main->MenuAtTop(), S.Top);
        Settle();
        // The list area keeps its width wherever the bar stands.
        EXPECT_NEAR(ListArea()->width(), S.ListWidth, 2);
    }

    // A fixed position stays whatever the width.
    for (const char *Position : {"top", "list"}) {
        Config().MainMenuPosition = QString::fromLatin1(Position);
        Main->ApplyMenuLayout();
        // The automatic rule would decide differently at these two widths, so an unchanged
        // position shows that the fixed one wins.
        for (int Width : {Needed - 200, Needed + 200}) {
            Splitter->setSizes({300, Width});
            Main->resize(300 + Width, 700);
            Settle();
            EXPECT_EQ(Main->MenuAtTop(), Config().MainMenuPosition == QLatin1String("top")) << Position << Width;
        }
    }
}

TEST_F(MenuLayout, SizingRoundTripsReturnToTheFirstHeights)
{
    Config().MainMenuPosition = QStringLiteral("top");
    Config().MainMenuSizing = QStringLiteral("compact");
    Open();
    // The height right after opening is the reference for each later return to compact; a scale
    // applied on top of an earlier one would miss it.
    const int Compact = Height("mniAddFiles");
    EXPECT_LT(Main->MenuScale(), 1.0);

    struct TStep
    {
        const char *Sizing;
        bool Small;
    };
    const QList<TStep> Steps = {{"normal", false}, {"compact", false}, {"normal", false}, {"supercompact", true},
        {"normal", false}, {"compact", false}};
    // -1 means not measured yet. The first normal step stores the height, and the two later ones
    // have to match it.
    int Normal = -1;
    for (const TStep &S : Steps) {
        SCOPED_TRACE(S.Sizing);
        Config().SetMenuSizing(QString::fromLatin1(S.Sizing));
        Main->ApplyMenuLayout();
        Settle();
        EXPECT_EQ(Main->SmallMenu()->isVisible(), S.Small);
        EXPECT_EQ(Main->findChild<QWidget *>("pnlListMenuScroll")->isVisible(), !S.Small);
        // Supercompact hides the groups, so their button heights are not compared.
        if (S.Small)
            continue;
        if (QLatin1String(S.Sizing) == QLatin1String("compact")) {
            EXPECT_EQ(Height("mniAddFiles"), Compact);
        } else {
            if (Normal < 0)
                Normal = Height("mniAddFiles");
            EXPECT_EQ(Height("mniAddFiles"), Normal);
            EXPECT_GT(Normal, Compact);
        }
        // Every button of the groups follows, not only the first.
        EXPECT_EQ(Height("mniUndoBatch"), Height("mniAddFiles"));
    }
}

TEST_F(MenuLayout, CollapseAndExpandReturnToTheSizingBefore)
{
    for (const char *Before : {"normal", "compact"}) {
        SCOPED_TRACE(Before);
        Config().MainMenuSizing = QString::fromLatin1(Before);
        Open();
        const int Heights = Height("mniClear");
        Main->imgSmallMenuCollapseClick();
        Settle();
        EXPECT_EQ(Config().MainMenuSizing, QStringLiteral("supercompact"));
        // MainMenuSizing2 keeps the sizing that expanding goes back to.
        EXPECT_EQ(Config().MainMenuSizing2, QString::fromLatin1(Before));
        EXPECT_TRUE(Main->SmallMenu()->isVisible());
        Main->imgSmallMenuExpandClick();
        Settle();
        EXPECT_EQ(Config().MainMenuSizing, QString::fromLatin1(Before));
        EXPECT_FALSE(Main->SmallMenu()->isVisible());
        EXPECT_EQ(Height("mniClear"), Heights);
        // The window is closed by hand here: Open builds the new one before the assignment drops
        // the old one, so two would exist at once.
        Main->SetSaveOnDestroy(false);
        Main.reset();
    }
}

TEST_F(MenuLayout, SmallMenusCopyTheGroupsAndShowRefreshOnlyWithoutAutoTest)
{
    Config().MainMenuSizing = QStringLiteral("supercompact");
    Open();
    QMenu *Options = Main->SmallMenuOptions();
    auto Visible = [&](QMenu *Menu) {
        // The menu updates its entries on this signal, so emitting it gives the state a user would
        // see without opening the menu.
        emit Menu->aboutToShow();
        QStringList Texts;
        for (QAction *A : Menu->actions())
            if (A->isVisible() && !A->isSeparator())
                Texts << A->text();
        return Texts;
    };
    auto *Auto = Main->findChild<QToolButton *>("AutoRefresh");
    ASSERT_TRUE(Auto->isChecked());
    EXPECT_FALSE(Visible(Options).contains(QStringLiteral("Refresh")));
    Auto->click();
    EXPECT_TRUE(Visible(Options).contains(QStringLiteral("Refresh")));
    Auto->click();
    EXPECT_FALSE(Visible(Options).contains(QStringLiteral("Refresh")));
    // One Auto test entry and one pair-renaming entry at a time.
    EXPECT_EQ(Visible(Options).count(QStringLiteral("Auto test")), 1);
    EXPECT_EQ(Visible(Options).count(QStringLiteral("Pair renaming")), 1);

    const QStringList List = Visible(Main->SmallMenuList());
    EXPECT_EQ(List, (QStringList {"Load", "Export", "Clear", "Move Top", "Move Up", "Move Down", "Move Bottom"}));
    // A copy follows its button's state.
    Main->findChild<QToolButton *>("mniExport")->setEnabled(false);
    // Emitted again, since the entries are brought up to date on this signal.
    emit Main->SmallMenuList()->aboutToShow();
    for (QAction *A : Main->SmallMenuList()->actions()) {
        if (A->text() == QLatin1String("Export"))
            EXPECT_FALSE(A->isEnabled());
    }
}

TEST_F(MenuLayout, LeftPagesShowTheirEmptyStateUntilAWidgetIsPut)
{
    Open();
    auto *Details = Main->findChild<QToolButton *>("btnLeftPanelItemDetails");
    auto *Preview = Main->findChild<QToolButton *>("btnLeftPanelPreview");
    auto *Folders = Main->findChild<QToolButton *>("btnLeftPanelFolders");
    for (QToolButton *B : {Details, Preview, Folders})
        EXPECT_TRUE(B->isEnabled()) << B->objectName().toStdString();

    QSignalSpy Focused(Main.get(), &TQorvMain::FocusedItemChanged);
    Details->click();
    EXPECT_EQ(Main->CurrentLeftPanel()->objectName(), QStringLiteral("FileInfoPanel"));
    // Opening the page reports the focused item once, even though the list is empty.
    ASSERT_EQ(Focused.count(), 1);
    auto *Empty = Main->findChild<QLabel *>("FileInfoHostEmpty");
    ASSERT_TRUE(Empty);
    // The page holds the details panel; without a widget its empty state shows.
    EXPECT_FALSE(Empty->isVisible());
    // Passing null puts the empty state in place of the details panel.
    Main->SetDetailsWidget(nullptr);
    EXPECT_TRUE(Empty->isVisible());
    EXPECT_EQ(Empty->text(), QStringLiteral("Select a file to show details"));

    auto *Widget = new QLabel(QStringLiteral("details frame"));
    Main->SetDetailsWidget(Widget);
    EXPECT_TRUE(Widget->isVisible());
    EXPECT_FALSE(Empty->isVisible());

    // The focused item reaches the pages once the selection settles.
    QFile F(Dir.filePath("x.txt"));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.close();
    Main->AddFiles({Dir.filePath("x.txt")});
    Main->ItemsHelper()->SelectRows(0, 0, 0);
    Main->SelectionChanged();
    // The report comes with a delay after the selection changes, so the check polls; a single
    // comparison could still see the older report.
    QTRY_VERIFY(!Focused.isEmpty() && Focused.last().at(0).value<TRenInfo *>() == Main->CurrentList()->GetItem(0));

    Preview->click();
    EXPECT_EQ(Main->CurrentLeftPanel()->objectName(), QStringLiteral("PreviewPanel"));
    EXPECT_FALSE(Main->findChild<QLabel *>("PreviewHostEmpty")->isVisible());
    EXPECT_EQ(Focused.last().at(0).value<TRenInfo *>(), Main->CurrentList()->GetItem(0));

    // Removed by the Delete key's path: the pages hear of it at once.
    Main->ItemsHelper()->RemoveSelected();
    EXPECT_EQ(Main->CurrentList()->Count(), 0);
    // There is no waiting here: the null pointer has to arrive with the removal, so that a page
    // does not go on using an item that left the list.
    EXPECT_EQ(Focused.last().at(0).value<TRenInfo *>(), nullptr);
}

TEST_F(MenuLayout, FolderTreeAddsTheSelectedFolder)
{
    QDir().mkpath(Dir.filePath("photos"));
    QFile F(Dir.filePath("photos/one.jpg"));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.close();
    Config().MainFolderPanelPath = Dir.filePath("photos/gone/deeper");  // climbs to what exists
    Open();
    Main->findChild<QToolButton *>("btnLeftPanelFolders")->click();
    auto *Tree = Main->findChild<QTreeView *>("treeAddFolderTree");
    auto *Model = qobject_cast<QFileSystemModel *>(Tree->model());
    ASSERT_TRUE(Tree && Model);
    // QFileSystemModel reads folders in the background, so the current index is polled. From
    // photos/gone/deeper two steps up lead to photos.
    QTRY_COMPARE(Model->filePath(Tree->currentIndex()), Dir.filePath("photos"));
    // The panel reports selected rows, and a current index need not be selected.
    Tree->selectionModel()->select(
        Tree->currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(Main->FolderPanelSelection(), QStringList {Dir.filePath("photos")});

    TModalWatcher Watcher;
    // The dialog is accepted with the values it opens with.
    Watcher.OnDialog = [](QWidget *Modal) { qobject_cast<QDialog *>(Modal)->accept(); };
    Main->findChild<QToolButton *>("mniFolderPanelAddSelected")->click();
    QTRY_COMPARE(Main->CurrentList()->Count(), 1);
    // The list gets the file inside the folder, not the folder itself.
    EXPECT_EQ(Main->CurrentList()->GetItem(0)->Filename(), Dir.filePath("photos/one.jpg"));
}
