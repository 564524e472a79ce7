#pragma once

// The result panel of the last real batch, at the bottom of the list area:
// the counts, links that add the successful, failed, unchanged or all items
// back, the batch's error page and the undo window.
//
// The panel only asks: the main window connects AddItems and CloseClicked.

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

class TBatchResultFrame : public QWidget
{
    Q_OBJECT
public:
    // The four path lists of the batch: new full paths for passing items,
    // old ones for failing and unchanged items.
    TBatchResultFrame(QWidget *Owner, const QStringList &WithoutErrors, const QStringList &WithErrors,
        const QStringList &All, const QStringList &Unchanged);

    QLabel *lblLastResult = nullptr;
    QLabel *lblTotalFiles = nullptr;
    QLabel *lblTotalNumber = nullptr;
    QLabel *lblErrorsFound = nullptr;
    QLabel *lblNumberErrors = nullptr;
    QPushButton *linkAddSuccessfulItems = nullptr;
    QPushButton *linkAddErrors = nullptr;
    QPushButton *linkAddAll = nullptr;
    QPushButton *linkAddUnchangedItems = nullptr;
    QPushButton *btnUndoBatch = nullptr;
    QPushButton *btnShowErrors = nullptr;
    QPushButton *btnClose = nullptr;

    void btnShowErrorsClick();
    void btnUndoBatchClick();

signals:
    void AddItems(const QStringList &Paths);
    void CloseClicked();

private:
    QPushButton *MakeLink(const QString &Name, const QString &Caption);

    QStringList FWithoutErrors, FWithErrors, FAll, FUnchanged;
};
