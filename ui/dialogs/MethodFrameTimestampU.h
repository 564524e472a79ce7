#pragma once

// Editor of the timestamp method: which dates are set, where the new date
// comes from, and the date parts, name pattern or metadata field that
// source needs (only the panel of the chosen source shows).

#include "ui/dialogs/MethodHeaderFrameU.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TBatchMethodTimestamp;

class TMethodFrameTimestamp : public TMethodFrameKind<TMethodFrameTimestamp>
{
    Q_OBJECT

public:
    explicit TMethodFrameTimestamp(QWidget *Parent = nullptr);
    QString GetSummary() const override;
    TBatchMethodTimestamp *Method() const;

    QWidget *pnlApplyTo = nullptr;
    QLabel *lblApplyTo = nullptr;
    QCheckBox *chkApplyToCreated = nullptr;
    QCheckBox *chkApplyToModified = nullptr;
    QCheckBox *chkApplyToAccessed = nullptr;
    QWidget *pnlSetTo = nullptr;
    QLabel *lblSet = nullptr;
    QComboBox *cbSetTo = nullptr;  // item data: the "change" value
    QWidget *pnlDateTimeParts = nullptr;
    QLineEdit *edtDay = nullptr, *edtMonth = nullptr, *edtYear = nullptr, *edtHour = nullptr, *edtMin = nullptr,
              *edtSec = nullptr;
    QWidget *pnlPattern = nullptr;
    QLineEdit *edtPattern = nullptr;
    QWidget *pnlMetadata = nullptr;
    QLabel *lblMetadataField = nullptr;
    QComboBox *cbMetadataField = nullptr;

    // Fills the field list with the known keys that name a date or time.
    void cbMetadataFieldDropDown();

protected:
    void LoadControls() override;
    void StoreControls() override;
    void UpdateDependents(bool Loading) override;
};
