// The preview loop, the status bar and the start of a batch.
//
// Runs never overlap: FRunning is set for the whole run, and a run pumps
// messages (the real batch after every item), so timer expiries, clicks and
// paths that arrive meanwhile are dropped or, for paths, kept until the run
// is over.

#include "core/RenInfo.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/BatchMethod_OutputFolder.h"
#include "engine/MethodList.h"
#include "engine/NameCollisionRule.h"
#include "ui/dialogs/AddDirU.h"
#include "ui/dialogs/InsertTagWndU.h"
#include "ui/dialogs/PatternU.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/BatchRunnerGui.h"
#include "ui/main/ItemsListHelper.h"
#include "ui/main/MainU.h"
#include "ui/main/NotYetAvailable.h"
#include "ui/main/PreRenamingU.h"
#include "ui/main/BatchResultFrameU.h"
#include "ui/main/ErrorsFrameU.h"
#include "ui/main/UndoBatchU.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>  // before ItemsListHelper.h, whose inline Grid() needs it
#include <QTableView>
#include <QToolButton>
#include <cstdio>

namespace {

// Without the button the automatic preview counts as on, so the callers can ask without a null
// check of their own.
bool IsAutoTestOn(const QToolButton *Button)
{
    return !Button || Button->isChecked();
}

void SetLabelErrorColour(QLabel *Label, bool Error)
{
    if (!Label)
        return;
    if (Error) {
        QPalette palette = Label->palette();
        palette.setColor(QPalette::WindowText, TAppGuiHelper::Colors().Error);
        Label->setPalette(palette);
    } else {
        // An empty palette takes the explicit colour away again, and the label goes back to the
        // colours it inherits. Setting a fixed normal colour here would stop it from following a
        // change of theme.
        Label->setPalette(QPalette());
    }
}

// The batch of the existing-targets dialog: the dialog has asked about
// errors already, so the runner does not ask again.
class TTargetFilesRunner : public TBatchRunnerGUI
{
public:
    using TBatchRunnerGUI::TBatchRunnerGUI;
    bool ShowErrors() override { return true; }
};

} // namespace

QList<TBatchMethod *> TQorvMain::RunMethods() const
{
    return FMethodList ? FMethodList->Methods() : QList<TBatchMethod *>();
}

int TQorvMain::MethodCount() const
{
    return FMethodList ? FMethodList->Count() : 0;
}

int TQorvMain::ActiveMethodCount() const
{
    return FMethodList ? FMethodList->ActiveCount() : 0;
}

// Replaces the methods, the collision rule, the batch mode, the output folder and the pair-rename
// setting by those of a file. The locals start from the values in use, so whatever the loader
// leaves untouched is written back unchanged further down.
void TQorvMain::LoadMethodSetFile(const QString &FileName)
{
    if (FRunning)
        return;
    std::vector<std::unique_ptr<TBatchMethod>> methods;
    std::unique_ptr<TNameCollisionRule> rule;
    TBatchMode mode = FBatchMode;
    QString outputFolder = FOutputFolderMethod ? FOutputFolderMethod->OutputFolder : QString();
    bool pairRename = Config().RenamePairRename;
    TBatchMethodPersist::LoadFromFile(FileName, methods, rule, mode, outputFolder, pairRename);
    // Read in full first: a bad file leaves the methods in use as they are.
    ClearMethods();
    const int Last = int(methods.size()) - 1;
    for (int I = 0; I <= Last; ++I) {
        // Caught for each method separately: one that cannot be added is reported on stderr and
        // left out, and the loop goes on with the next.
        try {
            AddMethodFrame(std::move(methods[size_t(I)]), I == Last);
        } catch (const std::exception &E) {
            // A kind without an editor (never one of the file's own kinds).
            std::fprintf(stderr, "%s\n", E.what());
        }
    }
    LayoutMethodFrames();
    if (rule) {
        // Both texts are copied while the rule is still at hand, since release() empties the
        // pointer and they are needed afterwards for the manager and the edit fields.
        const QString separator = rule->Separator;
        const QString pattern = rule->Pattern;
        // The window owns the rule through a raw pointer, so the old one has to be deleted before
        // the new one takes its place. No run holds it here, because a load is refused while
        // FRunning is set.
        delete FCollisionRule;
        FCollisionRule = rule.release();
        if (FCollisionRuleManager) {
            FCollisionRuleManager->Separator = separator;
            FCollisionRuleManager->Pattern = pattern;
            if (mnNameCollisionRule) {
                // Blocked so that the change of index does not reach mnNameCollisionRuleChange,
                // which would delete the rule just loaded and put a newly created one in its
                // place.
                const QSignalBlocker block(mnNameCollisionRule);
                mnNameCollisionRule->setCurrentIndex(FCollisionRuleManager->IndexOfRule(FCollisionRule));
            }
        }
        for (QLineEdit *edit : {mnuNameCollisionRuleSeparator, mnuNameCollisionRulePattern}) {
            if (!edit)
                continue;
            // The manager has both texts already; the blocker keeps the fields' change signals
            // from restarting the preview timer halfway through the load.
            const QSignalBlocker block(edit);
            edit->setText(edit == mnuNameCollisionRuleSeparator ? separator : pattern);
        }
    }
    Config().RenamePairRename = pairRename;
    if (FOutputFolderMethod)
        FOutputFolderMethod->OutputFolder = outputFolder;
    if (edtOutputFolder) {
        const QSignalBlocker block(edtOutputFolder);
        edtOutputFolder->setText(outputFolder);
    }
    if (cbBatchMode) {
        // findData gives -1 for a mode the combo does not offer, and then the present mode stays.
        // The slot is called by hand because setCurrentIndex emits nothing when the index is
        // already the current one.
        const int index = cbBatchMode->findData(int(mode));
        if (index >= 0) {
            cbBatchMode->setCurrentIndex(index);
            cbBatchModeSelect(index);   // refuses copy in folder mode
        }
    }
    // Comes last, so that the quiet period begins only when the whole set is in place.
    RestartAutoTest();
}

void TQorvMain::ItemsChanged()
{
    ItemsChangedRefresh(false);
}

// Force runs the test even with the automatic preview off. First and Last limit the repaint; a
// negative value in either one means the whole list, so First 4 with Last -1 repaints rows 0 to
// Count() - 1.
void TQorvMain::ItemsChangedRefresh(bool Force, int First, int Last)
{
    if (!FCurrentList)
        return;
    if (FCurrentList->Count() == 0) {
        // Nothing to test, but "3 Items" must not stay beside an empty list.
        UpdateStatusBar();
        return;
    }
    if (FItemsHelper) {
        if (First < 0 || Last < 0)
            FItemsHelper->InvalidateRows(0, FCurrentList->Count() - 1);
        else
            FItemsHelper->InvalidateRows(First, Last);
    }
    if (Force || IsAutoTestOn(AutoRefresh))
        RunBatch(true);
    else
        UpdateStatusBar();
}

// Each call begins the quiet period anew, so quick typing ends in one test and not in one per key.
// With an interval of T, calls at 0 and T/2 lead to a single expiry at 1.5 T.
void TQorvMain::RestartAutoTest()
{
    if (!IsAutoTestOn(AutoRefresh) || !StartBatchTimer)
        return;
    // A coarse timer may fire up to 5 % early; the quiet period is a promise.
    StartBatchTimer->setTimerType(Qt::PreciseTimer);
    StartBatchTimer->stop();
    StartBatchTimer->start();
}

void TQorvMain::lstItemsCheckboxChanged()
{
    // A checkmark calls for a new test only when this setting is on. The status bar counts checked
    // items, so it is brought up to date either way.
    if (Config().RenameIncNrSkipUnchecked)
        RestartAutoTest();
    UpdateStatusBar();
}

void TQorvMain::StartBatchTimerTimer()
{
    if (!isVisible()) {
        // Keeps waiting until the window shows.
        StartBatchTimer->start();
        return;
    }
    // Stopped before the run: a repeating timer would otherwise go on expiring while the run pumps
    // messages.
    StartBatchTimer->stop();
    RunBatch(true);
}

void TQorvMain::SelectionChanged()
{
    // Restarted on every change, so moving quickly through the list emits FocusedItemChanged once,
    // for the item where the selection comes to rest, and not for each row passed.
    if (FileInfoTimer) {
        FileInfoTimer->stop();
        FileInfoTimer->start();
    }
    const bool focused = FItemsHelper && FItemsHelper->FocusedItem();
    for (QToolButton *button : {mniListUp, mniListDown, mniListTop, mniListBottom})
        if (button)
            button->setEnabled(focused);
}

void TQorvMain::FileInfoTimerTimer()
{
    if (FileInfoTimer)
        FileInfoTimer->stop();
    // The item is looked up now and not when the timer was started, because the focus may have
    // moved since. Receivers must accept a null pointer, which stands for no focused item.
    emit FocusedItemChanged(FItemsHelper ? FItemsHelper->FocusedItem() : nullptr);
}

void TQorvMain::AutoRefreshClick()
{
    if (!AutoRefresh)
        return;
    // A click on the button has toggled it before this slot runs, so its state is only read.
    // Another sender, such as a menu entry, has not touched the button, and the state is flipped
    // here for it. A direct call has no sender and also leaves the state alone.
    QObject *source = sender();
    if (source && source != AutoRefresh)
        AutoRefresh->setChecked(!AutoRefresh->isChecked());
    const bool on = AutoRefresh->isChecked();
    // The manual test command is shown only while the automatic preview is off.
    if (mniTestNames)
        mniTestNames->setVisible(!on);
    if (on)
        RunBatch(true);
}

void TQorvMain::mniTestNamesClick()
{
    RunBatch(true);
}

void TQorvMain::TBItem26Click()
{
    RunBatch(true);
}

void TQorvMain::TBItem6Click()
{
    if (FRunning || !FCurrentList)
        return;
    AnalyzeItems(0, FCurrentList->Count() - 1);
    if (!IsAutoTestOn(AutoRefresh))
        RunBatch(true);
}

// Preview and real batch share this path and differ only in Test, so both work with the same list,
// mode, output folder and collision rule. A caller cannot tell from the return whether a run took
// place.
void TQorvMain::RunBatch(bool Test)
{
    if (FRunning || !FCurrentList)
        return;
    if (FMethodList)
        FMethodList->Renumber();
    TBatchRunnerGUI runner(this);
    FRunning = true;
    // A guard and not a line at the end, so that FRunning is cleared even when Execute leaves by
    // an exception; otherwise every later run would be refused. Locals are destroyed in reverse
    // order, so this happens before the runner's own destructor.
    struct TRunningGuard
    {
        TQorvMain *Main;
        ~TRunningGuard()
        {
            Main->FRunning = false;
            // Paths that arrived during the run are added after it.
            Main->SchedulePendingPaths();
        }
    } guard{this};

    runner.FileMode = FFileMode;
    // The runner only borrows the list; the window keeps owning it and must not replace it before
    // Execute returns.
    runner.Items = FFileMode ? FFileList.get() : FFolderList.get();
    runner.Methods = RunMethods();
    runner.BatchMode = FBatchMode;
    // The combo's choice takes precedence over FBatchMode, which remains the fallback when nothing
    // is selected or the item data is no valid number. The range test relies on bmRename being the
    // lowest and bmCopy the highest mode: a new mode outside these two would be ignored without
    // notice.
    if (cbBatchMode && cbBatchMode->currentIndex() >= 0) {
        bool ok = false;
        const int value = cbBatchMode->currentData().toInt(&ok);
        if (ok && value >= bmRename && value <= bmCopy)
            runner.BatchMode = TBatchMode(value);
    }
    runner.OutputFolderMethod = FOutputFolderMethod;
    // The edit fields write to the manager only, and the texts are handed to the rule here, once
    // per run. Typing during a run therefore does not alter the rule that the run is using.
    if (FCollisionRule && FCollisionRuleManager) {
        FCollisionRule->Separator = FCollisionRuleManager->Separator;
        FCollisionRule->Pattern = FCollisionRuleManager->Pattern;
    }
    // Borrowed as well. LoadMethodSetFile and mnNameCollisionRuleChange delete the rule, which is
    // why both look at FRunning first; new code that replaces it has to do the same.
    runner.CollisionRule = FCollisionRule;
    runner.Execute(Test);
    // Goes through SetEnabled so that a missing control is skipped and one on the waiting list
    // stays disabled.
    TNotYetAvailable::SetEnabled(mniGPSValues, runner.NeedsGps);
}

// Starts the real batch, after a confirmation unless MainSkipPreRenaming is set. The figures shown
// there are a copy taken before the window opens, so they do not follow later changes.
void TQorvMain::StartBatch()
{
    if (FRunning || !FCurrentList)
        return;
    if (!Config().MainSkipPreRenaming) {
        TPreRenaming *confirm = TPreRenaming::Current();
        if (!confirm)
            confirm = new TPreRenaming(this);
        FPreRenaming = confirm;
        TPreRenamingInfo info;
        info.ActiveMethodCount = ActiveMethodCount();
        info.MethodCount = MethodCount();
        info.ItemCount = FCurrentList->Count();
        info.MarkedCount = FCurrentList->CheckedCount();
        info.BatchMode = FBatchMode;
        info.BatchModeCaption = lblBatchMode ? lblBatchMode->text() : QString();
        info.OutputFolderCaption = lblOutputFolder ? lblOutputFolder->text() : QString();
        info.OutputFolder = edtOutputFolder ? edtOutputFolder->text() : QString();
        // Copies as many counts as FCodeCounts holds, with no check of the target: info.CodeCounts
        // must be at least as long, so the two arrays have to grow together.
        std::copy(FCodeCounts.begin(), FCodeCounts.end(), info.CodeCounts.begin());
        confirm->SetInfo(info);
        // exec runs an event loop of its own, so timers still fire behind the window and the
        // FRunning test at the top may be out of date afterwards. RunBatch tests it again.
        const int result = confirm->exec();   // the window frees itself when it closes
        FPreRenaming = nullptr;
        if (result != QDialog::Accepted)
            return;
    }
    RunBatch(false);
}

void TQorvMain::btnStartBatchClick()
{
    StartBatch();
}

void TQorvMain::UpdateStatusBar()
{
    if (!FCurrentList)
        return;
    const int n = FCurrentList->Count();
    int m = 0;
    int e = 0;
    for (const TRenInfo *item : FCurrentList->Items()) {
        // Unchecked items count neither as marked nor as errors, whatever status an earlier run
        // left on them.
        if (!item->Checked())
            continue;
        ++m;
        if (!IsSuccessCode(item->ErrorCode()))
            ++e;
    }
    const QString items = LangText("txtitems");
    if (lblStatusItemCount) {
        // With 10 items, 7 of them checked and 2 of those failed, the labels start with "7 (10)"
        // and "2"; with all 10 checked the first is just "10". The translated word is filled in
        // last, so a percent sign in it is not taken for a placeholder.
        if (m == n)
            lblStatusItemCount->setText(QStringLiteral("   %1 %2").arg(m).arg(items));
        else
            lblStatusItemCount->setText(QStringLiteral("   %1 (%2) %3").arg(m).arg(n).arg(items));
    }
    if (lblStatusErrors)
        lblStatusErrors->setText(QStringLiteral("%1 %2").arg(e).arg(LangText("txterrors")));
    if (lblStatusStatus)
        lblStatusStatus->setText(LangText("txtstatus") + QStringLiteral(": ") +
                                 (e > 0 ? LangText("txtgoterrors") : LangText("txtok")));
    SetLabelErrorColour(lblStatusStatus, e > 0);
    SetLabelErrorColour(lblStatusErrors, e > 0);
}

void TQorvMain::RemoveCheckedItems()
{
    if (FItemsHelper)
        FItemsHelper->RemoveChecked();
}

void TQorvMain::RefreshResultColumns()
{
    if (!FItemsHelper || !FCurrentList)
        return;
    // A run can change any item's status, and the status colours every cell
    // of its row, not only the result columns: repaint whole rows (the view
    // paints only those on screen).
    FItemsHelper->InvalidateRows(0, FCurrentList->Count() - 1);
}

// Show is a request only: in folder mode, or when no item qualifies, the panel is hidden even if
// Show is true.
void TQorvMain::ShowErrorsFrame(bool Show)
{
    if (!pnlErrors)
        return;
    // Only marked items whose target exists are offered to the banner.
    bool marked105 = false;
    if (Show && FFileMode && FFileList)
        for (const TRenInfo *item : FFileList->Items())
            if (item->Checked() && item->ErrorCode() == scFileExists) {
                marked105 = true;
                break;
            }
    // Built at the first need and then kept, so the callbacks and connections below are made once
    // and not again on every run.
    if (marked105 && !FErrorsFrame) {
        FErrorsFrame = new TErrorsFrame(pnlErrors);
        pnlErrors->layout()->addWidget(FErrorsFrame);
        // Looks the list up at each call, so the frame keeps no list pointer of its own.
        FErrorsFrame->OnCurrentList = [this] { return FFileList.get(); };
        FErrorsFrame->OnBeginRun = [this] { return BeginOwnRun(); };
        FErrorsFrame->OnEndRun = [this] { EndOwnRun(); };
        FErrorsFrame->OnCreateRealRunner
            = [this]() -> std::unique_ptr<TBatchRunner> { return std::make_unique<TTargetFilesRunner>(this); };
        // The cast is unchecked. It holds only because the runner comes from OnCreateRealRunner
        // just above; whoever changes the type made there must change it here too.
        FErrorsFrame->OnExecuteRealRunner
            = [](TBatchRunner &Runner) { static_cast<TTargetFilesRunner &>(Runner).Execute(false); };
        // A test follows even with the automatic preview off: the banner must not go stale.
        connect(FErrorsFrame, &TErrorsFrame::RefreshRequested, this, [this] {
            if (StartBatchTimer)
                StartBatchTimer->start();
        });
        connect(
            FErrorsFrame, &TErrorsFrame::NameCollisionRuleRequested, this, &TQorvMain::tbSmallMenuNameCollisionClick);
    }
    pnlErrors->setVisible(marked105);
}

// Claims the run flag for a batch that does not go through RunBatch. After true, EndOwnRun must
// follow on every path, or all later runs are refused. After false it must not be called, since it
// would clear the flag of the run in progress.
bool TQorvMain::BeginOwnRun()
{
    if (FRunning)
        return false;
    FRunning = true;
    return true;
}

void TQorvMain::EndOwnRun()
{
    FRunning = false;
    // Comes after the flag is cleared, in the same order as in RunBatch's guard.
    SchedulePendingPaths();
}

void TQorvMain::mniUndoBatchClick()
{
    TUndoBatchForm form(this);
    form.exec();
}

void TQorvMain::ShowBatchResultFrame(const QStringList &WithoutErrors, const QStringList &WithErrors,
                                     const QStringList &All, const QStringList &Unchanged)
{
    // Deleting the old frame also takes it out of the panel's layout, so results do not pile up
    // below each other.
    delete FResultFrame;
    FResultFrame = new TBatchResultFrame(pnlLastResult, WithoutErrors, WithErrors, All, Unchanged);
    pnlLastResult->layout()->addWidget(FResultFrame);
    // Closing only hides the panel. The frame stays alive, and lblStatusLastResultClick can bring
    // the same result back.
    connect(FResultFrame, &TBatchResultFrame::CloseClicked, this, [this] { ShowLastResultPanel(false); });
    connect(FResultFrame, &TBatchResultFrame::AddItems, this, [this](const QStringList &Paths) {
        if (FFileMode)
            AddFiles(Paths);
        else
            AddFolders(Paths, true, false);
    });
    ShowLastResultPanel(true);
}

void TQorvMain::ShowLastResultPanel(bool Show)
{
    // A panel with nothing in its layout stays hidden even when asked for, as is the case before
    // the first result.
    if (pnlLastResult)
        pnlLastResult->setVisible(Show && pnlLastResult->layout() && pnlLastResult->layout()->count() > 0);
    // The label is shown along with the panel but not hidden with it: it remains as the way to
    // open the panel again.
    if (Show && lblStatusLastResult)
        lblStatusLastResult->show();
}

void TQorvMain::lblStatusLastResultClick()
{
    if (pnlLastResult)
        ShowLastResultPanel(!pnlLastResult->isVisible());
}

void TQorvMain::edtOutputFolderChange(const QString &Text)
{
    // The method gets each keystroke at once; only the test waits for the quiet period.
    if (FOutputFolderMethod)
        FOutputFolderMethod->OutputFolder = Text;
    RestartAutoTest();
}

void TQorvMain::btnOutputFolderSelectClick()
{
    if (!edtOutputFolder)
        return;
    const QString folder = TAddDir::BrowseForOutputFolder(this, edtOutputFolder->text());
    // An empty answer leaves the present folder alone. Signals are not blocked here, unlike in
    // LoadMethodSetFile, so the new text can reach the method through the field's change signal.
    if (!folder.isEmpty())
        edtOutputFolder->setText(folder);
}

void TQorvMain::btnOutputFolderTagsClick()
{
    TInsertTagWnd::Execute(edtOutputFolder, false, nullptr, this);
}

void TQorvMain::btnOutputFolderPresetClick()
{
    TfrmPattern::Execute(edtOutputFolder, this);
}

void TQorvMain::mnNameCollisionRuleChange(int Index)
{
    if (!FCollisionRuleManager)
        return;
    const TNameCollisionRuleEntry &entry = FCollisionRuleManager->GetEntry(Index);
    if (!FRunning) {
        // A run holds the rule; it is replaced only between runs.
        std::unique_ptr<TNameCollisionRule> rule = FCollisionRuleManager->CreateRule(entry);
        delete FCollisionRule;
        FCollisionRule = rule.release();
    }
    const QString &key = entry.Key;
    // The rule's key decides which fields are shown: "fail" and "ignore" have neither, "newname"
    // has the pattern only, "append_pattern" has both, and any other key has the separator only. A
    // new kind of rule thus gets a separator field unless it is named here.
    const bool separator = !(key == u"fail" || key == u"ignore" || key == u"newname");
    const bool pattern = key == u"append_pattern" || key == u"newname";
    for (QWidget *w : std::initializer_list<QWidget *>{lblNameCollisionRuleSeparator, mnuNameCollisionRuleSeparator})
        if (w)
            w->setVisible(separator);
    for (QWidget *w : std::initializer_list<QWidget *>{lblNameCollisionRulePattern, mnuNameCollisionRulePattern})
        if (w)
            w->setVisible(pattern);
    RestartAutoTest();
}

void TQorvMain::mnuNameCollisionRuleSeparatorChange(const QString &Text)
{
    // The text reaches the rule when a run starts.
    if (FCollisionRuleManager)
        FCollisionRuleManager->Separator = Text;
    RestartAutoTest();
}

void TQorvMain::mnuNameCollisionRulePatternChange(const QString &Text)
{
    if (FCollisionRuleManager)
        FCollisionRuleManager->Pattern = Text;
    RestartAutoTest();
}

void TQorvMain::tbSmallMenuNameCollisionClick()
{
    EditNameCollisionRule();
}

void TQorvMain::mniPairRenamingClick()
{
    Config().RenamePairRename = !Config().RenamePairRename;
    // The checkmark is set from the configuration and not the other way round, so a button that
    // has already toggled itself on the click cannot end up disagreeing with the stored value.
    if (mniPairRenaming && mniPairRenaming->isCheckable())
        mniPairRenaming->setChecked(Config().RenamePairRename);
    RestartAutoTest();
}
