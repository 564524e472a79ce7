#pragma once

// The start confirmation of a real batch (form "Start Renaming"): a summary
// of methods, marked items, batch mode, output folder and the status codes
// of the last preview. Start refuses an empty list, and an empty method list
// in rename mode.

#include "core/StuffFileOps.h"
#include "ui/helpers/WindowTexts.h"

#include <QDialog>
#include <QString>
#include <array>

class QLabel;
class QPushButton;
class QTreeWidget;

// What the window shows, taken from the main window when it is opened.
struct TPreRenamingInfo
{
    int ActiveMethodCount = 0;
    int MethodCount = 0;
    int ItemCount = 0;     // items of the current list
    int MarkedCount = 0;   // marked items of the current list
    TBatchMode BatchMode = bmRename;
    QString BatchModeCaption;      // caption of the main window's batch-mode label
    QString OutputFolderCaption;   // caption of its output-folder label
    QString OutputFolder;
    std::array<qint32, 31> CodeCounts{};   // of the last run, index = code - 100
};

class TPreRenaming : public QDialog
{
    Q_OBJECT
public:
    explicit TPreRenaming(QWidget *Owner);
    ~TPreRenaming() override;

    // The one instance of the process, or null.
    static TPreRenaming *Current();

    void SetInfo(const TPreRenamingInfo &Info) { FInfo = Info; }
    void btnStartClick();

    QLabel *lblMessage = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void changeEvent(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;

private:
    void FormShow();
    TPreRenamingInfo FInfo;
    TWindowTexts FTexts;
};
