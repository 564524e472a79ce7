#pragma once

// The existing-targets banner: shown after a preview in file mode when some
// marked items' targets already exist (status 105). It offers to move those
// target files into a folder or to the trash, to rename them, to choose
// another collision rule, or to test again.
//
// The banner asks the main window through signals; the target-file batch
// raises the main window's running flag through the hooks it is given.

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class TBatchList;
class TBatchRunner;

class TErrorsFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TErrorsFrame(QWidget *Owner);

    // Where the existing targets come from (the current list; not owned).
    std::function<TBatchList *()> OnCurrentList;
    // The running flag of the main window: false when a run is under way.
    std::function<bool()> OnBeginRun;
    std::function<void()> OnEndRun;
    // The real batch of the action dialog (the window-bound runner).
    std::function<std::unique_ptr<TBatchRunner>()> OnCreateRealRunner;
    std::function<void(TBatchRunner &)> OnExecuteRealRunner;

    // A new list (owned by the caller) with one item per marked item of
    // List with status 105: its target path, file or folder as the item.
    static std::unique_ptr<TBatchList> CollectExistingTargets(const TBatchList &List);
    // Opens the action dialog (1 move to a folder, 2 to the trash, 3
    // rename) on the collected targets; true when it closed with OK.
    bool RunTargetFilesAction(int Action);

    QWidget *pnlErrorExists = nullptr;
    QLabel *lblExistingFilesDescription = nullptr;
    QLabel *lblApplyActionToExistingTargets = nullptr;
    QPushButton *linkMoveToFolder = nullptr;
    QPushButton *linkMoveToRecycleBin = nullptr;
    QPushButton *linkRenameFiles = nullptr;
    QPushButton *linkNameCollisionRule = nullptr;
    QPushButton *linkRefresh = nullptr;

signals:
    void RefreshRequested();
    void NameCollisionRuleRequested();
    // The action dialog is about to open (tests answer it here).
    void DialogOpening(QWidget *Dialog);
};
