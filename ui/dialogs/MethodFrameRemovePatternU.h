/*
 * Declares a form that edits one bound method object through the load, store and update overrides
 * of its base class.
 */
#pragma once

// Editor of the remove-pattern method: the patterns, regular expressions,
// case and apply-to.

#include "ui/dialogs/MethodHeaderFrameU.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TApplyToPanel;
class TBatchMethodRemovePattern;

class TMethodFrameRemovePattern : public TMethodFrameKind<TMethodFrameRemovePattern>
{
    Q_OBJECT

public:
    explicit TMethodFrameRemovePattern(QWidget *Parent = nullptr);
    QString GetSummary() const override;
    TBatchMethodRemovePattern *Method() const;

    // The frame is the Qt parent of these widgets and deletes them; the pointers do not own them.
    QLabel *lblPattern = nullptr;
    QLineEdit *edtPattern = nullptr;
    QToolButton *btnInsertTagPattern = nullptr;
    QCheckBox *chkRegularExpressions = nullptr;
    QCheckBox *chkCaseSensitive = nullptr;
    // Hidden while regular expressions are on.
    QLabel *lblDescription = nullptr;
    TApplyToPanel *pnlApplyTo = nullptr;

protected:
    void LoadControls() override;
    void StoreControls() override;
    void UpdateDependents(bool Loading) override;
};
