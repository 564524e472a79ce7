/*
 * Declares the add method's frame: its widgets are public, and the protected overrides load them,
 * store them and update those that depend on others.
 */
#pragma once

// Editor of the add method: the text, where it goes, and apply-to.

#include "ui/dialogs/MethodHeaderFrameU.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TApplyToPanel;
class TBatchMethodAdd;
class TUpDown;

class TMethodFrameAdd : public TMethodFrameKind<TMethodFrameAdd>
{
    Q_OBJECT

public:
    explicit TMethodFrameAdd(QWidget *Parent = nullptr);
    QString GetSummary() const override;
    // The bound method, cast to its type without a check.
    TBatchMethodAdd *Method() const;

    QLabel *lblAdd = nullptr;
    QLineEdit *edtAdd = nullptr;
    QCheckBox *chkRegularExpressions = nullptr;
    QToolButton *btnInsertTagAdd = nullptr;
    QLabel *lblIndex = nullptr;
    QLineEdit *edtIndex = nullptr;
    // Steps the number in edtIndex and leaves a tag there alone.
    TUpDown *upIndex = nullptr;
    QToolButton *btnInsertTagStartingIndex = nullptr;
    QCheckBox *chkBackwards = nullptr;
    TApplyToPanel *pnlApplyTo = nullptr;

protected:
    void LoadControls() override;
    void StoreControls() override;
    // The implementation ignores Loading: the rule is the same while filling and while editing.
    void UpdateDependents(bool Loading) override;
};
