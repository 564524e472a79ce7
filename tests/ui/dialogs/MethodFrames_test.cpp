// Covers MethodFrameNewNameU, MethodFrameReplaceU, MethodFrameListReplaceU, MethodFrameAddU, MethodFrameMoveU,
// MethodFrameSwapU, MethodFrameRemoveU, MethodFrameRemovePatternU, MethodFrameTrimU, MethodFrameNewCaseU,
// MethodFrameRenumberU, MethodFrameListU, MethodFrameTimestampU, MethodFrameScriptU (with ScriptCompletion and
// JSScriptU) and the shared pieces of MethodFrameCommon: for each frame, method JSON into the controls, an edit,
// and JSON out again.

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StatusCodes.h"
#include "engine/BatchMethod.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/BatchMethod_Script.h"
#include "engine/uTagParser.h"
#include "metadata/metadata.h"
#include "tests/support/EngineFixtures.h"
#include "tests/support/ModalWatcher.h"
#include "ui/dialogs/InsertTagWndU.h"
#include "ui/dialogs/JSScriptU.h"
#include "ui/dialogs/MethodFrameAddU.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/dialogs/MethodFrameListReplaceU.h"
#include "ui/dialogs/MethodFrameListU.h"
#include "ui/dialogs/MethodFrameMoveU.h"
#include "ui/dialogs/MethodFrameNewCaseU.h"
#include "ui/dialogs/MethodFrameNewNameU.h"
#include "ui/dialogs/MethodFrameRemovePatternU.h"
#include "ui/dialogs/MethodFrameRemoveU.h"
#include "ui/dialogs/MethodFrameRenumberU.h"
#include "ui/dialogs/MethodFrameReplaceU.h"
#include "ui/dialogs/MethodFrameScriptU.h"
#include "ui/dialogs/MethodFrameSwapU.h"
#include "ui/dialogs/MethodFrameTimestampU.h"
#include "ui/dialogs/MethodFrameTrimU.h"
#include "ui/dialogs/ScriptCompletion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>
#include <functional>
#include <gtest/gtest.h>

using json = nlohmann::ordered_json;

namespace {

// A method, the frame that edits it and a spy on the frame's change signal. Members are destroyed
// in reverse order, so the frame goes before the method it points to. Moving the struct leaves the
// three objects at their addresses.
template <typename F> struct TBound
{
    std::unique_ptr<TBatchMethod> Method;
    std::unique_ptr<F> Frame;
    std::unique_ptr<QSignalSpy> Changes;
    // Reads the method and not the controls, so it shows an edit only after the frame has written
    // it back.
    json Out() const { return Method->SaveToJSON(); }
};

// The spy is connected before SetMethod, so a signal raised while the controls are being filled is
// counted too. Keys left out of In take the values that the method's loader gives them.
template <typename F> TBound<F> Bind(const char *Id, const json &In)
{
    TBound<F> B;
    B.Method = TBatchMethodPersist::CreateMethod(QString::fromLatin1(Id));
    B.Method->LoadFromJSON(In);
    B.Frame = std::make_unique<F>();
    B.Changes = std::make_unique<QSignalSpy>(B.Frame.get(), &TMethodFrame::OnChanged);
    B.Frame->SetMethod(B.Method.get());
    return B;
}

// Every key of Expected holds the same value in Actual.
void ExpectSubset(const json &Expected, const json &Actual, const std::string &Case)
{
    // A key missing from Actual is compared as null, so it fails with the case name instead of
    // throwing. Keys that only Actual has are ignored, which lets a case name just what it cares
    // about.
    for (auto It = Expected.begin(); It != Expected.end(); ++It)
        EXPECT_EQ(Actual.value(It.key(), json()), It.value())
            << Case << ": key " << It.key() << " in " << Actual.dump();
}

// One row of a table test: the JSON to load, a look at the filled controls, an edit and the keys
// to find in the method afterwards.
template <typename F> struct TFrameCase
{
    std::string Name;
    json In;
    // May be nullptr when a case has nothing to check after loading. Edit is called without such a
    // test and has to be set.
    std::function<void(F &)> CheckLoaded;
    std::function<void(F &)> Edit;
    json Expected;  // keys of the JSON after the edit
    // The count after the edit, starting from 0 at binding. Most edits touch one control and raise
    // one signal; 0 marks an edit that must not reach the method.
    int Changes = 1;  // OnChanged signals the edit raises
};

// Each case gets a new method and frame, so a case cannot depend on what an earlier one left
// behind.
template <typename F> void RunCases(const char *Id, const std::vector<TFrameCase<F>> &Cases)
{
    for (const auto &C : Cases) {
        TBound<F> B = Bind<F>(Id, C.In);
        const json Before = B.Out();
        if (C.CheckLoaded)
            C.CheckLoaded(*B.Frame);
        // Filling never writes back nor signals.
        EXPECT_EQ(B.Changes->count(), 0) << C.Name;
        EXPECT_EQ(B.Out(), Before) << C.Name;
        C.Edit(*B.Frame);
        EXPECT_EQ(B.Changes->count(), C.Changes) << C.Name;
        ExpectSubset(C.Expected, B.Out(), C.Name);
    }
}

}  // namespace

// An unknown tag page such as 99 must fall back to the default page instead of leaving the picker
// without one. The edits change one control each, and the other keys in Expected show that writing
// back keeps the rest.
TEST(MethodFrames, NewName)
{
    using F = TMethodFrameNewName;
    RunCases<F>("newname",
        {
            {"mask, apply-to and tag page fill the controls",
                {{"mask", "[name]_x"}, {"applyto", "extension"}, {"tagpage", 2}},
                [](F &f) {
                    EXPECT_EQ(f.edtNewName->text(), "[name]_x");
                    // The apply-to list is stored by position: index 1 is "extension" and index 2
                    // is "nameandextension". Tests in this file rely on that order.
                    EXPECT_EQ(f.pnlApplyTo->cbApplyTo->currentIndex(), 1);
                    EXPECT_EQ(f.TagPicker->PageIndex(), 2);
                    EXPECT_EQ(f.GetSummary(), "[name]_x");
                },
                [](F &f) { f.edtNewName->setText("photo"); },
                {{"mask", "photo"}, {"applyto", "extension"}, {"tagpage", 2}}},
            {"a tag replaces the selection", {{"mask", "IMG_0001"}}, nullptr,
                [](F &f) {
                    // Selects the four characters "IMG_" of "IMG_0001". The tag takes their place,
                    // giving "[date]0001"; with insertion at the cursor the old prefix would
                    // remain.
                    f.edtNewName->setSelection(0, 4);
                    InsertTagText(f.edtNewName, "[date]");
                },
                {{"mask", "[date]0001"}}},
            {"a tag page beyond the picker keeps the default page; a page change is stored",
                {{"mask", "a"}, {"tagpage", 99}},
                [](F &f) { EXPECT_EQ(f.TagPicker->PageIndex(), TInsertTag::DefaultPage); },
                [](F &f) { f.TagPicker->SetPageIndex(3); }, {{"tagpage", 3}, {"mask", "a"}}},
            {"apply-to change", {{"mask", "a"}}, nullptr, [](F &f) { f.pnlApplyTo->cbApplyTo->setCurrentIndex(2); },
                {{"applyto", "nameandextension"}}},
        });
}

TEST(MethodFrames, Replace)
{
    using F = TMethodFrameReplace;
    // An occurrence equals its index in the list: 0 is All, 3 is 3rd, 9 is the ninth. 15 has no
    // item, so All is shown while 15 stays stored. Picking All then changes no index, so the case
    // emits activated() itself: that signal is what tells a user's choice from a mere display.
    RunCases<F>("replace",
        {
            {"every setting fills its control",
                {{"replace", "a/b"}, {"replacewith", "c"}, {"casesensitive", true}, {"occurrence", 3},
                    {"applyto", "nameandextension"}},
                [](F &f) {
                    EXPECT_EQ(f.edtReplace->text(), "a/b");
                    EXPECT_EQ(f.edtReplaceWith->text(), "c");
                    EXPECT_TRUE(f.chkCaseSensitive->isChecked());
                    EXPECT_EQ(f.cbOccurrence->currentText(), "3rd");
                    EXPECT_EQ(f.pnlApplyTo->cbApplyTo->currentIndex(), 2);
                    EXPECT_FALSE(f.lblDescription->isHidden());
                },
                [](F &f) { f.edtReplaceWith->setText("d"); },
                {{"replace", "a/b"}, {"replacewith", "d"}, {"casesensitive", true}, {"occurrence", 3}}},
            {"an occurrence beyond the list shows All and is kept through other edits",
                {{"replace", "x"}, {"occurrence", 15}}, [](F &f) { EXPECT_EQ(f.cbOccurrence->currentText(), "All"); },
                [](F &f) { f.chkCaseSensitive->setChecked(true); }, {{"occurrence", 15}, {"casesensitive", true}}},
            {"picking All for an unlisted occurrence stores 0", {{"replace", "x"}, {"occurrence", 15}}, nullptr,
                [](F &f) { emit f.cbOccurrence->activated(0); }, {{"occurrence", 0}}},
            {"regular expressions hide the separator hint, at load and on change",
                {{"replace", "x"}, {"regularexpressions", true}},
                [](F &f) { EXPECT_TRUE(f.lblDescription->isHidden()); },
                [](F &f) { f.chkRegularExpressions->setChecked(false); }, {{"regularexpressions", false}}},
            {"occurrence choice", {{"replace", "x"}}, nullptr, [](F &f) { f.cbOccurrence->setCurrentIndex(9); },
                {{"occurrence", 9}}},
        });
    // The table covers the hint at load and when the box is cleared; this covers ticking it.
    TBound<F> B = Bind<F>("replace", {{"replace", "x"}});
    B.Frame->chkRegularExpressions->setChecked(true);
    EXPECT_TRUE(B.Frame->lblDescription->isHidden());
}

TEST(MethodFrames, ListReplace)
{
    using F = TMethodFrameListReplace;
    // item() gives null for a cell that was never filled, so this may be used only on cells known
    // to hold an item.
    auto Cell = [](F &f, int R, int C) { return f.edtReplaceValues->item(R, C)->text(); };
    RunCases<F>("listreplace",
        {
            {"three keys and two values show two rows; an edit stores two of each",
                {{"replace", {"a", "b", "c"}}, {"replacewith", {"1", "2"}}, {"casesensitive", true}},
                [&](F &f) {
                    // Keys and values are paired by position. "c" has no value to go with it, so
                    // no third row appears, and the next write stores two of each.
                    EXPECT_EQ(f.edtReplaceValues->rowCount(), 2);
                    EXPECT_EQ(Cell(f, 1, 0), "b");
                    EXPECT_EQ(Cell(f, 1, 1), "2");
                    EXPECT_TRUE(f.chkCaseSensitive->isChecked());
                    EXPECT_EQ(f.edtReplaceValues->horizontalHeaderItem(0)->text(), "Replace");
                    EXPECT_EQ(f.edtReplaceValues->horizontalHeaderItem(1)->text(), "Replace with");
                },
                [](F &f) { f.chkRegularExpressions->setChecked(true); },
                {{"replace", {"a", "b"}}, {"replacewith", {"1", "2"}}, {"regularexpressions", true}}},
            {"empty cells inside the list are kept, blank rows at the end are not",
                {{"replace", {"a", "", "c"}}, {"replacewith", {"1", "2", ""}}}, nullptr,
                [](F &f) {
                    // The rows are now (a,1), ("",2), (c,"") and a blank one. The first three are
                    // stored, since a half-empty row still counts, and the blank last one is
                    // dropped. Adding the row has not signalled yet, so the one change counted
                    // comes from apply-to.
                    f.btnAddClick();
                    f.pnlApplyTo->cbApplyTo->setCurrentIndex(1);
                },
                {{"replace", {"a", "", "c"}}, {"replacewith", {"1", "2", ""}}, {"applyto", "extension"}}},
        });

    // Remove row: the first data row stays, the second goes.
    TBound<F> B = Bind<F>("listreplace", {{"replace", {"a", "b"}}, {"replacewith", {"1", "2"}}});
    // Removing row 0 must leave its content as well as the row, as the stored pair (a,1) below
    // shows. The menu item and the button are two ways into the same removal, and each is used
    // once.
    B.Frame->edtReplaceValues->setCurrentCell(0, 0);
    B.Frame->mniRemoveRow->trigger();
    EXPECT_EQ(B.Frame->edtReplaceValues->rowCount(), 2);
    B.Frame->edtReplaceValues->setCurrentCell(1, 0);
    B.Frame->btnRemove->click();
    EXPECT_EQ(B.Frame->edtReplaceValues->rowCount(), 1);
    // Changes in the table reach the method after a pause, so the test waits for the signal
    // instead of expecting it right after the click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return B.Changes->count() == 1; }, 2000));
    ExpectSubset({{"replace", {"a"}}, {"replacewith", {"1"}}}, B.Out(), "remove row");
}

TEST(MethodFrames, ListReplaceGrowsWhenTheCursorMovesBelowTheLastRow)
{
    TBound<TMethodFrameListReplace> B
        = Bind<TMethodFrameListReplace>("listreplace", {{"replace", {"a"}}, {"replacewith", {"1"}}});
    QTableWidget *G = B.Frame->edtReplaceValues;
    G->setCurrentCell(0, 1);
    // Down on the last row appends a row and moves into it, staying in column 1 so that typing can
    // go on in the same column.
    QTest::keyClick(G, Qt::Key_Down);
    EXPECT_EQ(G->rowCount(), 2);
    EXPECT_EQ(G->currentRow(), 1);
    EXPECT_EQ(G->currentColumn(), 1);
    // A new blank row is no pair.
    B.Frame->chkCaseSensitive->setChecked(true);
    ExpectSubset({{"replace", {"a"}}, {"replacewith", {"1"}}}, B.Out(), "blank row");
}

// Typing in a cell restarts a timer, and the method is written when it runs out. Three quick edits
// must therefore give one signal carrying the last text, not three.
TEST(MethodFrames, ListReplaceWritesBackOncePerPause)
{
    TBound<TMethodFrameListReplace> B
        = Bind<TMethodFrameListReplace>("listreplace", {{"replace", {"a"}}, {"replacewith", {"1"}}});
    QTableWidget *G = B.Frame->edtReplaceValues;
    for (const char *T : {"x", "xy", "xyz"})
        G->item(0, 1)->setText(QString::fromLatin1(T));
    EXPECT_EQ(B.Changes->count(), 0);
    EXPECT_TRUE(B.Frame->ValuesTimer->isActive());
    // Has to be longer than the timer's interval, or the count below is read before the write. A
    // longer interval in the frame needs a longer wait here.
    QTest::qWait(450);
    EXPECT_EQ(B.Changes->count(), 1);
    ExpectSubset({{"replacewith", {"xyz"}}}, B.Out(), "typing");
}

TEST(MethodFrames, ListReplaceClearAsksFirst)
{
    TBound<TMethodFrameListReplace> B
        = Bind<TMethodFrameListReplace>("listreplace", {{"replace", {"a", "b"}}, {"replacewith", {"1", "2"}}});
    {
        // Each answer has its own watcher in its own block, so the one that says No is gone before
        // the one that says Yes is made.
        TModalWatcher No(QMessageBox::No);
        B.Frame->mniClear->trigger();
        ASSERT_EQ(No.Messages, QStringList {"Remove all rows?"});
    }
    EXPECT_EQ(B.Frame->edtReplaceValues->rowCount(), 2);
    {
        TModalWatcher Yes(QMessageBox::Yes);
        B.Frame->mniClear->trigger();
    }
    // Clearing leaves one blank row to type in, just as row 0 cannot be removed. It is not a pair,
    // so both arrays are stored empty.
    EXPECT_EQ(B.Frame->edtReplaceValues->rowCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return B.Changes->count() == 1; }, 2000));
    ExpectSubset({{"replace", json::array()}, {"replacewith", json::array()}}, B.Out(), "clear");
}

// The position is kept as text because it can hold a number, a tag or an expression. The up-down
// steps it only when it is a number: "3" becomes "4", while "[inc nr]" stays as it is and raises
// no signal.
TEST(MethodFrames, Add)
{
    using F = TMethodFrameAdd;
    RunCases<F>("add",
        {
            {"text, position and backwards fill the controls", {{"add", "_v2"}, {"position", "3"}, {"backwards", true}},
                [](F &f) {
                    EXPECT_EQ(f.edtAdd->text(), "_v2");
                    EXPECT_EQ(f.edtIndex->text(), "3");
                    EXPECT_TRUE(f.chkBackwards->isChecked());
                    EXPECT_TRUE(f.chkBackwards->isEnabled());
                },
                [](F &f) { f.upIndex->Step(1); }, {{"position", "4"}, {"add", "_v2"}, {"backwards", true}}},
            {"regular expressions disable Backwards at load already",
                {{"add", "x"}, {"position", "\\d+"}, {"regularexpressions", true}},
                [](F &f) { EXPECT_FALSE(f.chkBackwards->isEnabled()); },
                [](F &f) { f.chkRegularExpressions->setChecked(false); }, {{"regularexpressions", false}}},
            {"the up-down stops at 999", {{"position", "999"}}, nullptr,
                [](F &f) {
                    // At the limit the step changes neither text nor method, so the case expects
                    // no signal at all.
                    f.upIndex->Step(1);
                    EXPECT_EQ(f.edtIndex->text(), "999");
                },
                {{"position", "999"}}, 0},
            {"the up-down leaves a tag alone", {{"position", "[inc nr]"}}, nullptr,
                [](F &f) { f.upIndex->btnUp->click(); }, {{"position", "[inc nr]"}}, 0},
            {"the tag window opens on the position and writes a counter tag back", {{"position", "12"}}, nullptr,
                [](F &f) {
                    // The tag window is modal, so click() returns only after this handler has
                    // accepted it. The handler records what it saw in Numeric, and that flag also
                    // proves that it ran. An ASSERT in the lambda leaves just the lambda.
                    TModalWatcher Watcher;
                    bool Numeric = false;
                    Watcher.OnDialog = [&Numeric](QWidget *W) {
                        auto *Wnd = qobject_cast<TInsertTagWnd *>(W);
                        ASSERT_NE(Wnd, nullptr);
                        // "12" is a plain number, so the window has to open on its numeric choice
                        // with 12 filled in. The handler then switches to the pattern choice, and
                        // its text replaces the number.
                        Numeric = Wnd->rbNumeric->isChecked() && Wnd->edtNumber->value() == 12;
                        Wnd->rbPattern->setChecked(true);
                        Wnd->edtPattern->setText("<Inc Nr:1>");
                        Wnd->accept();
                    };
                    f.btnInsertTagStartingIndex->click();
                    EXPECT_TRUE(Numeric);
                },
                {{"position", "<Inc Nr:1>"}}},
        });
    // Ticking the box after loading must disable Backwards too; the table covers loading with it
    // ticked.
    TBound<F> B = Bind<F>("add", {{"add", "x"}});
    B.Frame->chkRegularExpressions->setChecked(true);
    EXPECT_FALSE(B.Frame->chkBackwards->isEnabled());
}

// Three positions share the frame, and stepping one must leave the others alone: the count goes
// from 3 to 2 while from and to keep their text, including the tag in "to".
TEST(MethodFrames, Move)
{
    using F = TMethodFrameMove;
    RunCases<F>("move",
        {
            {"positions fill the controls; the summary joins from and to",
                {{"movefrom", "2"}, {"movecount", "3"}, {"moveto", "[inc nr]"}, {"relative", true}},
                [](F &f) {
                    EXPECT_EQ(f.edtMoveFrom->text(), "2");
                    EXPECT_EQ(f.edtMoveCount->text(), "3");
                    EXPECT_EQ(f.edtMoveTo->text(), "[inc nr]");
                    EXPECT_TRUE(f.chkRelative->isChecked());
                    // The summary names where from and where to; the count of 3 is left out.
                    EXPECT_EQ(f.GetSummary(), "2, [inc nr]");
                },
                [](F &f) { f.upMoveCount->Step(-1); },
                {{"movecount", "2"}, {"movefrom", "2"}, {"moveto", "[inc nr]"}, {"relative", true}}},
            {"regular expressions disable Backwards and Move relative at once",
                {{"movefrom", "a"}, {"regularexpressions", true}},
                [](F &f) {
                    // With an expression in use both options are switched off. They are checked
                    // right after loading, before any click.
                    EXPECT_FALSE(f.chkBackwards->isEnabled());
                    EXPECT_FALSE(f.chkRelative->isEnabled());
                },
                [](F &f) { f.chkRegularExpressions->setChecked(false); }, {{"regularexpressions", false}}},
            {"backwards", {{"movefrom", "1"}}, nullptr, [](F &f) { f.chkBackwards->setChecked(true); },
                {{"backwards", true}}},
        });
}

TEST(MethodFrames, Swap)
{
    using F = TMethodFrameSwap;
    // This list has no All, so an occurrence is its index plus one: index 1 stores 2 and index 4
    // stores 5. Values without an item both show 1st but are stored differently: 0 becomes 1 at
    // the next write, while 10 is kept until the user picks an entry.
    RunCases<F>("swap",
        {
            {"occurrence 0 shows 1st and stores 1", {{"separator", " - "}, {"occurrence", 0}},
                [](F &f) {
                    EXPECT_EQ(f.cbOccurrence->currentText(), "1st");
                    EXPECT_EQ(f.cbOccurrence->count(), 9);
                    EXPECT_EQ(f.edtSwap->text(), " - ");
                },
                [](F &f) { f.edtSwap->setText("_"); }, {{"separator", "_"}, {"occurrence", 1}}},
            {"occurrence 10 has no item: 1st is shown, 10 kept until one is picked",
                {{"separator", "_"}, {"occurrence", 10}}, [](F &f) { EXPECT_EQ(f.cbOccurrence->currentText(), "1st"); },
                [](F &f) { f.edtSwap->setText("-"); }, {{"occurrence", 10}}},
            {"occurrence 10, then 2nd picked", {{"separator", "_"}, {"occurrence", 10}}, nullptr,
                [](F &f) { f.cbOccurrence->setCurrentIndex(1); }, {{"occurrence", 2}}},
            {"occurrence 3 shows 3rd", {{"separator", "_"}, {"occurrence", 3}},
                [](F &f) { EXPECT_EQ(f.cbOccurrence->currentText(), "3rd"); },
                [](F &f) { f.cbOccurrence->setCurrentIndex(4); }, {{"occurrence", 5}}},
        });
}

TEST(MethodFrames, ConditionButtonShowsTheConditionAndOpensItsDialog)
{
    TBound<TMethodFrameReplace> B = Bind<TMethodFrameReplace>("replace", {{"replace", "x"}});
    QToolButton *Btn = B.Frame->pnlApplyTo->btnCondition;
    EXPECT_EQ(Btn->text(), "{if}");
    EXPECT_FALSE(Btn->isChecked());
    EXPECT_TRUE(Btn->isEnabled());
    // Set on the method behind the frame's back, so the button can learn of it only when SetMethod
    // runs again. That refresh must not count as a change.
    B.Method->Condition.SetActive(true);
    B.Frame->SetMethod(B.Method.get());
    EXPECT_TRUE(Btn->isChecked());
    EXPECT_TRUE(Btn->font().bold());
    EXPECT_EQ(B.Changes->count(), 0);

    // Each frame with an apply-to row opens the dialog for its own method;
    // OK is one change, Cancel none, and the button follows the condition.
    struct TStep
    {
        bool Active;
        bool Ok;
        // A running total since the binding, not the signals of this one step.
        int Changes;
        bool Down;  // the button afterwards
    };
    // The condition is active at the start. Step 1 clears it and confirms: one change, button up.
    // Step 2 ticks it but cancels: still one change, button up. Step 3 ticks it and confirms: two
    // changes, button down.
    const TStep Steps[] = {{false, true, 1, false}, {true, false, 1, false}, {true, true, 2, true}};
    TModalWatcher Watcher;
    const TStep *Now = nullptr;
    // Runs inside the button's click(), while the dialog is open, so Now has to point to the step
    // before the click.
    Watcher.OnDialog = [&](QWidget *Dialog) {
        // The controls are found by object name. If one is renamed, the assertion fails instead of
        // a null pointer being used.
        auto *Active = Dialog->findChild<QCheckBox *>("chkActive");
        auto *Pattern = Dialog->findChild<QLineEdit *>("edtPattern");
        ASSERT_TRUE(Active && Pattern);
        Active->setChecked(Now->Active);
        Pattern->setText("IMG");
        Dialog->findChild<QPushButton *>(Now->Ok ? "btnOK" : "btnCancel")->click();
    };
    for (const TStep &S : Steps) {
        Now = &S;
        Btn->click();
        EXPECT_EQ(B.Changes->count(), S.Changes);
        EXPECT_EQ(B.Method->Condition.Active(), S.Down);
        EXPECT_EQ(Btn->isChecked(), S.Down);
        EXPECT_EQ(Btn->font().bold(), S.Down);
    }
    EXPECT_TRUE(B.Method->Condition.Active());
    EXPECT_EQ(B.Out().value("condition", json()).value("pattern", ""), "IMG");

    // A second frame of another kind with its own method. The dialog must act on that method, and
    // its spy must count this one change alone.
    TBound<TMethodFrameSwap> S = Bind<TMethodFrameSwap>("swap", {{"separator", "-"}});
    Now = &Steps[2];
    S.Frame->pnlApplyTo->btnCondition->click();
    EXPECT_EQ(S.Changes->count(), 1);
    EXPECT_TRUE(S.Method->Condition.Active());
}

namespace {

// The frame stores what it loaded: JSON in, every control written back, the
// same JSON out; and that JSON loads back the same again.
template <typename F> void ExpectStoresWhatItLoads(const char *Id, const json &In, const std::string &Case)
{
    // Loaded, not In, is what the results are compared with: loading fills in missing keys and may
    // turn one form of a setting into another, so In itself need not come back.
    TBound<F> B = Bind<F>(Id, In);
    const json Loaded = B.Out();
    // Stores the whole frame as an edit would, though no control was touched. A control that
    // cannot show its value exactly would alter the JSON here.
    B.Frame->ControlChanged();
    EXPECT_EQ(B.Changes->count(), 1) << Case;
    EXPECT_EQ(B.Out(), Loaded) << Case;
    // Sends the stored JSON through a new method and frame. This catches a value that survives one
    // trip but is read differently on the next.
    TBound<F> Again = Bind<F>(Id, B.Out());
    Again.Frame->ControlChanged();
    EXPECT_EQ(Again.Out(), Loaded) << Case;
}

// A method as the method bar adds it when no defaults are stored, and as a
// bare new object: what its frame stores must load back the same.
template <typename F> void ExpectNewMethodRoundTrips(const char *Id)
{
    // The two starting points can differ: a bare object has the values its constructor gave it,
    // the other those the loader assumes for missing keys. Both have to work in a frame.
    for (const bool Bare : {false, true}) {
        std::unique_ptr<TBatchMethod> M = TBatchMethodPersist::CreateMethod(QString::fromLatin1(Id));
        if (!Bare)
            M->LoadFromJSON(json::object());
        F Frame;
        Frame.SetMethod(M.get());
        Frame.ControlChanged();
        const json Stored = M->SaveToJSON();
        std::unique_ptr<TBatchMethod> Back = TBatchMethodPersist::CreateMethod(QString::fromLatin1(Id));
        Back->LoadFromJSON(Stored);
        // Compares with what the frame stored, not with the starting method. The frame may settle
        // on a value of its own, but that value has to survive a load.
        EXPECT_EQ(Back->SaveToJSON(), Stored) << Id << (Bare ? " bare" : " from defaults");
    }
}

// Panels are shown and hidden as the kind changes, and the apply-to row has to stay below them.
// The search runs from the end and passes over spacers and stretches, whose widget() is null. The
// frame must have a layout; one without widgets gives false.
bool LaidOutLast(QWidget *Frame, QWidget *Panel)
{
    QLayout *L = Frame->layout();
    for (int I = L->count() - 1; I >= 0; --I)
        if (QWidget *W = L->itemAt(I)->widget())
            return W == Panel;
    return false;
}

}  // namespace

// --- list, timestamp and script

namespace {

// Keys the item list offers: those seen in metadata so far in the process.
void RegisterMetaKeys()
{
    // The dictionary itself is local. What matters is the side effect: the keys join a list kept
    // for the whole process, which GetKnownMetaKeys() returns. Other tests may have added more, so
    // the tests take their expected keys from that list.
    TMetaDataDictionary D;
    D.FileTypes = TMetaFileTypes {mftImage};
    // A mix for two tests: names with "date" or "time" in them and names without, and names with a
    // blank, which script code cannot use as an identifier.
    for (const char *K : {"DateTimeOriginal", "Exif Date", "ImageWidth", "GPSTimeStamp", "Camera Model"})
        D.AddValue(QString::fromLatin1(K), QStringLiteral("1"));
}

// The file is closed by the QFile destructor, so its content is complete when this returns. A
// failed open is reported but leaves only this helper; the caller goes on.
void WriteFile(const QString &Path, const QByteArray &Data)
{
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Data);
}

// An unreadable file gives a marker text, so that a missing file cannot pass for an empty one in a
// comparison.
QByteArray ReadFile(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("(missing)");
}

}  // namespace

TEST(MethodFrames, Remove)
{
    using F = TMethodFrameRemove;
    // Panels by kind: position, pattern, character list, pattern options; regular expressions enabled.
    auto Panels = [](F &f) {
        // The frame is not shown in this test, so isVisible() would be false for its panels.
        // isHidden() tells whether the panel itself was hidden. Example: "P--OR" means position
        // panel and options shown, pattern and character list hidden, regular expressions enabled.
        return QString("%1%2%3%4%5")
            .arg(f.pnlPosition->isHidden() ? '-' : 'P')
            .arg(f.pnlPattern->isHidden() ? '-' : 'T')
            .arg(f.pnlCharList->isHidden() ? '-' : 'C')
            .arg(f.pnlPatternOptions->isHidden() ? '-' : 'O')
            .arg(f.chkRegularExpressions->isEnabled() ? 'R' : '-');
    };
    RunCases<F>("remove",
        {
            {"position: its panel and the pattern options; the summary reads start, count",
                {{"removetype", "position"}, {"start", "1"}, {"count", "3"}, {"backwards", true}},
                [&](F &f) {
                    EXPECT_EQ(Panels(f), "P--OR");
                    EXPECT_EQ(f.GetSummary(), "1, 3");
                    // The nine kinds fit into the twelve visible lines, so the open list needs no
                    // scrolling.
                    EXPECT_EQ(f.cbRemoveType->count(), 9);
                    EXPECT_EQ(f.cbRemoveType->maxVisibleItems(), 12);
                    EXPECT_TRUE(f.chkBackwards->isChecked());
                    EXPECT_TRUE(f.chkBackwards->isEnabled());
                },
                [](F &f) { f.upRemoveCount->Step(1); },
                {{"removetype", "position"}, {"start", "1"}, {"count", "4"}, {"backwards", true}}},
            {"numbers hides every panel; the summary is the kind", {{"removetype", "numbers"}},
                [&](F &f) {
                    // Kinds that take no input switch off the regular expression box as well, so
                    // the last sign is a dash too.
                    EXPECT_EQ(Panels(f), "-----");
                    EXPECT_EQ(f.GetSummary(), "Numbers");
                },
                [](F &f) { f.pnlApplyTo->cbApplyTo->setCurrentIndex(1); },
                {{"removetype", "numbers"}, {"applyto", "extension"}}},
            {"pattern: its panel and the options; the summary is the pattern",
                {{"removetype", "pattern"}, {"pattern", "(copy)"}, {"casesensitive", true}},
                [&](F &f) {
                    EXPECT_EQ(Panels(f), "-T-OR");
                    EXPECT_EQ(f.GetSummary(), "(copy)");
                    EXPECT_TRUE(f.chkCaseSensitive->isChecked());
                },
                [](F &f) { f.edtPattern->setText("x"); },
                {{"removetype", "pattern"}, {"pattern", "x"}, {"casesensitive", true}}},
            {"character list: no regular expressions; the summary is the list",
                {{"removetype", "charlist"}, {"charlist", "_-"}},
                [&](F &f) {
                    // The options panel stays for a character list, since its other settings still
                    // apply, but the regular expression box in it is disabled.
                    EXPECT_EQ(Panels(f), "--CO-");
                    EXPECT_EQ(f.GetSummary(), "_-");
                },
                [](F &f) { f.edtCharList->setText("_"); }, {{"charlist", "_"}}},
            {"a kind chosen from the list is stored and its panels follow",
                {{"removetype", "position"}, {"start", "2"}}, nullptr,
                [&](F &f) {
                    // Index 2 is the kind stored as "diacritics". The start of 2 must still be in
                    // the JSON afterwards: hiding a panel does not discard what it holds, so
                    // switching back finds it again.
                    f.cbRemoveType->setCurrentIndex(2);
                    EXPECT_EQ(Panels(f), "-----");
                    EXPECT_EQ(f.GetSummary(), "Accents and special marks");
                    EXPECT_TRUE(LaidOutLast(&f, f.pnlApplyTo));
                },
                {{"removetype", "diacritics"}, {"start", "2"}}},
            {"regular expressions disable Backwards, at load and on change",
                {{"removetype", "position"}, {"start", "\\d"}, {"regularexpressions", true}},
                [](F &f) { EXPECT_FALSE(f.chkBackwards->isEnabled()); },
                [](F &f) {
                    // Leaving expression mode keeps the text "\d" as typed, although it is no
                    // number, and gives Backwards back at once.
                    f.chkRegularExpressions->setChecked(false);
                    EXPECT_TRUE(f.chkBackwards->isEnabled());
                },
                {{"regularexpressions", false}, {"start", "\\d"}}},
            {"a counter tag from the tag window goes into the start", {{"start", "4"}}, nullptr,
                [](F &f) {
                    TModalWatcher Watcher;
                    bool Numeric = false;
                    Watcher.OnDialog = [&Numeric](QWidget *W) {
                        auto *Wnd = qobject_cast<TInsertTagWnd *>(W);
                        ASSERT_NE(Wnd, nullptr);
                        // A start position may be a plain number, so the window has to offer that
                        // choice. The flag starts as false, so the check also fails if the handler
                        // did not run.
                        Numeric = !Wnd->rbNumeric->isHidden();
                        Wnd->rbPattern->setChecked(true);
                        Wnd->edtPattern->setText("<Inc Nr:1>");
                        Wnd->accept();
                    };
                    f.btnInsertTagStartingAt->click();
                    EXPECT_TRUE(Numeric);
                },
                {{"start", "<Inc Nr:1>"}}},
        });
}

// Slashes separate several patterns, so "(copy)/(1)" has to pass through the edit unchanged. The
// hint about the separator makes sense only for plain text and goes away in expression mode.
TEST(MethodFrames, RemovePattern)
{
    using F = TMethodFrameRemovePattern;
    RunCases<F>("removepattern",
        {
            {"every setting fills its control; the summary is the pattern",
                {{"pattern", "(copy)/(1)"}, {"casesensitive", true}, {"applyto", "nameandextension"}},
                [](F &f) {
                    EXPECT_EQ(f.edtPattern->text(), "(copy)/(1)");
                    EXPECT_TRUE(f.chkCaseSensitive->isChecked());
                    EXPECT_FALSE(f.chkRegularExpressions->isChecked());
                    EXPECT_EQ(f.pnlApplyTo->cbApplyTo->currentIndex(), 2);
                    EXPECT_FALSE(f.lblDescription->isHidden());
                    EXPECT_EQ(f.GetSummary(), "(copy)/(1)");
                },
                [](F &f) { f.edtPattern->setText("*("); },
                {{"pattern", "*("}, {"casesensitive", true}, {"applyto", "nameandextension"}}},
            {"regular expressions hide the separator hint, at load and on change",
                {{"pattern", "\\d+"}, {"regularexpressions", true}},
                [](F &f) { EXPECT_TRUE(f.lblDescription->isHidden()); },
                [](F &f) {
                    f.chkRegularExpressions->setChecked(false);
                    EXPECT_FALSE(f.lblDescription->isHidden());
                },
                {{"regularexpressions", false}, {"pattern", "\\d+"}}},
            {"case", {{"pattern", "x"}}, nullptr, [](F &f) { f.chkCaseSensitive->setChecked(true); },
                {{"casesensitive", true}}},
        });
    // The pattern's tag window offers no plain number.
    F Frame;
    // This frame has no method set, so opening the window and rejecting it has to work without
    // one.
    TModalWatcher Watcher;
    // Starts as true because the expected answer is false; a handler that did not run would then
    // fail the test.
    bool Numeric = true;
    Watcher.OnDialog = [&Numeric](QWidget *W) {
        auto *Wnd = qobject_cast<TInsertTagWnd *>(W);
        ASSERT_NE(Wnd, nullptr);
        Numeric = !Wnd->rbNumeric->isHidden();
        Wnd->reject();
    };
    Frame.btnInsertTagPattern->click();
    EXPECT_FALSE(Numeric);
}

TEST(MethodFrames, Trim)
{
    using F = TMethodFrameTrim;
    // An empty character set cannot be kept: loading one gives the default " .,_-". The frame
    // therefore stores that default when the edit is cleared, so that the method holds now what it
    // would hold after being saved and loaded. Location index 3 is stored as "all".
    RunCases<F>("trim",
        {
            {"every setting fills its control; no summary",
                {{"characters", "x"}, {"location", "end"}, {"casesensitive", true}, {"inversematch", true},
                    {"applyto", "extension"}},
                [](F &f) {
                    EXPECT_EQ(f.edtTrim->text(), "x");
                    EXPECT_EQ(f.cbLocation->currentText(), "End");
                    EXPECT_EQ(f.cbLocation->count(), 4);
                    EXPECT_TRUE(f.chkCaseSensitive->isChecked());
                    EXPECT_TRUE(f.chkInverseMatch->isChecked());
                    EXPECT_EQ(f.pnlApplyTo->cbApplyTo->currentIndex(), 1);
                    EXPECT_TRUE(f.GetSummary().isEmpty());
                },
                [](F &f) { f.cbLocation->setCurrentIndex(3); },
                {{"characters", "x"}, {"location", "all"}, {"casesensitive", true}, {"inversematch", true}}},
            {"a missing set shows the default one", json::object(),
                [](F &f) {
                    EXPECT_EQ(f.edtTrim->text(), " .,_-");
                    EXPECT_EQ(f.cbLocation->currentText(), "Start and end");
                },
                [](F &f) { f.chkInverseMatch->setChecked(true); }, {{"characters", " .,_-"}, {"inversematch", true}}},
            {"an emptied set is stored as the default one it reads back as", {{"characters", "x"}}, nullptr,
                [](F &f) { f.edtTrim->clear(); }, {{"characters", " .,_-"}}},
        });
    // A location list that lost its items is built again.
    TBound<F> B = Bind<F>("trim", {{"location", "start"}});
    // Gives the list a fifth entry. The second SetMethod has to bring it back to four and still
    // select the method's location, here Start.
    B.Frame->cbLocation->addItem("stray");
    B.Frame->SetMethod(B.Method.get());
    EXPECT_EQ(B.Frame->cbLocation->count(), 4);
    EXPECT_EQ(B.Frame->cbLocation->currentText(), "Start");
}

TEST(MethodFrames, NewCase)
{
    using F = TMethodFrameNewCase;
    auto Panels = [](F &f) {
        // Same scheme as for Remove: a letter for a panel that is not hidden and a dash for one
        // that is, so "T-" is the pattern panel alone.
        return QString("%1%2").arg(f.pnlPattern->isHidden() ? '-' : 'T').arg(f.pnlPosition->isHidden() ? '-' : 'P');
    };
    // Pattern and position each bring their own panel, and the other locations show none. The case
    // with the start "b" edits only the count: writing back covers both edits, so a start turned
    // into a number on the way would be lost there.
    RunCases<F>("newcase",
        {
            {"case and location fill the lists; the summary joins them",
                {{"newcasetype", "upper"}, {"newcaselocation", "firstletter"}, {"applyto", "nameandextension"}},
                [&](F &f) {
                    EXPECT_EQ(f.cbNewCase->count(), 4);
                    EXPECT_EQ(f.cbLocation->count(), 5);
                    EXPECT_EQ(f.GetSummary(), "Upper case, First letter");
                    EXPECT_EQ(Panels(f), "--");
                },
                [](F &f) { f.cbNewCase->setCurrentIndex(3); },
                {{"newcasetype", "title"}, {"newcaselocation", "firstletter"}, {"applyto", "nameandextension"}}},
            {"pattern: its panel; leaving for All hides it and keeps apply-to last",
                {{"newcasetype", "upper"}, {"newcaselocation", "pattern"}, {"pattern", "a+"},
                    {"regularexpressions", true}},
                [&](F &f) {
                    EXPECT_EQ(Panels(f), "T-");
                    EXPECT_EQ(f.edtPattern->text(), "a+");
                    EXPECT_TRUE(f.chkRegularExpressions->isChecked());
                },
                [&](F &f) {
                    // Index 0 is the location "all". Hiding the pattern panel must not disturb the
                    // order of the rest, so the apply-to row is checked again.
                    f.cbLocation->setCurrentIndex(0);
                    EXPECT_EQ(Panels(f), "--");
                    EXPECT_TRUE(LaidOutLast(&f, f.pnlApplyTo));
                },
                {{"newcaselocation", "all"}, {"newcasetype", "upper"}}},
            {"position: its panel; the up-downs reach 999",
                {{"newcaselocation", "position"}, {"posstart", "2"}, {"poscount", "998"}},
                [&](F &f) {
                    EXPECT_EQ(Panels(f), "-P");
                    EXPECT_EQ(f.edtPosition->text(), "2");
                    // The loaded count of 998 is one below the limit, so a single step proves that
                    // 999 can be reached and stored.
                    EXPECT_EQ(f.upCount->Maximum(), 999);
                    EXPECT_EQ(f.upPosition->Maximum(), 999);
                },
                [](F &f) { f.upCount->Step(1); }, {{"posstart", "2"}, {"poscount", "999"}}},
            {"a text start is kept as text", {{"newcaselocation", "position"}, {"posstart", "b"}}, nullptr,
                [](F &f) { f.edtCount->setText("2"); }, {{"posstart", "b"}, {"poscount", "2"}}},
        });
}

TEST(MethodFrames, Renumber)
{
    using F = TMethodFrameRenumber;
    // Absolute panel, relative panel, number length.
    auto Panels = [](F &f) {
        // The length counts as shown only if both its edit and its label are. "A-L" is the
        // absolute panel with the length, "-R-" the relative panel alone.
        return QString("%1%2%3")
            .arg(f.pnlAbsoluteNumber->isHidden() ? '-' : 'A')
            .arg(f.pnlRelativeNumber->isHidden() ? '-' : 'R')
            .arg(f.edtLength->isHidden() || f.lblLength->isHidden() ? '-' : 'L');
    };
    // The method holds these settings as numbers, while the frame edits them as text. Text is
    // converted when it is written back, with blanks and a sign allowed, so " -3 " gives -3. Text
    // that is no number, or one beyond 32 bits such as 99999999999, leaves the stored value in
    // place, yet the edit still raises its signal.
    RunCases<F>("renumber",
        {
            {"absolute: the numbers as text; the summary is the new number",
                {{"numberposition", 2}, {"change", "absolute"}, {"newnumber", 7}, {"skip", 10}, {"zeropad", "auto"},
                    {"numberlength", 4}},
                [&](F &f) {
                    EXPECT_EQ(f.edtNumberPosition->text(), "2");
                    EXPECT_EQ(f.edtNewNumber->text(), "7");
                    EXPECT_EQ(f.edtSkip->text(), "10");
                    EXPECT_EQ(f.edtLength->text(), "4");
                    EXPECT_EQ(Panels(f), "A--");
                    EXPECT_EQ(f.GetSummary(), "7");
                },
                [](F &f) { f.edtSkip->setText("3"); },
                {{"numberposition", 2}, {"newnumber", 7}, {"skip", 3}, {"numberlength", 4}}},
            {"text that is no number keeps the stored value", {{"newnumber", 5}, {"numberposition", 1}}, nullptr,
                [](F &f) {
                    f.edtNewNumber->setText("abc");
                    // The summary comes from the kept value and not from the text in the edit.
                    EXPECT_EQ(f.GetSummary(), "5");
                },
                {{"newnumber", 5}}},
            {"relative: its panel in place of the absolute one; a negative difference",
                {{"change", "relative"}, {"numberdifference", -2}, {"negativenumbers", true}},
                [&](F &f) {
                    EXPECT_EQ(Panels(f), "-R-");
                    // The sign is part of the summary of a difference: -2, +5 and also +0, so that
                    // it cannot be taken for an absolute number.
                    EXPECT_EQ(f.GetSummary(), "-2");
                    EXPECT_TRUE(f.chkNegative->isChecked());
                    EXPECT_FALSE(f.chkNegative->isHidden());
                },
                [](F &f) {
                    f.edtNumberDifference->setText("5");
                    EXPECT_EQ(f.GetSummary(), "+5");
                },
                {{"change", "relative"}, {"numberdifference", 5}, {"negativenumbers", true}}},
            {"difference 0 reads +0", {{"change", "relative"}, {"numberdifference", 0}},
                [](F &f) { EXPECT_EQ(f.GetSummary(), "+0"); },
                [&](F &f) {
                    f.cbChangeTo->setCurrentIndex(0);
                    EXPECT_EQ(Panels(f), "A--");
                },
                {{"change", "absolute"}, {"numberdifference", 0}}},
            {"manual padding shows the number length", {{"zeropad", "no"}},
                [&](F &f) { EXPECT_EQ(f.cbPadding->currentText(), "No padding"); },
                [&](F &f) {
                    // Index 1 is manual padding, the only choice in these cases that needs a
                    // length and so the only one that shows it.
                    f.cbPadding->setCurrentIndex(1);
                    EXPECT_EQ(Panels(f), "A-L");
                },
                {{"zeropad", "manual"}}},
            {"surrounding blanks and a sign are a number", {{"numberposition", 1}}, nullptr,
                [](F &f) { f.edtNumberPosition->setText(" -3 "); }, {{"numberposition", -3}}},
            {"a number beyond 32 bits keeps the stored value", {{"numberlength", 3}}, nullptr,
                [](F &f) { f.edtLength->setText("99999999999"); }, {{"numberlength", 3}}},
        });
}

// The cases sit at the edges of what the controls can carry: a line break in a one-line edit, both
// ends of the 32-bit range, empty sets and positions, tags in number positions, and a "newcase"
// given through the single key "casetype".
TEST(MethodFrames, TheseFramesStoreWhatTheyLoad)
{
    const struct
    {
        const char *Id;
        const char *Json;
    } Cases[] = {
        {"remove", R"J({"removetype":"position","start":"2","count":"[inc nr]","backwards":true})J"},
        {"remove", R"J({"removetype":"pattern","pattern":"\\d+","regularexpressions":true,"casesensitive":true})J"},
        {"remove", R"J({"removetype":"charlist","charlist":"_-","applyto":"nameandextension"})J"},
        {"remove", R"J({"removetype":"numbers","start":"","count":""})J"},
        {"removepattern", R"J({"pattern":"(copy)/(1)","casesensitive":true,"applyto":"extension"})J"},
        {"trim", R"J({"characters":"x\n","location":"all","casesensitive":true,"inversematch":true})J"},
        {"trim", R"J({"characters":""})J"},
        {"newcase", R"J({"newcasetype":"title","newcaselocation":"firstletter_word"})J"},
        {"newcase", R"J({"newcasetype":"inverse","newcaselocation":"pattern","pattern":"a+","regularexpressions":true})J"},
        {"newcase", R"J({"newcaselocation":"position","posstart":"b","poscount":"2"})J"},
        {"newcase", R"J({"casetype":"uppercase_firstletter_word"})J"},
        {"renumber", R"J({"numberposition":2,"change":"relative","numberdifference":-2147483648,"zeropad":"manual"})J"},
        {"renumber", R"J({"newnumber":2147483647,"skip":-1,"negativenumbers":true,"applyto":"extension"})J"},
    };
    for (const auto &C : Cases) {
        const json In = json::parse(C.Json);
        const std::string Case = std::string(C.Id) + " " + C.Json;
        // A std::string, because comparing the char pointers with == would compare addresses.
        const std::string Id = C.Id;
        if (Id == "remove")
            ExpectStoresWhatItLoads<TMethodFrameRemove>(C.Id, In, Case);
        else if (Id == "removepattern")
            ExpectStoresWhatItLoads<TMethodFrameRemovePattern>(C.Id, In, Case);
        else if (Id == "trim")
            ExpectStoresWhatItLoads<TMethodFrameTrim>(C.Id, In, Case);
        else if (Id == "newcase")
            ExpectStoresWhatItLoads<TMethodFrameNewCase>(C.Id, In, Case);
        else
            ExpectStoresWhatItLoads<TMethodFrameRenumber>(C.Id, In, Case);
    }
    // The cases above start from given settings; these start from methods without any.
    ExpectNewMethodRoundTrips<TMethodFrameRemove>("remove");
    ExpectNewMethodRoundTrips<TMethodFrameRemovePattern>("removepattern");
    ExpectNewMethodRoundTrips<TMethodFrameTrim>("trim");
    ExpectNewMethodRoundTrips<TMethodFrameNewCase>("newcase");
    ExpectNewMethodRoundTrips<TMethodFrameRenumber>("renumber");
}

// An expression that does not compile, typed key by key, opens no window:
// the items carry 117 when the method runs.
TEST(MethodFrames, AnInvalidExpressionIsTheItemsErrorNeverADialog)
{
    // Has to exist before the first key is typed, so that a window opened at any point below is
    // recorded.
    TModalWatcher Watcher;
    // Expression mode is switched on first, so the unfinished texts "a(" and "a(b" are seen as
    // expressions while they are typed. The short wait runs the event loop, giving a window opened
    // with a delay the time to appear.
    auto Typed = [](QLineEdit *Edit, QCheckBox *Regex) {
        Regex->setChecked(true);
        Edit->clear();
        QTest::keyClicks(Edit, "a(b");
        QTest::qWait(30);
    };
    // Runs the method on one item and returns that item's error. The code is read before Items,
    // which holds the item, goes out of scope.
    auto Code = [](TBatchMethod *M) {
        MethodItems Items;
        TRenInfo *Item = Items.Add("/d/a12b3.txt");
        M->Apply(Items.List, true);
        return Item->ErrorCode();
    };
    {
        TBound<TMethodFrameRemovePattern> B = Bind<TMethodFrameRemovePattern>("removepattern", json::object());
        Typed(B.Frame->edtPattern, B.Frame->chkRegularExpressions);
        // The invalid text is stored as typed. Refusing it would make an expression impossible to
        // type, since it is invalid on the way to its closing bracket.
        EXPECT_EQ(B.Out().value("pattern", ""), "a(b");
        EXPECT_EQ(Code(B.Method.get()), scInvalidRegex);
    }
    {
        // The kind has to be "pattern", as the other kinds do not use the pattern edit and would
        // report no error.
        TBound<TMethodFrameRemove> B = Bind<TMethodFrameRemove>("remove", {{"removetype", "pattern"}});
        Typed(B.Frame->edtPattern, B.Frame->chkRegularExpressions);
        EXPECT_EQ(Code(B.Method.get()), scInvalidRegex);
    }
    {
        // Likewise the location has to be "pattern" for the expression to be compiled at all.
        TBound<TMethodFrameNewCase> B
            = Bind<TMethodFrameNewCase>("newcase", {{"newcaselocation", "pattern"}, {"newcasetype", "upper"}});
        Typed(B.Frame->edtPattern, B.Frame->chkRegularExpressions);
        EXPECT_EQ(Code(B.Method.get()), scInvalidRegex);
    }
    EXPECT_TRUE(Watcher.Messages.isEmpty()) << Watcher.Messages.join(" | ").toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The method keeps the names as one text with CR LF after each name. The editor is free to use LF
// inside: "zero\n" is inserted, and "zero\r\none\r\ntwo\r\n" is stored.
TEST(MethodFrames, List)
{
    using F = TMethodFrameList;
    RunCases<F>("list",
        {
            {"names and apply-to fill the editor; a typed line is stored",
                {{"newnames", "one\r\ntwo\r\n"}, {"applyto", "nameandextension"}},
                [](F &f) {
                    // Lines() gives the names without line ends, and the line end after "two" does
                    // not add an empty name.
                    EXPECT_EQ(f.Lines(), QStringList({"one", "two"}));
                    EXPECT_EQ(f.pnlApplyTo->cbApplyTo->currentIndex(), 2);
                    EXPECT_TRUE(f.pnlApplyTo->btnCondition->isHidden());
                    EXPECT_EQ(f.GetSummary(), "");
                },
                [](F &f) { f.NewNames->insertAt("zero\n", 0, 0); },
                {{"newnames", "zero\r\none\r\ntwo\r\n"}, {"applyto", "nameandextension"}}},
            {"apply-to change", {{"newnames", "a\r\n"}}, nullptr,
                [](F &f) { f.pnlApplyTo->cbApplyTo->setCurrentIndex(1); }, {{"applyto", "extension"}}},
        });
}

TEST(MethodFrames, ListLoadKeepsOnlyNamesAndRefusesWhatItCannotRead)
{
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("names.txt");
    // One line for each thing the loader has to cope with: a byte order mark, a path with slashes,
    // one with backslashes, a drive letter without a slash and a plain UTF-8 name. Line ends are
    // mixed. The names left are a.jpg, b.png, c.gif and the plain one.
    WriteFile(Path, "\xEF\xBB\xBF/home/u/photos/a.jpg\r\nC:\\pics\\b.png\nd:c.gif\nplain \xC3\xA9.txt\n");
    TBound<TMethodFrameList> B = Bind<TMethodFrameList>("list", {{"newnames", "old\r\n"}});
    {
        TModalWatcher Watcher;
        Watcher.OnDialog = [&](QWidget *Dialog) {
            if (auto *D = qobject_cast<QFileDialog *>(Dialog)) {
                D->selectFile(Path);
                // accept() is protected in QFileDialog, so it is called by name. Queuing it lets
                // the dialog take in the selected file before it closes.
                QMetaObject::invokeMethod(D, "accept", Qt::QueuedConnection);
            }
        };
        B.Frame->btnLoad->click();
    }
    // The loaded names replace "old" instead of being added to it.
    ExpectSubset({{"newnames", "a.jpg\r\nb.png\r\nc.gif\r\nplain \xC3\xA9.txt\r\n"}}, B.Out(), "load");

    // Too large, a folder, a missing file: a message each, the names stay.
    const QString Big = Dir.filePath("big.txt");
    {
        QFile F(Big);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        // One byte above the limit, so the size check itself is tested. resize() sets the length
        // without the test having to write the data.
        ASSERT_TRUE(F.resize(TMethodFrameList::MaxListFileSize + 1));
    }
    for (const QString &Bad : {Big, Dir.path(), Dir.filePath("missing.txt")}) {
        TModalWatcher Watcher;
        // Each bad path must return false with one message. An unchanged list at the end shows
        // that nothing was cleared before the file had been checked.
        EXPECT_FALSE(B.Frame->LoadList(Bad)) << Bad.toStdString();
        EXPECT_EQ(Watcher.Messages.size(), 1) << Bad.toStdString();
    }
    ExpectSubset({{"newnames", "a.jpg\r\nb.png\r\nc.gif\r\nplain \xC3\xA9.txt\r\n"}}, B.Out(), "after refusals");
}

TEST(MethodFrames, ListSaveAsksBeforeReplacingAFile)
{
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("out.txt");
    TBound<TMethodFrameList> B = Bind<TMethodFrameList>("list", {{"newnames", "x\r\ny\r\n"}});
    // The file does not exist yet, so it is written without a question. The names go out with LF,
    // unlike the CR LF in the method's JSON.
    EXPECT_TRUE(B.Frame->SaveList(Path));
    EXPECT_EQ(ReadFile(Path), "x\ny\n");
    // Makes the editor differ from the file. Without this, a refused save and an accepted one
    // would leave the same content and the two checks below could not tell them apart.
    B.Frame->NewNames->insertAt("w\n", 0, 0);
    {
        TModalWatcher No(QMessageBox::No);
        EXPECT_FALSE(B.Frame->SaveList(Path));
        ASSERT_EQ(No.Messages.size(), 1);
        EXPECT_TRUE(No.Messages[0].startsWith("Overwrite file?"));
        EXPECT_TRUE(No.Messages[0].contains(Path));
    }
    // The file must be untouched after No, which also rules out opening it for writing before the
    // question.
    EXPECT_EQ(ReadFile(Path), "x\ny\n");
    {
        TModalWatcher Yes(QMessageBox::Yes);
        EXPECT_TRUE(B.Frame->SaveList(Path));
    }
    EXPECT_EQ(ReadFile(Path), "w\nx\ny\n");
}

TEST(MethodFrames, ListPopulateTakesTheItemNamesPerApplyTo)
{
    QTemporaryDir Dir;
    WriteFile(Dir.filePath("a.jpg"), "x");
    WriteFile(Dir.filePath("b.tar.gz"), "x");
    ASSERT_TRUE(QDir(Dir.path()).mkdir("some.folder"));
    TBatchList Items;
    // The flag tells a file from a folder, and the folder's name has a dot in it on purpose:
    // folder names must not be split.
    Items.Add(new TRenInfo(Dir.filePath("a.jpg"), true));
    Items.Add(new TRenInfo(Dir.filePath("b.tar.gz"), true));
    Items.Add(new TRenInfo(Dir.filePath("some.folder"), false));
    // A hook shared by the frames of this class, here holding a reference to the local Items. It
    // is reset at the end of the test, so nothing in between may leave early, which is why the
    // checks from here on are EXPECTs.
    TMethodFrameList::CurrentItems = [&]() -> const TBatchList * { return &Items; };
    struct TCase
    {
        const char *ApplyTo;
        QStringList Expected;
    };
    // Names are split at the last dot, and the extension keeps that dot: "b.tar.gz" gives "b.tar"
    // and ".gz". "some.folder" comes back whole in the three modes.
    for (const TCase &C :
        {TCase {"name", {"a", "b.tar", "some.folder"}}, TCase {"extension", {".jpg", ".gz", "some.folder"}},
            TCase {"nameandextension", {"a.jpg", "b.tar.gz", "some.folder"}}}) {
        TBound<TMethodFrameList> B = Bind<TMethodFrameList>("list", {{"applyto", C.ApplyTo}});
        B.Frame->btnPopulate->click();  // empty editor: no question
        EXPECT_EQ(B.Frame->Lines(), C.Expected) << C.ApplyTo;
        // Filling the editor is one change, no matter how many names go in.
        EXPECT_EQ(B.Changes->count(), 1) << C.ApplyTo;
    }
    TBound<TMethodFrameList> B = Bind<TMethodFrameList>("list", {{"newnames", "keep\r\n"}});
    {
        // With names in the editor the button asks first. No must keep them and raise no signal.
        TModalWatcher No(QMessageBox::No);
        B.Frame->btnPopulate->click();
        EXPECT_EQ(No.Messages, QStringList {"Populate the text box with the original names of the items in the list?"});
    }
    EXPECT_EQ(B.Frame->Lines(), QStringList {"keep"});
    EXPECT_EQ(B.Changes->count(), 0);
    {
        TModalWatcher Yes(QMessageBox::Yes);
        B.Frame->btnPopulate->click();
    }
    EXPECT_EQ(B.Frame->Lines(), QStringList({"a", "b.tar", "some.folder"}));
    // The hook refers to Items, which is about to be destroyed; a frame in a later test would
    // otherwise read it.
    TMethodFrameList::CurrentItems = nullptr;
}

TEST(MethodFrames, Timestamp)
{
    using F = TMethodFrameTimestamp;
    // Date parts, pattern and metadata panels, again by isHidden() because the frame is not shown.
    // "D--" is the date parts alone, "---" none of them.
    auto Panels = [](F &f) {
        return QString("%1%2%3")
            .arg(f.pnlDateTimeParts->isHidden() ? '-' : 'D')
            .arg(f.pnlPattern->isHidden() ? '-' : 'P')
            .arg(f.pnlMetadata->isHidden() ? '-' : 'M');
    };
    // The kind of change decides which panel is shown, so a case checks the panels together with
    // the values. The dates to set are three boxes but one text in the JSON, built again at each
    // click.
    RunCases<F>("timestamp",
        {
            {"metadata shows only the field panel",
                {{"applyto", "modified"}, {"change", "metadata"}, {"metadatafield", "Exif Date"}},
                [&](F &f) {
                    EXPECT_EQ(Panels(f), "--M");
                    EXPECT_EQ(f.cbSetTo->currentText(), "Metadata field");
                    EXPECT_EQ(f.cbMetadataField->currentText(), "Exif Date");
                    EXPECT_TRUE(f.chkApplyToModified->isChecked());
                    EXPECT_FALSE(f.chkApplyToCreated->isChecked());
                    EXPECT_EQ(f.GetSummary(), "Metadata field");
                },
                [](F &f) { f.cbMetadataField->setEditText("Modify Date"); },
                {{"metadatafield", "Modify Date"}, {"applyto", "modified"}, {"change", "metadata"}}},
            {"relative shows the date parts; a part that is no number keeps the stored one",
                {{"change", "relative"}, {"day", 3}, {"hour", -2}},
                [&](F &f) {
                    EXPECT_EQ(Panels(f), "D--");
                    EXPECT_EQ(f.edtDay->text(), "3");
                    EXPECT_EQ(f.edtHour->text(), "-2");
                },
                [](F &f) {
                    // "x" is no number, so the stored 3 stays, but the edit still signals.
                    // Together with the year that makes the two changes this case expects.
                    f.edtDay->setText("x");
                    f.edtYear->setText("1");
                },
                {{"day", 3}, {"year", 1}, {"hour", -2}}, 2},
            {"now shows no extra panel; all three dates are stored", {{"change", "now"}},
                [&](F &f) {
                    EXPECT_EQ(Panels(f), "---");
                    EXPECT_EQ(f.cbSetTo->currentIndex(), 0);
                },
                [](F &f) {
                    // Ticked in the order created, modified, accessed, but stored as
                    // "created,accessed,modified": the text follows a fixed order and not the
                    // clicks. Each tick is a change of its own, so three are expected.
                    f.chkApplyToCreated->setChecked(true);
                    f.chkApplyToModified->setChecked(true);
                    f.chkApplyToAccessed->setChecked(true);
                },
                {{"applyto", "created,accessed,modified"}, {"change", "now"}}, 3},
            {"only modified", {{"applyto", "created,modified"}, {"change", "created"}}, nullptr,
                [](F &f) { f.chkApplyToCreated->setChecked(false); }, {{"applyto", "modified"}}},
            {"a folder pattern shows the pattern panel", {{"change", "dirnamepattern"}, {"pattern", "<Year>_x"}},
                [&](F &f) {
                    EXPECT_EQ(Panels(f), "-P-");
                    EXPECT_EQ(f.edtPattern->text(), "<Year>_x");
                },
                [](F &f) { f.edtPattern->setText("<Day>"); }, {{"pattern", "<Day>"}}},
            {"choosing absolute stores it and shows the parts", {{"change", "created"}}, nullptr,
                [&](F &f) {
                    // Index 5 is the absolute date, as the full list at the end of this test
                    // shows.
                    f.cbSetTo->setCurrentIndex(5);
                    EXPECT_EQ(Panels(f), "D--");
                },
                {{"change", "absolute"}}},
        });
    // The "Set to" list in its order.
    TBound<F> B = Bind<F>("timestamp", json::object());
    // The position in this list decides which kind is stored, so moving an entry would change what
    // a choice means. The whole order is therefore compared.
    QStringList Texts;
    for (int I = 0; I < B.Frame->cbSetTo->count(); ++I)
        Texts << B.Frame->cbSetTo->itemText(I);
    EXPECT_EQ(Texts,
        QStringList({"Now", "Created date and time", "Modified date and time", "Accessed date and time",
            "Image date and time", "Absolute date and time", "Relative date and time", "Filename pattern",
            "Parent folder pattern", "Metadata field"}));
}

TEST(MethodFrames, TimestampFieldListHoldsTheDateAndTimeKeys)
{
    RegisterMetaKeys();
    // "typed" is not among the known keys. It shows that filling the list keeps a field name the
    // user typed.
    TBound<TMethodFrameTimestamp> B
        = Bind<TMethodFrameTimestamp>("timestamp", {{"change", "metadata"}, {"metadatafield", "typed"}});
    // The list is filled when it is opened, so that keys found since the frame was made are
    // offered. The handler is called directly because no window is shown.
    B.Frame->cbMetadataFieldDropDown();
    QStringList Expected;
    // Repeats the rule by which the keys are chosen: "date" or "time" anywhere in the name, in
    // upper or lower case. "Exif Date" and "GPSTimeStamp" pass, "ImageWidth" does not.
    for (const QString &K : GetKnownMetaKeys())
        if (K.contains("date", Qt::CaseInsensitive) || K.contains("time", Qt::CaseInsensitive))
            Expected << K;
    // Without this, two empty lists would be equal and the test would prove nothing.
    ASSERT_FALSE(Expected.isEmpty());
    QStringList Shown;
    for (int I = 0; I < B.Frame->cbMetadataField->count(); ++I)
        Shown << B.Frame->cbMetadataField->itemText(I);
    EXPECT_EQ(Shown, Expected);
    EXPECT_EQ(B.Frame->cbMetadataField->currentText(), "typed");
    EXPECT_EQ(B.Changes->count(), 0);
}

TEST(MethodFrames, Script)
{
    using F = TMethodFrameScript;
    // Typing here does not write to the method as in the other frames; the script waits for Apply.
    // The first case thus expects no signal and the old script, while the second presses the
    // button and expects one. Other controls are written at once.
    RunCases<F>("script",
        {
            {"the script shows; editing it without Apply leaves the method alone",
                {{"script", "return 'a';"}, {"prescript", "var n = 1;"}, {"applyto", "extension"}},
                [](F &f) {
                    EXPECT_EQ(f.Editor->text(), "return 'a';");
                    EXPECT_FALSE(f.btnApply->isEnabled());
                    EXPECT_TRUE(f.pnlApplyTo->btnCondition->isHidden());
                    EXPECT_EQ(f.lblScriptTop->text(), "function(index, item) {");
                    EXPECT_EQ(f.lblScriptBottom->text(), "}");
                },
                [](F &f) {
                    f.Editor->insertAt("// x\n", 0, 0);
                    // The button is enabled exactly while there is an edit to store: off after
                    // loading, on after typing and off again after Apply.
                    EXPECT_TRUE(f.btnApply->isEnabled());
                },
                {{"script", "return 'a';"}, {"prescript", "var n = 1;"}, {"applyto", "extension"}}, 0},
            {"Apply stores the script", {{"script", "return 'a';"}}, nullptr,
                [](F &f) {
                    f.Editor->insertAt("// x\n", 0, 0);
                    f.btnApply->click();
                    EXPECT_FALSE(f.btnApply->isEnabled());
                },
                {{"script", "// x\nreturn 'a';"}}},
            {"apply-to writes at once, the edited script waits", {{"script", "return 1;"}}, nullptr,
                [](F &f) {
                    // Leaves an unapplied blank in front of the script. The apply-to choice must
                    // be stored without taking this text along, so the JSON still holds "return
                    // 1;".
                    f.Editor->insertAt(" ", 0, 0);
                    f.pnlApplyTo->cbApplyTo->setCurrentIndex(2);
                },
                {{"applyto", "nameandextension"}, {"script", "return 1;"}}},
        });
}

TEST(MethodFrames, ScriptCompletionListsAndInsertTexts)
{
    using C = TScriptCompletion;
    RegisterMetaKeys();
    // Before any object name has been typed, just the two objects are offered.
    EXPECT_EQ(C::ListFor(""), QStringList({"app: object", "item: object"}));
    // Three words lead to the same list, and the match is exact: "App" and unknown words give an
    // empty list.
    for (const char *W : {"app", "document", "window"})
        EXPECT_EQ(C::ListFor(W), C::AppList()) << W;
    EXPECT_TRUE(C::ListFor("foo").isEmpty());
    EXPECT_TRUE(C::ListFor("App").isEmpty());
    const QStringList Item = C::ListFor("item");
    // Entries 0 to 19 are fixed and the metadata keys follow. Asserting more than 20 makes the
    // fixed indexes below valid and guarantees at least one key.
    ASSERT_GT(Item.size(), 20);
    EXPECT_EQ(Item[0], "createdDate: string");
    EXPECT_EQ(Item[19], "size: integer");
    // One entry per known key, in their order; keys that are no identifiers are called through metadata().
    const QStringList Keys = GetKnownMetaKeys();
    ASSERT_EQ(Item.size(), 20 + Keys.size());
    bool SawCall = false;
    for (int I = 0; I < Keys.size(); ++I) {
        const QString &E = Item[20 + I];
        // A key that works as an identifier is offered bare, as in "ImageWidth: string". One with
        // a blank becomes a call, as in "metadata('Exif Date'): string".
        if (E.startsWith("metadata('")) {
            SawCall = true;
            EXPECT_EQ(E, "metadata('" + Keys[I] + "'): string");
        } else {
            EXPECT_EQ(E, Keys[I] + ": string");
        }
    }
    // Keeps the loop honest: it would also pass if no key needed the call form. The registered key
    // "Exif Date" provides one.
    EXPECT_TRUE(SawCall) << "no key with a blank or sign among the known keys";

    // The text to insert is the entry without its type and without parameter names:
    // "getItem(index): object" becomes "getItem()", and "log(str)", which has no type, becomes
    // "log()". A metadata call is the exception and keeps the quoted key between its parentheses.
    const std::pair<const char *, const char *> Inserts[] = {
        {"newName: string", "newName"},
        {"parseTags(tags): string", "parseTags()"},
        {"itemCount: integer [readonly]", "itemCount"},
        {"log(str)", "log()"},
        {"getItem(index): object", "getItem()"},
        {"metadata('Exif Date'): string", "metadata('Exif Date')"},
        {"metadata('a:b'): string", "metadata('a"},  // cut at the first ':', as the entry says
        {"GPSExists: boolean", "GPSExists"},
    };
    for (const auto &[Entry, Text] : Inserts)
        EXPECT_EQ(C::InsertText(Entry), Text) << Entry;
}

TEST(MethodFrames, ScriptCompletionInTheEditor)
{
    TBound<TMethodFrameScript> B = Bind<TMethodFrameScript>("script", {{"script", ""}});
    TMethodFrameScript &F = *B.Frame;
    // The completion follows real key events, so the window has to be on screen and the editor
    // focused before anything is typed.
    F.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
    // Binding an empty script does not give an empty editor, because the method puts its default
    // script in place of it, as the last check of this test shows.
    F.Editor->setText("");
    F.Editor->setFocus();
    // "item." offers the item list; choosing newName inserts the bare name.
    QTest::keyClicks(F.Editor, "x = item.");
    EXPECT_TRUE(F.SynCompletion1->IsActive());
    EXPECT_EQ(F.SynCompletion1->Shown(), TScriptCompletion::ItemList());
    QTest::keyClicks(F.Editor, "newn");
    // The part already typed is replaced and not added to: "item.newn" has to become
    // "item.newName", not "item.newnnewName".
    F.SynCompletion1->Complete("newName: string");
    EXPECT_EQ(F.Editor->text(), "x = item.newName");
    EXPECT_FALSE(F.SynCompletion1->IsActive());

    // Enter takes the entry the typed text selects.
    F.Editor->setText("");
    QTest::keyClicks(F.Editor, "app.itemc");
    ASSERT_TRUE(F.SynCompletion1->IsActive());
    // While the list is open, Return belongs to it and must not put a line break into the script.
    QTest::keyClick(F.Editor, Qt::Key_Return);
    EXPECT_EQ(F.Editor->text(), "app.itemCount");

    // Ctrl+Space with one match inserts it at once; a call gets its parentheses.
    F.Editor->setText("");
    QTest::keyClicks(F.Editor, "app.");
    // Closes the list opened by the dot, so that Ctrl+Space starts without one. "pars" then fits
    // parseTags alone, and there is nothing left to choose.
    QTest::keyClick(F.Editor, Qt::Key_Escape);
    QTest::keyClicks(F.Editor, "pars");
    QTest::keyClick(F.Editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(F.Editor->text(), "app.parseTags()");

    // Another word's dot offers nothing.
    F.Editor->setText("");
    // A dot after an unknown word is ordinary typing: the text stays as typed and no empty list
    // pops up.
    QTest::keyClicks(F.Editor, "foo.");
    EXPECT_FALSE(F.SynCompletion1->IsActive());
    EXPECT_EQ(F.Editor->text(), "foo.");
    // None of this reached the method.
    EXPECT_EQ(B.Changes->count(), 0);
    // The method still has the default script, as none of the typed text was applied.
    EXPECT_EQ(B.Method->SaveToJSON().value("script", json()), "return item.newBasename;");
}

TEST(MethodFrames, ScriptWindowsTakeTheTextBackOnlyOnClose)
{
    TBound<TMethodFrameScript> B
        = Bind<TMethodFrameScript>("script", {{"script", "return 1;"}, {"prescript", "var a;"}});
    TMethodFrameScript &F = *B.Frame;
    QString Seen;
    // Closed without the button: nothing changes.
    TMethodFrameScript::OnScriptWindow = [&](TfrmJSScript *W) {
        Seen = W->Editor->text();
        QTimer::singleShot(0, W, [W] { W->reject(); });
    };
    F.btnWindowClick();
    // Shows that the hook was called and that the window started with the frame's script;
    // otherwise the unchanged count below would mean little.
    EXPECT_EQ(Seen, "return 1;");
    EXPECT_EQ(B.Changes->count(), 0);

    TMethodFrameScript::OnScriptWindow = [&](TfrmJSScript *W) {
        // One window class serves both scripts. For the item script it shows that script's
        // description and the lines of the function around it.
        EXPECT_FALSE(W->lblDescriptionScript->isHidden());
        EXPECT_TRUE(W->lblDescriptionPreScript->isHidden());
        EXPECT_EQ(W->lblScriptBegin->text(), "function(index, item) {");
        EXPECT_EQ(W->lblScriptEnd->text(), "}");
        W->Editor->setText("return 2;");
        // The close button takes the text over, whereas reject() in the first part dropped it.
        QTimer::singleShot(0, W, [W] { W->btnClose->click(); });
    };
    F.btnWindowClick();
    EXPECT_EQ(F.Editor->text(), "return 2;");
    // The window's text goes to the editor and on to the method in one step, with no Apply needed.
    EXPECT_EQ(B.Changes->count(), 1);
    ExpectSubset({{"script", "return 2;"}, {"prescript", "var a;"}}, B.Out(), "item script window");

    // The pre-batch script window also applies the frame's pending edit.
    F.Editor->setText("return 3;");
    TMethodFrameScript::OnScriptWindow = [&](TfrmJSScript *W) {
        EXPECT_FALSE(W->lblDescriptionPreScript->isHidden());
        // The pre-batch script is not wrapped in a function, so those lines are hidden.
        EXPECT_TRUE(W->lblScriptBegin->isHidden());
        EXPECT_EQ(W->Editor->text(), "var a;");
        W->Editor->setText("var b = 2;");
        QTimer::singleShot(0, W, [W] { W->btnClose->click(); });
    };
    F.btnPreScriptClick();
    ExpectSubset({{"script", "return 3;"}, {"prescript", "var b = 2;"}}, B.Out(), "pre-batch window");
    // The hook is shared by the frames of this class and refers to locals of this test, so it must
    // not outlive them.
    TMethodFrameScript::OnScriptWindow = nullptr;
}
