/*
 * Declares a form with one panel per group of settings, of which the chosen kind of removal
 * decides the visible ones. Edits travel to and from the bound method through the protected
 * overrides.
 */
#pragma once

// Editor of the remove method: the kind of removal and, by kind, the
// position range, the pattern or the character list; apply-to.

#include "ui/dialogs/MethodHeaderFrameU.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class TApplyToPanel;
class TBatchMethodRemove;
class TUpDown;

class TMethodFrameRemove : public TMethodFrameKind<TMethodFrameRemove>
{
    Q_OBJECT

public:
    explicit TMethodFrameRemove(QWidget *Parent = nullptr);
    QString GetSummary() const override;
    // The bound method cast to its own type, without a check at run time.
    TBatchMethodRemove *Method() const;

    QLabel *lblRemoveType = nullptr;
    // Its index is used as the TRemoveType value, so entries must keep the order of the enum.
    QComboBox *cbRemoveType = nullptr;
    // Shown for the position kind only; it holds the count, the start and the direction.
    QWidget *pnlPosition = nullptr;
    QLabel *lblRemoveCount = nullptr;
    QLineEdit *edtRemoveCount = nullptr;
    TUpDown *upRemoveCount = nullptr;
    QToolButton *btnInsertTagRemoveCount = nullptr;
    QLabel *lblStartingAt = nullptr;
    QLineEdit *edtStartingAt = nullptr;
    TUpDown *upStartingAt = nullptr;
    QToolButton *btnInsertTagStartingAt = nullptr;
    // Disabled while regular expressions are checked.
    QCheckBox *chkBackwards = nullptr;
    QWidget *pnlPattern = nullptr;
    QLabel *lblPattern = nullptr;
    QLineEdit *edtPattern = nullptr;
    QToolButton *btnInsertTagPattern = nullptr;
    QWidget *pnlCharList = nullptr;
    QLabel *lblCharList = nullptr;
    QLineEdit *edtCharList = nullptr;
    // Shared by the position, pattern and character list kinds.
    QWidget *pnlPatternOptions = nullptr;
    QCheckBox *chkRegularExpressions = nullptr;
    QCheckBox *chkCaseSensitive = nullptr;
    TApplyToPanel *pnlApplyTo = nullptr;

protected:
    void LoadControls() override;
    void StoreControls() override;
    void UpdateDependents(bool Loading) override;
};
