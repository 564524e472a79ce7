/*
 * Declares a form in which the kind of change and the kind of padding decide which number fields
 * are visible. Its overrides load, store and refresh the widgets for the bound method.
 */
#pragma once

// Editor of the renumber method: which number, absolute or relative change,
// negative numbers, zero padding and apply-to.

#include "ui/dialogs/MethodHeaderFrameU.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
class TApplyToPanel;
class TBatchMethodRenumber;

class TMethodFrameRenumber : public TMethodFrameKind<TMethodFrameRenumber>
{
    Q_OBJECT

public:
    explicit TMethodFrameRenumber(QWidget *Parent = nullptr);
    // Describes the stored change: the new number, or the difference with its sign.
    QString GetSummary() const override;
    TBatchMethodRenumber *Method() const;

    QWidget *pnlNumber = nullptr;
    QLabel *lblNumberPosition = nullptr;
    QLineEdit *edtNumberPosition = nullptr;
    QLabel *lblChangeTo = nullptr;
    QComboBox *cbChangeTo = nullptr;
    // This panel and pnlRelativeNumber exclude each other; the choice in cbChangeTo decides.
    QWidget *pnlAbsoluteNumber = nullptr;
    QLabel *lblNewNumber = nullptr;
    QLineEdit *edtNewNumber = nullptr;
    QLabel *lblSkip = nullptr;
    QLineEdit *edtSkip = nullptr;
    QWidget *pnlRelativeNumber = nullptr;
    // Wraps within a limited width because of its longer caption.
    QLabel *lblNumberDifference = nullptr;
    QLineEdit *edtNumberDifference = nullptr;
    QCheckBox *chkNegative = nullptr;
    QWidget *pnlPadding = nullptr;
    QLabel *lblPadding = nullptr;
    QComboBox *cbPadding = nullptr;
    QLabel *lblLength = nullptr;
    // Visible for manual padding only, yet its value is stored in any mode.
    QLineEdit *edtLength = nullptr;
    TApplyToPanel *pnlApplyTo = nullptr;

protected:
    void LoadControls() override;
    void StoreControls() override;
    void UpdateDependents(bool Loading) override;
};
