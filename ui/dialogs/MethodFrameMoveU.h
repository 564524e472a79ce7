/*
 * Declares the move editor, whose edits, check boxes and apply-to combo are copied from the bound
 * method by LoadControls and back to it by StoreControls.
 */
#pragma once

// Editor of the move method: where the piece starts, its length, where it
// goes, and apply-to.

#include "ui/dialogs/MethodHeaderFrameU.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TApplyToPanel;
class TBatchMethodMove;
class TUpDown;

class TMethodFrameMove : public TMethodFrameKind<TMethodFrameMove>
{
    Q_OBJECT

public:
    explicit TMethodFrameMove(QWidget *Parent = nullptr);
    QString GetSummary() const override;
    // The bound method, cast without a check; the frame does not create or delete it.
    TBatchMethodMove *Method() const;

    QLabel *lblMoveFrom = nullptr;
    QLineEdit *edtMoveFrom = nullptr;
    TUpDown *upMoveFrom = nullptr;
    QToolButton *btnInsertTagMoveFrom = nullptr;
    QCheckBox *chkRegularExpressions = nullptr;
    QLabel *lblMoveCount = nullptr;
    QLineEdit *edtMoveCount = nullptr;
    TUpDown *upMoveCount = nullptr;
    QToolButton *btnInsertTagMoveCount = nullptr;
    QLabel *lblMoveTo = nullptr;
    QLineEdit *edtMoveTo = nullptr;
    TUpDown *upMoveTo = nullptr;
    QToolButton *btnInsertTagMoveTo = nullptr;
    // This box and chkRelative can be used only while chkRegularExpressions is off; see
    // UpdateDependents.
    QCheckBox *chkBackwards = nullptr;
    QCheckBox *chkRelative = nullptr;
    TApplyToPanel *pnlApplyTo = nullptr;

protected:
    void LoadControls() override;
    void StoreControls() override;
    void UpdateDependents(bool Loading) override;
};
