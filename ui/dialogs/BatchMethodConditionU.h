#pragma once

// The condition dialog ("Condition"): which text of an item a method tests,
// how, against what, and whether the test is inverted. The "{if}" button of
// the method frames opens it through EditBatchMethodCondition.
//
// Decisions:
// - The pattern is checked while it is typed: a regular expression that
//   does not compile shows the catalogue's "Invalid regular expression" with
//   the reason, and OK refuses it (with the same text) while the condition
//   is applied, so no such condition reaches the preview. A length pattern
//   that is not a whole number is only pointed out: it reads as 0, as in a
//   stored file.
// - Cancel, and the close box, leave the condition exactly as it was.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBatchMethod;
class TBatchMethodCondition;

// Makes Dialog tall enough for a wrapped text that has just appeared.
void GrowToFit(QWidget *Dialog);

class TfrmBatchMethodCondition : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmBatchMethodCondition(QWidget *Parent = nullptr);

    // Shows the dialog for Method's condition (owned by Owner's window) and
    // writes it back on OK; true exactly when the dialog ended with OK.
    static bool EditBatchMethodCondition(TBatchMethod *Method, QWidget *Owner);

    void FillFrom(const TBatchMethodCondition &Condition);
    // The order of the writes lets the matcher be rebuilt once, with every
    // new value in place: inactive first, active last.
    void WriteTo(TBatchMethodCondition &Condition) const;

    // What the live check says about the current settings; empty when there
    // is nothing to say. Refused: OK will not take them.
    QString CheckText(bool *Refused = nullptr) const;

    void chkActiveChange();
    void UpdateCheck();

    QLabel *lblInfo = nullptr;
    QCheckBox *chkActive = nullptr;
    QLabel *lblField = nullptr;
    QComboBox *cbField = nullptr;
    QLabel *lblMatch = nullptr;
    QComboBox *cbMatch = nullptr;
    QLabel *lblPattern = nullptr;
    QLineEdit *edtPattern = nullptr;
    QLabel *lblCheck = nullptr;
    QCheckBox *chkNotMatching = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void done(int Result) override;

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
};
