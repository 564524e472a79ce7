// The command bar's place and size, its folded form (the small menus), and
// the left panel's four pages: methods, item details, folder tree, preview.

#include "core/LangTranslator.h"
#include "core/RenInfo.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/ItemsListHelper.h"
#include "ui/main/MainU.h"
#include "ui/main/NotYetAvailable.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Takes the English text as UTF-8 and has TLangTranslator look it up at the moment of the call.
// Tables can therefore hold plain English literals, as the list of moves in BuildSmallMenus does,
// and pass them through here when the action is made.
QString Tr(const char *English)
{
    return TLangTranslator::Text(QString::fromUtf8(English));
}

// Command-bar controls are this tall in the "normal" design.
constexpr int DesignControlHeight = 30;

// The row layout of a command group (title, then the row).
QHBoxLayout *GroupRow(QWidget *Group)
{
    auto *V = qobject_cast<QVBoxLayout *>(Group->layout());
    // Item 0 is the title and item 1 the row. A group without a vertical layout, or with fewer
    // than two items, gives null, and so does one whose second item is a widget and not a layout,
    // so callers have to test the result.
    if (!V || V->count() < 2)
        return nullptr;
    return qobject_cast<QHBoxLayout *>(V->itemAt(1)->layout());
}

// A page of the left panel: its place below the title, with an empty state.
QWidget *MakeHost(QWidget *Page, const QString &Name, const QString &EmptyText, QLabel **Empty)
{
    auto *V = qobject_cast<QVBoxLayout *>(Page->layout());
    // The place held a stretch after the title; the host takes the room now.
    if (V && V->count() > 1)
        delete V->takeAt(V->count() - 1);
    // The host keeps its own layout apart from the page title, so PutIntoHost can swap the content
    // without touching the page. Its label is named after it: PreviewHost gets PreviewHostEmpty.
    auto *Host = new QWidget(Page);
    Host->setObjectName(Name);
    auto *HL = new QVBoxLayout(Host);
    HL->setContentsMargins(0, 0, 0, 0);
    *Empty = new QLabel(EmptyText, Host);
    (*Empty)->setObjectName(Name + QStringLiteral("Empty"));
    (*Empty)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    (*Empty)->setWordWrap(true);
    (*Empty)->setContentsMargins(8, 40, 8, 8);
    (*Empty)->setEnabled(false);
    HL->addWidget(*Empty, 1);
    V->addWidget(Host, 1);
    return Host;
}

// Swaps the content of a host made by MakeHost. Current is a reference to the window's member, so
// the member follows the swap. The host becomes the parent, and so the owner, of Widget; a null
// Widget empties the host and brings the label back.
void PutIntoHost(QWidget *Host, QLabel *Empty, QWidget *&Current, QWidget *Widget)
{
    // Setting the same widget again must stop here, or the lines below would schedule the deletion
    // of the very widget they go on to show.
    if (Current == Widget)
        return;
    if (Current) {
        // Hidden at once so that it takes no more room in the layout, but deleted later, from the
        // event loop, because this call may come from a signal of the old widget itself.
        Current->hide();
        Current->deleteLater();
    }
    Current = Widget;
    if (Widget) {
        Widget->setParent(Host);
        Host->layout()->addWidget(Widget);
        // Changing the parent hides a widget, so it has to be shown again explicitly.
        Widget->show();
    }
    Empty->setVisible(!Widget);
}

}  // namespace

// ------------------------------------------------------------ side pages

void TQorvMain::BuildSidePages()
{
    // MakeHost also hands back the empty-state label through its last argument; SetDetailsWidget
    // and SetPreviewWidget later need both the host and that label.
    FDetailsHost = MakeHost(
        FileInfoPanel, QStringLiteral("FileInfoHost"), Tr("Select a file to show details"), &lblDetailsEmpty);
    FPreviewHost = MakeHost(PreviewPanel, QStringLiteral("PreviewHost"), Tr("No preview available"), &lblPreviewEmpty);

    // Folder panel: tool buttons, then the tree.
    auto *V = qobject_cast<QVBoxLayout *>(pnlFolderPanel->layout());
    if (V->count() > 1)
        delete V->takeAt(V->count() - 1);
    auto *Bar = new QWidget(pnlFolderPanel);
    auto *BL = new QHBoxLayout(Bar);
    BL->setContentsMargins(2, 2, 2, 2);
    BL->setSpacing(2);
    // Makes one flat button and appends it to the bar's row, so the order of the calls is the
    // order on screen. The caption doubles as the tool tip.
    auto Button = [&](const QString &Name, const QString &Caption, QStyle::StandardPixmap Icon) {
        auto *B = new QToolButton(Bar);
        B->setObjectName(Name);
        B->setText(Caption);
        B->setToolTip(Caption);
        B->setIcon(style()->standardIcon(Icon));
        B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        B->setAutoRaise(true);
        BL->addWidget(B);
        return B;
    };
    mniFolderPanelAddSelected
        = Button(QStringLiteral("mniFolderPanelAddSelected"), Tr("Add selected"), QStyle::SP_FileDialogNewFolder);
    mniFolderPanelShowFiles = Button(QStringLiteral("mniFolderPanelShowFiles"), Tr("Show files"), QStyle::SP_FileIcon);
    // Checkable, because the button itself holds the setting: mniFolderPanelShowFilesClick and
    // StoreFolderPanel read its checked state.
    mniFolderPanelShowFiles->setCheckable(true);
    mniFolderPanelRefresh = Button(QStringLiteral("mniFolderPanelRefresh"), Tr("Refresh"), QStyle::SP_BrowserReload);
    BL->addStretch(1);
    V->addWidget(Bar);

    treeAddFolderTree = new QTreeView(pnlFolderPanel);
    treeAddFolderTree->setObjectName(QStringLiteral("treeAddFolderTree"));
    treeAddFolderTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A double click adds the selection, so it must not open a name editor in the tree.
    treeAddFolderTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeAddFolderTree->setHeaderHidden(true);
    treeAddFolderTree->setContextMenuPolicy(Qt::CustomContextMenu);
    treeAddFolderTree->setUniformRowHeights(true);
    V->addWidget(treeAddFolderTree, 1);
    // Has to come after the tree and the Show files button exist, since it uses both. With no
    // model yet, FolderPanelSelection returns an empty list and nothing is selected afterwards.
    mniFolderPanelRefreshClick();  // builds the model

    pmFolderPanel = new QMenu(this);
    pmFolderPanel->setObjectName(QStringLiteral("pmFolderPanel"));
    QAction *Add = pmFolderPanel->addAction(Tr("Add selected"));
    connect(Add, &QAction::triggered, this, &TQorvMain::mniFolderPanelAddSelectedClick);
    connect(treeAddFolderTree, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &At) { pmFolderPanel->popup(treeAddFolderTree->viewport()->mapToGlobal(At)); });
    // The clicked index is dropped: a double click runs the same handler as the button and the
    // context menu.
    connect(treeAddFolderTree, &QTreeView::doubleClicked, this, [this] { mniFolderPanelAddSelectedClick(); });
    connect(mniFolderPanelAddSelected, &QToolButton::clicked, this, &TQorvMain::mniFolderPanelAddSelectedClick);
    // A checkable button changes its state before it emits clicked, so the handler already reads
    // the new state.
    connect(mniFolderPanelShowFiles, &QToolButton::clicked, this, &TQorvMain::mniFolderPanelShowFilesClick);
    connect(mniFolderPanelRefresh, &QToolButton::clicked, this, &TQorvMain::mniFolderPanelRefreshClick);
    // A moved splitter changes the list area's width as a resize does.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { AutoPlaceMenu(); });
}

void TQorvMain::WatchItemRemovals()
{
    // An item leaves the list before the grid learns of it; the pages must
    // never keep (or compare against) a freed item until the next focus.
    connect(
        FItemsHelper->Model(), &QAbstractItemModel::rowsRemoved, this, [this] { emit FocusedItemChanged(nullptr); });
    // A reset drops rows without rowsRemoved, so it needs its own connection. In both cases the
    // null tells the listeners to let go of the item they hold.
    connect(FItemsHelper->Model(), &QAbstractItemModel::modelReset, this, [this] { emit FocusedItemChanged(nullptr); });
}

void TQorvMain::SetDetailsWidget(QWidget *Widget)
{
    PutIntoHost(FDetailsHost, lblDetailsEmpty, FDetailsWidget, Widget);
}
void TQorvMain::SetPreviewWidget(QWidget *Widget)
{
    PutIntoHost(FPreviewHost, lblPreviewEmpty, FPreviewWidget, Widget);
}

QWidget *TQorvMain::CurrentLeftPanel() const
{
    return pnlLeftStack ? pnlLeftStack->currentWidget() : nullptr;
}

TRenInfo *TQorvMain::FocusedItem() const
{
    // Null before the list helper exists as well as when the helper reports no focused item.
    return FItemsHelper ? FItemsHelper->FocusedItem() : nullptr;
}

QStringList TQorvMain::FolderPanelSelection() const
{
    QStringList Paths;
    if (!treeAddFolderTree || !FFolderModel)
        return Paths;
    // The selection model is asked for on each call and never kept, because
    // mniFolderPanelRefreshClick gives the tree a new model and with it a new selection model.
    // Column 0 yields one index per selected row.
    for (const QModelIndex &I : treeAddFolderTree->selectionModel()->selectedRows(0)) {
        const QString P = FFolderModel->filePath(I);
        if (!P.isEmpty() && !Paths.contains(P))
            Paths << P;
    }
    return Paths;
}

void TQorvMain::SelectFolderPanelPath(const QString &Path)
{
    if (!FFolderModel || Path.isEmpty())
        return;
    // The nearest existing folder, at most 9 levels up.
    QString P = QDir::cleanPath(Path);
    // Climbs one parent per round until something exists. With /a/b/c where only /a is left, it
    // tries /a/b, then stops at /a. At the root absolutePath returns the root again, so the
    // counter is what ends the loop if nothing is found.
    for (int Up = 0; Up <= 9 && !QFileInfo(P).exists(); ++Up)
        P = QFileInfo(P).absolutePath();
    if (!QFileInfo(P).exists())
        return;
    const QModelIndex Index = FFolderModel->index(P);
    if (!Index.isValid())
        return;
    treeAddFolderTree->setCurrentIndex(Index);
    treeAddFolderTree->scrollTo(Index);
}

void TQorvMain::mniFolderPanelShowFilesClick()
{
    if (!FFolderModel)
        return;
    // The filter is built anew each time, so clearing the button removes the files again without
    // having to undo a flag.
    QDir::Filters F = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
    if (mniFolderPanelShowFiles->isChecked())
        F |= QDir::Files;
    FFolderModel->setFilter(F);
}

void TQorvMain::mniFolderPanelRefreshClick()
{
    // A new model reads the disk again; the selection is carried over.
    const QStringList Selected = FolderPanelSelection();
    // The old model stays alive until the tree has switched to the new one; deleted earlier, it
    // would be taken from under the view. The selected paths are read before this point because
    // they come from the old model.
    auto *Old = FFolderModel;
    FFolderModel = new QFileSystemModel(this);
    FFolderModel->setReadOnly(true);
    FFolderModel->setResolveSymlinks(false);
    // Sets the filter on whatever FFolderModel points to, so it must follow the assignment above.
    // Called before setRootPath, it lets the model start with the right filter.
    mniFolderPanelShowFilesClick();
    FFolderModel->setRootPath(QStringLiteral("/"));
    treeAddFolderTree->setModel(FFolderModel);
    // Leaves just the name column. The columns come from the model, so they can be hidden only
    // after setModel.
    for (int C = 1; C < FFolderModel->columnCount(); ++C)
        treeAddFolderTree->hideColumn(C);
    delete Old;
    // Of several selected paths just the first is selected again, and if it has gone from disk,
    // its nearest existing parent.
    if (!Selected.isEmpty())
        SelectFolderPanelPath(Selected.first());
}

void TQorvMain::RestoreFolderPanel()
{
    if (!treeAddFolderTree)
        return;
    // setChecked does not emit clicked, so the handler is called by hand to bring the filter in
    // line. This comes before the selection, so a stored path is looked up under the filter that
    // will stay in force.
    mniFolderPanelShowFiles->setChecked(Config().MainFolderPanelShowFiles);
    mniFolderPanelShowFilesClick();
    // The home folder until a folder has been chosen once.
    SelectFolderPanelPath(Config().MainFolderPanelPath.isEmpty() ? QDir::homePath() : Config().MainFolderPanelPath);
}

void TQorvMain::StoreFolderPanel()
{
    if (!treeAddFolderTree || !FFolderModel)
        return;
    // Stored before the path is worked out, so this setting is kept even when there is no path to
    // store.
    Config().MainFolderPanelShowFiles = mniFolderPanelShowFiles->isChecked();
    QString P;
    const QStringList Selected = FolderPanelSelection();
    if (!Selected.isEmpty())
        P = Selected.first();
    else if (treeAddFolderTree->currentIndex().isValid())
        P = FFolderModel->filePath(treeAddFolderTree->currentIndex());
    // With neither a selection nor a current row, the path stored earlier stays as it is.
    if (P.isEmpty())
        return;
    // With files shown, the selection can be a file; its folder is stored instead. Selecting
    // /home/u/a.txt stores /home/u.
    if (QFileInfo(P).isFile())
        P = QFileInfo(P).absolutePath();
    Config().MainFolderPanelPath = P;
}

// ------------------------------------------------------------ command bar

bool TQorvMain::MenuAtTop() const
{
    // The place is read from the parent widget, not from a flag, so it cannot drift from the real
    // layout. False also covers a bar that does not exist yet.
    return pnlListMenu && pnlListMenu->parentWidget() == Panel2;
}

void TQorvMain::MoveMenuTo(bool Top)
{
    // Nothing to do when the bar is already there. This also lets ApplyMenuLayout and
    // AutoPlaceMenu, which a resize runs again and again, call this freely.
    if (Top == MenuAtTop())
        return;
    auto *Outer = qobject_cast<QVBoxLayout *>(Panel2->layout());
    if (Top) {
        Panel3Layout->removeWidget(pnlListMenu);
        Outer->insertWidget(0, pnlListMenu);
    } else {
        Outer->removeWidget(pnlListMenu);
        Panel3Layout->insertWidget(0, pnlListMenu);
    }
    // Moving into the other panel's layout changes the parent, which can leave the bar hidden.
    pnlListMenu->show();
}

void TQorvMain::ApplyMenuLayout()
{
    // Must come first: the folded bar and the group titles used below are created there.
    if (!FSmallMenusBuilt)
        BuildSmallMenus();
    // Other values than "top" and "list" leave the bar where it is for now; AutoPlaceMenu at the
    // end then decides by width. For these two values AutoPlaceMenu returns without moving
    // anything.
    const QString Position = Config().MainMenuPosition;
    if (Position == QLatin1String("top"))
        MoveMenuTo(true);
    else if (Position == QLatin1String("list"))
        MoveMenuTo(false);

    const QString Sizing = Config().MainMenuSizing;
    if (Sizing != QLatin1String("supercompact")) {
        // FMenuScale holds the last factor, not the total: above 1 means normal height, below 1
        // compact. The tests make sure that repeated calls do not shrink or grow the controls
        // again. A height of 30 goes to 27 with 0.9, and 27 * 1.111 = 29.997 rounds back to 30.
        pnlSmallMenu->hide();
        pnlListMenuScroll->show();
        if (Sizing == QLatin1String("compact") && FMenuScale > 1)
            ScaleMenu(0.9);
        else if (Sizing == QLatin1String("normal") && FMenuScale < 1)
            ScaleMenu(1.111);
        // ScaleMenu does this too, but it runs just on a change of size; a changed group-names
        // setting has to take effect without one.
        ApplyGroupCaptions();
    } else {
        pnlListMenuScroll->hide();
        pnlSmallMenu->show();
    }
    AutoPlaceMenu();
}

void TQorvMain::ScaleMenu(double Factor)
{
    // Covers buttons, edits and combo boxes at any depth; other widgets keep their height.
    for (QWidget *W : pnlListMenuScrollBox->findChildren<QWidget *>()) {
        if (!qobject_cast<QToolButton *>(W) && !qobject_cast<QLineEdit *>(W) && !qobject_cast<QComboBox *>(W))
            continue;
        if (qobject_cast<QLineEdit *>(W) && qobject_cast<QComboBox *>(W->parentWidget()))
            continue;  // the edit part of a combo box follows its box
        // The first scaling starts from the design height.
        const int Height = W->property("menuHeight").isValid() ? W->property("menuHeight").toInt()
                                                               : TAppGuiHelper::ScaleForDpi(DesignControlHeight);
        const int Scaled = int(std::lround(Height * Factor));
        // The scaled height is kept on the control, so the next factor applies to this value and
        // not to the design height. A control added later has no such property and starts from the
        // design height.
        W->setProperty("menuHeight", Scaled);
        W->setFixedHeight(Scaled);
    }
    FMenuScale = Factor;
    ApplyGroupCaptions();
}

void TQorvMain::ApplyGroupCaptions()
{
    const bool Show = Config().MainMenuGroupNames;
    for (QLabel *L : FGroupTitles)
        L->setVisible(Show && !L->text().isEmpty());
    // Recalculates the layout at once instead of at the next event, so the sizes reflect the
    // titles just shown or hidden when the bar's height is updated.
    pnlListMenuScrollBox->layout()->activate();
    UpdateCommandBarHeight();
}

void TQorvMain::AutoPlaceMenu()
{
    // A resize can arrive while the window is still being built, before these exist.
    if (!pnlListMenu || !Panel3)
        return;
    const QString Position = Config().MainMenuPosition;
    if (Position == QLatin1String("top") || Position == QLatin1String("list"))
        return;
    int Needed = 0;
    if (Config().MainMenuSizing == QLatin1String("supercompact")) {
        // The folded bar is asked for 30 percent more than its hint: a toolbar hint of 300 needs
        // 390.
        Needed = int(std::lround(pnlSmallMenuToolbar->sizeHint().width() * 1.3));
    } else {
        // The groups side by side up to the Tools group, then Help and a margin.
        for (QWidget *G : FCommandGroups)
            Needed += G->sizeHint().width() + 6;
        Needed += 15;
    }
    // Panel3 is measured whichever panel holds the bar. Groups of 200, 150 and 100 need 450 + 3 *
    // 6 + 15 = 483: at 482 the bar goes to the top, at 483 it returns to the list, as an exact fit
    // counts as enough.
    const int Available = Panel3->width();
    if (Available < Needed && !MenuAtTop())
        MoveMenuTo(true);
    else if (Available >= Needed && MenuAtTop())
        MoveMenuTo(false);
}

void TQorvMain::resizeEvent(QResizeEvent *Event)
{
    QMainWindow::resizeEvent(Event);
    AutoPlaceMenu();
}

void TQorvMain::imgSmallMenuCollapseClick()
{
    Config().SetMenuSizing(QStringLiteral("supercompact"));
    ApplyMenuLayout();
}

void TQorvMain::imgSmallMenuExpandClick()
{
    // Without a sizing to go back to, the bar stays folded.
    if (Config().MainMenuSizing2.isEmpty())
        return;
    Config().SetMenuSizing(Config().MainMenuSizing2);
    ApplyMenuLayout();
}

// Brings the small menus in line with the buttons and settings they mirror. It runs each time one
// of these menus is about to open, so changes in between need no extra call.
void TQorvMain::UpdateSmallMenuStates()
{
    for (QMenu *M : {PopupSmallMenuAdd, PopupSmallMenuList, PopupSmallMenuOptions, PopupSmallMenuTools})
        for (QAction *A : M->actions()) {
            // Separators and the pair, Auto test and Refresh actions carry no source button; they
            // are skipped here, and those actions are set below.
            auto *Source = qobject_cast<QToolButton *>(A->property("sourceButton").value<QObject *>());
            if (!Source)
                continue;
            TNotYetAvailable::SetEnabled(A, Source->isEnabled());
            // isHidden looks at the button's own flag. isVisible would be false for every button
            // while the full bar is folded away, and the menus would come up empty.
            A->setVisible(!Source->isHidden());
        }
    const bool Pair = Config().RenamePairRename;
    // Each setting has two actions with the same text, one with a check icon, and exactly one of
    // the two is visible. Refresh is offered just while Auto test is off.
    FSmallPairOn->setVisible(Pair);
    FSmallPairOff->setVisible(!Pair);
    const bool Auto = AutoRefresh->isChecked();
    FSmallAutoOn->setVisible(Auto);
    FSmallAutoOff->setVisible(!Auto);
    FSmallRefresh->setVisible(!Auto);
}

void TQorvMain::BuildSmallMenus()
{
    if (FSmallMenusBuilt)
        return;
    FSmallMenusBuilt = true;
    // The design heights of the command-bar controls, which the sizings scale.
    ScaleMenu(1.0);
    // The call above leaves the factor at 1.0, which neither test in ApplyMenuLayout accepts. With
    // 1.111 the controls count as normal height, so a first "compact" does scale them.
    FMenuScale = 1.111;
    for (QWidget *G : FCommandGroups) {
        auto *V = qobject_cast<QVBoxLayout *>(G->layout());
        if (auto *Title = V ? qobject_cast<QLabel *>(V->itemAt(0)->widget()) : nullptr)
            FGroupTitles << Title;
    }

    // The collapse image beside Help.
    imgSmallMenuCollapse = new QToolButton(pnlMenuHelp);
    imgSmallMenuCollapse->setObjectName(QStringLiteral("imgSmallMenuCollapse"));
    imgSmallMenuCollapse->setArrowType(Qt::UpArrow);
    imgSmallMenuCollapse->setAutoRaise(true);
    imgSmallMenuCollapse->setToolTip(Tr("Collapse"));
    if (QHBoxLayout *Row = GroupRow(pnlMenuHelp))
        Row->addWidget(imgSmallMenuCollapse);
    connect(imgSmallMenuCollapse, &QToolButton::clicked, this, &TQorvMain::imgSmallMenuCollapseClick);

    pnlSmallMenu = new QWidget(pnlListMenu);
    pnlSmallMenu->setObjectName(QStringLiteral("pnlSmallMenu"));
    auto *SL = new QHBoxLayout(pnlSmallMenu);
    SL->setContentsMargins(0, 0, 0, 0);
    pnlSmallMenuToolbar = new QToolBar(pnlSmallMenu);
    pnlSmallMenuToolbar->setObjectName(QStringLiteral("pnlSmallMenuToolbar"));
    pnlSmallMenuToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SL->addWidget(pnlSmallMenuToolbar);
    SL->addStretch(1);
    imgSmallMenuExpand = new QToolButton(pnlSmallMenu);
    imgSmallMenuExpand->setObjectName(QStringLiteral("imgSmallMenuExpand"));
    imgSmallMenuExpand->setArrowType(Qt::DownArrow);
    imgSmallMenuExpand->setAutoRaise(true);
    imgSmallMenuExpand->setToolTip(Tr("Expand"));
    SL->addWidget(imgSmallMenuExpand);
    connect(imgSmallMenuExpand, &QToolButton::clicked, this, &TQorvMain::imgSmallMenuExpandClick);
    static_cast<QVBoxLayout *>(pnlListMenu->layout())->insertWidget(1, pnlSmallMenu);
    pnlSmallMenu->hide();

    auto MakeMenu = [this](const QString &Name) {
        // The window owns the menus; setMenu on a tool button does not take ownership.
        auto *M = new QMenu(this);
        M->setObjectName(Name);
        M->setToolTipsVisible(true);
        connect(M, &QMenu::aboutToShow, this, &TQorvMain::UpdateSmallMenuStates);
        return M;
    };
    PopupSmallMenuAdd = MakeMenu(QStringLiteral("PopupSmallMenuAdd"));
    PopupSmallMenuList = MakeMenu(QStringLiteral("PopupSmallMenuList"));
    PopupSmallMenuOptions = MakeMenu(QStringLiteral("PopupSmallMenuOptions"));
    PopupSmallMenuTools = MakeMenu(QStringLiteral("PopupSmallMenuTools"));

    auto AddTool = [this](const QString &Name, const QString &Caption, QMenu *Menu) {
        auto *B = new QToolButton(pnlSmallMenuToolbar);
        B->setObjectName(Name);
        B->setText(Caption);
        B->setAutoRaise(true);
        if (Menu) {
            B->setMenu(Menu);
            // The button has no action of its own, so a plain click opens the menu directly.
            B->setPopupMode(QToolButton::InstantPopup);
        }
        pnlSmallMenuToolbar->addWidget(B);
        return B;
    };
    AddTool(QStringLiteral("tbSmallMenuAdd"), Tr("Add"), PopupSmallMenuAdd);
    AddTool(QStringLiteral("tbSmallMenuList"), Tr("List"), PopupSmallMenuList);
    AddTool(QStringLiteral("tbSmallMenuOptions"), Tr("Options"), PopupSmallMenuOptions);
    // The rule dialog is not built: the button drops the rules down instead.
    auto *RuleMenu = MakeMenu(QStringLiteral("PopupSmallMenuRule"));
    // Filled anew at every opening, so entries and check mark follow the combo box. The index each
    // action captures therefore matches the items as they were when the menu opened.
    connect(RuleMenu, &QMenu::aboutToShow, this, [this, RuleMenu] {
        RuleMenu->clear();
        for (int I = 0; I < mnNameCollisionRule->count(); ++I) {
            QAction *A = RuleMenu->addAction(mnNameCollisionRule->itemText(I));
            A->setCheckable(true);
            A->setChecked(I == mnNameCollisionRule->currentIndex());
            // Goes through the combo box, which stays the one place that holds the chosen rule.
            connect(A, &QAction::triggered, this, [this, I] { mnNameCollisionRule->setCurrentIndex(I); });
        }
    });
    AddTool(QStringLiteral("tbSmallMenuNameCollision"), Tr("Name collision rule"), RuleMenu);
    AddTool(QStringLiteral("tbSmallMenuTools"), Tr("Tools"), PopupSmallMenuTools);
    // This menu and the Help menu are shared with other places and not made here, so they have to
    // exist before this call.
    AddTool(QStringLiteral("tbSmallMenuImport"), Tr("Import"), PopupImport);
    auto *HelpTool = AddTool(QStringLiteral("tbSmallMenuHelp"), btnHelp->text(), PopupHelp);
    Q_UNUSED(HelpTool);

    // Copies of the group buttons, in the groups' order.
    const QList<std::pair<QWidget *, QMenu *>> Pairs
        = {{pnlMenuAdd, PopupSmallMenuAdd}, {pnlMenuList, PopupSmallMenuList}, {pnlMenuOptions, PopupSmallMenuOptions},
            {pnlMenuTools, PopupSmallMenuTools}};
    for (const auto &[Group, Menu] : Pairs) {
        // Direct children only, which leaves out buttons that belong to a control nested in the
        // group.
        for (QToolButton *B : Group->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Buttons without text would give blank entries, and the three named ones get their
            // own actions below. The menus are filled once, so a button hidden at this moment gets
            // no entry from this loop even if it is shown later.
            if (B->text().isEmpty() || B->isHidden() || B == mniPairRenaming || B == AutoRefresh || B == mniTestNames)
                continue;
            QAction *A = Menu->addAction(B->icon(), B->text());
            A->setObjectName(B->objectName());
            // UpdateSmallMenuStates finds the button through this property. It is stored as
            // QObject * because it is read back as that type.
            A->setProperty("sourceButton", QVariant::fromValue<QObject *>(B));
            // The action clicks the real button, so the button's own connections do the work. A
            // disabled button ignores the click, and a checkable one toggles as usual.
            connect(A, &QAction::triggered, B, &QToolButton::click);
            if (B == mniAddFiles)
                FSmallAddFiles = A;
            if (B == mniGPSValues)
                FSmallGpsValues = A;
        }
    }
    // Options: pair renaming and Auto test in their two states, and Refresh.
    const QIcon On = style()->standardIcon(QStyle::SP_DialogApplyButton);
    FSmallPairOn = PopupSmallMenuOptions->addAction(On, mniPairRenaming->text());
    FSmallPairOff = PopupSmallMenuOptions->addAction(mniPairRenaming->text());
    FSmallAutoOn = PopupSmallMenuOptions->addAction(On, AutoRefresh->text());
    FSmallAutoOff = PopupSmallMenuOptions->addAction(AutoRefresh->text());
    FSmallAutoOff->setVisible(false);
    FSmallRefresh = PopupSmallMenuOptions->addAction(mniTestNames->icon(), mniTestNames->text());
    FSmallRefresh->setObjectName(QStringLiteral("mniSmallRefresh"));
    FSmallRefresh->setVisible(!mniTestNames->isHidden());
    // Both states call the same handler; which of them is seen is settled by
    // UpdateSmallMenuStates.
    for (QAction *A : {FSmallPairOn, FSmallPairOff})
        connect(A, &QAction::triggered, this, &TQorvMain::mniPairRenamingClick);
    for (QAction *A : {FSmallAutoOn, FSmallAutoOff})
        connect(A, &QAction::triggered, AutoRefresh, &QToolButton::click);
    connect(FSmallRefresh, &QAction::triggered, this, &TQorvMain::mniTestNamesClick);
    // Cleared only now, because the Refresh action above copies this text. Moved up, this line
    // would leave that menu entry blank.
    mniTestNames->setText(QString());
    mniTestNames->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // List: the four moves.
    PopupSmallMenuList->addSeparator();
    const QList<std::pair<QToolButton *, const char *>> Moves = {
        {mniListTop, "Move Top"}, {mniListUp, "Move Up"}, {mniListDown, "Move Down"}, {mniListBottom, "Move Bottom"}};
    for (const auto &[B, Caption] : Moves) {
        QAction *A = PopupSmallMenuList->addAction(B->icon(), Tr(Caption));
        // With the source button set, these entries follow the enabled and hidden state of the
        // move buttons just as the copied ones do.
        A->setProperty("sourceButton", QVariant::fromValue<QObject *>(B));
        connect(A, &QAction::triggered, B, &QToolButton::click);
        FSmallMoves << A;
    }
    // Gives the actions their first state, so they are right even before a menu has been opened.
    UpdateSmallMenuStates();
    // Comes last, when the buttons and actions created above are all in place under the window.
    TNotYetAvailable::Apply(this);
}
