#pragma once

// The one main window of the windowed program. It owns the two item lists,
// the batch options and the side panels, carries the file/folder mode and the
// batch mode, receives the paths other processes send (LocalReceiver), applies
// the settings to itself and saves its state when it is destroyed.
//
// The members are split over four files: MainU.cpp holds the life cycle, the
// modes and the settings; MainU_Add.cpp adding items; MainU_Preview.cpp the
// preview loop, the status bar and the batch start; MainU_Methods.cpp the
// method container.
//
// Panels whose content lands later (method list, item details, preview,
// folder tree, result and error panels) are empty places until then.

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StuffFileOps.h"
#include "engine/BatchRunner.h"
#include "engine/MethodRegistry.h"
#include "ui/helpers/WindowTexts.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTableView;
class QToolBar;
class QToolButton;
class QWidget;
class QVBoxLayout;
class QFileSystemModel;
class QResizeEvent;
class QTreeView;
class QHBoxLayout;

class TAddDir;
class TColumnList;
class TItemsListHelper;
class TLocalReceiver;
class TNameCollisionRule;
class TRenInfo;

class TMethodContainer;
class TMethodList;
class TMethodUI;

// Types of modules that land later; the window holds them by pointer only.
class TBatchMethodOutputFolder;
class TNameCollisionRuleManager;
class TfrmItemDetails;
class TfrmItemPreview;
class TErrorsFrame;
class TBatchResultFrame;
class TProgressAdd;
class TPreRenaming;

// The application object: every exception that reaches the event loop is
// shown as "Error", two line breaks and its message, and the program goes on.
class TQorvApplication : public QApplication
{
public:
    TQorvApplication(int &argc, char **argv);
    bool notify(QObject *Receiver, QEvent *Event) override;
};

class TQorvMain : public QMainWindow
{
    Q_OBJECT

public:
    // Params: the command-line parameters (without the program name).
    explicit TQorvMain(const QStringList &Params = {}, QWidget *Parent = nullptr);
    ~TQorvMain() override;

    // The one main window of the process, or null.
    static TQorvMain *Instance();

    // --- the application-wide exception handler
    static void AppException(QObject *Sender, const QString &Message);

    // --- state (Parts of the window read these)
    TBatchList *FileList() const { return FFileList.get(); }
    TBatchList *FolderList() const { return FFolderList.get(); }
    TBatchList *CurrentList() const { return FCurrentList; }
    bool FileMode() const { return FFileMode; }
    TBatchMode BatchMode() const { return FBatchMode; }
    TItemsListHelper *ItemsHelper() const { return FItemsHelper.get(); }
    TLocalReceiver *Receiver() const { return FReceiver; }
    QTableView *ItemsGrid() const { return lstItems; }

    // The column set of the current mode (owned by the settings side).
    TColumnList &CurrentColumns() const;

    void ApplySettings();
    // Switches between file mode (true) and folder mode (false); false when
    // the switch was refused (copy mode and folders).
    bool SetMode(bool FileMode);
    void UpdateModeCaptions();
    // Sets every window text again in the current language.
    void RetranslateWindow();
    void CheckForUpdate();
    void ShowUpgradePanel();
    void ImportPreviousVersion();

    // Ends this program without saving anything and starts it again with
    // "clearsettings" (the settings dialog's clear command).
    void ClearSettingsAndRestart();
    // The destruction saves nothing when set.
    void SetSaveOnDestroy(bool Value) { FSaveOnDestroy = Value; }

public slots:
    void cbBatchModeSelect(int Index);
    void btnFileModeClick();
    void btnFolderModeClick();
    void lblUpgradeNowClick();
    void lblUpdateCloseBtnClick();

    // --- columns (grid headers)
    void PopupColumnsPopup();
    void ColPopupClick();
    void mniMoreColumnsClick();
    void mniFitColumnsClick();
    void mniSortByPopup();
    void ListViewSortByColumnClick();

    // --- left panel
    void btnLeftPanelMethodsClick();
    void btnLeftPanelItemDetailsClick();
    void btnLeftPanelFoldersClick();
    void btnLeftPanelPreviewClick();

protected:
    void changeEvent(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

    void FormCreate();
    void FormShow();
    // The command-line part of the showing; it may ask questions.
    void FormShowParams();
    // Runs Step once the window is on screen and drawn, so that the questions
    // asked at start appear over it instead of alone on the desktop.
    void WhenDrawn(std::function<void()> Step, int Tries = 0);
    void FormDestroy();

    // The receiver's lists of existing files and folders.
    void ReceivePaths(const QStringList &Files, const QStringList &Folders);

    // Builds the components (the form design).
    void BuildForm();
    void BuildCommandBar();
    void BuildLeftPanel();
    void BuildStatusBar();
    void ShowLeftPanel(QWidget *Content);
    // One line of command groups, or two when one does not fit.
    void ArrangeCommandGroups(bool TwoLines);
    void UpdateCommandBarHeight();
    bool eventFilter(QObject *Watched, QEvent *Event) override;

    // --- components (named as in the form design)
    QWidget *Panel2 = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *pnlLeft = nullptr;
    QStackedWidget *pnlLeftStack = nullptr;
    QWidget *pnlMethodsOuter = nullptr;
    TMethodContainer *pnlMethodList = nullptr;
    QScrollArea *pnlMethods = nullptr;
    QLabel *lblNoMethodsFound = nullptr;
    QWidget *pnlMethodsAdd = nullptr;
    QWidget *FileInfoPanel = nullptr;
    QWidget *PreviewPanel = nullptr;
    QWidget *pnlFolderPanel = nullptr;
    QWidget *pnlUpgrade = nullptr;
    QLabel *lblUpgradeText = nullptr;
    QPushButton *lblUpgradeNow = nullptr;
    QPushButton *lblUpdateCloseBtn = nullptr;
    QWidget *pnlLeftButtons = nullptr;
    QToolButton *btnLeftPanelMethods = nullptr;
    QToolButton *btnLeftPanelItemDetails = nullptr;
    QToolButton *btnLeftPanelFolders = nullptr;
    QToolButton *btnLeftPanelPreview = nullptr;
    QList<QLabel *> FTitleLabels;
    QList<QFrame *> FTitleShapes;

    QWidget *Panel3 = nullptr;
    QVBoxLayout *Panel3Layout = nullptr;
    QWidget *pnlListTop = nullptr;
    QPushButton *btnFileMode = nullptr;
    QPushButton *btnFolderMode = nullptr;
    QTableView *lstItems = nullptr;
    QWidget *pnlHelpGettingStarted = nullptr;
    QPushButton *btnHelpGettingStartedFiles = nullptr;
    QCheckBox *chkHelpGettingStartedFilesSkip = nullptr;
    QWidget *pnlLastResult = nullptr;
    QWidget *pnlErrors = nullptr;

    QWidget *pnlListMenu = nullptr;
    QWidget *pnlBatchMode = nullptr;
    QHBoxLayout *pnlBatchModeLayout = nullptr;
    QPushButton *btnStartBatch = nullptr;
    QWidget *pnlBatchModeInner = nullptr;
    QLabel *lblBatchMode = nullptr;
    QComboBox *cbBatchMode = nullptr;
    QLabel *lblOutputFolder = nullptr;
    QLineEdit *edtOutputFolder = nullptr;
    QToolButton *btnOutputFolderSelect = nullptr;
    QToolButton *btnOutputFolderTags = nullptr;
    QToolButton *btnOutputFolderPreset = nullptr;
    QWidget *pnlListMenuScrollBox = nullptr;
    QScrollArea *pnlListMenuScroll = nullptr;
    QHBoxLayout *FCommandLine1 = nullptr;
    QHBoxLayout *FCommandLine2 = nullptr;
    QList<QWidget *> FCommandGroups;
    bool FCommandTwoLines = false;
    QWidget *pnlMenuAdd = nullptr;
    QWidget *pnlMenuList = nullptr;
    QWidget *pnlMenuOptions = nullptr;
    QWidget *pnlMenuNameCollisionRule = nullptr;
    QWidget *pnlMenuTools = nullptr;
    QWidget *pnlMenuHelp = nullptr;
    QToolButton *mniAddFiles = nullptr;
    QToolButton *mniAddFolders = nullptr;
    QToolButton *mniImport = nullptr;
    QToolButton *mniLoadList = nullptr;
    QToolButton *mniExport = nullptr;
    QToolButton *mniClear = nullptr;
    QToolButton *mniListTop = nullptr;
    QToolButton *mniListUp = nullptr;
    QToolButton *mniListDown = nullptr;
    QToolButton *mniListBottom = nullptr;
    QToolButton *mniPairRenaming = nullptr;
    QToolButton *mniSettings = nullptr;
    QToolButton *AutoRefresh = nullptr;
    QToolButton *mniTestNames = nullptr;
    QToolButton *mniColumns = nullptr;
    QComboBox *mnNameCollisionRule = nullptr;
    QLabel *lblNameCollisionRuleSeparator = nullptr;
    QLineEdit *mnuNameCollisionRuleSeparator = nullptr;
    QLabel *lblNameCollisionRulePattern = nullptr;
    QLineEdit *mnuNameCollisionRulePattern = nullptr;
    QToolButton *mniUndoBatch = nullptr;
    QToolButton *mniJSConsole = nullptr;
    QToolButton *mniMetadata = nullptr;
    QToolButton *mniCommandLine = nullptr;
    QToolButton *mniGPSValues = nullptr;
    QToolButton *btnHelp = nullptr;

    QWidget *StatusBar = nullptr;
    QLabel *lblStatusItemCount = nullptr;
    QLabel *lblStatusErrors = nullptr;
    QLabel *lblStatusStatus = nullptr;
    QPushButton *lblStatusLastResult = nullptr;

    QTimer *StartBatchTimer = nullptr;   // 400 ms, one-shot
    QTimer *FileInfoTimer = nullptr;     // 200 ms, one-shot

    QMenu *PopupList = nullptr;
    QMenu *PopupColumns = nullptr;
    QMenu *mniSortBy = nullptr;          // "Column" submenu of PopupList
    QAction *mniFitColumns = nullptr;
    QAction *mniMoreColumns = nullptr;
    QMenu *PopupImport = nullptr;

    // --- state held for the whole life
    std::unique_ptr<TBatchList> FFileList;
    std::unique_ptr<TBatchList> FFolderList;
    TBatchList *FCurrentList = nullptr;
    bool FFileMode = true;
    TBatchMode FBatchMode = bmRename;
    TMethodList *FMethodList = nullptr;                  // owned; its panels live in pnlMethodList
    TBatchMethodOutputFolder *FOutputFolderMethod = nullptr;   // lands with the output-folder method
    TNameCollisionRule *FCollisionRule = nullptr;        // owned
    TNameCollisionRuleManager *FCollisionRuleManager = nullptr; // lands with the rule manager
    TfrmItemDetails *FDetailsFrame = nullptr;
    TfrmItemPreview *FPreviewFrame = nullptr;
    TErrorsFrame *FErrorsFrame = nullptr;
    TBatchResultFrame *FResultFrame = nullptr;
    bool FRunning = false;
    bool FCancel = false;
    int FUpdateCount = 0;
    double FMenuScale = 1.111;
    bool FShown = false;
    bool FSaveOnDestroy = true;
    bool FDestroyed = false;
    bool FStoredMethodsUnreadable = false;   // "methods.qorv" failed to load: never written over
    QStringList FParams;
    std::unique_ptr<TItemsListHelper> FItemsHelper;
    TLocalReceiver *FReceiver = nullptr;

    // ===================================================================
    // Adding items and the preview loop (MainU_Add.cpp, MainU_Preview.cpp).
    // Declarations of those two files may be added to this block.
    // ===================================================================
public:
    // --- adding items (MainU_Add.cpp)
    void AddPaths(const QStringList &Files, const QStringList &Folders);
    // Refused: paths a search left out (not valid UTF-8), reported with the others.
    void AddFiles(const QStringList &Paths, const QStringList &Refused = {});
    void AddFolders(const QStringList &Folders, bool AddRoot, bool AddSub);
    void AddFilesFromFolders(const QStringList &Folders, bool SubFolders, const QString &Masks,
                             const QString &RegEx, bool NotMatching);
    void AnalyzeItems(int First, int Last);

    // --- preview loop and batch start (MainU_Preview.cpp)
    void ItemsChangedRefresh(bool Force, int First = -1, int Last = -1);
    void RestartAutoTest();
    void RunBatch(bool Test);
    void StartBatch();
    void UpdateStatusBar();
    void RemoveCheckedItems();
    void RefreshResultColumns();
    void ShowErrorsFrame(bool Show);
    // The four path lists of the last real batch: without errors, with
    // errors, all processed, unchanged.
    void ShowBatchResultFrame(const QStringList &WithoutErrors, const QStringList &WithErrors,
                              const QStringList &All, const QStringList &Unchanged);
    void ShowLastResultPanel(bool Show);
    void SelectionChanged();
    // The running flag for a run the window does not start itself (the
    // existing-targets batch); false when a run is under way.
    bool BeginOwnRun();
    void EndOwnRun();

public slots:
    // --- adding items (MainU_Add.cpp)
    void mniAddFilesClick();
    void mniAddFoldersClick();
    void FormDropFiles(const QStringList &FileNames);
    void mniFolderPanelAddSelectedClick();
    void ListLoadClick();
    void mniImportFilesCSVFileClick();
    void mniImportClick();

    // --- preview loop and batch start (MainU_Preview.cpp)
    void ItemsChanged();
    void lstItemsCheckboxChanged();
    void StartBatchTimerTimer();
    void FileInfoTimerTimer();
    void AutoRefreshClick();
    void mniTestNamesClick();
    void TBItem26Click();
    void TBItem6Click();
    void btnStartBatchClick();
    void edtOutputFolderChange(const QString &Text);
    void btnOutputFolderSelectClick();
    void btnOutputFolderTagsClick();
    void btnOutputFolderPresetClick();
    void mnNameCollisionRuleChange(int Index);
    void mnuNameCollisionRuleSeparatorChange(const QString &Text);
    void mnuNameCollisionRulePatternChange(const QString &Text);
    void tbSmallMenuNameCollisionClick();
    void mniPairRenamingClick();
    void lblStatusLastResultClick();
    void mniUndoBatchClick();

public:
    // --- batch-side helpers (MainU_Add.cpp, MainU_Preview.cpp)
    bool Running() const { return FRunning; }
    const std::array<qint32, RunnerCodeCount> &CodeCounts() const { return FCodeCounts; }
    // The method objects of the method list in list order, for one run.
    QList<TBatchMethod *> RunMethods() const;
    int MethodCount() const;
    int ActiveMethodCount() const;
    // Paths refused by the last AddFiles (their names are not valid UTF-8).
    const QStringList &LastRefusedPaths() const { return FLastRefusedPaths; }
    // Loads a method-set file: methods, batch mode, output folder, pair
    // renaming and collision rule. Raises ENimbrelException on a bad file,
    // and then changes nothing.
    void LoadMethodSetFile(const QString &FileName);

    // --- the method container (MainU_Methods.cpp)
    TMethodList *MethodList() const { return FMethodList; }
    TMethodContainer *MethodContainer() const { return pnlMethodList; }
    // Adds an editor for Method at the end; Expand collapses every other one.
    // Answers the position.
    int AddMethodFrame(std::unique_ptr<TBatchMethod> Method, bool Expand);
    // Stores the method's settings as its kind's defaults, then frees it.
    void DeleteMethod(int Position);
    void ClearMethods();
    void LayoutMethodFrames();
    // The three signals of the method panels.
    void ExpandMethodFrame(TMethodUI *UI);
    void DeleteMethodUI(TMethodUI *UI);
    void MethodChange();

    // --- the method bar and presets (MainU_Methods.cpp)
    // Answers the new entry's position; Json null: the kind's stored defaults.
    int AddMethodOfKind(TMethodClass Kind, bool Expand, const nlohmann::ordered_json *Json = nullptr);
    int SelectedMethod() const;
    void MoveSelectedMethod(int To);
    void DuplicateSelectedMethod();
    void ChangeSelectedMethodTo(TMethodClass Kind);
    // Asks "Clear method list?" first.
    void ClearMethodsAsk();
    void SetAllMethodsActive(bool Active);
    // Raises ENimbrelException on a bad file; the methods in use then stay.
    void LoadMethodList(const QString &Path, bool AddToRecent);
    void SaveMethodList(const QString &Path, bool AddToRecent);
    void AddRecentMethodFile(const QString &Path);
    void FillPresetsCombo(const QString &Text);
    void mniBatchMethodsLoadClick();
    void mniBatchMethodsSaveClick();
    void PresetsComboSelect(int Index);
    QToolBar *MethodBar = nullptr;
    QComboBox *PresetsCombo = nullptr;
    QMenu *AddMethodPopup = nullptr;
    QMenu *ChangeMethodPopup = nullptr;
    QAction *actMethodRemove = nullptr, *actMethodClear = nullptr, *actMethodTop = nullptr, *actMethodUp = nullptr,
            *actMethodDown = nullptr, *actMethodBottom = nullptr, *actMethodLoad = nullptr, *actMethodSave = nullptr,
            *actMethodDuplicate = nullptr, *actMethodCheckAll = nullptr, *actMethodUncheckAll = nullptr;
    // The method popup (a header's right click, the bar's "..." button).
    QMenu *PopupMethod = nullptr;
    QAction *actMethodDescription = nullptr, *actMethodHelp = nullptr, *actMethodDelete = nullptr,
            *actMethodClearPopup = nullptr;
    void MethodHeaderMenu(TMethodUI *UI, const QPoint &GlobalPos);
    void mniChangeDescriptionClick();
    void mniMethodHelpClick();
    // The name-collision rule dialog over the window's rule choice; false on Cancel.
    bool EditNameCollisionRule();

    // --- script tools: the console and the script run's event pump (MainU_Script.cpp)
    void SetupScriptTools();
    void ReleaseScriptTools();
    void mniJSConsoleClick();

private:
    void BuildMethodMenus();
    void UpdateMethodBar();

    // --- CSV import and list export (MainU_Csv.cpp)
public:
    // Adds the existing ones of Paths (absolute, clean; folders in folder
    // mode) and a list method that gives each its new name from NewNames
    // (parallel to Paths). Items already in the list keep their names.
    void ImportCsvNames(QStringList Paths, QStringList NewNames);
public slots:
    void mniImportCsvDataClick();
    void mniExportClick();
    void mniSaveToCSVFileClick();

    // ===================================================================
    // Settings, language, About, first use, folder picker and columns
    // (MainU_Settings.cpp).
    // ===================================================================
public:
    // The settings dialog; on OK the settings are applied and the items analysed again.
    void mniSettingsClick();
    void mniAboutClick();
    // The language chooser when the stored language is empty (first start).
    void ChooseLanguageAtStart();
    // The first-use dialog, once the window is drawn.
    void ShowFirstUse();
    // The one "Add Folder" picker of the window (created on first use).
    TAddDir *AddDirDialog();

private:
    TAddDir *FAddDir = nullptr;

    // --- web: update check and GPS values (MainU_Web.cpp)
public:
    // The Help menu's check: asks on the window thread, a few seconds at most.
    void mniCheckForUpdatesClick();
    void mniGPSValuesClick();
    QAction *mniCheckForUpdates = nullptr;

private:
    void SetupWebControls();
    void CheckForUpdateAtStart();
    void UpdaterThreadTerminate(bool HasUpdate);
    // The running automatic check; releasing it stops and joins the thread.
    std::shared_ptr<class TUpdaterThread> FUpdaterThread;

public:
protected:
    friend class TBatchRunnerGUI;
    // Per-status-code counters of the last run (index = code - 100).
    std::array<qint32, RunnerCodeCount> FCodeCounts{};
    TProgressAdd *FProgressAdd = nullptr;
    TPreRenaming *FPreRenaming = nullptr;
    // An add is under way (its progress window pumps messages).
    bool FAdding = false;
    // Paths that arrived during a run or an add; added once it is over.
    QStringList FPendingFiles, FPendingFolders;
    QStringList FLastRefusedPaths;
    TWindowTexts FWindowTexts;  // the window's texts by their English source
    void AddPendingPaths();
    void SchedulePendingPaths();

    // ===================================================================
    // Command bar layout, side panels, list commands and menus
    // (MainU_Layout.cpp, MainU_Commands.cpp).
    // ===================================================================
signals:
    // The grid's focused item after a selection change settles (null: none);
    // the details and preview pages follow it.
    void FocusedItemChanged(TRenInfo *Item);

public:
    // --- command bar layout (MainU_Layout.cpp)
    void ApplyMenuLayout();
    // The automatic placement of "main.menu.position" "auto".
    void AutoPlaceMenu();
    bool MenuAtTop() const;
    double MenuScale() const { return FMenuScale; }
    QWidget *SmallMenu() const { return pnlSmallMenu; }
    QMenu *SmallMenuOptions() const { return PopupSmallMenuOptions; }
    QMenu *SmallMenuList() const { return PopupSmallMenuList; }
    void BuildSmallMenus();
    void imgSmallMenuCollapseClick();
    void imgSmallMenuExpandClick();

    // --- side pages (MainU_Layout.cpp)
    // The details and preview panels in their pages; double-clicked tags go
    // into the pattern field that had the focus last.
    void CreateItemPanels();
    QPointer<QLineEdit> FLastPatternEdit;
    // Puts Widget into its page (taking it over) in place of the empty
    // state; null brings the empty state back.
    void SetDetailsWidget(QWidget *Widget);
    void SetPreviewWidget(QWidget *Widget);
    QWidget *CurrentLeftPanel() const;
    TRenInfo *FocusedItem() const;
    // Selected paths of the folder tree, for "Add selected".
    QStringList FolderPanelSelection() const;
    void SelectFolderPanelPath(const QString &Path);
    void mniFolderPanelShowFilesClick();
    void mniFolderPanelRefreshClick();

    // --- list commands (MainU_Commands.cpp)
    // A batch or an add is under way: commands that change the list refuse.
    bool ListBusy() const { return FRunning || FAdding; }
    // 0 top, 1 up, 2 down, 3 bottom.
    void MoveSelected(int Where);
    void MarkSelected(bool Value, bool OnlySelected);
    void InverseMarks();
    void MarkByPattern(bool Uncheck, bool NotMatching, const QString &Pattern, bool IsRegex);
    // Answers the number of items removed.
    int RemoveByPattern(const QString &Pattern, bool IsRegex);
    void RemoveErrors();
    void RemoveUnchanged();
    void RemoveUnmarked();
    void ClearList();
    void SortByPattern(const QString &Pattern);
    void RandomizeSorting();
    void SetShuffleSeed(quint64 Seed);
    // Renames the focused item at once to NewName, as a batch of one (same
    // checks, no-replace operation and undo record); answers its status code.
    qint32 RenameFocusedItem(const QString &NewName, QString *ErrorText = nullptr);
    // The pattern window in its pattern-only form; false on Cancel. IsRegex
    // null: no regular-expression option.
    bool AskPattern(const QString &Caption, QString &Text, bool *IsRegex);
    // Gives Control (an edit box or a code editor) the edit popup menu.
    void AttachEditPopup(QWidget *Control);
    // Sets the entries' states for Control, as the menu does when it opens.
    void EditPopupPopup(QWidget *Control);
    QMenu *EditMenu() const { return EditPopup; }

public slots:
    void MoveSelectedClick();
    void mniMarkSelectedClick();
    void mniUnmarkSelectedClick();
    void mniMarkAllClick();
    void mniMarkNoneClick();
    void mniInverseMarksClick();
    void mniMarkByPatternClick();
    void mniUnmarkByPatternClick();
    void mniMarkNotMatchingPatternClick();
    void mniSelectAllClick();
    void mniSelectNoneClick();
    void mniSortByPatternClick();
    void mniRandomizeSortingClick();
    void Button2Click();
    void mniRemoveErrorsClick();
    void mniRemoveUnchangedItemsClick();
    void mniRemoveUnmarkedClick();
    void mniRemoveByPatternClick();
    void Open1Click();
    void mniOpenContainingFolderClick();
    void mniOverrideNewNameClick();
    void RenameFocusedClick();  // F2 in the grid
    void ListClearClick();
    void btnHelpClick();
    void HelpGettingStartedClick();
    void HelpForumClick();
    void PopupListPopup();

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void BuildSidePages();
    void BuildListCommands();
    void BuildHelpMenu();
    void ScaleMenu(double Factor);
    void ApplyGroupCaptions();
    void MoveMenuTo(bool Top);
    void UpdateSmallMenuStates();
    void RestoreFolderPanel();
    // The pages let go of their item as soon as rows leave the grid.
    void WatchItemRemovals();
    void StoreFolderPanel();

    QWidget *pnlSmallMenu = nullptr;
    QToolBar *pnlSmallMenuToolbar = nullptr;
    QToolButton *imgSmallMenuExpand = nullptr;
    QToolButton *imgSmallMenuCollapse = nullptr;
    QMenu *PopupSmallMenuAdd = nullptr, *PopupSmallMenuList = nullptr, *PopupSmallMenuOptions = nullptr,
          *PopupSmallMenuTools = nullptr, *PopupHelp = nullptr;
    QAction *FSmallAddFiles = nullptr, *FSmallGpsValues = nullptr, *FSmallPairOn = nullptr, *FSmallPairOff = nullptr,
            *FSmallAutoOn = nullptr, *FSmallAutoOff = nullptr, *FSmallRefresh = nullptr;
    QList<QAction *> FSmallMoves;
    QList<QLabel *> FGroupTitles;
    bool FSmallMenusBuilt = false;

    QWidget *FDetailsHost = nullptr, *FPreviewHost = nullptr;
    QLabel *lblDetailsEmpty = nullptr, *lblPreviewEmpty = nullptr;
    QWidget *FDetailsWidget = nullptr, *FPreviewWidget = nullptr;
    QTreeView *treeAddFolderTree = nullptr;
    QFileSystemModel *FFolderModel = nullptr;
    QToolButton *mniFolderPanelAddSelected = nullptr, *mniFolderPanelShowFiles = nullptr,
                *mniFolderPanelRefresh = nullptr;
    QMenu *pmFolderPanel = nullptr;

    QMenu *mniMoveSelected = nullptr, *mniMark = nullptr;
    QAction *mniRemove = nullptr, *mniRun = nullptr, *mniOpenContainingFolder = nullptr, *mniSaveToFile = nullptr,
            *mniSaveToCSVFile = nullptr, *mniClearList = nullptr, *mniMarkSelected = nullptr,
            *mniUnmarkSelected = nullptr, *mniOverrideNewName = nullptr;
    QMenu *EditPopup = nullptr;
    QPointer<QWidget> FEditPopupControl;
    quint64 FShuffleSeed = 0;
    bool FShuffleSeeded = false;

public:
    // Tools: the metadata writer and the command-line builder (MainU_Tools.cpp).
    void mniMetadataClick();
    void mniCommandLineConfigClick();
};
