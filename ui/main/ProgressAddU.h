#pragma once

// The adding and analysing progress window (form "Please Wait"). While it is
// up the main window is disabled. Its Cancel button, its close button and
// Escape all set the main window's cancel flag; the window itself stays until
// the adding code hides it, so the main window never comes back while an add
// still works on the list.

#include "ui/helpers/WindowTexts.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

class TProgressAdd : public QDialog
{
    Q_OBJECT
public:
    // Cancel is the main window's cancel flag; it is cleared here.
    TProgressAdd(QWidget *MainForm, bool *Cancel);
    ~TProgressAdd() override;

    // The one instance of the process, or null.
    static TProgressAdd *Current();

    void SetText(const QString &Text);
    void SetMaximum(int Maximum);
    void SetPosition(int Position);
    void btnCancelClick();

    QLabel *lblAddingFiles = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    void reject() override;

protected:
    void changeEvent(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    QPointer<QWidget> FMainForm;
    bool *FCancel = nullptr;
    TWindowTexts FTexts;
};
