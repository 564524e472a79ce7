// The condition dialog: every field and match type through its lists, the
// live check of the pattern, the refusal of an invalid expression, and the
// write-back on OK only.

#include "core/RenInfo.h"
#include "engine/BatchMethodCondition.h"
#include "engine/Batchmethod_Replace.h"
#include "tests/support/ModalWatcher.h"
#include "ui/dialogs/BatchMethodConditionU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct TDialogCase
{
    const char *Field;  // the caption picked in "Field:"
    const char *Match;  // the caption picked in "Match:"
    const char *Pattern;
    bool NotMatching;
    TConditionField WantField;
    TConditionMatchType WantMatch;
    bool Expected;  // for the item /data/Ferien/photo.JPG, to be renamed Strand.jpeg
};

// Picks by caption and not by index, so that captions listed in another order than the enum values
// show up as a wrong field or match type. An unknown caption fails the test but returns only from
// this function, with the list left as it was.
void Pick(QComboBox *Combo, const char *Caption)
{
    const int I = Combo->findText(QString::fromUtf8(Caption));
    ASSERT_GE(I, 0) << Caption;
    Combo->setCurrentIndex(I);
}

// Each row goes full circle: the captions are picked in one dialog, the condition it writes is
// checked and tried on an item, and a second dialog filled from that condition has to show the
// same captions again.
TEST(ConditionDialog, EveryFieldAndMatchTypeReachesTheCondition)
{
    // The texts match in any letter case: "HOT" is found in photo. Name is the base name alone, so
    // photo counts 5 letters: shorter than 6 holds, shorter than 5 does not. New name has its
    // extension, or "strand." could not match Strand.jpeg. Path ends with a slash. NotMatching
    // turns the result round: 5 is not longer than 5, so that row expects true.
    const TDialogCase Cases[] = {
        {"Name", "Contains", "HOT", false, cfName, cmContains, true},
        {"New name", "Starts with", "strand.", false, cfNewName, cmStartsWith, true},
        {"Extension", "Equals", "jpg", false, cfExt, cmEquals, true},
        {"New extension", "Equals", "JPEG", false, cfNewExt, cmEquals, true},
        {"Path", "Ends with", "ferien/", false, cfPath, cmEndsWith, true},
        {"Path and name", "Equals", "/DATA/ferien/PHOTO.jpg", false, cfPathAndName, cmEquals, true},
        {"New path and name", "Ends with", "/strand.jpeg", false, cfNewPathAndName, cmEndsWith, true},
        {"Name", "Regular expression", "^p.o", false, cfName, cmRegex, true},
        {"Name", "Regular expression", "^p.o", true, cfName, cmRegex, false},
        {"Name", "Length shorter than", "6", false, cfName, cmLengthShorter, true},
        {"Name", "Length shorter than", "5", false, cfName, cmLengthShorter, false},
        {"Name", "Length longer than", "4", false, cfName, cmLengthLonger, true},
        {"Name", "Length longer than", "5", true, cfName, cmLengthLonger, true},
        {"Extension", "Starts with", "x", true, cfExt, cmStartsWith, true},
    };
    for (const TDialogCase &C : Cases) {
        const std::string Name = std::string(C.Field) + " / " + C.Match + " / " + C.Pattern;
        TfrmBatchMethodCondition D;
        // The table above uses all seven fields and all seven match types; an entry added to
        // either list fails here until the count is raised and a row is added for it.
        EXPECT_EQ(D.cbField->count(), 7);
        EXPECT_EQ(D.cbMatch->count(), 7);
        D.chkActive->setChecked(true);
        Pick(D.cbField, C.Field);
        Pick(D.cbMatch, C.Match);
        D.edtPattern->setText(QString::fromUtf8(C.Pattern));
        D.chkNotMatching->setChecked(C.NotMatching);
        EXPECT_TRUE(D.CheckText().isEmpty()) << Name << ": " << D.CheckText().toStdString();

        TBatchMethodCondition Condition;
        D.WriteTo(Condition);
        EXPECT_TRUE(Condition.Active()) << Name;
        EXPECT_EQ(Condition.Field(), C.WantField) << Name;
        EXPECT_EQ(Condition.MatchType(), C.WantMatch) << Name;
        EXPECT_EQ(Condition.NotMatching(), C.NotMatching) << Name;
        // Only the regular expression type holds a compiled expression, and only while the
        // condition is active, as the next test shows.
        EXPECT_EQ(Condition.HasRegex(), C.WantMatch == cmRegex) << Name;

        // Old and new name differ in base and extension, so a condition that reads the wrong one
        // of the two gives a different result in the rows for names and extensions.
        TRenInfo Item(QStringLiteral("/data/Ferien/photo.JPG"), true);
        Item.SetNewName(QStringLiteral("Strand.jpeg"));
        Item.SetNewPath(QStringLiteral("/data/Ferien/"));
        Item.SetErrorCode(100);
        EXPECT_EQ(Condition.IsMatch(&Item), C.Expected) << Name;

        // And back: a second dialog filled from it shows the same choice.
        TfrmBatchMethodCondition Again;
        // A new dialog, because the first one would show the right values even if FillFrom did
        // nothing.
        Again.FillFrom(Condition);
        EXPECT_EQ(Again.cbField->currentText(), QString::fromUtf8(C.Field)) << Name;
        EXPECT_EQ(Again.cbMatch->currentText(), QString::fromUtf8(C.Match)) << Name;
        EXPECT_EQ(Again.edtPattern->text(), QString::fromUtf8(C.Pattern)) << Name;
        EXPECT_EQ(Again.chkNotMatching->isChecked(), C.NotMatching) << Name;
        EXPECT_TRUE(Again.chkActive->isChecked()) << Name;
    }
}

TEST(ConditionDialog, ApplyConditionEnablesTheRestAndOffKeepsTheValues)
{
    TfrmBatchMethodCondition D;
    EXPECT_EQ(D.windowTitle(), "Condition");
    EXPECT_EQ(D.cbField->currentIndex(), 0);
    EXPECT_EQ(D.cbMatch->currentIndex(), 0);
    EXPECT_FALSE(D.chkActive->isChecked());
    // The element type is spelled out because the widgets are of different classes, and a bare
    // braced list could not be deduced from them.
    for (QWidget *W : std::initializer_list<QWidget *> {D.cbField, D.cbMatch, D.edtPattern, D.chkNotMatching})
        EXPECT_FALSE(W->isEnabled()) << W->objectName().toStdString();
    D.chkActive->setChecked(true);
    for (QWidget *W : std::initializer_list<QWidget *> {D.cbField, D.cbMatch, D.edtPattern, D.chkNotMatching})
        EXPECT_TRUE(W->isEnabled()) << W->objectName().toStdString();

    // Off and confirmed: inactive, yet field, match and pattern take the new values.
    D.cbField->setCurrentIndex(cfExt);
    D.cbMatch->setCurrentIndex(cmRegex);
    D.edtPattern->setText("jp.g");
    D.chkActive->setChecked(false);
    TBatchMethodCondition C;
    D.WriteTo(C);
    EXPECT_FALSE(C.Active());
    EXPECT_EQ(C.Field(), cfExt);
    EXPECT_EQ(C.MatchType(), cmRegex);
    EXPECT_EQ(C.Pattern(), "jp.g");
    // The type and the pattern are stored, yet nothing is compiled for a condition that is
    // switched off.
    EXPECT_FALSE(C.HasRegex());
}

TEST(ConditionDialog, TheLiveCheckSaysWhatThePatternWillDo)
{
    TfrmBatchMethodCondition D;
    // Narrow on purpose, so that the longer texts wrap and the height check at the end of the loop
    // has something to catch.
    D.resize(300, 100);
    // The window must be up, since isVisible() on the label is false in a hidden one.
    D.show();
    D.chkActive->setChecked(true);
    struct TCase
    {
        int Match;
        const char *Pattern;
        const char *Starts;  // the check's text begins so; "" for no text
        bool Refused;
    } Cases[] = {
        {cmContains, "", "An empty pattern lets every item through", false},
        {cmContains, "(", "", false},  // plain text: any character will do
        {cmRegex, "^IMG_\\d+", "", false},
        {cmRegex, "(", "Invalid regular expression: ", true},
        {cmRegex, "a{2,1}", "Invalid regular expression", true},
        {cmLengthShorter, "x", "A length is a whole number", false},
        {cmLengthLonger, " 12 ", "", false},
    };
    // Refused separates errors from hints. Only the two broken expressions, "(" and "a{2,1}",
    // block OK; an empty pattern and the length "x" bring a text but may be confirmed. The blanks
    // around 12 do no harm.
    for (const TCase &C : Cases) {
        D.cbMatch->setCurrentIndex(C.Match);
        // setText emits textChanged only for a different text. The dash in between makes sure that
        // each pattern counts as a change, also the empty one of the first case, which the box
        // already holds.
        D.edtPattern->setText(QStringLiteral("-"));
        D.edtPattern->setText(QString::fromUtf8(C.Pattern));
        bool Refused = false;
        const QString Text = D.CheckText(&Refused);
        const std::string Name = std::to_string(C.Match) + " " + C.Pattern;
        // Compares the beginning only, as the regular expression engine words the rest of the
        // message.
        if (*C.Starts)
            EXPECT_TRUE(Text.startsWith(QString::fromUtf8(C.Starts))) << Name << ": " << Text.toStdString();
        // Catches a text that appears where none is expected, which the check above leaves out.
        EXPECT_EQ(Text.isEmpty(), !*C.Starts) << Name;
        EXPECT_EQ(Refused, C.Refused) << Name;
        EXPECT_EQ(D.lblCheck->isVisible(), !Text.isEmpty()) << Name;
        EXPECT_EQ(D.lblCheck->text(), Text) << Name;
        // The whole text shows: the dialog grows for the wrapped lines.
        QCoreApplication::processEvents();
        if (!Text.isEmpty())
            EXPECT_GE(D.lblCheck->height(), D.lblCheck->heightForWidth(D.lblCheck->width())) << Name;
    }
    // Not applied: nothing to check.
    D.chkActive->setChecked(false);
    EXPECT_TRUE(D.CheckText().isEmpty());
    EXPECT_FALSE(D.lblCheck->isVisible());
}

// The dialog as the "{if}" button opens it, answered by the test.
TEST(ConditionDialog, OkRefusesAnInvalidExpressionWithTheCatalogueText)
{
    // The pattern "keep" shows that the dialog is filled from the method's condition before the
    // handler changes it.
    TBatchMethodReplace M;
    M.Condition.SetPattern(QStringLiteral("keep"));
    TModalWatcher Watcher;
    int Dialogs = 0;
    Watcher.OnDialog = [&](QWidget *W) {
        auto *D = qobject_cast<TfrmBatchMethodCondition *>(W);
        ASSERT_TRUE(D);
        ++Dialogs;
        EXPECT_EQ(D->edtPattern->text(), "keep");
        D->chkActive->setChecked(true);
        D->cbMatch->setCurrentIndex(cmRegex);
        D->edtPattern->setText("([a-z]+");
        // Out of the watcher's own poll, so that it can answer the error box.
        QTimer::singleShot(0, D, [&M, D] {
            // Returns only after the error box opened by this click has been answered, so the next
            // two checks see the state after the refusal.
            D->btnOK->click();
            // Refused: the dialog is still up, and the condition untouched.
            EXPECT_TRUE(D->isVisible());
            EXPECT_FALSE(M.Condition.Active());
            D->edtPattern->setText("([a-z]+)_\\d");
            D->btnOK->click();
        });
    };
    // Blocks until the second click on OK; true means that the condition was written.
    EXPECT_TRUE(TfrmBatchMethodCondition::EditBatchMethodCondition(&M, nullptr));
    // One call of the handler: the refusal kept the same dialog open and did not start another.
    EXPECT_EQ(Dialogs, 1);
    ASSERT_EQ(Watcher.Messages.size(), 1);
    EXPECT_TRUE(Watcher.Messages.first().startsWith("Invalid regular expression: "))
        << Watcher.Messages.first().toStdString();
    EXPECT_TRUE(M.Condition.Active());
    EXPECT_EQ(M.Condition.MatchType(), cmRegex);
    EXPECT_EQ(M.Condition.Pattern(), "([a-z]+)_\\d");
    EXPECT_TRUE(M.Condition.HasRegex());
}

TEST(ConditionDialog, CancelLeavesTheConditionAsItWas)
{
    TBatchMethodReplace M;
    M.Condition.SetField(cfExt);
    M.Condition.SetPattern(QStringLiteral("jpg"));
    M.Condition.SetActive(true);
    // The saved form is compared as a whole, which covers all that the condition stores and not
    // just the two values edited below.
    const auto Before = M.Condition.SaveToJSON();
    // Escape and the Cancel button are separate ways out. Both passes use the same method, so the
    // second also starts from what the first left.
    for (const bool UseEscape : {false, true}) {
        TModalWatcher Watcher;
        Watcher.OnDialog = [&](QWidget *W) {
            auto *D = qobject_cast<TfrmBatchMethodCondition *>(W);
            ASSERT_TRUE(D);
            EXPECT_EQ(D->cbField->currentIndex(), int(cfExt));
            // These edits would show in the condition if the dialog wrote to it before OK.
            D->chkActive->setChecked(false);
            D->edtPattern->setText("other");
            if (UseEscape)
                QTest::keyClick(D, Qt::Key_Escape);
            else
                D->btnCancel->click();
        };
        EXPECT_FALSE(TfrmBatchMethodCondition::EditBatchMethodCondition(&M, nullptr));
        EXPECT_EQ(M.Condition.SaveToJSON(), Before);
    }
}

}  // namespace
