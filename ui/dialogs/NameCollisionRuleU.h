#pragma once

// The name-collision rule dialog ("Name Collision Rule"): which rule the
// batch applies when a target exists or is shared, with its separator and
// pattern. The opener fills the rule list with its own entries and takes the
// index, the separator and the pattern back on OK.
//
// Decision: a pattern that is not a valid tag pattern is pointed out while
// it is typed (the rule would leave such items unchanged), but not refused:
// the main window's own edit takes the same text.

#include "engine/NameCollisionRule.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmNameCollisionRule : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmNameCollisionRule(QWidget *Parent = nullptr);

    // The rule choice as the opener holds it.
    struct TChoice
    {
        int Index = 0;
        QString Separator;
        QString Pattern;
    };
    // Shows the dialog with Captions (the opener's rule list) and Choice;
    // on OK, Choice holds what was chosen and the answer is true.
    static bool Edit(QWidget *Owner, const QStringList &Captions, TChoice &Choice);

    void mnNameCollisionRuleChange();

    QLabel *lblNameCollisionRule = nullptr;
    QComboBox *mnNameCollisionRule = nullptr;
    QLabel *lblNameCollisionRuleSeparator = nullptr;
    QLineEdit *mnuNameCollisionRuleSeparator = nullptr;
    QLabel *lblNameCollisionRulePattern = nullptr;
    QLineEdit *mnuNameCollisionRulePattern = nullptr;
    QLabel *lblPatternCheck = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void UpdatePatternCheck();
    TNameCollisionRuleManager FManager;  // only to learn the rule class of an entry
};
