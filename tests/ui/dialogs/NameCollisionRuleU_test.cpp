// The name-collision rule dialog: which edits each rule shows, the pattern
// check, and what the opener gets back on OK and on Cancel.

#include "tests/support/ModalWatcher.h"
#include "ui/dialogs/NameCollisionRuleU.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Taken from the rule manager itself, so an index in the combo box is also the index of the rule.
QStringList Captions()
{
    return TNameCollisionRuleManager().GetCaptions();
}

TEST(NameCollisionRuleDialog, EachRuleShowsTheEditsItUses)
{
    // The two flags are independent: rule 4 needs both edits, rule 5 only the pattern, rules 0 and
    // 1 neither.
    struct TCase
    {
        int Index;
        const char *Caption;
        bool Separator, Pattern;
    } Cases[] = {
        {0, "Fail", false, false},
        {1, "Ignore", false, false},
        {2, "Append number", true, false},
        {3, "Append image sub second", true, false},
        {4, "Append pattern", true, true},
        {5, "New name", false, true},
    };
    TfrmNameCollisionRule D;
    D.mnNameCollisionRule->addItems(Captions());
    // Needed for the checks below: isVisible stays false for every child until the dialog itself
    // is shown.
    D.show();
    EXPECT_EQ(D.windowTitle(), "Name Collision Rule");
    for (const TCase &C : Cases) {
        // For row 0 this changes nothing, as filling the empty combo box has already selected its
        // first entry. That row therefore checks the state reached without any choice by the user.
        D.mnNameCollisionRule->setCurrentIndex(C.Index);
        EXPECT_EQ(D.mnNameCollisionRule->currentText(), C.Caption);
        EXPECT_EQ(D.mnuNameCollisionRuleSeparator->isVisible(), C.Separator) << C.Caption;
        EXPECT_EQ(D.lblNameCollisionRuleSeparator->isVisible(), C.Separator) << C.Caption;
        EXPECT_EQ(D.mnuNameCollisionRulePattern->isVisible(), C.Pattern) << C.Caption;
        EXPECT_EQ(D.lblNameCollisionRulePattern->isVisible(), C.Pattern) << C.Caption;
    }
}

TEST(NameCollisionRuleDialog, ThePatternCheckNamesABadPattern)
{
    TfrmNameCollisionRule D;
    D.mnNameCollisionRule->addItems(Captions());
    D.show();
    // "New name" uses a pattern but no separator.
    D.mnNameCollisionRule->setCurrentIndex(5);
    const struct
    {
        const char *Pattern;
        const char *Check;
    } Cases[] = {
        {"<name>_copy", ""},
        {"", "Without a pattern the rule leaves the names as they are."},
        {"<name", "Invalid tag"},
    };
    for (const auto &C : Cases) {
        D.mnuNameCollisionRulePattern->setText(C.Pattern);
        EXPECT_EQ(D.lblPatternCheck->text(), C.Check) << C.Pattern;
        // The label is visible exactly when there is a message, so a valid pattern leaves no empty
        // line behind.
        EXPECT_EQ(D.lblPatternCheck->isVisible(), *C.Check != 0) << C.Pattern;
    }
    // A rule without a pattern says nothing about it.
    D.mnNameCollisionRule->setCurrentIndex(2);
    // The last pattern tried was the broken "<name", so its message was still showing before the
    // rule changed.
    EXPECT_FALSE(D.lblPatternCheck->isVisible());
}

TEST(NameCollisionRuleDialog, OkHandsBackTheChoiceAndCancelNothing)
{
    // Both passes make the same edits and differ only in the button, so any difference in Choice
    // comes from how the dialog was closed.
    for (const bool Ok : {true, false}) {
        TfrmNameCollisionRule::TChoice Choice {2, QStringLiteral("_"), QString()};
        TModalWatcher Watcher;
        // Has to be in place before Edit is called, because Edit does not return until the dialog
        // has been closed from in here.
        Watcher.OnDialog = [&](QWidget *W) {
            auto *D = qobject_cast<TfrmNameCollisionRule *>(W);
            ASSERT_TRUE(D);
            // The dialog opens on the values passed in: all six captions, rule 2 and the separator
            // "_".
            EXPECT_EQ(D->mnNameCollisionRule->count(), 6);
            EXPECT_EQ(D->mnNameCollisionRule->currentIndex(), 2);
            EXPECT_EQ(D->mnuNameCollisionRuleSeparator->text(), "_");
            D->mnNameCollisionRule->setCurrentIndex(4);
            D->mnuNameCollisionRuleSeparator->setText("-");
            D->mnuNameCollisionRulePattern->setText("<inc nr>");
            (Ok ? D->btnOK : D->btnCancel)->click();
        };
        EXPECT_EQ(TfrmNameCollisionRule::Edit(nullptr, Captions(), Choice), Ok);
        // Choice is both input and output. OK replaces all three fields with 4, "-" and "<inc
        // nr>"; Cancel leaves 2, "_" and the empty pattern.
        EXPECT_EQ(Choice.Index, Ok ? 4 : 2);
        EXPECT_EQ(Choice.Separator, Ok ? "-" : "_");
        EXPECT_EQ(Choice.Pattern, Ok ? "<inc nr>" : "");
    }
}

}  // namespace
