#pragma once

// Editor of the new-name method: the name pattern, a tag picker whose page
// is remembered with the method, and the apply-to row.

#include "ui/dialogs/MethodHeaderFrameU.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TApplyToPanel;
class TBatchMethodNewName;

// A picker of tags on pages; a click inserts the tag into its edit box.
class TInsertTag : public QWidget
{
    Q_OBJECT

public:
    TInsertTag(QWidget *Parent, QLineEdit *Target);
    int PageCount() const;
    int PageIndex() const;
    void SetPageIndex(int Index);
    QTabWidget *Pages = nullptr;

signals:
    void Changed();
};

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
