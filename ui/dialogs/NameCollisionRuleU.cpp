/*
 * Lets the user pick a collision rule and edit the texts that belong to it. Edit fills a temporary
 * dialog from the caller's choice, runs it modally and copies the values back after OK. The
 * selected index is looked up in the dialog's own rule manager, and the class found there decides
 * which fields show, so the captions must follow the order of that manager's entries. Each change
 * of rule or pattern also refreshes the message label and the size of the dialog.
 */
#include "ui/dialogs/NameCollisionRuleU.h"

#include "core/StatusCodes.h"
#include "core/lang.h"
#include "engine/uTagParser.h"
#include "ui/dialogs/BatchMethodConditionU.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <typeinfo>

TfrmNameCollisionRule::TfrmNameCollisionRule(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmNameCollisionRule"));
    setWindowTitle(FrameText("Name Collision Rule"));
    auto *L = new QVBoxLayout(this);
    auto *G = new QGridLayout;
    lblNameCollisionRule = new QLabel(FrameText("Name Collision Rule:"), this);
    mnNameCollisionRule = new QComboBox(this);
    mnNameCollisionRule->setObjectName(QStringLiteral("mnNameCollisionRule"));
    lblNameCollisionRule->setBuddy(mnNameCollisionRule);
    lblNameCollisionRuleSeparator = new QLabel(FrameText("Separator:"), this);
    mnuNameCollisionRuleSeparator = new QLineEdit(this);
    mnuNameCollisionRuleSeparator->setObjectName(QStringLiteral("mnuNameCollisionRuleSeparator"));
    lblNameCollisionRuleSeparator->setBuddy(mnuNameCollisionRuleSeparator);
    lblNameCollisionRulePattern = new QLabel(FrameText("Pattern:"), this);
    mnuNameCollisionRulePattern = new QLineEdit(this);
    mnuNameCollisionRulePattern->setObjectName(QStringLiteral("mnuNameCollisionRulePattern"));
    lblNameCollisionRulePattern->setBuddy(mnuNameCollisionRulePattern);
    lblPatternCheck = new QLabel(this);
    lblPatternCheck->setObjectName(QStringLiteral("lblPatternCheck"));
    // Plain text keeps angle brackets in a message from being read as markup.
    lblPatternCheck->setTextFormat(Qt::PlainText);
    lblPatternCheck->setWordWrap(true);
    G->addWidget(lblNameCollisionRule, 0, 0);
    G->addWidget(mnNameCollisionRule, 0, 1);
    G->addWidget(lblNameCollisionRuleSeparator, 1, 0);
    G->addWidget(mnuNameCollisionRuleSeparator, 1, 1);
    G->addWidget(lblNameCollisionRulePattern, 2, 0);
    G->addWidget(mnuNameCollisionRulePattern, 2, 1);
    G->addWidget(lblPatternCheck, 3, 1);
    G->setColumnStretch(1, 1);
    G->setColumnMinimumWidth(1, TAppGuiHelper::ScaleForDpi(220));
    L->addLayout(G);
    L->addStretch(1);

    L->addLayout(TAppGuiHelper::MakeOkCancelRow(this, FrameText("OK"), FrameText("Cancel"), btnOK, btnCancel));

    connect(mnNameCollisionRule, &QComboBox::currentIndexChanged, this, [this] { mnNameCollisionRuleChange(); });
    connect(mnuNameCollisionRulePattern, &QLineEdit::textChanged, this, [this] { UpdatePatternCheck(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The signal fires only on later index changes, so the first visibility is set by hand.
    mnNameCollisionRuleChange();
}

void TfrmNameCollisionRule::mnNameCollisionRuleChange()
{
    const std::type_info *Type = FManager.GetEntry(mnNameCollisionRule->currentIndex()).RuleType;
    // An entry without a rule class matches nothing here, which shows the separator and hides the
    // pattern.
    const auto Is = [Type](const std::type_info &T) { return Type && *Type == T; };
    // The separator shows unless a rule is listed here, the pattern only if it is listed below.
    // Fail shows neither field, NewName the pattern alone and AppendPattern both; a new rule class
    // gets just the separator until it is added.
    const bool Separator = !(Is(typeid(TNameCollisionRuleFail)) || Is(typeid(TNameCollisionRuleIgnore))
        || Is(typeid(TNameCollisionRuleNewName)));
    const bool Pattern = Is(typeid(TNameCollisionRuleAppendPattern)) || Is(typeid(TNameCollisionRuleNewName));
    lblNameCollisionRuleSeparator->setVisible(Separator);
    mnuNameCollisionRuleSeparator->setVisible(Separator);
    lblNameCollisionRulePattern->setVisible(Pattern);
    mnuNameCollisionRulePattern->setVisible(Pattern);
    // The check skips a hidden pattern field, so it must run again once visibility has changed.
    UpdatePatternCheck();
}

void TfrmNameCollisionRule::UpdatePatternCheck()
{
    QString Text;
    const QString Pattern = mnuNameCollisionRulePattern->text();
    // isHidden reflects the explicit setVisible call even before the dialog is on screen, when
    // isVisible would still be false for every field.
    if (!mnuNameCollisionRulePattern->isHidden()) {
        if (Pattern.isEmpty())
            Text = FrameText("Without a pattern the rule leaves the names as they are.");
        else if (TTagParser::Validate(TagParser().Normalize(Pattern)) != scOk)
            Text = LangText("err_116");
    }
    lblPatternCheck->setText(Text);
    lblPatternCheck->setVisible(!Text.isEmpty());
    // Starting from the dialog's own palette drops an error colour left by an earlier check. An
    // empty pattern gives a note in the normal colour; only an invalid one is coloured.
    QPalette P = palette();
    if (!Pattern.isEmpty() && !Text.isEmpty())
        P.setColor(QPalette::WindowText, TAppGuiHelper::Colors().Error);
    lblPatternCheck->setPalette(P);
    // Comes last, when the label has its final text and visibility.
    GrowToFit(this);
}

void TfrmNameCollisionRule::showEvent(QShowEvent *Event)
{
    TAppGuiHelper::OrderButtons(btnOK, btnCancel);
    TAppGuiHelper::AdjustButtons(this);
    QDialog::showEvent(Event);
    // Fields and size are worked out again now that the buttons are in their final order.
    mnNameCollisionRuleChange();
}

bool TfrmNameCollisionRule::Edit(QWidget *Owner, const QStringList &Captions, TChoice &Choice)
{
    // Owner may be any widget inside a window, or null; the dialog attaches to the top-level
    // window.
    TfrmNameCollisionRule Dialog(Owner ? Owner->window() : nullptr);
    // The list must be filled before the index is set, since an empty combo box cannot select
    // anything.
    Dialog.mnNameCollisionRule->clear();
    Dialog.mnNameCollisionRule->addItems(Captions);
    Dialog.mnNameCollisionRule->setCurrentIndex(Choice.Index);
    Dialog.mnuNameCollisionRuleSeparator->setText(Choice.Separator);
    Dialog.mnuNameCollisionRulePattern->setText(Choice.Pattern);
    Dialog.mnNameCollisionRuleChange();
    if (Dialog.exec() != QDialog::Accepted)
        return false;
    // After Cancel, Choice is still as the caller passed it. Separator and pattern are returned
    // even if the chosen rule hides them, so text typed for another rule is kept.
    Choice.Index = Dialog.mnNameCollisionRule->currentIndex();
    Choice.Separator = Dialog.mnuNameCollisionRuleSeparator->text();
    Choice.Pattern = Dialog.mnuNameCollisionRulePattern->text();
    return true;
}
