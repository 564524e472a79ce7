// The method bar of the main window: adding, deleting, moving, duplicating,
// changing the kind, clearing, method-set files and the recent presets.
#include "core/RenInfo.h"
#include "core/StatusCodes.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/Batchmethod_Replace.h"
#include "engine/MethodList.h"
#include "tests/support/ModalWatcher.h"
#include "ui/dialogs/MethodFrameRemovePatternU.h"
#include "ui/dialogs/MethodHeaderFrameU.h"
#include "ui/dialogs/MethodUI.h"
#include "ui/helpers/column.h"
#include "ui/main/ItemsListHelper.h"
#include "ui/main/MainU.h"
#include "tests/support/WindowSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs method actions by object name on a real main window and compares the method list with a
// short text form. Trigger answers whether an action restarted the preview timer, and Kinds writes
// the list as text, so a test can follow a chain of edits in which each step starts from the list
// the step before left behind. Moves, copies and deletions work on the expanded method, the one
// Kinds puts in brackets. Where a dialog is expected, a TModalWatcher is set up before the action
// that opens it.
class MethodBar : public ::testing::Test
{
protected:
    // The old value of the variable is read before the settings are replaced, so that TearDown can
    // put it back. Timer is found by name inside the window and must not be used after W is gone.
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        UseFreshWindowSettings(Root.filePath("config"));
        W = std::make_unique<TQorvMain>();
        W->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
        Timer = W->findChild<QTimer *>("StartBatchTimer");
        ASSERT_TRUE(Timer);
    }
    // The window goes first, then the variable gets its old value, and the cache is cleared last
    // so that a later lookup starts from the restored value.
    void TearDown() override
    {
        W.reset();
        qputenv("XDG_CONFIG_HOME", OldConfig);
        ClearDataFolderCache();
    }
    QAction *Action(const char *Name) { return W->findChild<QAction *>(QString::fromLatin1(Name)); }
    // Triggers an action and answers whether it restarted the preview timer.
    bool Trigger(const QString &Name)
    {
        QAction *A = W->findChild<QAction *>(Name);
        EXPECT_TRUE(A) << Name.toStdString();
        if (!A)
            return false;
        // The timer is stopped first so that a run left over from an earlier step cannot pass for
        // a restart by this action.
        Timer->stop();
        A->trigger();
        return Timer->isActive();
    }
    // The kinds of the list, with the expanded one in brackets.
    QString Kinds()
    {
        QStringList Out;
        TMethodList *L = W->MethodList();
        for (int I = 0; I < L->Count(); ++I) {
            const QString Id = L->Method(I)->GetMethodId();
            // A list of newname and an expanded replace gives "newname [replace]".
            Out << (L->Entry(I)->IsExpanded() ? "[" + Id + "]" : Id);
        }
        return Out.join(' ');
    }

    QTemporaryDir Root;
    QByteArray OldConfig;
    std::unique_ptr<TQorvMain> W;
    QTimer *Timer = nullptr;
};

TEST_F(MethodBar, AddDeleteMoveDuplicateAndChangeEditTheListAndRestartThePreview)
{
    // The menu follows the registry's order.
    auto *Add = W->findChild<QMenu *>("AddMethodPopup");
    ASSERT_TRUE(Add);
    QStringList MenuIds;
    for (QAction *A : Add->actions())
        if (!A->isSeparator())
            MenuIds << A->data().toString();
    QStringList IndexIds;
    for (const TMethodIndexEntry &E : GetMethodIndex().Entries())
        if (!E.IsSeparator())
            IndexIds << E.MethodClass->MethodId;
    EXPECT_EQ(MenuIds, IndexIds);
    // Only kinds with an editor can be added; the others say why not.
    for (QAction *A : Add->actions()) {
        if (A->isSeparator())
            continue;
        // EditorMethodIds is the measure for both checks: a kind in it is enabled and has no "not
        // available yet" in its tool tip.
        const bool Editor = TMethodUI::EditorMethodIds().contains(A->data().toString());
        EXPECT_EQ(A->isEnabled(), Editor) << A->data().toString().toStdString();
        EXPECT_EQ(A->toolTip().contains("not available yet"), !Editor) << A->data().toString().toStdString();
    }
    EXPECT_TRUE(Action("mniAdd_newcase")->isEnabled());
    EXPECT_TRUE(Action("mniAdd_swap")->isEnabled());
    EXPECT_FALSE(Action("actMethodRemove")->isEnabled());
    EXPECT_FALSE(Action("actMethodClear")->isEnabled());

    struct Step
    {
        const char *Action;
        const char *After;
    };
    // The rows are one running sequence, so a changed row alters what the rows below it start
    // from. A new method or a copy goes in right behind the expanded one and is expanded itself,
    // while a changed kind stays in its place. Deleting "[add]" from "newname swap [add] replace"
    // expands replace, which moves up into the gap.
    const Step Steps[] = {
        {"mniAdd_newname", "[newname]"},
        {"mniAdd_replace", "newname [replace]"},
        {"mniAdd_swap", "newname replace [swap]"},
        // With the second of three selected, the new one lands third.
        {"actMethodUp", "newname [swap] replace"},
        {"mniAdd_add", "newname swap [add] replace"},
        {"actMethodTop", "[add] newname swap replace"},
        {"actMethodBottom", "newname swap replace [add]"},
        {"actMethodDown", "newname swap replace [add]"},  // already last: no change
        {"actMethodDuplicate", "newname swap replace add [add]"},
        {"actMethodTop", "[add] newname swap replace add"},
        {"mniChange_replace", "[replace] newname swap replace add"},
        {"actMethodBottom", "newname swap replace add [replace]"},
        // Deleting the last one expands the new last one.
        {"actMethodRemove", "newname swap replace [add]"},
        {"actMethodUp", "newname swap [add] replace"},
        {"actMethodRemove", "newname swap [replace]"},
    };
    for (const Step &S : Steps) {
        const QString Before = Kinds();
        const bool Restarted = Trigger(QString::fromLatin1(S.Action));
        EXPECT_EQ(Kinds(), QString::fromLatin1(S.After)) << S.Action << " after " << Before.toStdString();
        // The preview restarts exactly when the text of the list changed. Moving down the method
        // that is already last is the one row where nothing changes, so there the timer has to
        // stay stopped.
        EXPECT_EQ(Restarted, Before != Kinds()) << S.Action;
    }
    // Duplicating copies the settings.
    auto *R = static_cast<TBatchMethodReplace *>(W->MethodList()->Method(2));
    // The table ends with "newname swap [replace]", so index 2 is the replace method the cast
    // expects, and its copy lands at index 3.
    R->Replace = QStringLiteral("abc");
    EXPECT_TRUE(Trigger("actMethodDuplicate"));
    EXPECT_EQ(static_cast<TBatchMethodReplace *>(W->MethodList()->Method(3))->Replace, "abc");
    EXPECT_EQ(W->MethodContainer()->Panels().size(), 4);

    // Unchecking all methods is a change of what runs.
    EXPECT_TRUE(Trigger("actMethodUncheckAll"));
    EXPECT_EQ(W->ActiveMethodCount(), 0);
    // The expanded method is the copy, last of four, so it can go to the top but not to the
    // bottom.
    EXPECT_TRUE(Action("actMethodTop")->isEnabled());
    EXPECT_FALSE(Action("actMethodBottom")->isEnabled());
}

TEST_F(MethodBar, ClearAsksFirst)
{
    Trigger("mniAdd_newname");
    Trigger("mniAdd_replace");
    {
        // The block ends this watcher before the one that answers Yes is made, so that one answer
        // applies at a time.
        TModalWatcher No(QMessageBox::No);
        EXPECT_FALSE(Trigger("actMethodClear"));
        EXPECT_EQ(No.Messages, QStringList {"Clear method list?"});
        EXPECT_EQ(W->MethodCount(), 2);
    }
    TModalWatcher Yes(QMessageBox::Yes);
    EXPECT_TRUE(Trigger("actMethodClear"));
    EXPECT_EQ(W->MethodCount(), 0);
    EXPECT_FALSE(W->findChild<QWidget *>("lblNoMethodsFound")->isHidden());
    // Cleared methods leave their settings as the defaults of their kind.
    EXPECT_NE(Config().GetMethodDefaults("replace"), nullptr);
}

TEST_F(MethodBar, ASavedListLoadsBackTheSameAndJoinsTheRecentList)
{
    Trigger("mniAdd_newname");
    Trigger("mniAdd_replace");
    static_cast<TBatchMethodReplace *>(W->MethodList()->Method(1))->Replace = QStringLiteral("from");
    Trigger("mniAdd_add");
    const auto Saved = TBatchMethodPersist::SaveToJSON(W->RunMethods(), nullptr, bmRename, QString(), false);

    const QString Path = Root.filePath("set.qorv");
    // One watcher answers the question and the error box alike.
    TModalWatcher Watcher(QMessageBox::Yes);
    Watcher.OnDialog = [&](QWidget *Dialog) {
        if (auto *D = qobject_cast<QFileDialog *>(Dialog)) {
            D->selectFile(Path);
            // The call is queued, so accept runs from the event loop after this callback has
            // returned, with the file already selected. It goes by name because accept is
            // protected in QFileDialog.
            QMetaObject::invokeMethod(D, "accept", Qt::QueuedConnection);
        }
    };
    Action("actMethodSave")->trigger();
    ASSERT_TRUE(QFileInfo(Path).isFile());
    EXPECT_EQ(Config().MethodsRecent, QStringList {Path});
    auto *Combo = W->findChild<QComboBox *>("PresetsCombo");
    // The combo shows the file name without folder and extension, so set.qorv appears as "set".
    EXPECT_EQ(Combo->currentText(), "set");

    Trigger("actMethodClear");
    ASSERT_EQ(W->MethodCount(), 0);
    EXPECT_EQ(Combo->currentIndex(), -1);
    EXPECT_TRUE(Trigger("actMethodLoad"));
    EXPECT_EQ(Kinds(), "newname replace [add]");
    EXPECT_EQ(TBatchMethodPersist::SaveToJSON(W->RunMethods(), nullptr, bmRename, QString(), false), Saved);

    // A file that cannot be read leaves the list as it was and says why.
    QFile Bad(Root.filePath("bad.qorv"));
    ASSERT_TRUE(Bad.open(QIODevice::WriteOnly));
    Bad.write("{ not json");
    Bad.close();
    Watcher.OnDialog = [&](QWidget *Dialog) {
        if (auto *D = qobject_cast<QFileDialog *>(Dialog)) {
            D->selectFile(Bad.fileName());
            QMetaObject::invokeMethod(D, "accept", Qt::QueuedConnection);
        }
    };
    Action("actMethodLoad")->trigger();
    EXPECT_EQ(Kinds(), "newname replace [add]");
    // The watcher has lived through the whole test: the first message is the question from
    // clearing, the second the error from the bad file. The load that worked added none.
    ASSERT_EQ(Watcher.Messages.size(), 2);
    EXPECT_TRUE(Watcher.Messages.last().startsWith("Error"));
    EXPECT_EQ(Config().MethodsRecent, QStringList {Path});
}

TEST_F(MethodBar, TheRecentListKeepsTwentyNewestFirstAndForgetsGoneFiles)
{
    // Files p0 to p20 make 21 entries, so the limit of 20 pushes out p0. Adding p5 again moves it
    // without dropping another, which gives p5, p20, p19 and so on down to p1.
    for (int I = 0; I < 21; ++I)
        W->AddRecentMethodFile(Root.filePath(QStringLiteral("p%1.qorv").arg(I)));
    W->AddRecentMethodFile(Root.filePath("p5.qorv"));  // once only, moved to the front
    const QStringList &R = Config().MethodsRecent;
    ASSERT_EQ(R.size(), 20);
    EXPECT_EQ(R.first(), Root.filePath("p5.qorv"));
    EXPECT_EQ(R.at(1), Root.filePath("p20.qorv"));
    EXPECT_FALSE(R.contains(Root.filePath("p0.qorv")));
    EXPECT_EQ(R.count(Root.filePath("p5.qorv")), 1);
    auto *Combo = W->findChild<QComboBox *>("PresetsCombo");
    ASSERT_EQ(Combo->count(), 20);
    EXPECT_EQ(Combo->itemText(1), "p20");

    // None of them exists: choosing one reports it and forgets it.
    TModalWatcher Watcher;
    W->PresetsComboSelect(1);
    ASSERT_EQ(Watcher.Messages.size(), 1);
    EXPECT_TRUE(Watcher.Messages.first().contains("File not found: " + Root.filePath("p20.qorv")));
    EXPECT_EQ(Config().MethodsRecent.size(), 19);
    EXPECT_EQ(Combo->count(), 19);
}

TEST_F(MethodBar, ANewMethodHoldsTheValuesItsStoredFormReadsBack)
{
    // No stored defaults: the bar's new trim trims the set an empty one
    // reads as, and a new renumber finds the first number.
    Trigger("mniAdd_trim");
    Trigger("mniAdd_renumber");
    TMethodList *L = W->MethodList();
    ASSERT_EQ(L->Count(), 2);
    for (int I = 0; I < L->Count(); ++I) {
        TBatchMethod *M = L->Method(I);
        // Called as after an edit in the frame, so that the frame has its part in the values that
        // are stored.
        static_cast<TMethodUI *>(L->Entry(I))->MethodFrame->ControlChanged();
        const nlohmann::ordered_json Stored = M->SaveToJSON();
        // A second method of the same kind reads the stored form and has to write it again
        // unchanged; a value that reads back as something else would show up as a difference.
        auto Back = TBatchMethodPersist::CreateMethod(M->GetMethodId());
        Back->LoadFromJSON(Stored);
        EXPECT_EQ(Back->SaveToJSON(), Stored) << M->GetMethodId().toStdString();
    }
    // The second argument is what value gives for a missing key, so an absent entry fails here as
    // well: "" is not the expected set, and in the next check 0 is not 1.
    EXPECT_EQ(L->Method(0)->SaveToJSON().value("characters", ""), " .,_-");
    EXPECT_EQ(L->Method(1)->SaveToJSON().value("numberposition", 0), 1);
}

TEST_F(MethodBar, AnInvalidExpressionTypedInAFrameShowsInTheGridWithoutADialog)
{
    const QString Path = Root.filePath("a12b3.txt");
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.close();
    W->AddFiles({Path});
    Trigger("mniAdd_removepattern");
    auto *Frame
        = qobject_cast<TMethodFrameRemovePattern *>(static_cast<TMethodUI *>(W->MethodList()->Entry(0))->MethodFrame);
    ASSERT_TRUE(Frame);
    TModalWatcher Watcher;
    // Set before the typing, because "a(b" is invalid only when it is read as a regular
    // expression.
    Frame->chkRegularExpressions->setChecked(true);
    QTest::keyClicks(Frame->edtPattern, "a(b");
    TRenInfo *Item = W->ItemsHelper()->ItemAt(0);
    ASSERT_TRUE(Item);
    // The preview follows the typing with a delay, so the error code is polled for up to five
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Item->ErrorCode() == scInvalidRegex; }, 5000)) << Item->ErrorCode();
    // The grid has one column in front of those in CurrentColumns, so index 2 there is column 3
    // here. An index of -1 for a missing column would give 0, which the next check refuses.
    const int ErrorColumn = W->CurrentColumns().IndexOfKind(ckError) + 1;
    ASSERT_GT(ErrorColumn, 0);
    const QString Shown = W->ItemsHelper()->Model()->index(0, ErrorColumn).data().toString();
    EXPECT_FALSE(Shown.isEmpty());
    EXPECT_TRUE(Watcher.Messages.isEmpty()) << Watcher.Messages.join(" | ").toStdString();

    // Closing the bracket makes the expression good again.
    QTest::keyClicks(Frame->edtPattern, ")");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Item->ErrorCode() == scOk; }, 5000)) << Item->ErrorCode();
}

// Save, clear and load, for method sets built in the window: the file read
// back holds the same methods (conditions included), and saving them again
// writes the same bytes.
TEST_F(MethodBar, SaveClearAndLoadGiveTheSameMethodSet)
{
    using json = nlohmann::ordered_json;
    // Builds settings that hold a condition and nothing else. Each inner pair starts with a
    // string, so nlohmann's json reads the braces as objects and not as arrays.
    auto Cond = [](const char *Field, const char *Match, const char *Pattern, bool Not) {
        return json {{"condition",
            {{"pattern", Pattern}, {"field", Field}, {"match", Match}, {"notmatching", Not}, {"active", true}}}};
    };
    // Build fills the empty list in the window, and Kinds is what the list has to look like after
    // the file is loaded, not after Build.
    struct TCase
    {
        const char *Name;
        std::function<void()> Build;
        const char *Kinds;  // after the load
    };
    auto AddJson = [this](const char *Id, const json &J) { W->AddMethodOfKind(MethodKindById(Id), true, &J); };
    // Loading expands the last method, so each expected text has its brackets there. In the last
    // case Build expands newname, yet the text still reads "newname [replace]".
    const TCase Cases[] = {
        {"fresh methods of every kind with an editor",
            [&] {
                for (const char *A : {"mniAdd_newname", "mniAdd_replace", "mniAdd_listreplace", "mniAdd_add",
                         "mniAdd_move", "mniAdd_swap"})
                    Trigger(A);
            },
            "newname replace listreplace add move [swap]"},
        {"a condition of each match type",
            [&] {
                // Each of the seven match types and seven fields occurs once, and two conditions
                // are inverted, so a value lost on the way makes Before and After differ.
                AddJson("replace", Cond("name", "contains", "IMG", false));
                AddJson("replace", Cond("newname", "startswith", "a", true));
                AddJson("add", Cond("ext", "endswith", "g", false));
                AddJson("add", Cond("newext", "equals", "JPG", false));
                AddJson("swap", Cond("path", "regex", "^/tmp/.*\\d$", false));
                AddJson("newname", Cond("pathandname", "lengthshorter", "40", false));
                AddJson("move", Cond("newpathandname", "lengthlonger", "x", true));
            },
            "replace replace add add swap newname [move]"},
        {"inactive methods, descriptions and a condition switched off",
            [&] {
                AddJson("newname", {{"active", false}, {"description", "first"}, {"mask", "<name>_<inc nr>"}});
                // The condition is off but has a pattern, which must not get lost in the file.
                AddJson("replace",
                    {{"replace", "a"}, {"replacewith", "b"}, {"condition", {{"pattern", "z"}, {"active", false}}}});
            },
            "newname [replace]"},
        {"a condition set through the {if} button",
            [&] {
                Trigger("mniAdd_newname");
                Trigger("mniAdd_replace");
                auto *UI = dynamic_cast<TMethodUI *>(W->MethodList()->Entry(0));
                ASSERT_TRUE(UI);
                // Replace was added last and is expanded, so newname is expanded before its
                // condition button is used.
                W->ExpandMethodFrame(UI);
                TModalWatcher Watcher;
                Watcher.OnDialog = [](QWidget *D) {
                    D->findChild<QCheckBox *>("chkActive")->setChecked(true);
                    D->findChild<QComboBox *>("cbField")->setCurrentIndex(2);
                    D->findChild<QComboBox *>("cbMatch")->setCurrentIndex(3);
                    D->findChild<QLineEdit *>("edtPattern")->setText("jpg");
                    D->findChild<QPushButton *>("btnOK")->click();
                };
                Timer->stop();
                UI->MethodFrame->findChild<QToolButton *>("btnCondition")->click();
                // A confirmed edit restarts the preview and slants the title.
                EXPECT_TRUE(Timer->isActive());
                EXPECT_TRUE(UI->HeaderFrame->TitleItalic());
                EXPECT_TRUE(W->MethodList()->Method(0)->Condition.Active());
            },
            "newname [replace]"},
    };
    int N = 0;
    for (const TCase &C : Cases) {
        W->ClearMethods();
        C.Build();
        ASSERT_GT(W->MethodCount(), 0) << C.Name;
        const QString First = Root.filePath(QStringLiteral("case%1.qorv").arg(N));
        // N grows only here, so both files of a case share a number: case0.qorv and
        // case0-again.qorv, then case1.
        const QString Again = Root.filePath(QStringLiteral("case%1-again.qorv").arg(N++));
        // Kept as text, because the comparison comes after the list has been cleared and filled
        // again.
        std::vector<std::string> Before;
        for (TBatchMethod *M : W->RunMethods())
            Before.push_back(M->SaveToJSON().dump());
        W->SaveMethodList(First, true);
        W->ClearMethods();
        ASSERT_EQ(W->MethodCount(), 0);
        W->LoadMethodList(First, true);
        EXPECT_EQ(Kinds(), C.Kinds) << C.Name;
        std::vector<std::string> After;
        for (TBatchMethod *M : W->RunMethods())
            After.push_back(M->SaveToJSON().dump());
        EXPECT_EQ(After, Before) << C.Name;
        // False keeps this copy out of the recent files. The first file of each of the four cases
        // is saved and loaded with true and counts once, which gives the 4 at the end.
        W->SaveMethodList(Again, false);
        QFile A(First), B(Again);
        ASSERT_TRUE(A.open(QIODevice::ReadOnly) && B.open(QIODevice::ReadOnly));
        EXPECT_EQ(A.readAll().toStdString(), B.readAll().toStdString()) << C.Name;
    }
    // The list of the last case is still loaded here, so method 0 is newname with the condition
    // set in the dialog, where field entry 2 was chosen.
    EXPECT_TRUE(W->MethodList()->Method(0)->Condition.Active());
    EXPECT_EQ(W->MethodList()->Method(0)->Condition.Field(), cfExt);
    EXPECT_EQ(Config().MethodsRecent.size(), 4);
}

TEST_F(MethodBar, TheHeaderMenuWorksOnTheMethodItWasOpenedOn)
{
    Trigger("mniAdd_newname");
    Trigger("mniAdd_replace");
    Trigger("mniAdd_add");
    ASSERT_EQ(Kinds(), "newname replace [add]");
    auto *Popup = W->findChild<QMenu *>("PopupMethod");
    ASSERT_TRUE(Popup);
    QStringList Captions;
    for (QAction *A : Popup->actions())
        if (!A->isSeparator())
            Captions << A->text();
    EXPECT_EQ(Captions,
        (QStringList {"Change description...", "Help...", "Move", "Change Method to", "Add Method", "Duplicate",
            "Check all", "Uncheck all", "Delete", "Clear"}));

    // A right click on the first header selects it and opens the menu there.
    auto *First = dynamic_cast<TMethodUI *>(W->MethodList()->Entry(0));
    QWidget *Title = First->HeaderFrame->pnlTitle;
    // The event carries the position both inside the title and on the screen, and sendEvent
    // handles it before returning, so the menu can be checked at once.
    QContextMenuEvent Event(QContextMenuEvent::Mouse, QPoint(20, 5), Title->mapToGlobal(QPoint(20, 5)));
    QApplication::sendEvent(Title, &Event);
    // The bracket moves from add to newname, so the actions now work on the header that was
    // clicked.
    EXPECT_EQ(Kinds(), "[newname] replace add");
    EXPECT_TRUE(Popup->isVisible());
    EXPECT_FALSE(Action("actMethodTop")->isEnabled());
    EXPECT_TRUE(Action("actMethodBottom")->isEnabled());
    Popup->close();

    TModalWatcher Watcher;
    Watcher.OnDialog = [](QWidget *D) {
        auto *Input = qobject_cast<QInputDialog *>(D);
        ASSERT_TRUE(Input);
        EXPECT_EQ(Input->windowTitle(), "Description");
        EXPECT_EQ(Input->labelText(), "Change method description");
        Input->setTextValue("my names");
        Input->accept();
    };
    EXPECT_TRUE(Trigger("actMethodDescription"));
    EXPECT_EQ(W->MethodList()->Method(0)->Description, "my names");
    // The title is made of the position counted from 1, the display name and the description,
    // joined by colons.
    EXPECT_EQ(First->HeaderFrame->Title(), "1: " + W->MethodList()->Method(0)->GetDisplayName() + ": my names");

    EXPECT_TRUE(Trigger("actMethodDelete"));
    EXPECT_EQ(Kinds(), "[replace] add");
}

TEST_F(MethodBar, TheCollisionRuleDialogSetsTheWindowsRule)
{
    auto *Combo = W->findChild<QComboBox *>("mnNameCollisionRule");
    auto *Separator = W->findChild<QLineEdit *>("mnuNameCollisionRuleSeparator");
    ASSERT_TRUE(Combo && Separator);
    const QString Path = Root.filePath("rule.qorv");
    // Cancel comes first: it must leave the window at entry 0 with the timer stopped, so the round
    // with OK starts from the same state.
    for (const bool Ok : {false, true}) {
        TModalWatcher Watcher;
        Watcher.OnDialog = [&](QWidget *D) {
            auto *Rule = D->findChild<QComboBox *>("mnNameCollisionRule");
            ASSERT_TRUE(Rule);
            EXPECT_EQ(Rule->count(), Combo->count());
            EXPECT_EQ(Rule->currentIndex(), Combo->currentIndex());
            // Entry 4 is the rule that the saved file names append_pattern.
            Rule->setCurrentIndex(4);
            D->findChild<QLineEdit *>("mnuNameCollisionRuleSeparator")->setText("~");
            D->findChild<QLineEdit *>("mnuNameCollisionRulePattern")->setText("<inc nr>");
            D->findChild<QPushButton *>(Ok ? "btnOK" : "btnCancel")->click();
        };
        Timer->stop();
        EXPECT_EQ(W->EditNameCollisionRule(), Ok);
        EXPECT_EQ(Combo->currentIndex(), Ok ? 4 : 0);
        EXPECT_EQ(Timer->isActive(), Ok);
    }
    EXPECT_EQ(Separator->text(), "~");
    EXPECT_FALSE(Separator->isHidden());
    Trigger("mniAdd_newname");
    // The saved set shows that the rule, its separator and its pattern are written along with the
    // methods. The checks compare raw text, so the blank after each colon counts too.
    W->SaveMethodList(Path, false);
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Text = F.readAll();
    EXPECT_TRUE(Text.contains("\"namecollision.rule\": \"append_pattern\"")) << Text.toStdString();
    EXPECT_TRUE(Text.contains("\"namecollision.separator\": \"~\"")) << Text.toStdString();
    EXPECT_TRUE(Text.contains("\"namecollision.pattern\": \"<inc nr>\"")) << Text.toStdString();
}

}  // namespace
