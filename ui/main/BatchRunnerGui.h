#pragma once

// The batch runner bound to the main window. A test run only shows
// "Testing names..." and refreshes the grid's result columns and the
// existing-targets banner at its end. A real batch shows the progress
// window, asks about errors and extension changes, records each item's
// outcome, and at the end takes the marked items out of the list, shows the
// result panel and lets the user add a chosen subset back.
//
// A real batch can be stopped by closing its progress window: the items done
// so far leave the list as after a complete batch, the others stay, and the
// undo record holds what was done.

#include "engine/BatchRunner.h"

#include <QList>
#include <QPointer>

class TProgress;
class TQorvMain;

class TBatchRunnerGUI : public TBatchRunner
{
public:
    explicit TBatchRunnerGUI(TQorvMain *Main);
    ~TBatchRunnerGUI() override;

    // Run with the window's clean-up: a stop from the progress window ends
    // the batch like a complete one for the items done so far; any other
    // exception leaves with the progress window closable again.
    void Execute(bool Test);
    // The last Execute was stopped from the progress window.
    bool Cancelled() const { return FCancelled; }

    void BeginRun() override;
    void EndRun() override;
    void ItemDone(TRenInfo *Item) override;
    bool ConfirmExtensionChange() override;
    bool ShowErrors() override;
    void MethodApplied() override {}

private:
    void FinishRealBatch();
    void DropProgress();

    TQorvMain *FMain = nullptr;
    QPointer<TProgress> FProgress;
    QList<TRenInfo *> FDone;   // marked items the real batch has handled, in order
    bool FCancelled = false;
    bool FEnded = false;  // EndRun was reached
};
