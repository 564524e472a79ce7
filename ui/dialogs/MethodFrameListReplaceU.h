#pragma once

// Editor of the list-replace method: a two-column grid of search texts and
// replacements, written back once per pause in typing.

#include "ui/dialogs/MethodHeaderFrameU.h"

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QTableWidget;
class QTimer;
class TApplyToPanel;
class TBatchMethodListReplace;

class TMethodFrameListReplace : public TMethodFrameKind<TMethodFrameListReplace>
{
    Q_OBJECT

public:
    explicit TMethodFrameListReplace(QWidget *Parent = nullptr);
    QString GetSummary() const override { return QString(); }
    TBatchMethodListReplace *Method() const;

    TApplyToPanel *pnlApplyTo = nullptr;
    QCheckBox *chkRegularExpressions = nullptr;
    QCheckBox *chkCaseSensitive = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;
    // The grid's rows are the data rows; its header is the title row.
    QTableWidget *edtReplaceValues = nullptr;
    QMenu *pmReplaceValues = nullptr;
    QAction *mniRemoveRow = nullptr;
    QAction *mniClear = nullptr;
    QTimer *ValuesTimer = nullptr;  // 300 ms after the last change of the grid

    void edtReplaceValuesStringsChange();
    void ValuesTimerTimer();
    void btnAddClick();
    void mniRemoveRowClick();
    void mniClearClick();

protected:
    void LoadControls() override;
    void StoreControls() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};
