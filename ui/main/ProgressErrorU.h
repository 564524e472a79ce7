#pragma once

// The error window of a real batch (form "Errors has been found"): lists the
// items that cannot be renamed and asks whether to stop or to skip them.
// Closing it by any other way than "Skip erroneous files" stops the batch.

#include "ui/helpers/WindowTexts.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QTreeWidget;
class TBatchList;

class TProgressError : public QDialog
{
    Q_OBJECT
public:
    TProgressError(QWidget *Owner, QWidget *MainForm);

    // Every item of List, marked or not, whose status fails; the status
    // panels get the list's item count and ErrorCount.
    void FillErrors(const TBatchList &List, int ErrorCount);
    bool Skip() const { return FSkip; }

    void btnStopClick();
    void btnSkipClick();

    QLabel *lblMessage = nullptr;
    QWidget *Panel1 = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QLabel *StatusBar1[2] = {nullptr, nullptr};
    QPushButton *btnStop = nullptr;
    QPushButton *btnSkip = nullptr;

protected:
    void changeEvent(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    QPointer<QWidget> FMainForm;
    bool FSkip = false;
    TWindowTexts FTexts;
};
