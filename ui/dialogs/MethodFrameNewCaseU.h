/*
 * Declares the new-case editor, in which the chosen location decides whether the pattern panel,
 * the position panel or neither is visible.
 */
#pragma once

// Editor of the new-case method: the case, where it applies (with the
// pattern or the position range when those are chosen) and apply-to.

#include "ui/dialogs/MethodHeaderFrameU.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class TApplyToPanel;
class TBatchMethodNewCase;
class TUpDown;

class TMethodFrameNewCase : public TMethodFrameKind<TMethodFrameNewCase>
{
    Q_OBJECT

public:
    explicit TMethodFrameNewCase(QWidget *Parent = nullptr);
    QString GetSummary() const override;
    // Gives the bound method cast to its own type; the cast is unchecked.
    TBatchMethodNewCase *Method() const;

    QLabel *lblNewCase = nullptr;
    QComboBox *cbNewCase = nullptr;
    QLabel *lblLocation = nullptr;
    QComboBox *cbLocation = nullptr;
    // Holds the pattern controls so that they are shown and hidden as one.
    QWidget *pnlPattern = nullptr;
    QLabel *lblPattern = nullptr;
    QLineEdit *edtPattern = nullptr;
    QCheckBox *chkRegularExpressions = nullptr;
    QToolButton *btnInsertTag = nullptr;
    // Starts hidden and is shown for the Position location. Its edits keep their text while hidden
    // and are still stored.
    QWidget *pnlPosition = nullptr;
    QLabel *lblPosition = nullptr;
    QLineEdit *edtPosition = nullptr;
    TUpDown *upPosition = nullptr;
    QLabel *lblCount = nullptr;
    QLineEdit *edtCount = nullptr;
    TUpDown *upCount = nullptr;
    TApplyToPanel *pnlApplyTo = nullptr;

protected:
    void LoadControls() override;
    void StoreControls() override;
    void UpdateDependents(bool Loading) override;
};
