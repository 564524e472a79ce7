#pragma once

// The progress and result window of a real batch (form "Progress").
//
// The window is shown without blocking while the batch runs and the main
// window is disabled meanwhile. Closing it during the run does not enable the
// main window: it asks the batch to stop (the runner stops after the item it
// is on), so no list or item can be freed while the run still uses it.
// Once the result is shown, closing it adds the chosen items back (once per
// batch, so reopening the error page later does not add them again) and
// enables the main window.

#include "ui/helpers/WindowTexts.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QWidget;
class TRenInfo;

// Disables or enables the main window. A window that belongs to the main
// window is disabled with it by Qt; Keep is enabled again so that it stays
// usable while the main window is off.
void SetMainFormEnabled(QWidget *MainForm, bool Enabled, QWidget *Keep = nullptr);

class TProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TProgress(QWidget *MainForm);
    ~TProgress() override;

    // The one progress window of the process: the last batch's, or null.
    static TProgress *Current();
    // Frees the previous window (when another) and remembers this one.
    static void SetCurrent(TProgress *Progress);

    // Called with the paths of the chosen list when the window closes.
    std::function<void(const QStringList &Paths)> OnAddItems;

    // The run's item count: progress maximum and "Total amount of files".
    void SetTotal(int Count);
    // Steps the progress bar and records the item's outcome (ItemDone).
    void StepItem(TRenInfo *Item, bool Passed);
    void SetProgressToMaximum();
    // While running, a close request only asks the batch to stop.
    void SetRunning(bool Running) { FRunning = Running; }
    bool Running() const { return FRunning; }
    bool CancelRequested() const { return FCancelRequested; }
    void SuspendErrorList(bool Suspend);

    void ShowResult();
    void btnOKClick();
    void btnSeeErrorsClick();

    const QStringList &AllItems() const { return FAll; }
    const QStringList &ErrorItems() const { return FWithErrors; }
    const QStringList &OkItems() const { return FWithoutErrors; }
    const QStringList &UnchangedItems() const { return FUnchanged; }

    QWidget *pnlProgress = nullptr;
    QLabel *lblPleaseWait = nullptr;
    QLabel *lblTotalFiles = nullptr;
    QLabel *lblTotalFilesValue = nullptr;
    QLabel *lblErrorsFound = nullptr;
    QLabel *lblErrorsFoundValue = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btnSeeErrors = nullptr;
    QWidget *pnlErrors = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QLabel *StatusBar1[3] = {nullptr, nullptr, nullptr};
    QWidget *Panel1 = nullptr;
    QLabel *lblAddFiles = nullptr;
    QComboBox *cbAddFiles = nullptr;
    QCheckBox *chkNeverAskAgain = nullptr;
    QPushButton *btnOK = nullptr;

public slots:
    void reject() override;

protected:
    void changeEvent(QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void FormCloseQuery();
    void FillAddFilesCombo(bool WithCounts);

    QPointer<QWidget> FMainForm;
    QStringList FAll, FWithErrors, FWithoutErrors, FUnchanged;
    QString FStatusTexts[3];
    bool FRunning = false;
    bool FCancelRequested = false;
    bool FResultShown = false;
    bool FAddedBack = false;
    TWindowTexts FTexts;
};
