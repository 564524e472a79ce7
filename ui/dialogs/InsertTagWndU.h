#pragma once

// "Text field value": edits one method field as a number or as a tag
// pattern, with the tag picker, the regular-expression cheat sheet and a
// live check of the pattern. On OK the target's text becomes the value and
// the caller's regular-expression check box takes the window's state.

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimer;
class QTreeWidget;
class TInsertTag;

class TInsertTagWnd : public QDialog
{
    Q_OBJECT

public:
    explicit TInsertTagWnd(QWidget *Parent = nullptr);

    // Shows the window modally for Target; true when the user confirmed.
    static bool Execute(QLineEdit *Target, bool NumericAllowed, QCheckBox *RegularExpressions,
        QWidget *Parent = nullptr, const QString &Caption = QString());
    static bool ExecuteEx(bool NumericAllowed, QCheckBox *RegularExpressions, QLineEdit *Target,
        QWidget *Parent = nullptr, const QString &Caption = QString());

    // Reads the target and sets the window up as Execute shows it.
    void Prepare(QLineEdit *Target, bool NumericAllowed, QCheckBox *RegularExpressions);
    // The number text in numeric mode, else the pattern.
    QString Value() const;
    // The check that ValidationTimer runs: the status line.
    void Validate();

    QRadioButton *rbNumeric = nullptr;
    QRadioButton *rbPattern = nullptr;
    QWidget *pnlNumeric = nullptr;
    QWidget *pnlPattern = nullptr;
    QSpinBox *edtNumber = nullptr;
    QLineEdit *edtPattern = nullptr;
    QLabel *lblTags = nullptr;
    TInsertTag *TagPicker = nullptr;
    QCheckBox *chkRegularExpressions = nullptr;
    QLabel *lblMetacharacters = nullptr;
    QTreeWidget *lstMetacharacters = nullptr;
    QLabel *lblStatus = nullptr;
    QDialogButtonBox *Buttons = nullptr;
    QTimer *ValidationTimer = nullptr;  // 250 ms, one shot

public slots:
    void accept() override;
    void done(int Result) override;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void ModeChanged();
    void UpdateCheatSheet();

    QLineEdit *FTarget = nullptr;
    QCheckBox *FRegularExpressions = nullptr;
    QHBoxLayout *FColumns = nullptr;
};
