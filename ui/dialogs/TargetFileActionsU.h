#pragma once

// Clearing existing targets out of the way (form "Target files action"):
// move them into a folder, move them to the trash, or rename them in place.
// The dialog previews the action on the items that stand for the existing
// target files and carries it out on OK.
//
// Decisions:
// - Moving and renaming run a small batch with the collision rule Fail, so
//   every operation is a no-replace one; a failure leaves both files.
// - Only checked rows are acted on. When some item could not be moved,
//   renamed or put in the trash, its file stays where it is, the dialog
//   stays open and its row says why; done rows are unchecked so that OK
//   tries only what is left.
// - The dialog never reaches the main window: the opener installs the
//   runner of the real batch and the running flag through the On... hooks.

#include "engine/BatchRunner.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class QTreeWidget;
class TBatchList;
class TRenInfo;

class TfrmTargetFilesAction : public QDialog
{
    Q_OBJECT
public:
    enum TAction
    {
        taMoveToFolder = 1,
        taMoveToRecycleBin = 2,
        taRename = 3
    };

    explicit TfrmTargetFilesAction(QWidget *Parent = nullptr);
    ~TfrmTargetFilesAction() override;

    void SetActionType(int Action);
    int ActionType() const { return FActionType; }
    // The items that stand for the existing targets (not owned).
    void SetItems(TBatchList *Items) { FItems = Items; }

    bool RunAction(bool Preview);
    bool RunBatch(bool Preview);
    bool RecycleFiles(bool Preview);
    void UpdateOkState();
    void RestartPreview();
    void RefreshList();
    void btnOKClick();
    // Some file was moved or renamed (the opener tests again even after Cancel).
    bool ChangedFiles() const { return FChangedFiles; }

    // --- hooks the opener may set
    // The runner of a real batch (default: the plain runner) and how to run it.
    std::function<std::unique_ptr<TBatchRunner>()> OnCreateRealRunner;
    std::function<void(TBatchRunner &Runner)> OnExecuteRealRunner;
    // Raises the running flag of the opener; false: another run is under
    // way and nothing is started.
    std::function<bool()> OnBeginRun;
    std::function<void()> OnEndRun;
    // Asks for a folder starting at the given one ("" = cancelled).
    std::function<QString(const QString &)> OnBrowseFolder;

    QTreeWidget *listFiles = nullptr;
    QWidget *pnlMoveToFolder = nullptr;
    QLabel *lblMoveToFolder = nullptr;
    QLineEdit *edtOutputFolder = nullptr;
    QToolButton *btnOutputFolderSelect = nullptr;
    QToolButton *btnOutputFolderTags = nullptr;
    QWidget *pnlMoveToRecycleBin = nullptr;
    QLabel *lblMoveToRecycleBin = nullptr;
    QWidget *pnlRename = nullptr;
    QLabel *lblRename = nullptr;
    QRadioButton *rbRenameAddPrefix = nullptr;
    QRadioButton *rbRenameAddSurfix = nullptr;
    QRadioButton *rbRenameNewName = nullptr;
    QLabel *lblRenameNewName = nullptr;
    QLineEdit *edtRenameNewName = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QTimer *StartBatchTimer = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;

private:
    void btnOutputFolderSelectClick();
    void SaveState();

    int FActionType = 0;
    TBatchList *FItems = nullptr;
    bool FStateSaved = false;
    bool FChangedFiles = false;
    QHash<const TRenInfo *, QString> FDoneText;  // rows already dealt with
};
