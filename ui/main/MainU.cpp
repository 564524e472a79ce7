/*
 * Builds and runs the main window: it creates the controls, loads the settings, switches between
 * renaming files and folders, and saves everything when the window goes. One grid serves two
 * lists, and FFileMode, FCurrentList and the column set from CurrentColumns must change together,
 * which SetMode sees to. FormCreate sets things up in a fixed order, the first show event runs
 * FormShow, and command-line paths are taken in once the window is really on screen. The grid
 * driver reports back through callbacks that FormCreate sets and FormDestroy clears. Exceptions
 * that escape an event handler end in AppException.
 */
#include "ui/main/MainU.h"

#include "core/LangTranslator.h"
#include "core/RenInfo.h"
#include "core/StuffPaths.h"
#include "core/StuffSearch.h"
#include "core/VersionConvert.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/BatchMethod_OutputFolder.h"
#include "engine/MethodList.h"
#include "engine/NameCollisionRule.h"
#include "ui/dialogs/MethodUI.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/ItemsListHelper.h"
#include "ui/main/LocalReceiver.h"
#include "ui/main/NotYetAvailable.h"
#include "ui/helpers/column.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>

namespace {

// Set by FormCreate once the version check has passed. The destructor clears it only if it still
// points to the window being destroyed.
TQorvMain *GMainWindow = nullptr;
bool GShowingException = false;

// Window texts go through the catalogue's translation of their English text,
// remembered so a language switch can set them again.
QString Tr(const char *English)
{
    return TLangTranslator::Text(QString::fromUtf8(English));
}

// "4.13.0" -> 4130000
qint64 BuiltInVersionNumber()
{
    // A missing or non-numeric part counts as 0, so "4.13" gives 4130000 as well. The numbers keep
    // the order of the versions only while minor and patch stay below 100: a minor of 100 would
    // add 1000000, a full major step.
    const QStringList P = QString::fromLatin1(NIMBREL_VERSION).split(QLatin1Char('.'));
    const qint64 Major = P.value(0).toLongLong(), Minor = P.value(1).toLongLong(), Patch = P.value(2).toLongLong();
    return Major * 1000000 + Minor * 10000 + Patch * 100;
}

// The program title with its version: "4.13.0" -> "Nimbrel 4.13".
QString ProgramTitleWithVersion()
{
    const QStringList P = QString::fromLatin1(NIMBREL_VERSION).split(QLatin1Char('.'));
    return QStringLiteral("Nimbrel ") + P.value(0) + QLatin1Char('.') + P.value(1);
}

// SP_CustomBase serves as the "no icon" value and gives a text-only button. The caption is also
// the tool tip, so it can still be read when a caller switches the button to icon only; callers
// that pass an empty caption can set a tip afterwards.
QToolButton *MakeToolButton(QWidget *Parent, const QString &Name, const QString &Caption,
                            QStyle::StandardPixmap Icon = QStyle::SP_CustomBase)
{
    auto *B = new QToolButton(Parent);
    B->setObjectName(Name);
    B->setText(Caption);
    B->setToolTip(Caption);
    B->setAutoRaise(true);
    if (Icon != QStyle::SP_CustomBase) {
        B->setIcon(Parent->style()->standardIcon(Icon));
        B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        B->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    B->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return B;
}

// A titled group of the command bar; its buttons go into the returned row.
QWidget *MakeGroup(QWidget *Parent, const QString &Name, const QString &Caption, QHBoxLayout **Row,
                   QList<QLabel *> *Titles)
{
    // The caller must use G as the parent of the buttons it puts into the row. The title is
    // disabled just to draw it in the dimmed text colour.
    auto *G = new QFrame(Parent);
    G->setObjectName(Name);
    G->setFrameShape(QFrame::NoFrame);
    auto *V = new QVBoxLayout(G);
    V->setContentsMargins(4, 2, 4, 2);
    V->setSpacing(2);
    auto *Title = new QLabel(Caption, G);
    Title->setObjectName(Name + QStringLiteral("Title"));
    QFont F = Title->font();
    F.setPointSize(9);
    Title->setFont(F);
    Title->setEnabled(false);
    V->addWidget(Title);
    Titles->append(Title);
    *Row = new QHBoxLayout();
    (*Row)->setSpacing(1);
    // From here on the row belongs to the group's layout, so the pointer handed back stays valid
    // as long as the group lives and must not be deleted by the caller.
    V->addLayout(*Row);
    V->addStretch(1);
    return G;
}

// The label and its background are also added to the caller's lists, through which ApplySettings
// recolours the titles. The automatic background fill is needed for the palette's window colour to
// show.
QFrame *MakeTitle(QWidget *Parent, const QString &Caption, QList<QLabel *> &Labels, QList<QFrame *> &Shapes)
{
    auto *Shape = new QFrame(Parent);
    Shape->setAutoFillBackground(true);
    auto *L = new QHBoxLayout(Shape);
    L->setContentsMargins(6, 3, 6, 3);
    auto *Label = new QLabel(Caption, Shape);
    QFont F = Label->font();
    F.setBold(true);
    Label->setFont(F);
    L->addWidget(Label);
    Labels << Label;
    Shapes << Shape;
    return Shape;
}

// An empty place for a panel of later work.
QWidget *MakePlace(QWidget *Parent, const QString &Name, const QString &Title, QList<QLabel *> &Labels,
                   QList<QFrame *> &Shapes)
{
    auto *W = new QWidget(Parent);
    W->setObjectName(Name);
    auto *V = new QVBoxLayout(W);
    V->setContentsMargins(0, 0, 0, 0);
    V->setSpacing(0);
    V->addWidget(MakeTitle(W, Title, Labels, Shapes));
    V->addStretch(1);
    return W;
}

} // namespace

// ====================================================== application object

TQorvApplication::TQorvApplication(int &argc, char **argv) : QApplication(argc, argv) {}

// Qt does not support exceptions passing through its event loop, so they are caught around the
// delivery of each event. The event then counts as not handled, and the program goes on after the
// message.
bool TQorvApplication::notify(QObject *Receiver, QEvent *Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception &E) {
        TQorvMain::AppException(Receiver, QString::fromUtf8(E.what()));
    } catch (...) {
        TQorvMain::AppException(Receiver, QStringLiteral("Unknown exception"));
    }
    return false;
}

// The text goes to stderr first, so it is on record even when no box can be opened.
void TQorvMain::AppException(QObject *Sender, const QString &Message)
{
    Q_UNUSED(Sender);
    const QString Text = QStringLiteral("Error\n\n") + Message;
    std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
    // One box at a time: an exception raised while the box is up is only printed.
    if (GShowingException)
        return;
    // exec() runs its own event loop, in which timers and other handlers may throw again and come
    // back here. The flag has to be set before the loop starts and cleared after it ends.
    GShowingException = true;
    QMessageBox Box(QMessageBox::Critical, QStringLiteral("Nimbrel"), Text, QMessageBox::Ok,
                    QApplication::activeWindow());
    Box.setObjectName(QStringLiteral("AppExceptionBox"));
    Box.exec();
    GShowingException = false;
}

// ============================================================ the window

TQorvMain *TQorvMain::Instance() { return GMainWindow; }

TQorvMain::TQorvMain(const QStringList &Params, QWidget *Parent) : QMainWindow(Parent), FParams(Params)
{
    FormCreate();
}

// FormDestroy has its own guard, so it does no harm if it already ran. The script tools are
// released first, while the methods and lists still exist.
TQorvMain::~TQorvMain()
{
    ReleaseScriptTools();
    FormDestroy();
    if (GMainWindow == this)
        GMainWindow = nullptr;
}

// ConfigColumns takes "folders" as its flag, hence the negation. The result is the shared
// configuration set itself, not a copy, so callers that change it follow up with
// StoreConfigColumns.
TColumnList &TQorvMain::CurrentColumns() const { return ConfigColumns(!FFileMode); }

// The order matters: the lists come before the settings, because ApplySettings counts their items;
// the language comes before the controls; the controls come before the grid driver; and the
// settings come before everything that reads Config() for sizes, mode and folders.
void TQorvMain::FormCreate()
{
    // A version text that cannot be read gives 0 and fails here too, before anything of the window
    // is built.
    if (BuiltInVersionNumber() < 4000000)
        throw ENimbrelException("Wrong version format");
    GMainWindow = this;
    setObjectName(QStringLiteral("QorvMain"));
    setProperty("helpKeyword", QStringLiteral("gettingstarted"));
    setAcceptDrops(true);
    resize(1237, 772);
    setMinimumSize(878, 465);

    // The receiver of paths sent by other processes.
    FReceiver = new TLocalReceiver(this);
    FReceiver->SetHandler([this](const QStringList &Files, const QStringList &Folders) {
        ReceivePaths(Files, Folders);
    });
    // The result is not used: when another running copy already answers on the socket, this window
    // opens all the same, just without receiving paths.
    FReceiver->Start();

    FMenuScale = 1.111;
    FFileList = std::make_unique<TBatchList>();
    // Both lists live as long as the window. FCurrentList only points at one of them and owns
    // nothing.
    FFolderList = std::make_unique<TBatchList>();
    FCurrentList = FFileList.get();
    FFileMode = true;

    // The language first, so the controls are built in it.
    if (!Config().Language.isEmpty())
        TLang::SetLanguage(Config().Language);
    else if (Config().Loaded)
        ChooseLanguageAtStart();  // a stored empty language: the user chooses

    BuildForm();
    // The texts are captured while they are still plain. The " (F9)" on the start button is added
    // at the end of FormCreate, which is why RetranslateWindow has to add it again.
    FWindowTexts.Capture(this);

    FMethodList = new TMethodList();
    FMethodList->Container = pnlMethodList;
    connect(pnlMethodList, &TMethodContainer::TitleClicked, this, &TQorvMain::ExpandMethodFrame);
    connect(pnlMethodList, &TMethodContainer::DeleteClicked, this, &TQorvMain::DeleteMethodUI);
    connect(pnlMethodList, &TMethodContainer::MethodChanged, this, &TQorvMain::MethodChange);
    SetupScriptTools();

    // Keeps the window within 80% of the whole desktop, which may span several screens. With one
    // screen 1366 wide the limit is 1093, so the default width of 1237 is cut to that.
    if (QScreen *S = screen()) {
        const int Max = int(std::lround(S->virtualGeometry().width() * 0.8));
        if (width() > Max)
            resize(Max, height());
    }

    // The grid driver.
    FItemsHelper = std::make_unique<TItemsListHelper>();
    // The file set, matching FFileMode as set above. ApplySettings and SetMode later put in the
    // set of the mode in use.
    FItemsHelper->SetColumns(&ConfigColumns(false));
    FItemsHelper->SetGrid(lstItems);
    FItemsHelper->SetPopupMenus(PopupList, PopupColumns);
    FItemsHelper->OnCheckChanged = [this] { lstItemsCheckboxChanged(); };
    FItemsHelper->OnListChanged = [this] { ItemsChanged(); };
    FItemsHelper->OnColumnsEdited = [] { StoreConfigColumns(); };
    FItemsHelper->OnSelectionChanged = [this] { SelectionChanged(); };
    FItemsHelper->OnFilesDropped = [this](const QStringList &Names) {
        // Runs from the event loop, after the drag and drop has ended, because adding files may
        // open boxes and wait for answers.
        QTimer::singleShot(0, this, [this, Names] { FormDropFiles(Names); });
    };
    WatchItemRemovals();
    CreateItemPanels();

    setWindowTitle(ProgramTitleWithVersion());

    // Loads the configuration, so the values read from Config() below are the stored ones and not
    // the defaults.
    ImportPreviousVersion();   // ends with ApplySettings
    TAppGuiHelper::RestoreFormBounds(this);
    // FFileMode may already have the wanted value, but SetMode's test for an empty batch-mode box
    // still makes it run in full and fill that box.
    SetMode(!Config().MainFolderMode);

    FCollisionRule = new TNameCollisionRuleFail();
    FCollisionRuleManager = new TNameCollisionRuleManager();
    {
        // Filling the box changes its current index, which would call mnNameCollisionRuleChange as
        // if the user had picked a rule.
        const QSignalBlocker Block(mnNameCollisionRule);
        mnNameCollisionRule->clear();
        mnNameCollisionRule->addItems(FCollisionRuleManager->GetCaptions());
        // A rule that is not found gives a negative index; the first entry is taken then.
        mnNameCollisionRule->setCurrentIndex(qMax(0, FCollisionRuleManager->IndexOfRule(FCollisionRule)));
    }
    lblNameCollisionRuleSeparator->hide();
    mnuNameCollisionRuleSeparator->hide();
    lblNameCollisionRulePattern->hide();
    mnuNameCollisionRulePattern->hide();

    // The width is stored without the screen scaling, so it is scaled here and unscaled again in
    // FormDestroy. A stored width above 80% of the window falls back to 360: with a window of 1237
    // the limit is 990, so 1000 becomes 360.
    int Left = TAppGuiHelper::ScaleForDpi(Config().MainLeftPanelWidth);
    if (Left > int(std::lround(width() * 0.8)))
        Left = 360;
    Splitter1->setSizes({Left, qMax(1, width() - Left)});

    FItemsHelper->RebuildColumns();
    // An empty setting or a folder that no longer exists is replaced by the program's own methods
    // folder.
    if (Config().MainMethodsFolder.isEmpty() || !QFileInfo(Config().MainMethodsFolder).isDir())
        Config().MainMethodsFolder = GetAppPath(apBatchMethods);

    lblNoMethodsFound->setText(LangText("txtnomethods"));

    FOutputFolderMethod = new TBatchMethodOutputFolder();
    // There are no stored defaults on a first run. Defaults that cannot be read are only printed,
    // and the window still opens.
    if (const nlohmann::ordered_json *D = Config().GetMethodDefaults(FOutputFolderMethod->GetMethodId())) {
        try {
            FOutputFolderMethod->LoadFromJSON(*D);
        } catch (const std::exception &E) {
            std::fprintf(stderr, "%s\n", E.what());
        }
    }
    {
        // The text comes from the method itself, so edtOutputFolderChange must not treat it as
        // typed by the user.
        const QSignalBlocker Block(edtOutputFolder);
        edtOutputFolder->setText(FOutputFolderMethod->OutputFolder);
    }
    btnStartBatch->setText(btnStartBatch->text() + QStringLiteral(" (F9)"));
    TNotYetAvailable::Apply(this);
}

// A language change can arrive before the controls exist, since the language is set ahead of
// BuildForm. The start button's pointer stands for "the form is built".
void TQorvMain::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange && btnStartBatch)
        RetranslateWindow();
    QMainWindow::changeEvent(Event);
}

// The captured texts are put back in the new language first. The lines after that set the texts
// made of several parts or taken from a key, which would otherwise lose their extra part or stay
// in the old language.
void TQorvMain::RetranslateWindow()
{
    FWindowTexts.Apply();
    btnStartBatch->setText(Tr("Start batch") + QStringLiteral(" (F9)"));
    lblNoMethodsFound->setText(LangText("txtnomethods"));
    if (FCollisionRuleManager) {
        // The captions come from the catalogue; the choice stays.
        auto *Manager = new TNameCollisionRuleManager();
        // Separator and pattern are the user's input and are carried over before the old manager
        // is deleted. The rule object in FCollisionRule is not touched.
        Manager->Separator = FCollisionRuleManager->Separator;
        Manager->Pattern = FCollisionRuleManager->Pattern;
        delete FCollisionRuleManager;
        FCollisionRuleManager = Manager;
        // Emptying the box resets its index to -1, so the index is read first and put back at the
        // end. With the signals blocked, the rule-change handler sees none of this.
        const QSignalBlocker Block(mnNameCollisionRule);
        const int Index = mnNameCollisionRule->currentIndex();
        mnNameCollisionRule->clear();
        mnNameCollisionRule->addItems(FCollisionRuleManager->GetCaptions());
        mnNameCollisionRule->setCurrentIndex(Index);
    }
    UpdateModeCaptions();
    TNotYetAvailable::Apply(this);
}

// Creates the controls and connects them, leaving colours and most visibility to ApplySettings.
// The order of the addWidget calls on Panel3Layout is the order on screen from top to bottom:
// command bar, mode buttons, grid, errors, last result, help.
void TQorvMain::BuildForm()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *Outer = new QVBoxLayout(Panel2);
    Outer->setContentsMargins(0, 0, 0, 0);
    Outer->setSpacing(0);
    setCentralWidget(Panel2);

    Splitter1 = new QSplitter(Qt::Horizontal, Panel2);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Outer->addWidget(Splitter1, 1);

    BuildLeftPanel();

    Panel3 = new QWidget(Splitter1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3Layout = new QVBoxLayout(Panel3);
    Panel3Layout->setContentsMargins(0, 0, 0, 0);
    Panel3Layout->setSpacing(0);
    Splitter1->addWidget(Panel3);
    // When the window is resized, the right side takes the difference and the left panel keeps its
    // width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    BuildCommandBar();
    Panel3Layout->addWidget(pnlListMenu);

    // Mode buttons above the grid.
    pnlListTop = new QWidget(Panel3);
    pnlListTop->setObjectName(QStringLiteral("pnlListTop"));
    auto *Top = new QHBoxLayout(pnlListTop);
    Top->setContentsMargins(4, 4, 4, 0);
    Top->setSpacing(2);
    btnFileMode = new QPushButton(Tr("Rename Files"), pnlListTop);
    btnFileMode->setObjectName(QStringLiteral("btnFileMode"));
    btnFolderMode = new QPushButton(Tr("Rename Folders"), pnlListTop);
    btnFolderMode->setObjectName(QStringLiteral("btnFolderMode"));
    for (QPushButton *B : {btnFileMode, btnFolderMode}) {
        B->setCheckable(true);
        B->setFlat(true);
        // A click on a mode button leaves the keyboard focus where it was, for example in the
        // grid.
        B->setFocusPolicy(Qt::NoFocus);
        Top->addWidget(B, 0, Qt::AlignBottom);
    }
    Top->addStretch(1);
    connect(btnFileMode, &QPushButton::clicked, this, &TQorvMain::btnFileModeClick);
    connect(btnFolderMode, &QPushButton::clicked, this, &TQorvMain::btnFolderModeClick);
    Panel3Layout->addWidget(pnlListTop);

    lstItems = new QTableView(Panel3);
    lstItems->setObjectName(QStringLiteral("lstItems"));
    // The grid has the only stretch in this column, so it gets all spare height and shrinks when
    // one of the panels below it appears.
    Panel3Layout->addWidget(lstItems, 1);

    pnlErrors = new QWidget(Panel3);
    pnlErrors->setObjectName(QStringLiteral("pnlErrors"));
    // An empty layout, ready for content that is put in when the panel is needed; until then the
    // panel is hidden and takes no room.
    new QVBoxLayout(pnlErrors);
    pnlErrors->hide();
    Panel3Layout->addWidget(pnlErrors);
    pnlLastResult = new QWidget(Panel3);
    pnlLastResult->setObjectName(QStringLiteral("pnlLastResult"));
    new QVBoxLayout(pnlLastResult);
    pnlLastResult->hide();
    Panel3Layout->addWidget(pnlLastResult);

    pnlHelpGettingStarted = new QFrame(Panel3);
    pnlHelpGettingStarted->setObjectName(QStringLiteral("pnlHelpGettingStarted"));
    auto *Help = new QHBoxLayout(pnlHelpGettingStarted);
    Help->setContentsMargins(8, 6, 8, 6);
    btnHelpGettingStartedFiles = new QPushButton(Tr("Need help getting started?"), pnlHelpGettingStarted);
    btnHelpGettingStartedFiles->setObjectName(QStringLiteral("btnHelpGettingStartedFiles"));
    chkHelpGettingStartedFilesSkip = new QCheckBox(Tr("Don't show this again"), pnlHelpGettingStarted);
    chkHelpGettingStartedFilesSkip->setObjectName(QStringLiteral("chkHelpGettingStartedFilesSkip"));
    Help->addWidget(btnHelpGettingStartedFiles);
    Help->addSpacing(TAppGuiHelper::ScaleForDpi(16));
    Help->addWidget(chkHelpGettingStartedFilesSkip);
    Help->addStretch(1);
    connect(btnHelpGettingStartedFiles, &QPushButton::clicked, this,
            [] { TAppGuiHelper::OpenUserGuide(QStringLiteral("gettingstarted")); });
    // The setting has the opposite sense of the check box: checked means the panel is not shown at
    // the next start.
    connect(chkHelpGettingStartedFilesSkip, &QCheckBox::toggled, this, [this](bool On) {
        Config().MainHelpGettingStarted = !On;
        // Gone at once: a panel that stays after "Don't show this again" reads as ignored.
        if (On)
            pnlHelpGettingStarted->hide();
    });
    Panel3Layout->addWidget(pnlHelpGettingStarted);

    BuildStatusBar();
    Outer->addWidget(StatusBar);

    // Grid menus.
    PopupList = new QMenu(this);
    PopupList->setObjectName(QStringLiteral("PopupList"));
    auto *SortMenu = PopupList->addMenu(Tr("Sort by"));
    mniSortBy = SortMenu->addMenu(Tr("Column"));
    mniSortBy->setObjectName(QStringLiteral("mniSortBy"));
    // The list of columns may have changed since the menu was last open, so the "Column" submenu
    // is rebuilt each time.
    connect(PopupList, &QMenu::aboutToShow, this, &TQorvMain::mniSortByPopup);

    PopupColumns = new QMenu(this);
    PopupColumns->setObjectName(QStringLiteral("PopupColumns"));
    mniFitColumns = PopupColumns->addAction(Tr("Fit Columns"));
    // PopupColumnsPopup relies on this layout: it replaces what lies between the first separator
    // and the last entry. A new fixed entry belongs before this separator, and "More..." has to
    // stay last.
    PopupColumns->addSeparator();
    mniMoreColumns = PopupColumns->addAction(Tr("More..."));
    mniMoreColumns->setObjectName(QStringLiteral("mniMoreColumns"));
    connect(mniFitColumns, &QAction::triggered, this, &TQorvMain::mniFitColumnsClick);
    connect(mniMoreColumns, &QAction::triggered, this, &TQorvMain::mniMoreColumnsClick);
    connect(PopupColumns, &QMenu::aboutToShow, this, &TQorvMain::PopupColumnsPopup);

    PopupImport = new QMenu(this);
    PopupImport->setObjectName(QStringLiteral("PopupImport"));
    QAction *ImportFiles = PopupImport->addAction(Tr("Files from CSV"));
    ImportFiles->setObjectName(QStringLiteral("mniImportFilesCSV"));
    connect(ImportFiles, &QAction::triggered, this, &TQorvMain::mniImportFilesCSVFileClick);
    QAction *ImportData = PopupImport->addAction(Tr("Data from CSV"));
    ImportData->setObjectName(QStringLiteral("mniImportDataCSV"));
    connect(ImportData, &QAction::triggered, this, &TQorvMain::mniImportCsvDataClick);

    StartBatchTimer = new QTimer(this);
    StartBatchTimer->setObjectName(QStringLiteral("StartBatchTimer"));
    // Starting a running single-shot timer begins its interval anew, so several changes less than
    // 400 ms apart lead to one test run, after the last of them.
    StartBatchTimer->setSingleShot(true);
    StartBatchTimer->setInterval(400);
    connect(StartBatchTimer, &QTimer::timeout, this, &TQorvMain::StartBatchTimerTimer);
    FileInfoTimer = new QTimer(this);
    FileInfoTimer->setObjectName(QStringLiteral("FileInfoTimer"));
    FileInfoTimer->setSingleShot(true);
    FileInfoTimer->setInterval(200);
    connect(FileInfoTimer, &QTimer::timeout, this, &TQorvMain::FileInfoTimerTimer);

    // The shortcut goes to the same handler as the start button, so both ways of starting a batch
    // behave alike.
    auto *F9 = new QShortcut(QKeySequence(Qt::Key_F9), this);
    connect(F9, &QShortcut::activated, this, &TQorvMain::btnStartBatchClick);

    BuildSidePages();
    BuildHelpMenu();
    SetupWebControls();
    BuildListCommands();
    BuildSmallMenus();
}

// The left side is a stack of pages with a row of buttons below to choose one. The upgrade notice
// sits between them and stays hidden until ShowUpgradePanel.
void TQorvMain::BuildLeftPanel()
{
    pnlLeft = new QWidget(Splitter1);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->setMinimumWidth(TAppGuiHelper::ScaleForDpi(200));
    auto *V = new QVBoxLayout(pnlLeft);
    V->setContentsMargins(0, 0, 0, 0);
    V->setSpacing(0);
    Splitter1->addWidget(pnlLeft);

    pnlLeftStack = new QStackedWidget(pnlLeft);
    V->addWidget(pnlLeftStack, 1);

    // Methods: one panel per method; the method bar lands later.
    pnlMethodsOuter = new QWidget(pnlLeftStack);
    pnlMethodsOuter->setObjectName(QStringLiteral("pnlMethodsOuter"));
    auto *MV = new QVBoxLayout(pnlMethodsOuter);
    MV->setContentsMargins(0, 0, 0, 0);
    MV->setSpacing(0);
    MV->addWidget(MakeTitle(pnlMethodsOuter, Tr("Renaming methods"), FTitleLabels, FTitleShapes));
    pnlMethods = new QScrollArea(pnlMethodsOuter);
    pnlMethods->setObjectName(QStringLiteral("pnlMethods"));
    // The scroll area stretches the method container to its own width, so the method panels follow
    // the splitter and scroll only when they do not fit.
    pnlMethods->setWidgetResizable(true);
    pnlMethods->setFrameShape(QFrame::NoFrame);
    pnlMethodList = new TMethodContainer(pnlMethods);
    pnlMethodList->setObjectName(QStringLiteral("pnlMethodList"));
    lblNoMethodsFound = new QLabel(pnlMethodList);
    lblNoMethodsFound->setObjectName(QStringLiteral("lblNoMethodsFound"));
    lblNoMethodsFound->setAlignment(Qt::AlignCenter);
    lblNoMethodsFound->setWordWrap(true);
    lblNoMethodsFound->setContentsMargins(0, 40, 0, 0);
    // Handed to the container as its trailing widget rather than put into a layout here.
    // FormCreate and RetranslateWindow set its text.
    pnlMethodList->AddTrailingWidget(lblNoMethodsFound);
    pnlMethods->setWidget(pnlMethodList);
    MV->addWidget(pnlMethods, 1);
    pnlMethodsAdd = new QWidget(pnlMethodsOuter);
    pnlMethodsAdd->setObjectName(QStringLiteral("pnlMethodsAdd"));
    auto *AddL = new QHBoxLayout(pnlMethodsAdd);
    AddL->setContentsMargins(6, 4, 6, 4);
    AddL->addWidget(new QLabel(Tr("Add batch method"), pnlMethodsAdd));
    AddL->addStretch(1);
    MV->addWidget(pnlMethodsAdd);
    BuildMethodMenus();
    pnlLeftStack->addWidget(pnlMethodsOuter);

    // These pages get their title now, and the title joins the lists for recolouring. Their
    // content is added to them separately.
    FileInfoPanel = MakePlace(pnlLeftStack, QStringLiteral("FileInfoPanel"), Tr("Item details"), FTitleLabels,
                              FTitleShapes);
    PreviewPanel = MakePlace(pnlLeftStack, QStringLiteral("PreviewPanel"), Tr("Preview"), FTitleLabels, FTitleShapes);
    pnlFolderPanel = MakePlace(pnlLeftStack, QStringLiteral("pnlFolderPanel"), Tr("Add items"), FTitleLabels,
                               FTitleShapes);
    pnlLeftStack->addWidget(FileInfoPanel);
    pnlLeftStack->addWidget(PreviewPanel);
    pnlLeftStack->addWidget(pnlFolderPanel);

    pnlUpgrade = new QFrame(pnlLeft);
    pnlUpgrade->setObjectName(QStringLiteral("pnlUpgrade"));
    auto *UL = new QHBoxLayout(pnlUpgrade);
    lblUpgradeText = new QLabel(Tr("A new version of Nimbrel is available. "), pnlUpgrade);
    lblUpgradeNow = new QPushButton(Tr("Upgrade now!"), pnlUpgrade);
    lblUpgradeNow->setFlat(true);
    lblUpdateCloseBtn = new QPushButton(Tr("close"), pnlUpgrade);
    lblUpdateCloseBtn->setFlat(true);
    UL->addWidget(lblUpgradeText);
    UL->addWidget(lblUpgradeNow);
    UL->addStretch(1);
    UL->addWidget(lblUpdateCloseBtn);
    connect(lblUpgradeNow, &QPushButton::clicked, this, &TQorvMain::lblUpgradeNowClick);
    connect(lblUpdateCloseBtn, &QPushButton::clicked, this, &TQorvMain::lblUpdateCloseBtnClick);
    pnlUpgrade->hide();
    V->addWidget(pnlUpgrade);

    pnlLeftButtons = new QWidget(pnlLeft);
    pnlLeftButtons->setObjectName(QStringLiteral("pnlLeftButtons"));
    auto *BL = new QHBoxLayout(pnlLeftButtons);
    BL->setContentsMargins(2, 2, 2, 2);
    BL->setSpacing(2);
    auto *Group = new QButtonGroup(pnlLeftButtons);
    // Exactly one button stays pressed. The group sets the pressed look only; the page is changed
    // by the click handlers.
    Group->setExclusive(true);
    btnLeftPanelMethods = MakeToolButton(pnlLeftButtons, QStringLiteral("btnLeftPanelMethods"), Tr("Renaming methods"),
                                         QStyle::SP_FileDialogListView);
    btnLeftPanelItemDetails = MakeToolButton(pnlLeftButtons, QStringLiteral("btnLeftPanelItemDetails"), Tr("Item details"),
                                             QStyle::SP_FileDialogInfoView);
    btnLeftPanelFolders = MakeToolButton(pnlLeftButtons, QStringLiteral("btnLeftPanelFolders"), Tr("Folder panel"),
                                         QStyle::SP_DirIcon);
    btnLeftPanelPreview = MakeToolButton(pnlLeftButtons, QStringLiteral("btnLeftPanelPreview"), Tr("Preview"),
                                         QStyle::SP_FileDialogContentsView);
    for (QToolButton *B : {btnLeftPanelMethods, btnLeftPanelItemDetails, btnLeftPanelFolders, btnLeftPanelPreview}) {
        // The captions are not drawn but remain as tool tips, which MakeToolButton has set.
        B->setToolButtonStyle(Qt::ToolButtonIconOnly);
        B->setCheckable(true);
        Group->addButton(B);
        BL->addWidget(B);
    }
    BL->addStretch(1);
    // Setting the check from code sends no clicked signal. Button and page agree anyway, because
    // pnlMethodsOuter was the first page added and a stack shows its first page.
    btnLeftPanelMethods->setChecked(true);
    connect(btnLeftPanelMethods, &QToolButton::clicked, this, &TQorvMain::btnLeftPanelMethodsClick);
    connect(btnLeftPanelItemDetails, &QToolButton::clicked, this, &TQorvMain::btnLeftPanelItemDetailsClick);
    connect(btnLeftPanelFolders, &QToolButton::clicked, this, &TQorvMain::btnLeftPanelFoldersClick);
    connect(btnLeftPanelPreview, &QToolButton::clicked, this, &TQorvMain::btnLeftPanelPreviewClick);
    V->addWidget(pnlLeftButtons);
}

// Builds the batch options and the command groups. The groups are only collected here;
// ArrangeCommandGroups puts them into one or two lines, and eventFilter decides which when widths
// change.
void TQorvMain::BuildCommandBar()
{
    pnlListMenu = new QWidget(Panel3);
    pnlListMenu->setObjectName(QStringLiteral("pnlListMenu"));
    auto *V = new QVBoxLayout(pnlListMenu);
    V->setContentsMargins(4, 4, 4, 2);
    V->setSpacing(4);

    // Start button and batch options.
    pnlBatchMode = new QWidget(pnlListMenu);
    pnlBatchMode->setObjectName(QStringLiteral("pnlBatchMode"));
    pnlBatchModeLayout = new QHBoxLayout(pnlBatchMode);
    pnlBatchModeLayout->setContentsMargins(0, 0, 0, 0);
    pnlBatchModeLayout->setSpacing(TAppGuiHelper::ScaleForDpi(8));
    btnStartBatch = new QPushButton(Tr("Start batch"), pnlBatchMode);
    btnStartBatch->setObjectName(QStringLiteral("btnStartBatch"));
    btnStartBatch->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    QFont BoldFont = btnStartBatch->font();
    BoldFont.setBold(true);
    btnStartBatch->setFont(BoldFont);
    btnStartBatch->setMinimumHeight(TAppGuiHelper::ScaleForDpi(30));
    connect(btnStartBatch, &QPushButton::clicked, this, &TQorvMain::btnStartBatchClick);

    pnlBatchModeInner = new QWidget(pnlBatchMode);
    pnlBatchModeInner->setObjectName(QStringLiteral("pnlBatchModeInner"));
    auto *Inner = new QHBoxLayout(pnlBatchModeInner);
    Inner->setContentsMargins(0, 0, 0, 0);
    lblBatchMode = new QLabel(Tr("Batch mode:"), pnlBatchModeInner);
    cbBatchMode = new QComboBox(pnlBatchModeInner);
    cbBatchMode->setObjectName(QStringLiteral("cbBatchMode"));
    lblOutputFolder = new QLabel(Tr("Output folder:"), pnlBatchModeInner);
    edtOutputFolder = new QLineEdit(pnlBatchModeInner);
    edtOutputFolder->setObjectName(QStringLiteral("edtOutputFolder"));
    btnOutputFolderSelect = MakeToolButton(pnlBatchModeInner, QStringLiteral("btnOutputFolderSelect"), QString(),
                                           QStyle::SP_DirOpenIcon);
    btnOutputFolderSelect->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnOutputFolderTags = MakeToolButton(pnlBatchModeInner, QStringLiteral("btnOutputFolderTags"), QStringLiteral("<>"));
    btnOutputFolderPreset = MakeToolButton(pnlBatchModeInner, QStringLiteral("btnOutputFolderPreset"), QStringLiteral("..."));
    Inner->addWidget(lblBatchMode);
    Inner->addWidget(cbBatchMode);
    Inner->addSpacing(8);
    Inner->addWidget(lblOutputFolder);
    Inner->addWidget(edtOutputFolder, 1);
    Inner->addWidget(btnOutputFolderSelect);
    Inner->addWidget(btnOutputFolderTags);
    Inner->addWidget(btnOutputFolderPreset);
    Inner->addStretch(0);
    // These start hidden; UpdateModeCaptions shows them while the batch mode is move or copy, the
    // two modes that use an output folder.
    for (QWidget *W : std::initializer_list<QWidget *>{lblOutputFolder, edtOutputFolder, btnOutputFolderSelect,
                                                       btnOutputFolderTags, btnOutputFolderPreset})
        W->hide();
    // activated comes from the user's choice only, so refilling the box in SetMode does not run
    // cbBatchModeSelect.
    connect(cbBatchMode, qOverload<int>(&QComboBox::activated), this, &TQorvMain::cbBatchModeSelect);
    // textChanged also fires when code sets the text, so such code has to block the signals, as
    // FormCreate does.
    connect(edtOutputFolder, &QLineEdit::textChanged, this, &TQorvMain::edtOutputFolderChange);
    connect(btnOutputFolderSelect, &QToolButton::clicked, this, &TQorvMain::btnOutputFolderSelectClick);
    connect(btnOutputFolderTags, &QToolButton::clicked, this, &TQorvMain::btnOutputFolderTagsClick);
    connect(btnOutputFolderPreset, &QToolButton::clicked, this, &TQorvMain::btnOutputFolderPresetClick);
    // A first arrangement; ApplySettings takes both widgets out and puts them back in the order
    // the settings ask for.
    pnlBatchModeLayout->addWidget(pnlBatchModeInner, 1);
    pnlBatchModeLayout->addWidget(btnStartBatch);
    V->addWidget(pnlBatchMode);

    // Command groups.
    // The groups scroll sideways when the list area is narrower than they are.
    auto *Scroll = new QScrollArea(pnlListMenu);
    Scroll->setObjectName(QStringLiteral("pnlListMenuScroll"));
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setWidgetResizable(true);
    Scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pnlListMenuScrollBox = new QWidget(Scroll);
    pnlListMenuScrollBox->setObjectName(QStringLiteral("pnlListMenuScrollBox"));
    auto *Lines = new QVBoxLayout(pnlListMenuScrollBox);
    Lines->setContentsMargins(0, 0, 0, 0);
    Lines->setSpacing(2);
    // Both lines exist from the start. With one line in use the second is simply empty, so
    // ArrangeCommandGroups never has to create or delete a layout.
    for (QHBoxLayout **Line : {&FCommandLine1, &FCommandLine2}) {
        *Line = new QHBoxLayout();
        (*Line)->setContentsMargins(0, 0, 0, 0);
        (*Line)->setSpacing(6);
        Lines->addLayout(*Line);
    }
    // MakeGroup points Row at the new group's row each time, so a button has to be added before
    // the next group is made.
    QHBoxLayout *Row = nullptr;
    QList<QLabel *> GroupTitles;

    pnlMenuAdd = MakeGroup(pnlListMenuScrollBox, QStringLiteral("pnlMenuAdd"), Tr("Add"), &Row, &GroupTitles);
    mniAddFiles = MakeToolButton(pnlMenuAdd, QStringLiteral("mniAddFiles"), Tr("Files"), QStyle::SP_FileIcon);
    mniAddFolders = MakeToolButton(pnlMenuAdd, QStringLiteral("mniAddFolders"), Tr("Folders"), QStyle::SP_DirIcon);
    mniImport = MakeToolButton(pnlMenuAdd, QStringLiteral("mniImport"), Tr("Import"));
    for (QToolButton *B : {mniAddFiles, mniAddFolders, mniImport})
        Row->addWidget(B);
    connect(mniAddFiles, &QToolButton::clicked, this, &TQorvMain::mniAddFilesClick);
    connect(mniAddFolders, &QToolButton::clicked, this, &TQorvMain::mniAddFoldersClick);
    connect(mniImport, &QToolButton::clicked, this, &TQorvMain::mniImportClick);

    pnlMenuList = MakeGroup(pnlListMenuScrollBox, QStringLiteral("pnlMenuList"), Tr("List"), &Row, &GroupTitles);
    mniLoadList = MakeToolButton(pnlMenuList, QStringLiteral("mniLoadList"), Tr("Load"));
    mniExport = MakeToolButton(pnlMenuList, QStringLiteral("mniExport"), Tr("Export"));
    mniClear = MakeToolButton(pnlMenuList, QStringLiteral("mniClear"), Tr("Clear"));
    mniListTop = MakeToolButton(pnlMenuList, QStringLiteral("mniListTop"), QString(), QStyle::SP_ArrowUp);
    mniListUp = MakeToolButton(pnlMenuList, QStringLiteral("mniListUp"), QString(), QStyle::SP_ArrowUp);
    mniListDown = MakeToolButton(pnlMenuList, QStringLiteral("mniListDown"), QString(), QStyle::SP_ArrowDown);
    mniListBottom = MakeToolButton(pnlMenuList, QStringLiteral("mniListBottom"), QString(), QStyle::SP_ArrowDown);
    mniListTop->setToolTip(Tr("Top"));
    mniListUp->setToolTip(Tr("Up"));
    mniListDown->setToolTip(Tr("Down"));
    mniListBottom->setToolTip(Tr("Bottom"));
    // Replaces the plain arrows set above, with which Top would look like Up and Bottom like Down.
    mniListTop->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    mniListBottom->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    for (QToolButton *B : {mniListTop, mniListUp, mniListDown, mniListBottom}) {
        B->setToolButtonStyle(Qt::ToolButtonIconOnly);
        B->setEnabled(false);
    }
    for (QToolButton *B : {mniLoadList, mniExport, mniClear, mniListTop, mniListUp, mniListDown, mniListBottom})
        Row->addWidget(B);
    connect(mniLoadList, &QToolButton::clicked, this, &TQorvMain::ListLoadClick);
    connect(mniExport, &QToolButton::clicked, this, &TQorvMain::mniExportClick);

    pnlMenuOptions = MakeGroup(pnlListMenuScrollBox, QStringLiteral("pnlMenuOptions"), Tr("Options"), &Row, &GroupTitles);
    mniPairRenaming = MakeToolButton(pnlMenuOptions, QStringLiteral("mniPairRenaming"), Tr("Pair renaming"));
    mniSettings = MakeToolButton(pnlMenuOptions, QStringLiteral("mniSettings"), Tr("Settings"));
    AutoRefresh = MakeToolButton(pnlMenuOptions, QStringLiteral("AutoRefresh"), Tr("Auto test"));
    AutoRefresh->setCheckable(true);
    // While the test runs by itself the manual Refresh button is not needed, so it starts hidden
    // below. The handler hangs on clicked, so this initial check does not call it.
    AutoRefresh->setChecked(true);
    mniTestNames = MakeToolButton(pnlMenuOptions, QStringLiteral("mniTestNames"), Tr("Refresh"), QStyle::SP_BrowserReload);
    mniTestNames->hide();
    mniColumns = MakeToolButton(pnlMenuOptions, QStringLiteral("mniColumns"), Tr("Columns"));
    for (QToolButton *B : {mniPairRenaming, mniSettings, AutoRefresh, mniTestNames, mniColumns})
        Row->addWidget(B);
    connect(mniPairRenaming, &QToolButton::clicked, this, &TQorvMain::mniPairRenamingClick);
    connect(AutoRefresh, &QToolButton::clicked, this, &TQorvMain::AutoRefreshClick);
    connect(mniTestNames, &QToolButton::clicked, this, &TQorvMain::mniTestNamesClick);
    connect(mniSettings, &QToolButton::clicked, this, &TQorvMain::mniSettingsClick);
    connect(mniColumns, &QToolButton::clicked, this, &TQorvMain::mniMoreColumnsClick);

    pnlMenuNameCollisionRule = MakeGroup(pnlListMenuScrollBox, QStringLiteral("pnlMenuNameCollisionRule"),
                                         Tr("Name collision rule"), &Row, &GroupTitles);
    mnNameCollisionRule = new QComboBox(pnlMenuNameCollisionRule);
    mnNameCollisionRule->setObjectName(QStringLiteral("mnNameCollisionRule"));
    // Wide enough for the longest rule caption, which a fixed width cut.
    mnNameCollisionRule->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lblNameCollisionRuleSeparator = new QLabel(Tr("Separator:"), pnlMenuNameCollisionRule);
    mnuNameCollisionRuleSeparator = new QLineEdit(pnlMenuNameCollisionRule);
    mnuNameCollisionRuleSeparator->setObjectName(QStringLiteral("mnuNameCollisionRuleSeparator"));
    mnuNameCollisionRuleSeparator->setMaximumWidth(40);
    lblNameCollisionRulePattern = new QLabel(Tr("Pattern:"), pnlMenuNameCollisionRule);
    mnuNameCollisionRulePattern = new QLineEdit(pnlMenuNameCollisionRule);
    mnuNameCollisionRulePattern->setObjectName(QStringLiteral("mnuNameCollisionRulePattern"));
    Row->addWidget(mnNameCollisionRule);
    Row->addWidget(lblNameCollisionRuleSeparator);
    Row->addWidget(mnuNameCollisionRuleSeparator);
    Row->addWidget(lblNameCollisionRulePattern);
    Row->addWidget(mnuNameCollisionRulePattern);
    // Fires on changes made by code too, unlike the signal used for the batch mode. Code that
    // refills this box therefore blocks its signals.
    connect(mnNameCollisionRule, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TQorvMain::mnNameCollisionRuleChange);
    connect(mnuNameCollisionRuleSeparator, &QLineEdit::textChanged, this,
            &TQorvMain::mnuNameCollisionRuleSeparatorChange);
    connect(mnuNameCollisionRulePattern, &QLineEdit::textChanged, this, &TQorvMain::mnuNameCollisionRulePatternChange);

    pnlMenuTools = MakeGroup(pnlListMenuScrollBox, QStringLiteral("pnlMenuTools"), Tr("Tools"), &Row, &GroupTitles);
    mniUndoBatch = MakeToolButton(pnlMenuTools, QStringLiteral("mniUndoBatch"), Tr("Undo batch"));
    mniJSConsole = MakeToolButton(pnlMenuTools, QStringLiteral("mniJSConsole"), Tr("JS Console"));
    mniMetadata = MakeToolButton(pnlMenuTools, QStringLiteral("mniMetadata"), Tr("Metadata"));
    mniCommandLine = MakeToolButton(pnlMenuTools, QStringLiteral("mniCommandLine"), Tr("Command line"));
    mniGPSValues = MakeToolButton(pnlMenuTools, QStringLiteral("mniGPSValues"), Tr("GPS Values"));
    for (QToolButton *B : {mniUndoBatch, mniJSConsole, mniMetadata, mniCommandLine, mniGPSValues})
        Row->addWidget(B);
    connect(mniUndoBatch, &QToolButton::clicked, this, &TQorvMain::mniUndoBatchClick);
    connect(mniMetadata, &QToolButton::clicked, this, &TQorvMain::mniMetadataClick);
    connect(mniCommandLine, &QToolButton::clicked, this, &TQorvMain::mniCommandLineConfigClick);

    pnlMenuHelp = MakeGroup(pnlListMenuScrollBox, QStringLiteral("pnlMenuHelp"), QString(), &Row, &GroupTitles);
    btnHelp = MakeToolButton(pnlMenuHelp, QStringLiteral("btnHelp"), Tr("Help"), QStyle::SP_MessageBoxQuestion);
    Row->addWidget(btnHelp);

    // The order is used by ArrangeCommandGroups: with two lines the first three go on top, and the
    // last one, the help group, is placed at the right edge. A new group goes before the last one.
    FCommandGroups = {pnlMenuAdd, pnlMenuList, pnlMenuOptions, pnlMenuNameCollisionRule, pnlMenuTools, pnlMenuHelp};
    Scroll->setWidget(pnlListMenuScrollBox);
    // The groups' width is ignored as a size hint, so a wide command bar does not stop the user
    // from making the window or the right side narrower. The height is fixed by
    // UpdateCommandBarHeight.
    Scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    pnlListMenuScroll = Scroll;
    ArrangeCommandGroups(false);
    // The filters go on after the groups have been arranged once, since eventFilter compares with
    // the arrangement in force. The scroll area reports a changed width, the inner box a changed
    // content, such as longer captions after a language switch.
    Scroll->installEventFilter(this);
    pnlListMenuScrollBox->installEventFilter(this);
    V->addWidget(Scroll);

    auto *Line = new QFrame(pnlListMenu);
    Line->setFrameShape(QFrame::HLine);
    Line->setFrameShadow(QFrame::Sunken);
    V->addWidget(Line);
}

// Deals the groups out again. With six groups, two lines give groups 0 to 2 on the first and 3 and
// 4 on the second; one line gives 0 to 4. The last group follows a stretch and so ends up at the
// right.
void TQorvMain::ArrangeCommandGroups(bool TwoLines)
{
    FCommandTwoLines = TwoLines;
    for (QHBoxLayout *Line : {FCommandLine1, FCommandLine2})
        while (QLayoutItem *Item = Line->takeAt(0))
            delete Item;  // the groups stay; only the layout items go
    const int Split = TwoLines ? 3 : int(FCommandGroups.size()) - 1;
    for (int I = 0; I < Split; ++I)
        FCommandLine1->addWidget(FCommandGroups[I]);
    QHBoxLayout *Rest = TwoLines ? FCommandLine2 : FCommandLine1;
    if (TwoLines)
        FCommandLine1->addStretch(1);
    for (int I = Split; I < int(FCommandGroups.size()) - 1; ++I)
        Rest->addWidget(FCommandGroups[I]);
    Rest->addStretch(1);
    Rest->addWidget(FCommandGroups.last());
    // The new layout has to be worked out now, because the height is taken from its size hint in
    // the next call.
    pnlListMenuScrollBox->layout()->activate();
    UpdateCommandBarHeight();
}

// The vertical scroll bar is switched off, so the area must be as high as its content. When the
// groups cannot shrink to the available width, the horizontal bar appears and its height is added,
// or it would cover the buttons.
void TQorvMain::UpdateCommandBarHeight()
{
    const int Needed = pnlListMenuScrollBox->sizeHint().height();
    const bool Bar = pnlListMenuScrollBox->minimumSizeHint().width() > pnlListMenuScroll->width();
    pnlListMenuScroll->setFixedHeight(
        Needed + (Bar ? pnlListMenuScroll->horizontalScrollBar()->sizeHint().height() : 0));
}

bool TQorvMain::eventFilter(QObject *Watched, QEvent *Event)
{
    // The command groups take one line when it is wide enough, else two, so
    // the bar needs no scroll bar at common widths.
    if ((Watched == pnlListMenuScroll && Event->type() == QEvent::Resize)
        || (Watched == pnlListMenuScrollBox && Event->type() == QEvent::LayoutRequest)) {
        // The width needed for one line: the groups' own widths plus the gaps between them. With
        // six groups that is 5 gaps of 6 pixels, 30 in all; the 6 must match the spacing set on
        // the lines in BuildCommandBar.
        int OneLine = 6 * (int(FCommandGroups.size()) - 1);
        for (QWidget *G : FCommandGroups)
            OneLine += G->sizeHint().width();
        const bool TwoLines = OneLine > pnlListMenuScroll->width();
        // Rearranging sends a new layout request to this filter. Since it acts only when the
        // number of lines really changes, that does not go round in circles. The change waits for
        // the event loop, so that the layouts are not altered while their event is still being
        // handled.
        if (TwoLines != FCommandTwoLines)
            QTimer::singleShot(0, this, [this, TwoLines] { ArrangeCommandGroups(TwoLines); });
        else if (Watched == pnlListMenuScroll)
            UpdateCommandBarHeight();
    }
    // The event is only watched, not consumed, so the widgets still handle it themselves.
    return QMainWindow::eventFilter(Watched, Event);
}

// The bar is a plain frame at the bottom of Panel2's layout. The labels start with the texts of an
// empty list, and the link to the last result stays hidden at first.
void TQorvMain::BuildStatusBar()
{
    StatusBar = new QFrame(Panel2);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    auto *L = new QHBoxLayout(StatusBar);
    L->setContentsMargins(4, 2, 4, 2);
    L->setSpacing(16);
    lblStatusItemCount = new QLabel(QStringLiteral("0 ") + LangText("txtitems"), StatusBar);
    lblStatusItemCount->setObjectName(QStringLiteral("lblStatusItemCount"));
    lblStatusErrors = new QLabel(QStringLiteral("0 ") + LangText("txterrors"), StatusBar);
    lblStatusErrors->setObjectName(QStringLiteral("lblStatusErrors"));
    lblStatusStatus = new QLabel(LangText("txtstatus") + QStringLiteral(": ") + LangText("txtok"), StatusBar);
    lblStatusStatus->setObjectName(QStringLiteral("lblStatusStatus"));
    lblStatusLastResult = new QPushButton(Tr("Last result"), StatusBar);
    lblStatusLastResult->setObjectName(QStringLiteral("lblStatusLastResult"));
    lblStatusLastResult->setFlat(true);
    QFont U = lblStatusLastResult->font();
    U.setUnderline(true);
    lblStatusLastResult->setFont(U);
    lblStatusLastResult->hide();
    connect(lblStatusLastResult, &QPushButton::clicked, this, &TQorvMain::lblStatusLastResultClick);
    L->addWidget(lblStatusItemCount);
    L->addWidget(lblStatusErrors);
    L->addWidget(lblStatusStatus);
    L->addStretch(1);
    L->addWidget(lblStatusLastResult);
}

void TQorvMain::ShowLeftPanel(QWidget *Content)
{
    // Content must be one of the pages added to the stack. The buttons are not updated here, so a
    // caller other than their click handlers has to set the matching button itself.
    pnlLeftStack->setCurrentWidget(Content);
}

void TQorvMain::btnLeftPanelMethodsClick() { ShowLeftPanel(pnlMethodsOuter); }
void TQorvMain::btnLeftPanelItemDetailsClick()
{
    ShowLeftPanel(FileInfoPanel);
    // Sent after the page has been brought to the front, with the item focused now, so that the
    // page can show it without waiting for the next move in the grid.
    emit FocusedItemChanged(FocusedItem());
}
void TQorvMain::btnLeftPanelFoldersClick() { ShowLeftPanel(pnlFolderPanel); }
void TQorvMain::btnLeftPanelPreviewClick()
{
    ShowLeftPanel(PreviewPanel);
    emit FocusedItemChanged(FocusedItem());
}

// ------------------------------------------------------------- showing

void TQorvMain::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    // A window gets a show event again each time it is hidden and shown, but the stored methods
    // and the parameters must be loaded once. The flag is set before the call, so a further show
    // event during FormShow does not start it again.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TQorvMain::FormShow()
{
    // The method list in use when the program last closed.
    const QString Stored = GetAppPath(apMethodsQorv);
    if (QFileInfo(Stored).isFile()) {
        try {
            LoadMethodSetFile(Stored);
        } catch (const std::exception &E) {
            // Kept as it is: the close does not write over a file it could not read.
            FStoredMethodsUnreadable = true;
            const QString Message = QString::fromUtf8(E.what());
            // The box waits for the window to be on screen instead of coming up ahead of it, and
            // the rest of FormShow is not held up. The text is copied because the exception is
            // gone by then.
            WhenDrawn([this, Message] { AppException(this, Message); });
        }
    }

    ShowLastResultPanel(false);
    ShowErrorsFrame(false);
    RestoreFolderPanel();
    CheckForUpdate();
    // Called again because the window now counts as visible: the "New Path" column and the widths
    // of the mode buttons are left alone before that.
    UpdateModeCaptions();
    if (!FParams.isEmpty())
        WhenDrawn([this] { FormShowParams(); });
}

void TQorvMain::WhenDrawn(std::function<void()> Step, int Tries)
{
    // The show event comes before the window system shows the window; its
    // exposure follows through the event loop.
    const QWindow *Native = windowHandle();
    // Looks again every 10 ms, at most 300 times. After about three seconds the step runs even if
    // the window was never exposed, for instance because it starts minimized, so parameters and
    // messages are not lost.
    if ((!Native || !Native->isExposed()) && Tries < 300) {
        QTimer::singleShot(10, this, [this, Step, Tries] { WhenDrawn(Step, Tries + 1); });
        return;
    }
    // Paints at once, so the window is complete before a step that may take long or open a box.
    repaint();
    Step();
}

void TQorvMain::FormShowParams()
{
    {
        // FormShow calls this only when there are parameters, so first() has something to return.
        // A copy is used because the method file is taken off the list.
        QStringList Params = FParams;
        // Only the first parameter can name a method set. "set.QORV a.txt" loads the set and adds
        // a.txt, whereas in "a.txt set.qorv" both are added as items.
        if (QFileInfo(Params.first()).suffix().compare(QLatin1String("qorv"), Qt::CaseInsensitive) == 0) {
            const QString MethodFile = QDir::current().absoluteFilePath(Params.takeFirst());
            try {
                LoadMethodSetFile(MethodFile);
            } catch (const std::exception &E) {
                const QString Message = QString::fromUtf8(E.what());
                // The message is put off until this function is done, so a method file that fails
                // does not keep the remaining paths from being added.
                QTimer::singleShot(0, this, [this, Message] { AppException(this, Message); });
            }
        }
        QStringList Files, Folders;
        const QDir Current = QDir::current();
        for (const QString &P : Params) {
            if (P.isEmpty())
                continue;
            // Relative paths are meant from the folder the program was started in. Parameters that
            // name nothing on disk are skipped without a message.
            const QString Full = QDir::cleanPath(Current.absoluteFilePath(P));
            const QFileInfo Info(Full);
            if (Info.isDir())
                Folders << Full;
            else if (Info.exists() || !IsUtf8SafePath(Full))
                Files << Full;  // a name that is not valid UTF-8 goes on to be refused with a message
        }
        if (!Files.isEmpty() || !Folders.isEmpty())
            AddPaths(Files, Folders);
    }
}

// ----------------------------------------------------------- destruction

void TQorvMain::FormDestroy()
{
    // Saving again after the objects are gone would store an empty state, so only the first call
    // does anything.
    if (FDestroyed)
        return;
    FDestroyed = true;
    if (FSaveOnDestroy) {
        TAppGuiHelper::SaveFormBounds(this);
        TConfig &C = Config();
        if (pnlLeft)
            C.MainLeftPanelWidth = TAppGuiHelper::UnscaleFromDpi(pnlLeft->width());
        // Stored as "folders", the opposite of FFileMode; FormCreate turns it round again when it
        // calls SetMode.
        C.MainFolderMode = !FFileMode;
        StoreFolderPanel();
        for (TBatchMethod *M : RunMethods())
            C.SetMethodDefaults(M->GetMethodId(), M->SaveToJSON());
        if (FOutputFolderMethod)
            C.SetMethodDefaults(FOutputFolderMethod->GetMethodId(), FOutputFolderMethod->SaveToJSON());
        StoreConfigColumns();
        // Written once all the values above have been put into the configuration; anything set
        // later would miss this save.
        TAppGuiHelper::SaveConfig();
        if (!FStoredMethodsUnreadable) {
            // The destructor calls this function, and an exception leaving a destructor ends the
            // program. A failed write is therefore only printed.
            try {
                TBatchMethodPersist::SaveToFile(GetAppPath(apMethodsQorv), RunMethods(), FCollisionRule, FBatchMode,
                                                FOutputFolderMethod ? FOutputFolderMethod->OutputFolder : QString(),
                                                C.RenamePairRename);
            } catch (const std::exception &E) {
                std::fprintf(stderr, "Error\n\n%s\n", E.what());
            }
        }
        const QString Obsolete = ProgramFolder() + QStringLiteral("data/undo.dat");
        if (QFileInfo(Obsolete).isFile())
            QFile::remove(Obsolete);
    }
    // From here no message from another process can reach ReceivePaths, which would add to lists
    // that are about to go.
    if (FReceiver)
        FReceiver->Stop();
    if (FItemsHelper) {
        // The callbacks use the window, which is half taken apart from here on, so they are
        // cleared before SetItems can set one off. The grid has to let go of the list before the
        // lists are freed, since its model reads the items directly.
        FItemsHelper->OnListChanged = nullptr;
        FItemsHelper->OnCheckChanged = nullptr;
        FItemsHelper->OnSelectionChanged = nullptr;
        FItemsHelper->SetItems(nullptr);
    }
    FCurrentList = nullptr;
    FFileList.reset();
    FFolderList.reset();
    delete FMethodList;
    // The pointers are cleared after each delete, because other functions test them:
    // RetranslateWindow, for example, skips the collision rules when the manager is null.
    FMethodList = nullptr;
    delete FOutputFolderMethod;
    FOutputFolderMethod = nullptr;
    delete FCollisionRuleManager;
    FCollisionRuleManager = nullptr;
    delete FCollisionRule;
    FCollisionRule = nullptr;
}

void TQorvMain::ClearSettingsAndRestart()
{
    // Must come before closing, or this window would write its settings back and undo what the new
    // process clears.
    FSaveOnDestroy = false;
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("clearsettings")});
    close();
    QCoreApplication::quit();
}

// ------------------------------------------------------------- settings

void TQorvMain::ApplySettings()
{
    QString Error;
    // A load that fails without an error text is passed over silently; the settings in memory are
    // used as they are.
    if (!Config().Load(&Error) && !Error.isEmpty())
        std::fprintf(stderr, "%s\n", Error.toLocal8Bit().constData());
    LoadConfigColumns(&Error);
    // The column sets have just been loaded, so the grid driver is given the set of the current
    // mode again.
    if (FItemsHelper)
        FItemsHelper->SetColumns(&CurrentColumns());

    // The colours depend on the settings and have to be worked out before Colors() is read.
    TAppGuiHelper::InitColors();
    const TAppColors &Colors = TAppGuiHelper::Colors();
    for (QFrame *Shape : FTitleShapes) {
        QPalette P = Shape->palette();
        P.setColor(QPalette::Window, Colors.TitleShape);
        Shape->setPalette(P);
    }
    for (QLabel *L : FTitleLabels) {
        QPalette P = L->palette();
        P.setColor(QPalette::WindowText, Colors.TitleText);
        L->setPalette(P);
    }
    {
        QPalette P = lblUpgradeNow->palette();
        P.setColor(QPalette::ButtonText, Colors.DarkMode ? QColor(Qt::white) : QColor(Qt::blue));
        lblUpgradeNow->setPalette(P);
    }
    for (QWidget *Panel : {pnlHelpGettingStarted, pnlUpgrade}) {
        // In dark mode these panels keep the window's own background; otherwise they are filled
        // with the alternate row colour.
        Panel->setAutoFillBackground(!Colors.DarkMode);
        QPalette P = Panel->palette();
        P.setColor(QPalette::Window, QApplication::palette().color(QPalette::AlternateBase));
        Panel->setPalette(P);
    }
    // The palette is copied, changed and set back in one go. In dark mode the base colour is set
    // as well, so that the two kinds of rows differ by a fixed step.
    QPalette GridPalette = lstItems->palette();
    if (Config().MainListStripes) {
        GridPalette.setColor(QPalette::AlternateBase, Colors.DarkMode ? QColor(10, 10, 10) : QColor(245, 245, 245));
        if (Colors.DarkMode)
            GridPalette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
        lstItems->setAlternatingRowColors(true);
    } else {
        lstItems->setAlternatingRowColors(false);
    }
    lstItems->setPalette(GridPalette);
    lstItems->setShowGrid(Config().MainListGrid);

    pnlMethodsAdd->setVisible(Config().MainMethodQuickAdd);
    // The help panel shows only while both lists are empty, so a change of settings does not bring
    // it back over a list in use.
    pnlHelpGettingStarted->setVisible(Config().MainHelpGettingStarted && FFileList->Count() == 0
                                      && FFolderList->Count() == 0);

    // Start button at the left or the right of the batch options.
    pnlBatchModeLayout->removeWidget(btnStartBatch);
    pnlBatchModeLayout->removeWidget(pnlBatchModeInner);
    if (Config().MainStartButtonLeft) {
        pnlBatchModeLayout->addWidget(btnStartBatch);
        pnlBatchModeLayout->addWidget(pnlBatchModeInner, 1);
    } else {
        pnlBatchModeLayout->addWidget(pnlBatchModeInner, 1);
        pnlBatchModeLayout->addWidget(btnStartBatch);
    }
    // With no list, or an empty one, the last row is -1 and the range 0 to -1 is empty.
    if (FItemsHelper)
        FItemsHelper->Model()->RowsChanged(0, FCurrentList ? FCurrentList->Count() - 1 : -1);
    UpdateModeCaptions();
    ApplyMenuLayout();
    // New colours and, perhaps, another summary rule for the method titles.
    if (FMethodList) {
        FMethodList->RefreshAll();
        LayoutMethodFrames();
    }
}

void TQorvMain::ImportPreviousVersion()
{
    QString Version;
    if (TVersionConvert::GetPreviousVersion(Version)) {
        // A previous version can be found without its number being known; the question then names
        // it "3.xx".
        if (Version.isEmpty())
            Version = QStringLiteral("3.xx");
        const QString Text = FormatText(LangText("msg_confirm_importoldsettings"), {Version});
        if (QMessageBox::question(this, Tr("Confirm"), Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            try {
                TVersionConvert::ConvertSettings();
            } catch (const std::exception &E) {
                AppException(this, QString::fromUtf8(E.what()));
            }
        }
    }
    // Runs whether the import was accepted, refused or failed, since the rest of FormCreate needs
    // loaded settings.
    ApplySettings();
}

void TQorvMain::CheckForUpdate()
{
    // With the setting off nothing is touched.
    if (!Config().MainCheckForUpdates)
        return;
    CheckForUpdateAtStart();
}

void TQorvMain::ShowUpgradePanel() { pnlUpgrade->show(); }
void TQorvMain::lblUpgradeNowClick() { TAppGuiHelper::OpenWebsite(QStringLiteral("/download")); }
void TQorvMain::lblUpdateCloseBtnClick() { pnlUpgrade->hide(); }

// ---------------------------------------------------------------- modes

bool TQorvMain::SetMode(bool FileMode)
{
    // Nothing to do if the mode is already in force. The tests for the list and for a filled
    // batch-mode box let the first call through, when FFileMode has its value but the controls do
    // not show it yet.
    if (FileMode == FFileMode && FCurrentList && cbBatchMode->count() > 0)
        return true;
    // Copying works on files only. The refusal, with its message, applies to a visible window, so
    // no box appears while the window is being set up.
    if (!FileMode && FBatchMode == bmCopy && isVisible()) {
        QMessageBox::information(this, QStringLiteral("Nimbrel"), LangText("msg_info_batchmodenotsupportedforfolders"));
        return false;
    }
    FFileMode = FileMode;
    FCurrentList = FileMode ? FFileList.get() : FFolderList.get();

    for (QPushButton *B : {btnFileMode, btnFolderMode}) {
        // True for the one button that matches the mode: for folders, btnFolderMode gives false ==
        // false, and btnFileMode gives true == false.
        const bool Active = (B == btnFileMode) == FileMode;
        QFont F = B->font();
        F.setBold(Active);
        B->setFont(F);
        B->setChecked(Active);
        B->setContentsMargins(0, Active ? 0 : 4, 0, 0);
    }

    TAppGuiHelper::FillBatchModeCombo(cbBatchMode, FileMode);
    // Columns and items are changed one after the other with no return to the event loop in
    // between, so the grid is not painted with the columns of one mode and the items of the other.
    FItemsHelper->SetColumns(&CurrentColumns());
    FItemsHelper->SetItems(FCurrentList);
    // The set of this mode may lack or hold "New Path" for the batch mode.
    UpdateModeCaptions();

    // With the automatic test on, the new list is tested when the timer runs out; otherwise just
    // the status bar is brought up to date.
    if (AutoRefresh->isChecked())
        StartBatchTimer->start();
    else
        UpdateStatusBar();
    return true;
}

void TQorvMain::btnFileModeClick() { SetMode(true); }
void TQorvMain::btnFolderModeClick() { SetMode(false); }

void TQorvMain::cbBatchModeSelect(int Index)
{
    if (Index < 0)
        return;
    // The mode is read from the entry's data, not its position, because the box is filled
    // differently for files and folders.
    const auto Value = TBatchMode(cbBatchMode->itemData(Index).toInt());
    if (Value == FBatchMode)
        return;
    if (Value == bmCopy && !FFileMode) {
        QMessageBox::information(this, QStringLiteral("Nimbrel"), LangText("msg_info_batchmodenotsupportedforfolders"));
        // The box already shows the refused entry, so it is set back to the mode still in force.
        const QSignalBlocker Block(cbBatchMode);
        cbBatchMode->setCurrentIndex(cbBatchMode->findData(int(FBatchMode)));
        return;
    }
    // Set before UpdateModeCaptions, which reads it to decide on the output folder controls and
    // the "New Path" column.
    FBatchMode = Value;
    UpdateModeCaptions();
    ItemsChangedRefresh(false);
}

// Brings everything that depends on the batch mode into line. The mode buttons take their verb
// from the text of the batch-mode box, so that box has to be filled and set before this is called.
void TQorvMain::UpdateModeCaptions()
{
    const QString Mode = cbBatchMode->currentText();
    btnFileMode->setText(Mode + QLatin1Char(' ') + LangText("txtfiles"));
    btnFolderMode->setText(Mode + QLatin1Char(' ') + LangText("txtfolders"));
    const bool Output = FBatchMode == bmMove || FBatchMode == bmCopy;
    for (QWidget *W : std::initializer_list<QWidget *>{edtOutputFolder, btnOutputFolderSelect, btnOutputFolderTags,
                                                       btnOutputFolderPreset, lblOutputFolder})
        W->setVisible(Output);
    if (isVisible()) {
        TColumnList &Set = CurrentColumns();
        const bool Has = Set.IndexOfKind(ckNewPath) >= 0;
        // The set is changed and stored only when it disagrees with the mode: move and copy need
        // the column, the other modes must not have it. Repeated calls therefore cost nothing and
        // write nothing.
        if (Output != Has) {
            if (Output)
                Set.AddNewPathColumn();
            else
                Set.RemoveNewPathColumn();
            FItemsHelper->RebuildColumns();
            StoreConfigColumns();
        }
        // The captions differ in length with mode and language, so the width is measured anew: a
        // text of 80 pixels gives a button of 116.
        for (QPushButton *B : {btnFileMode, btnFolderMode})
            B->setFixedWidth(B->fontMetrics().horizontalAdvance(B->text()) + 20 + 16);
    }
}

// -------------------------------------------------------------- columns

void TQorvMain::PopupColumnsPopup()
{
    // Rebuild the entries between the first separator and the last entry.
    const QList<QAction *> Actions = PopupColumns->actions();
    int Sep = -1;
    for (int I = 0; I < Actions.size(); ++I)
        if (Actions[I]->isSeparator()) {
            Sep = I;
            break;
        }
    if (Sep < 0)
        return;
    // The last action, "More...", is left out. On first opening the menu is fit, separator, more,
    // and nothing is removed; later the old column entries and the second separator go.
    for (int I = Sep + 1; I < Actions.size() - 1; ++I) {
        PopupColumns->removeAction(Actions[I]);
        Actions[I]->deleteLater();
    }
    QAction *Last = Actions.last();
    // The menu offers the default columns of the mode, ticked when the current set has a column of
    // the same kind and field. Columns outside the defaults are not listed here.
    std::unique_ptr<TColumnList> Defaults(TColumnList::CreateDefault(!FFileMode));
    const TColumnList &Current = CurrentColumns();
    for (const TColumn *C : Defaults->Items()) {
        auto *Item = new TColumnMenuItem(*C, PopupColumns);
        Item->setCheckable(true);
        Item->setChecked(Current.IndexOfKind(C->Kind(), C->Field()) >= 0);
        // A checkable action flips its tick before triggered is sent, so the state from before the
        // click is kept separately for ColPopupClick.
        Item->setProperty("wasChecked", Item->isChecked());
        connect(Item, &QAction::triggered, this, &TQorvMain::ColPopupClick);
        PopupColumns->insertAction(Last, Item);
    }
    QAction *S = new QAction(PopupColumns);
    S->setSeparator(true);
    PopupColumns->insertAction(Last, S);
}

void TQorvMain::ColPopupClick()
{
    // sender() is valid only while a signal is being delivered, so this works as a slot and not as
    // a direct call.
    auto *Item = qobject_cast<TColumnMenuItem *>(sender());
    if (!Item)
        return;
    TColumnList &Set = CurrentColumns();
    if (Item->property("wasChecked").toBool())
        Set.Delete(Set.IndexOfKind(Item->Column().Kind(), Item->Column().Field()));
    else
        Set.Add(TColumn::CreateCopy(Item->Column()));
    // Kept in step with the set, so a second click on the same entry undoes the first.
    Item->setProperty("wasChecked", !Item->property("wasChecked").toBool());
    FItemsHelper->RebuildColumns();
    StoreConfigColumns();
}

void TQorvMain::mniFitColumnsClick() { FItemsHelper->FitColumns(); }

void TQorvMain::mniSortByPopup()
{
    // clear() also deletes the entries from last time, as the submenu is their parent.
    mniSortBy->clear();
    for (const TColumn *C : CurrentColumns().Items()) {
        auto *Item = new TColumnMenuItem(*C, mniSortBy);
        // Columns that cannot be sorted are still listed, but greyed out, so the submenu mirrors
        // the columns of the grid.
        Item->setEnabled(C->Sortable());
        connect(Item, &QAction::triggered, this, &TQorvMain::ListViewSortByColumnClick);
        mniSortBy->addAction(Item);
    }
}

void TQorvMain::ListViewSortByColumnClick()
{
    auto *Item = qobject_cast<TColumnMenuItem *>(sender());
    // The grid is refreshed only after a real sort; SortByColumn returns false for a column that
    // does not sort. Choosing the same column again reverses the order.
    if (Item && FItemsHelper->SortByColumn(Item->Column()))
        FItemsHelper->Refresh();
}

// ---------------------------------------------------------------- input

void TQorvMain::keyPressEvent(QKeyEvent *Event)
{
    // Only F1 without modifiers asks for help. It is looked up from the focused control, or from
    // the window when nothing has the focus.
    if (Event->key() == Qt::Key_F1 && Event->modifiers() == Qt::NoModifier) {
        TAppGuiHelper::HandleHelpKey(this, focusWidget() ? focusWidget() : this);
        return;
    }
    QMainWindow::keyPressEvent(Event);
}

void TQorvMain::dragEnterEvent(QDragEnterEvent *Event)
{
    // Accepts anything that carries URLs; whether they name local files is checked on the drop.
    if (Event->mimeData()->hasUrls())
        Event->acceptProposedAction();
}

void TQorvMain::dropEvent(QDropEvent *Event)
{
    QStringList Names;
    // Web links and other remote addresses are left out. If nothing local remains, the drop is not
    // accepted.
    for (const QUrl &U : Event->mimeData()->urls())
        if (U.isLocalFile())
            Names << U.toLocalFile();
    if (Names.isEmpty())
        return;
    Event->acceptProposedAction();
    // After the drop has finished: the handler may ask questions.
    QTimer::singleShot(0, this, [this, Names] { FormDropFiles(Names); });
}

// The paths are added before the window comes to the front. showNormal is called only for a
// minimized window, because it would also shrink a maximized one.
void TQorvMain::ReceivePaths(const QStringList &Files, const QStringList &Folders)
{
    AddPaths(Files, Folders);
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
