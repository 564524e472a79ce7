// The script console: the whole log with the run's error first, one item's
// log, file-name matches, and filters that cannot be used filtering nothing.
#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StatusCodes.h"
#include "core/uConfig.h"
#include "engine/BatchMethod_Script.h"
#include "engine/BatchMethod_Script_QuickJS.h"
#include "tests/support/ModalWatcher.h"
#include "ui/dialogs/JSConsoleU.h"
#include "ui/dialogs/MethodFrameCommon.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {

// Gives each test four items with paths under /d and a configuration folder of its own. The
// console reads the logs that a script run leaves on the items, so a test calls Run first and
// opens the console afterwards.
class JSConsole : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        // Kept so that TearDown can put the value back, since the environment is shared by all
        // tests in the process.
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Root.filePath("config").toUtf8());
        Config().SetDefaults();
        for (const char *Name : {"/d/a.JPG", "/d/b.txt", "/d/c.jpg", "/d/d.png"}) {
            auto *I = new TRenInfo(QString::fromLatin1(Name), true);
            // The new name starts out equal to the old one, so a script that returns
            // item.newBasename proposes no change.
            I->SetNewName(I->Name() + I->Extension());
            I->SetNewPath(I->Path());
            I->SetErrorCode(scOk);
            Items.Add(I);
        }
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", OldConfig); }

    // Runs Script over the items; each item logs its own line.
    void Run(const QString &Script)
    {
        // The method object is gone when Run returns. What the tests look at afterwards is the log
        // on each item and the static LastError().
        TBatchMethodScript M;
        M.Script = Script;
        M.Apply(Items.Items(), true);
    }
    void Show(TfrmJSConsole &C)
    {
        C.show();
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&C));
    }

    QTemporaryDir Root;
    QByteArray OldConfig;
    TBatchList Items;
};

TEST_F(JSConsole, EverythingShowsTheRunsErrorFirstThenEveryLine)
{
    // The item at index 3 logs its line and then loops until the engine stops it, so all four
    // lines exist when the timeout occurs.
    Run("app.log('item ' + index); if (index == 3) { while (true) {} } return item.newBasename;");
    ASSERT_TRUE(TBatchMethod_Script_QuickJS::LastError().startsWith("Script timeout"));
    TfrmJSConsole C(&Items);
    Show(C);
    const QStringList Lines = C.Editor->text().split('\n');
    // Six lines: the run's error, the four logged lines, and the timeout once more at the end,
    // behind the line of the item that caused it.
    ASSERT_EQ(Lines.size(), 6) << C.Editor->text().toStdString();
    EXPECT_TRUE(Lines[0].startsWith("Script timeout: Running time: "));
    EXPECT_EQ(Lines.mid(1, 4), QStringList({"item 0", "item 1", "item 2", "item 3"}));
    EXPECT_TRUE(Lines[5].startsWith("Script timeout: Running time: "));
    EXPECT_TRUE(C.lblDesc->isHidden());
    EXPECT_TRUE(C.edtMatch->isHidden());
    // Item 0 finished its own call, yet it carries the error code too: a timeout does not mark
    // only the item that ran into it.
    EXPECT_EQ(Items.GetItem(0)->ErrorCode(), scInvalidScript);
}

TEST_F(JSConsole, ItemNumberShowsThatItemsLogAndStatusAndRefiltersAfterAPause)
{
    Run("app.log('line of ' + item.name); return item.newBasename;");
    ASSERT_TRUE(TBatchMethod_Script_QuickJS::LastError().isEmpty());
    // Set after the run, so the status shown below is this code and not what the run left.
    Items.GetItem(2)->SetErrorCode(scFileExists);
    TfrmJSConsole C(&Items);
    Show(C);
    C.cbFilter->setCurrentIndex(1);
    EXPECT_FALSE(C.edtMatchNumber->isHidden());
    EXPECT_TRUE(C.edtMatch->isHidden());
    // Numbers typed here count from 1, so 3 means GetItem(2), the file c.jpg.
    C.edtMatchNumber->setText("3");
    EXPECT_TRUE(C.timerChange->isActive());
    EXPECT_EQ(C.Editor->text(), "line of a");  // the stored 1 until the pause is over
    QTest::qWait(200);
    C.edtMatchNumber->setText("03");  // a key in between starts the pause again
    // More than 400 ms left after 200 ms have already passed shows that the edit restarted the
    // timer. "03" still reads as item 3.
    EXPECT_GT(C.timerChange->remainingTime(), 400);
    EXPECT_TRUE(QTest::qWaitFor([&] { return C.Editor->text() == "line of c"; }, 3000));
    EXPECT_EQ(C.lblDesc->text(), Items.GetItem(2)->ErrorText());
    EXPECT_FALSE(C.lblDesc->text().isEmpty());

    // Outside the list, or no number: nothing, and no status.
    for (const char *N : {"9", "0", "x", ""}) {
        C.edtMatchNumber->setText(N);
        // Called directly to apply the filter at once instead of waiting for the pause.
        C.cbFilterChange();
        EXPECT_EQ(C.Editor->text(), "") << N;
        EXPECT_EQ(C.lblDesc->text(), "") << N;
    }
}

TEST_F(JSConsole, FileNameMatchesAndFiltersThatCannotBeUsed)
{
    Run("app.log('L' + index); return item.newBasename;");
    TfrmJSConsole C(&Items);
    Show(C);
    struct TCase
    {
        int Kind;
        const char *Match;
        const char *Text;
        const char *Desc;
    };
    // Kind 2 looks for plain text and kind 3 for a regular expression, both ignoring case: "JPG"
    // finds a.JPG and c.jpg. "^/D/A" matches only /d/a.JPG, which shows that the whole path is
    // searched and not just the name.
    const TCase Cases[] = {
        {2, "JPG", "L0\nL2", "2 matches"},
        {2, "zzz", "", "0 matches"},
        {3, "\\.(txt|png)$", "L1\nL3", "2 matches"},
        {3, "^/D/A", "L0", "1 matches"},
        // Filters that cannot be used filter nothing, and say why.
        {2, "", "L0\nL1\nL2\nL3", "No filter: 4 matches"},
        {3, "", "L0\nL1\nL2\nL3", "No filter: 4 matches"},
        {3, "([a-", "L0\nL1\nL2\nL3", "Invalid regular expression, no filter: 4 matches"},
    };
    for (const TCase &T : Cases) {
        // A new watcher for each case, so its message list starts empty. A bad expression must be
        // reported in the label and never in a message box.
        TModalWatcher Watcher;
        C.cbFilter->setCurrentIndex(T.Kind);
        C.edtMatch->setText(QString::fromLatin1(T.Match));
        C.cbFilterChange();
        EXPECT_EQ(C.Editor->text(), T.Text) << T.Match;
        EXPECT_TRUE(C.lblDesc->text().startsWith(QString::fromLatin1(T.Desc))) << C.lblDesc->text().toStdString();
        EXPECT_TRUE(C.lblDesc->text().endsWith("matches")) << C.lblDesc->text().toStdString();
        EXPECT_TRUE(Watcher.Messages.isEmpty()) << T.Match;
    }
    // The last case: the expression's error is in the tool tip.
    EXPECT_FALSE(C.lblDesc->toolTip().isEmpty());
    EXPECT_NE(C.lblDesc->toolTip(), C.lblDesc->text());
}

TEST_F(JSConsole, CopyClearAndTheFilterComesBackNextTime)
{
    Run("app.log('L' + index); return item.newBasename;");
    {
        TfrmJSConsole C(&Items);
        Show(C);
        // Passing false removes the selection, so the copy button has to take the whole text by
        // itself.
        C.Editor->selectAll(false);
        C.btnCopy->click();
        EXPECT_EQ(QApplication::clipboard()->text(), "L0\nL1\nL2\nL3");
        C.btnClear->click();
        EXPECT_EQ(C.Editor->text(), "");
        C.cbFilter->setCurrentIndex(2);
        C.edtMatch->setText("png");
        // "x" is not a number, so accepting must keep the stored item number, which is still 1.
        C.edtMatchNumber->setText("x");
        C.accept();
    }
    EXPECT_EQ(Config().JsConsoleFilterIndex, 2);
    EXPECT_EQ(Config().JsConsoleFilterMatch, "png");
    EXPECT_EQ(Config().JsConsoleFilterMatchIndex, 1);
    Config().JsConsoleFilterMatchIndex = 4;
    TfrmJSConsole C(&Items);
    Show(C);
    EXPECT_EQ(C.cbFilter->currentIndex(), 2);
    EXPECT_EQ(C.edtMatch->text(), "png");
    EXPECT_EQ(C.edtMatchNumber->text(), "4");
    // The text comes from the restored "png" filter, which matches only d.png. The number 4 is
    // restored to its field but plays no part for this kind.
    EXPECT_EQ(C.Editor->text(), "L3");
}

TEST_F(JSConsole, AStoredFilterKindOutOfRangeSelectsEverythingAndNoListIsEmpty)
{
    Config().JsConsoleFilterIndex = 9;
    // Without a list the console must still open and filter, finding nothing.
    TfrmJSConsole C(nullptr);
    Show(C);
    EXPECT_EQ(C.cbFilter->currentIndex(), 0);
    C.cbFilter->setCurrentIndex(3);
    C.edtMatch->setText("a");
    C.cbFilterChange();
    EXPECT_EQ(C.Editor->text(), "");
    EXPECT_EQ(C.lblDesc->text(), "0 matches");
}

}  // namespace

namespace {

TEST_F(JSConsole, ShowsAtMostItsCapAndSaysWhatIsLeftOut)
{
    // Two such entries and the line break between them stay just under the cap, and a third would
    // go far over it. Of the four items two are therefore shown and two left out.
    const QString Big(TfrmJSConsole::MaxShownChars / 2 - 10, QChar(u'x'));
    for (TRenInfo *I : Items.Items())
        I->FScriptLog = Big;
    // A text filter with an empty match filters nothing, so all four entries compete for the
    // space.
    Config().JsConsoleFilterIndex = 2;
    Config().JsConsoleFilterMatch.clear();
    TfrmJSConsole C(&Items);
    Show(C);
    const QString Text = C.Editor->text();
    // The extra 100 characters leave room for the closing notice, which is added on top of the
    // capped text.
    EXPECT_LE(Text.size(), TfrmJSConsole::MaxShownChars + 100);
    EXPECT_TRUE(Text.endsWith("(2 more entries are left out)")) << Text.right(60).toStdString();
    EXPECT_TRUE(Text.startsWith(Big + "\n" + Big + "\n("));
}

}  // namespace
