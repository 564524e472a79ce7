#pragma once

// Editor of the swap method: the separator, which of its occurrences, and
// apply-to.

#include "ui/dialogs/MethodHeaderFrameU.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TApplyToPanel;
class TBatchMethodSwap;

class TMethodFrameSwap : public TMethodFrameKind<TMethodFrameSwap>
{
    Q_OBJECT

public:
    explicit TMethodFrameSwap(QWidget *Parent = nullptr);
    QString GetSummary() const override;
    TBatchMethodSwap *Method() const;

    QLabel *lblSeparator = nullptr;
    QLineEdit *edtSwap = nullptr;
    QLabel *lblOccurrence = nullptr;
    QComboBox *cbOccurrence = nullptr;
    TApplyToPanel *pnlApplyTo = nullptr;

protected:
    void LoadControls() override;
    void StoreControls() override;

private:
    bool FUnlistedOccurrence = false;  // the stored occurrence has no item
};
