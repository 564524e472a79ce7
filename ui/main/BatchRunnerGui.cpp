/*
 * Runs a batch for the main window and shows its progress, questions and result. Execute wraps
 * Run, and the run can end in four ways: EndRun is reached, a question abandons it, ItemDone
 * throws because of a stop request, or another exception passes through. A test run creates no
 * progress window, so code shared by both modes has to check FProgress. Everything happens in one
 * thread, and the window reacts only because events are processed between items.
 */
#include "ui/main/BatchRunnerGui.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StuffFileOps.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "ui/main/MainU.h"
#include "ui/main/ProgressErrorU.h"
#include "ui/main/ProgressU.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>

namespace {

// Leaves Run from ItemDone when the progress window asked to stop.
class EBatchStopped : public ENimbrelException
{
public:
    // Execute catches this type ahead of the catch-all, so a stop leads to FinishRealBatch and not
    // to the rethrow.
    EBatchStopped() : ENimbrelException("Batch stopped") {}
};

} // namespace

TBatchRunnerGUI::TBatchRunnerGUI(TQorvMain *Main) : FMain(Main) {}

TBatchRunnerGUI::~TBatchRunnerGUI() = default;

void TBatchRunnerGUI::Execute(bool ATest)
{
    FCancelled = false;
    FDone.clear();
    FEnded = false;
    try {
        Run(ATest);
        if (!FEnded) {
            // Stopped at the error or extension question: the checks have
            // coloured the rows, so the grid and the status bar follow them.
            std::copy(CodeCounts.begin(), CodeCounts.end(), FMain->FCodeCounts.begin());
            FMain->RefreshResultColumns();
            FMain->UpdateStatusBar();
        }
    } catch (const EBatchStopped &) {
        // This has to be set before FinishRealBatch, which uses it to keep the items that were not
        // reached.
        FCancelled = true;
        std::copy(CodeCounts.begin(), CodeCounts.end(), FMain->FCodeCounts.begin());
        if (FProgress)
            FinishRealBatch();
        FMain->UpdateStatusBar();
    } catch (...) {
        // The application's handler shows the error; the progress window
        // stays and closes normally now.
        if (FProgress) {
            FProgress->SuspendErrorList(false);
            FProgress->SetRunning(false);
        }
        throw;
    }
}

void TBatchRunnerGUI::BeginRun()
{
    FMain->UpdateStatusBar();
    if (Test) {
        if (FMain->lblStatusStatus)
            FMain->lblStatusStatus->setText(LangText("status_testingnames"));
        return;
    }
    auto *progress = new TProgress(FMain);
    TProgress::SetCurrent(progress);
    FProgress = progress;
    // The main window may be gone when the delayed call runs, so the lambdas hold a guarded
    // pointer, which turns null then, and test it before use.
    QPointer<TQorvMain> main(FMain);
    // The add-back runs after the batch has ended, never inside it.
    progress->OnAddItems = [main](const QStringList &Paths) {
        QTimer::singleShot(0, main.data(), [main, Paths] {
            if (main)
                main->AddFiles(Paths);
        });
    };
    progress->SetTotal(Items ? Items->Count() : 0);
    progress->SuspendErrorList(true);
    progress->SetRunning(true);
    progress->show();
    SetMainFormEnabled(FMain, false, progress);
    QCoreApplication::processEvents();
}

void TBatchRunnerGUI::ItemDone(TRenInfo *Item)
{
    if (Test || !FProgress)
        return;
    // The item is recorded before the stop request is checked, so the one just finished counts as
    // reached and leaves the list after a stop.
    FDone.append(Item);
    FProgress->StepItem(Item, IsSuccessCode(Item->ErrorCode()));
    QCoreApplication::processEvents();
    // Processing events can run arbitrary handlers, so FProgress is tested again before it is
    // used.
    if (FProgress && FProgress->CancelRequested())
        throw EBatchStopped();
}

void TBatchRunnerGUI::DropProgress()
{
    // Called when the answer to a question abandons the run. With FProgress cleared and FEnded
    // still false, Execute only copies the counts and refreshes the grid and status bar.
    TProgress::SetCurrent(nullptr);
    FProgress = nullptr;
    SetMainFormEnabled(FMain, true);
}

bool TBatchRunnerGUI::ConfirmExtensionChange()
{
    if (!Config().MainExtensionChangeWarning)
        return true;
    // The main window is disabled during a real batch, so the question belongs to the progress
    // window if there is one.
    QWidget *owner = FProgress ? static_cast<QWidget *>(FProgress.data()) : FMain;
    const auto answer = QMessageBox::question(owner, QCoreApplication::translate("TBatchRunnerGUI", "Confirm"),
                                              LangText("msg_confirm_extchanged"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        return true;
    DropProgress();
    return false;
}

bool TBatchRunnerGUI::ShowErrors()
{
    QWidget *owner = FProgress ? static_cast<QWidget *>(FProgress.data()) : FMain;
    // On the heap: the error window is a child of the progress window, which
    // a Stop frees.
    auto *errors = new TProgressError(owner, FMain);
    if (Items)
        errors->FillErrors(*Items, ErrorCount);
    errors->exec();
    // The answer has to be read before the window is deleted.
    const bool skip = errors->Skip();
    delete errors;
    if (skip)
        return true;
    DropProgress();
    return false;
}

void TBatchRunnerGUI::EndRun()
{
    FEnded = true;
    std::copy(CodeCounts.begin(), CodeCounts.end(), FMain->FCodeCounts.begin());
    if (!Test) {
        if (FProgress)
            FinishRealBatch();
    } else if (UpdateMainList) {
        FMain->RefreshResultColumns();
        // CodeCounts starts at StatusFirstCode, hence the subtraction to reach the entry of code
        // 105. The errors frame appears only if that count is above zero and the test ran on the
        // main window's own list.
        FMain->ShowErrorsFrame(Items == FMain->FileList() && CodeCounts[105 - StatusFirstCode] > 0);
    }
    FMain->UpdateStatusBar();
}

void TBatchRunnerGUI::FinishRealBatch()
{
    TProgress *progress = FProgress;
    if (UpdateMainList) {
        if (FCancelled) {
            // Only the items the batch reached leave the list.
            QList<TRenInfo *> untouched;
            // RemoveCheckedItems goes by the check marks, so items not reached are unchecked for
            // the call and checked again after it. With 5 checked items and a stop after 2, 3 are
            // unchecked, 2 are removed and the 3 get their marks back.
            for (TRenInfo *item : Items->Items())
                if (item->Checked() && !FDone.contains(item))
                    untouched.append(item);
            for (TRenInfo *item : untouched)
                item->SetChecked(false);
            FMain->RemoveCheckedItems();
            for (TRenInfo *item : untouched)
                item->SetChecked(true);
        } else {
            FMain->RemoveCheckedItems();
        }
        // The recorded items have just left the list, so their pointers must not be used any more.
        FDone.clear();
        FMain->ItemsChangedRefresh(true);
        FMain->ShowErrorsFrame(false);
        FMain->ShowBatchResultFrame(progress->OkItems(), progress->ErrorItems(), progress->AllItems(),
                                    progress->UnchangedItems());
    }
    progress->SuspendErrorList(false);
    progress->SetProgressToMaximum();
    progress->SetRunning(false);
    // A batch that does not update the main list has no result to show there, so its window simply
    // closes.
    if (UpdateMainList)
        progress->ShowResult();
    else
        progress->close();
}
