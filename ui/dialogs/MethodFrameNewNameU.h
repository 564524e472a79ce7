#pragma once

// Editor of the new-name method: the name pattern, a tag picker whose page
// is remembered with the method, and the apply-to row.

#include "ui/dialogs/InsertTagU.h"
#include "ui/dialogs/MethodHeaderFrameU.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TApplyToPanel;
class TBatchMethodNewName;

class TMethodFrameNewName : public TMethodFrameKind<TMethodFrameNewName>
{
    Q_OBJECT

public:
    explicit TMethodFrameNewName(QWidget *Parent = nullptr);
    QString GetSummary() const override;
    void RefreshColors() override;
    TBatchMethodNewName *Method() const;

    QLabel *lblNewName = nullptr;
    QLineEdit *edtNewName = nullptr;
    QPushButton *btnPatterns = nullptr;
    QWidget *pnlTags = nullptr;
    TInsertTag *TagPicker = nullptr;
    TApplyToPanel *pnlApplyTo = nullptr;

protected:
    void LoadControls() override;
    void StoreControls() override;
};
