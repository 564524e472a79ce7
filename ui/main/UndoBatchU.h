#pragma once

// The undo window (form "Undo"): the recorded batches of the last 30 days,
// newest first; the pairs of the chosen one with a check box and a state
// each; reverting the checked pairs.
//
// Decisions:
// - A pair whose state is not "OK" starts unchecked: only what can still be
//   reverted cleanly is offered by default.
// - Checked pairs are reverted newest first (as the undo records do), so a
//   chain a->b, b->c comes back whole; every operation is a no-replace one,
//   and a failure leaves both files and tells why in the row.
// - "The old name exists" is judged by exact path, or by the same entry when
//   the names differ only in letter case (a case-folding file system): on
//   Linux two such names are normally two files.
// - A copy whose original is gone is never deleted (it may be the last copy
//   of the data): when the user checks it, it is moved to the trash, and the
//   row says whether that worked.

#include "engine/Undo.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TUndoBatchForm : public QDialog
{
    Q_OBJECT
public:
    // Folder: the undo folder to list (empty: the data folder's).
    explicit TUndoBatchForm(QWidget *Parent = nullptr, const QString &Folder = QString());
    ~TUndoBatchForm() override;

    // What a pair's row says about it.
    enum TPairState
    {
        psOk,
        psNewNotFound,  // what the batch made is gone
        psOriginalStillExists,  // the old name is taken again
        psOriginalNotFound,  // a copy whose original is gone
        psReverted,
        psNotReverted,
        psTrashed,  // the copy went to the trash
        psNotTrashed
    };

    // The state of pair Index of List before anything is done.
    static TPairState PairState(const TUndoList &List, int Index);
    static QString StateText(TPairState State, TBatchMode Mode, quint8 UndoType);
    static bool IsGoodState(TPairState State) { return State == psOk || State == psReverted; }

    void LoadJobList();
    void ShowSelectHint();
    void SelectJob(int Row);
    void btnUndoListClick();
    void Checkall1Click();
    void Uncheckall1Click();
    void mniUncheckerroneousitemsClick();
    void mniDeleteUndoJobClick();

    const TUndoJobList &Jobs() const { return *FJobs; }
    const TUndoList &UndoList() const { return *FUndoList; }
    TPairState RowState(int Row) const;

    QLabel *lblUndoDesciption = nullptr;
    QTreeWidget *listUndoJobs = nullptr;
    QMenu *pmUndoJobs = nullptr;
    QAction *mniDeleteUndoJob = nullptr;
    QAction *mniRefreshUndoJobs = nullptr;  // also F5
    QLabel *lblSelectUndoJob = nullptr;
    QTreeWidget *listUndoFiles = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Checkall1 = nullptr;
    QAction *Uncheckall1 = nullptr;
    QAction *mniUncheckerroneousitems = nullptr;
    QPushButton *btnUndoList = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void SetRowState(QTreeWidgetItem *Row, TPairState State, const QString &Reason = QString());
    void SetAllChecks(bool Checked);

    QString FFolder;
    std::unique_ptr<TUndoList> FUndoList;
    std::unique_ptr<TUndoJobList> FJobs;
    // Per row: the pair's index in FUndoList, -1 once it was reverted.
    QList<int> FRowIndex;
};
