// Covers MethodFrameNewNameU, MethodFrameReplaceU, MethodFrameListReplaceU, MethodFrameAddU, MethodFrameMoveU,
// MethodFrameSwapU and the shared pieces of MethodFrameCommon: for each frame, method JSON into the controls,
// an edit, and JSON out again.

#include "core/RenInfo.h"
#include "engine/BatchMethod.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/uTagParser.h"
#include "tests/support/ModalWatcher.h"
#include "ui/dialogs/MethodFrameAddU.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/dialogs/MethodFrameListReplaceU.h"
#include "ui/dialogs/MethodFrameMoveU.h"
#include "ui/dialogs/MethodFrameNewNameU.h"
#include "ui/dialogs/MethodFrameReplaceU.h"
#include "ui/dialogs/MethodFrameSwapU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using json = nlohmann::ordered_json;

namespace {

template <typename F> struct TBound
{
    std::unique_ptr<TBatchMethod> Method;
    std::unique_ptr<F> Frame;
    std::unique_ptr<QSignalSpy> Changes;
    json Out() const { return Method->SaveToJSON(); }
};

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
    for (auto It = Expected.begin(); It != Expected.end(); ++It)
        EXPECT_EQ(Actual.value(It.key(), json()), It.value())
            << Case << ": key " << It.key() << " in " << Actual.dump();
}

template <typename F> struct TFrameCase
{
    std::string Name;
    json In;
    std::function<void(F &)> CheckLoaded;
    std::function<void(F &)> Edit;
    json Expected;  // keys of the JSON after the edit
    int Changes = 1;  // OnChanged signals the edit raises
};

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

TEST(MethodFrames, NewName)
{
    using F = TMethodFrameNewName;
    RunCases<F>("newname",
        {
            {"mask, apply-to and tag page fill the controls",
                {{"mask", "[name]_x"}, {"applyto", "extension"}, {"tagpage", 2}},
                [](F &f) {
                    EXPECT_EQ(f.edtNewName->text(), "[name]_x");
                    EXPECT_EQ(f.pnlApplyTo->cbApplyTo->currentIndex(), 1);
                    EXPECT_EQ(f.TagPicker->PageIndex(), 2);
                    EXPECT_EQ(f.GetSummary(), "[name]_x");
                },
                [](F &f) { f.edtNewName->setText("photo"); },
                {{"mask", "photo"}, {"applyto", "extension"}, {"tagpage", 2}}},
            {"a tag replaces the selection", {{"mask", "IMG_0001"}}, nullptr,
                [](F &f) {
                    f.edtNewName->setSelection(0, 4);
                    InsertTagText(f.edtNewName, "[date]");
                },
                {{"mask", "[date]0001"}}},
            {"a tag page beyond the picker keeps the first page; a page change is stored",
                {{"mask", "a"}, {"tagpage", 7}}, [](F &f) { EXPECT_EQ(f.TagPicker->PageIndex(), 0); },
                [](F &f) { f.TagPicker->SetPageIndex(1); }, {{"tagpage", 1}, {"mask", "a"}}},
            {"apply-to change", {{"mask", "a"}}, nullptr, [](F &f) { f.pnlApplyTo->cbApplyTo->setCurrentIndex(2); },
                {{"applyto", "nameandextension"}}},
        });
}

TEST(MethodFrames, Replace)
{
    using F = TMethodFrameReplace;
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
    TBound<F> B = Bind<F>("replace", {{"replace", "x"}});
    B.Frame->chkRegularExpressions->setChecked(true);
    EXPECT_TRUE(B.Frame->lblDescription->isHidden());
}

TEST(MethodFrames, ListReplace)
{
    using F = TMethodFrameListReplace;
    auto Cell = [](F &f, int R, int C) { return f.edtReplaceValues->item(R, C)->text(); };
    RunCases<F>("listreplace",
        {
            {"three keys and two values show two rows; an edit stores two of each",
                {{"replace", {"a", "b", "c"}}, {"replacewith", {"1", "2"}}, {"casesensitive", true}},
                [&](F &f) {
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
                    f.btnAddClick();
                    f.pnlApplyTo->cbApplyTo->setCurrentIndex(1);
                },
                {{"replace", {"a", "", "c"}}, {"replacewith", {"1", "2", ""}}, {"applyto", "extension"}}},
        });

    // Remove row: the first data row stays, the second goes.
    TBound<F> B = Bind<F>("listreplace", {{"replace", {"a", "b"}}, {"replacewith", {"1", "2"}}});
    B.Frame->edtReplaceValues->setCurrentCell(0, 0);
    B.Frame->mniRemoveRow->trigger();
    EXPECT_EQ(B.Frame->edtReplaceValues->rowCount(), 2);
    B.Frame->edtReplaceValues->setCurrentCell(1, 0);
    B.Frame->btnRemove->click();
    EXPECT_EQ(B.Frame->edtReplaceValues->rowCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return B.Changes->count() == 1; }, 2000));
    ExpectSubset({{"replace", {"a"}}, {"replacewith", {"1"}}}, B.Out(), "remove row");
}

TEST(MethodFrames, ListReplaceGrowsWhenTheCursorMovesBelowTheLastRow)
{
    TBound<TMethodFrameListReplace> B
        = Bind<TMethodFrameListReplace>("listreplace", {{"replace", {"a"}}, {"replacewith", {"1"}}});
    QTableWidget *G = B.Frame->edtReplaceValues;
    G->setCurrentCell(0, 1);
    QTest::keyClick(G, Qt::Key_Down);
    EXPECT_EQ(G->rowCount(), 2);
    EXPECT_EQ(G->currentRow(), 1);
    EXPECT_EQ(G->currentColumn(), 1);
    // A new blank row is no pair.
    B.Frame->chkCaseSensitive->setChecked(true);
    ExpectSubset({{"replace", {"a"}}, {"replacewith", {"1"}}}, B.Out(), "blank row");
}

TEST(MethodFrames, ListReplaceWritesBackOncePerPause)
{
    TBound<TMethodFrameListReplace> B
        = Bind<TMethodFrameListReplace>("listreplace", {{"replace", {"a"}}, {"replacewith", {"1"}}});
    QTableWidget *G = B.Frame->edtReplaceValues;
    for (const char *T : {"x", "xy", "xyz"})
        G->item(0, 1)->setText(QString::fromLatin1(T));
    EXPECT_EQ(B.Changes->count(), 0);
    EXPECT_TRUE(B.Frame->ValuesTimer->isActive());
    QTest::qWait(450);
    EXPECT_EQ(B.Changes->count(), 1);
    ExpectSubset({{"replacewith", {"xyz"}}}, B.Out(), "typing");
}

TEST(MethodFrames, ListReplaceClearAsksFirst)
{
    TBound<TMethodFrameListReplace> B
        = Bind<TMethodFrameListReplace>("listreplace", {{"replace", {"a", "b"}}, {"replacewith", {"1", "2"}}});
    {
        TModalWatcher No(QMessageBox::No);
        B.Frame->mniClear->trigger();
        ASSERT_EQ(No.Messages, QStringList {"Remove all rows?"});
    }
    EXPECT_EQ(B.Frame->edtReplaceValues->rowCount(), 2);
    {
        TModalWatcher Yes(QMessageBox::Yes);
        B.Frame->mniClear->trigger();
    }
    EXPECT_EQ(B.Frame->edtReplaceValues->rowCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return B.Changes->count() == 1; }, 2000));
    ExpectSubset({{"replace", json::array()}, {"replacewith", json::array()}}, B.Out(), "clear");
}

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
                    f.upIndex->Step(1);
                    EXPECT_EQ(f.edtIndex->text(), "999");
                },
                {{"position", "999"}}, 0},
            {"the up-down leaves a tag alone", {{"position", "<inc nr>"}}, nullptr,
                [](F &f) { f.upIndex->btnUp->click(); }, {{"position", "<inc nr>"}}, 0},
            {"a counter tag from the tag menu replaces the selected position", {{"position", "12"}}, nullptr,
                [](F &f) {
                    f.edtIndex->selectAll();
                    QAction *Counter = nullptr;
                    for (QAction *A : f.btnInsertTagStartingIndex->menu()->actions())
                        if (A->text().endsWith("<inc nr>"))
                            Counter = A;
                    ASSERT_NE(Counter, nullptr);
                    Counter->trigger();
                },
                {{"position", "<inc nr>"}}},
        });
    TBound<F> B = Bind<F>("add", {{"add", "x"}});
    B.Frame->chkRegularExpressions->setChecked(true);
    EXPECT_FALSE(B.Frame->chkBackwards->isEnabled());
}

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
                    EXPECT_EQ(f.GetSummary(), "2, [inc nr]");
                },
                [](F &f) { f.upMoveCount->Step(-1); },
                {{"movecount", "2"}, {"movefrom", "2"}, {"moveto", "[inc nr]"}, {"relative", true}}},
            {"regular expressions disable Backwards and Move relative at once",
                {{"movefrom", "a"}, {"regularexpressions", true}},
                [](F &f) {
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

// Every tag a button inserts is one the tag language expands: a text the
// parser does not know would land in the new names as it stands.
TEST(MethodFrames, TagButtonsInsertTagsThatExpand)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    QFile File(Dir.filePath("photo one.jpg"));
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("x");
    File.close();
    TRenInfo Item(File.fileName(), true);
    Item.SetNewName(QStringLiteral("photo one.jpg"));
    Item.SetNewPath(Dir.path() + u'/');
    QStringList Tags;
    for (const TTagChoice &C : TagChoices(true))
        Tags << C.Tag;
    TBound<TMethodFrameNewName> B = Bind<TMethodFrameNewName>("newname", {{"mask", ""}});
    for (QToolButton *Button : B.Frame->TagPicker->findChildren<QToolButton *>()) {
        if (Button->toolTip().isEmpty())
            continue;
        B.Frame->edtNewName->clear();
        Button->click();
        Tags << B.Frame->edtNewName->text();
    }
    EXPECT_GE(Tags.size(), 20);
    for (const QString &Tag : Tags) {
        const QString Pattern = TagParser().Normalize(Tag);
        EXPECT_EQ(TTagParser::Validate(Pattern), 100) << Tag.toStdString();
        Item.SetErrorCode(100);
        const QString Value = TagParser().Expand(Pattern, 0, Item);
        EXPECT_NE(Value, Tag) << Tag.toStdString();
        EXPECT_FALSE(Value.contains(u'[') || Value.contains(u'<'))
            << Tag.toStdString() << " gives " << Value.toStdString();
        EXPECT_EQ(Item.ErrorCode(), 100) << Tag.toStdString();
    }
}

TEST(MethodFrames, ConditionButtonShowsTheConditionAndOpensItsDialog)
{
    TBound<TMethodFrameReplace> B = Bind<TMethodFrameReplace>("replace", {{"replace", "x"}});
    QToolButton *Btn = B.Frame->pnlApplyTo->btnCondition;
    EXPECT_EQ(Btn->text(), "{if}");
    EXPECT_FALSE(Btn->isChecked());
    EXPECT_TRUE(Btn->isEnabled());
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
        int Changes;
        bool Down;  // the button afterwards
    };
    const TStep Steps[] = {{false, true, 1, false}, {true, false, 1, false}, {true, true, 2, true}};
    TModalWatcher Watcher;
    const TStep *Now = nullptr;
    Watcher.OnDialog = [&](QWidget *Dialog) {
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

    TBound<TMethodFrameSwap> S = Bind<TMethodFrameSwap>("swap", {{"separator", "-"}});
    Now = &Steps[2];
    S.Frame->pnlApplyTo->btnCondition->click();
    EXPECT_EQ(S.Changes->count(), 1);
    EXPECT_TRUE(S.Method->Condition.Active());
}
