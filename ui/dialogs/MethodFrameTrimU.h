#pragma once

// Editor of the trim method: the character set, where it is trimmed, case,
// inversion and apply-to.

#include "ui/dialogs/MethodHeaderFrameU.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TApplyToPanel;
class TBatchMethodTrim;

class TMethodFrameTrim : public TMethodFrameKind<TMethodFrameTrim>
{
    Q_OBJECT

public:
    explicit TMethodFrameTrim(QWidget *Parent = nullptr);
    QString GetSummary() const override { return QString(); }
    TBatchMethodTrim *Method() const;

    QLabel *lblTrim = nullptr;
    QLineEdit *edtTrim = nullptr;
    QCheckBox *chkCaseSensitive = nullptr;
    QLabel *lblLocation = nullptr;
    QComboBox *cbLocation = nullptr;
    QCheckBox *chkInverseMatch = nullptr;
    TApplyToPanel *pnlApplyTo = nullptr;

protected:
    void LoadControls() override;
    void StoreControls() override;
};
