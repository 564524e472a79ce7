/*
 * Declares a form for search and replacement settings that also remembers whether the method's
 * occurrence number is missing from its list.
 */
#pragma once

// Editor of the replace method: search text, replacement, regular
// expressions, case, occurrence and apply-to.

#include "ui/dialogs/MethodHeaderFrameU.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TApplyToPanel;
class TBatchMethodReplace;

class TMethodFrameReplace : public TMethodFrameKind<TMethodFrameReplace>
{
    Q_OBJECT

public:
    explicit TMethodFrameReplace(QWidget *Parent = nullptr);
    QString GetSummary() const override;
    TBatchMethodReplace *Method() const;

    QLabel *lblReplace = nullptr;
    QLineEdit *edtReplace = nullptr;
    QToolButton *btnInsertTagReplace = nullptr;
    QCheckBox *chkRegularExpressions = nullptr;
    QLabel *lblReplaceWith = nullptr;
    QLineEdit *edtReplaceWith = nullptr;
    QToolButton *btnInsertTagReplaceWith = nullptr;
    QCheckBox *chkCaseSensitive = nullptr;
    QLabel *lblOccurrence = nullptr;
    // The index is the occurrence number itself, with entry 0 shown as the fallback.
    QComboBox *cbOccurrence = nullptr;
    QLabel *lblDescription = nullptr;
    TApplyToPanel *pnlApplyTo = nullptr;

protected:
    void LoadControls() override;
    void StoreControls() override;
    void UpdateDependents(bool Loading) override;

private:
    // While true, StoreControls() must not write the occurrence, because the combo shows a
    // substitute. Set on loading and cleared once the user makes a choice.
    bool FUnlistedOccurrence = false;  // the stored occurrence has no item
};
