// Covers ui/main/MainU_Commands: the list commands, the row menu, the
// metadata checks and the single rename of F2, as the main window runs them.

#include "core/RenInfo.h"
#include "core/StatusCodes.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "engine/MethodRegistry.h"
#include "support/ModalWatcher.h"
#include "ui/dialogs/MethodUI.h"
#include "ui/helpers/column.h"
#include "ui/main/ItemsListHelper.h"
#include "ui/main/MainU.h"
#include "tests/support/WindowSettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// GoogleTest finds this through the namespace of QString, so it must stay outside the unnamed
// namespace below. Failed comparisons then show readable text.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// Opens a real main window for each test, with its settings in one temporary folder and the files
// to rename in another, so neither touches the user's own data.
class ListCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid() && Dir.isValid());
        // Has to come before the window is built, so that the window starts from the fresh
        // settings.
        UseFreshWindowSettings(Home.path(), Home.filePath("runtime"));
        Main = std::make_unique<TQorvMain>();
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    }
    void TearDown() override
    {
        // Saving is switched off before the window is destroyed, so a test leaves no state behind.
        // The folder cache is cleared last because the next test uses a different Home.
        Main->SetSaveOnDestroy(false);
        Main.reset();
        ClearDataFolderCache();
    }
    QString MakeFile(const QString &Name)
    {
        const QString P = Dir.filePath(Name);
        QFile F(P);
        // A fatal ASSERT would not compile in a function that returns a value, so a failure here
        // is recorded and the test goes on.
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("x");
        return P;
    }
    // Expects an empty list, as the count afterwards must equal the number of names passed in. The
    // files are created first, so the window receives paths that exist.
    void AddNames(const QStringList &Names)
    {
        QStringList Paths;
        for (const QString &N : Names)
            Paths << MakeFile(N);
        Main->AddFiles(Paths);
        ASSERT_EQ(Main->CurrentList()->Count(), Names.size());
    }
    QStringList Names() const
    {
        QStringList N;
        for (const TRenInfo *I : Main->CurrentList()->Items())
            N << QFileInfo(I->Filename()).fileName();
        return N;
    }
    QList<bool> Marks() const
    {
        QList<bool> M;
        for (const TRenInfo *I : Main->CurrentList()->Items())
            M << I->Checked();
        return M;
    }
    // Giving the same row three times leaves exactly this row selected and focused, which the
    // single rename and the row menu need.
    void Focus(int Row) { Main->ItemsHelper()->SelectRows(Row, Row, Row); }
    // Counts the JSON files directly in the undo folder, without subfolders. Callers compare with
    // an earlier count.
    int UndoRecords() const
    {
        int N = 0;
        QDirIterator It(GetAppPath(apUndoLists), {QStringLiteral("*.json")}, QDir::Files);
        while (It.hasNext()) {
            It.next();
            ++N;
        }
        return N;
    }

    QTemporaryDir Home, Dir;
    std::unique_ptr<TQorvMain> Main;
};

// Chosen for the edges of matching: an extension in capitals, "txt" in the middle of a name and
// without a dot before it, and a name with no dot.
const QStringList Mixed = {"a.txt", "b.jpg", "c.JPG", "notes.txt.bak", "README", "photo_txt.png"};

}  // namespace

TEST_F(ListCommands, RemoveByPatternMatchesTheFileNameAsAMask)
{
    struct TCase
    {
        QString Pattern;
        bool Regex;
        QStringList Left;
    };
    // Masks ignore case, so "*.jpg" takes c.JPG too, while the regular expression for the same
    // ending leaves it. With "*." only README goes, because it is matched as "README.".
    const QList<TCase> Cases = {
        // Without "*" the pattern may stand anywhere in the name.
        {"txt", false, {"b.jpg", "c.JPG", "README"}},
        {"*.jpg", false, {"a.txt", "notes.txt.bak", "README", "photo_txt.png"}},
        // A name without a dot gets one before matching.
        {"*.*", false, {}},
        {"*.", false, {"a.txt", "b.jpg", "c.JPG", "notes.txt.bak", "photo_txt.png"}},
        {"[ab].*", false, {"c.JPG", "notes.txt.bak", "README", "photo_txt.png"}},
        {"^[bc]\\.", true, {"a.txt", "notes.txt.bak", "README", "photo_txt.png"}},
        {"\\.jpg$", true, {"a.txt", "c.JPG", "notes.txt.bak", "README", "photo_txt.png"}},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Pattern.toStdString());
        Main->ClearList();
        // This removes the folder itself as well, so it has to be created again before the files
        // of the next case.
        QDir(Dir.path()).removeRecursively();
        QDir().mkpath(Dir.path());
        AddNames(Mixed);
        Main->RemoveByPattern(C.Pattern, C.Regex);
        EXPECT_EQ(Names(), C.Left);
        EXPECT_EQ(Main->ItemsGrid()->model()->rowCount(), C.Left.size());
    }
    // A regular expression the engine rejects is an error, and nothing goes.
    EXPECT_THROW(Main->RemoveByPattern(QStringLiteral("(unclosed"), true), std::exception);
    // The five items are those left by the last case.
    EXPECT_EQ(Main->CurrentList()->Count(), 5);
}

TEST_F(ListCommands, MarksInvertAndFollowPatterns)
{
    AddNames({"1.txt", "2.jpg", "3.txt", "4.jpg", "5.txt"});
    // Unmarks all items first, so that the marks set below are the only ones. Inverting then turns
    // rows 0, 2 and 4 off and rows 1 and 3 on.
    Main->MarkSelected(false, false);
    for (int I : {0, 2, 4})
        Main->CurrentList()->GetItem(I)->SetChecked(true);
    Main->InverseMarks();
    EXPECT_EQ(Marks(), (QList<bool> {false, true, false, true, false}));

    struct TCase
    {
        bool Uncheck, NotMatching;
        QString Pattern;
        QList<bool> Start, After;
    };
    // Items outside the chosen group keep their mark: unchecking "*.txt" from all marked leaves
    // the two jpg files marked. NotMatching turns the group around but not the action.
    const QList<TCase> Cases = {
        {false, false, "*.txt", {false, false, false, false, false}, {true, false, true, false, true}},
        {true, false, "*.txt", {true, true, true, true, true}, {false, true, false, true, false}},
        {false, true, "*.txt", {false, false, false, false, false}, {false, true, false, true, false}},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Pattern.toStdString());
        for (int I = 0; I < 5; ++I)
            Main->CurrentList()->GetItem(I)->SetChecked(C.Start[I]);
        Main->MarkByPattern(C.Uncheck, C.NotMatching, C.Pattern, false);
        EXPECT_EQ(Marks(), C.After);
    }
    // Only the unmarked ones go.
    Main->RemoveUnmarked();
    // The last case left marks on rows 1 and 3 only, which are these two files.
    EXPECT_EQ(Names(), (QStringList {"2.jpg", "4.jpg"}));
}

TEST_F(ListCommands, ARandomOrderIsAPermutationAndTheNextColumnSortIsAscending)
{
    QStringList Sorted;
    // Numbers are padded to two digits, so the plain text sort used further down gives the same
    // order as the grid.
    for (int I = 0; I < 40; ++I)
        Sorted << QStringLiteral("f%1.txt").arg(I, 2, 10, QChar(u'0'));
    AddNames(Sorted);
    const TColumn &Filename = *ConfigColumns(false).Get(0);
    ASSERT_EQ(Filename.Kind(), ckFilename);
    // Sorted ascending last: a second sort without the shuffle would descend.
    ASSERT_TRUE(Main->ItemsHelper()->SortByColumn(Filename));
    ASSERT_EQ(Names(), Sorted);

    // A fixed seed gives the same shuffle on each run, so the check for a changed order cannot
    // fail by chance.
    Main->SetShuffleSeed(7);
    Main->RandomizeSorting();
    const QStringList First = Names();
    EXPECT_NE(First, Sorted);
    QStringList Again = First;
    Again.sort();
    EXPECT_EQ(Again, Sorted);  // every item once
    EXPECT_TRUE(Main->ItemsGrid()->selectionModel()->selectedRows().isEmpty());

    // The same seed now shuffles a list that is already out of order, so the result is only
    // compared with the sorted order and not with the first shuffle.
    Main->SetShuffleSeed(7);
    Main->RandomizeSorting();
    EXPECT_NE(Names(), Sorted);

    ASSERT_TRUE(Main->ItemsHelper()->SortByColumn(Filename));
    EXPECT_EQ(Names(), Sorted);
    EXPECT_TRUE(Main->ItemsHelper()->LastSortAscending());
}

TEST_F(ListCommands, MetadataNeedsOneWritableExtension)
{
    struct TCase
    {
        QStringList Files;
        QString Message;
    };
    // Each case passes the checks before its own: the second list is not empty, and in the third
    // both files share an extension, so only the format is refused.
    const QList<TCase> Cases = {
        {{}, "List is empty"},
        {{"a.jpg", "b.png"}, "All items in the list must have the same file extension"},
        {{"a.qqz", "b.qqz"}, "File format \".qqz\" is not supported"},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Message.toStdString());
        Main->ClearList();
        if (!C.Files.isEmpty())
            AddNames(C.Files);
        // Must exist before the click, since it collects the text of the message box that the
        // click opens. Exactly one message shows that the command stops at the first failed check.
        TModalWatcher Watcher;
        Main->mniMetadataClick();
        ASSERT_EQ(Watcher.Messages.size(), 1);
        EXPECT_EQ(Watcher.Messages[0], C.Message);
    }
}

TEST_F(ListCommands, SingleRenameUsesTheBatchChecksAndLeavesAnUndoRecord)
{
    struct TCase
    {
        QString NewName;
        qint32 Code;
        bool Renamed;
    };
    const QList<TCase> Cases = {
        {"renamed.txt", scOkNameOverride, true}, {"other.txt", scFileExists, false},  // never replaced
        {"bad:name.txt", scInvalidChars, false},  // a forbidden character
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.NewName.toStdString());
        Main->ClearList();
        QDir(Dir.path()).removeRecursively();
        QDir().mkpath(Dir.path());
        // This file is on disk but not in the list, so the clash in the second case can only be
        // found by looking at the folder.
        MakeFile(QStringLiteral("other.txt"));
        AddNames({"first.txt", "item.txt", "last.txt"});
        // Records from earlier cases stay in the folder, so only the growth by one, or by none,
        // counts.
        const int RecordsBefore = UndoRecords();
        Focus(1);
        QString Error;
        EXPECT_EQ(Main->RenameFocusedItem(C.NewName, &Error), C.Code);
        EXPECT_EQ(QFileInfo::exists(Dir.filePath("item.txt")), !C.Renamed);
        // After the refused rename to other.txt that file still exists, as it did before; with the
        // forbidden character no file of the new name may appear.
        EXPECT_EQ(QFileInfo::exists(Dir.filePath(C.NewName)), C.Renamed || C.Code == scFileExists);
        EXPECT_EQ(UndoRecords(), RecordsBefore + (C.Renamed ? 1 : 0));
        // The renamed item keeps its place between its neighbours; a refused one must come with an
        // error text.
        if (C.Renamed)
            EXPECT_EQ(Names(), (QStringList {"first.txt", C.NewName, "last.txt"}));
        else
            EXPECT_FALSE(Error.isEmpty());
        EXPECT_FALSE(Main->Running());
    }
}

TEST_F(ListCommands, F2RenamesOnlyWhileTheGridHasTheFocus)
{
    AddNames({"one.txt", "two.txt"});
    // Keyboard focus needs an active window; without it the F2 below would not reach the grid as
    // it does for a user.
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    Focus(0);
    int Dialogs = 0;
    TModalWatcher Watcher;
    // Runs while the key press is still waiting in the modal dialog. It checks that the box starts
    // with the current name, enters a new one and accepts, which lets the key press return.
    Watcher.OnDialog = [&](QWidget *Modal) {
        ++Dialogs;
        auto *Edit = Modal->findChild<QLineEdit *>("edtPattern");
        ASSERT_TRUE(Edit);
        EXPECT_EQ(Edit->text(), QStringLiteral("one.txt"));
        Edit->setText(QStringLiteral("uno.txt"));
        qobject_cast<QDialog *>(Modal)->accept();
    };
    Main->ItemsGrid()->setFocus();
    QTest::keyClick(Main->ItemsGrid(), Qt::Key_F2);
    EXPECT_EQ(Dialogs, 1);
    EXPECT_TRUE(QFileInfo::exists(Dir.filePath("uno.txt")));
    EXPECT_EQ(Names(), (QStringList {"uno.txt", "two.txt"}));

    // With the focus in a method frame F2 does nothing.
    TMethodClass Replace = MethodKindById(QStringLiteral("replace"));
    ASSERT_TRUE(Replace);
    Main->AddMethodOfKind(Replace, true);
    auto *FrameEdit = Main->MethodContainer()->findChild<QLineEdit *>();
    ASSERT_TRUE(FrameEdit);
    FrameEdit->setFocus();
    QApplication::processEvents();
    Focus(1);
    // The focus is set again because choosing row 1 may have moved it to the grid, where F2 would
    // open the dialog.
    FrameEdit->setFocus();
    QTest::keyClick(FrameEdit, Qt::Key_F2);
    // Gives a wrongly opened dialog time to appear before the count is compared.
    QTest::qWait(50);
    EXPECT_EQ(Dialogs, 1);
    EXPECT_TRUE(QFileInfo::exists(Dir.filePath("two.txt")));
}

TEST_F(ListCommands, CommandsThatChangeTheListWaitForTheBatch)
{
    AddNames({"a.txt", "b.jpg", "c.txt"});
    // Puts the window into its running state without an actual batch. EndOwnRun has to follow, as
    // the list stays locked until then.
    ASSERT_TRUE(Main->BeginOwnRun());
    const QList<bool> Before = Marks();
    Main->InverseMarks();
    Main->RemoveByPattern(QStringLiteral("*.txt"), false);
    Main->RandomizeSorting();
    Main->ClearList();
    Main->MarkSelected(false, false);
    Focus(0);
    // While running, the rename returns 0 and leaves the item as it is.
    EXPECT_EQ(Main->RenameFocusedItem(QStringLiteral("z.txt")), 0);
    EXPECT_EQ(Names(), (QStringList {"a.txt", "b.jpg", "c.txt"}));
    EXPECT_EQ(Marks(), Before);
    Main->EndOwnRun();
    // The same call that was ignored above works once the run has ended.
    Main->ClearList();
    EXPECT_EQ(Main->CurrentList()->Count(), 0);
}

TEST_F(ListCommands, RowMenuEntriesNeedAFocusedItem)
{
    auto *Menu = Main->findChild<QMenu *>("PopupList");
    ASSERT_TRUE(Menu);
    auto Entry = [&](const char *Name) { return Main->findChild<QAction *>(Name); };
    for (const char *Name : {"mniRemove", "mniRun", "mniOverrideNewName", "mniClearList", "mniRandomizeSorting",
             "mniRemoveByPattern", "mniSortByPattern", "mniInverseMarks"})
        ASSERT_TRUE(Entry(Name)) << Name;
    // Sending the signal by hand updates the entries without opening the menu, which would
    // otherwise wait for input.
    emit Menu->aboutToShow();
    // With an empty list the entries that act on an item are off, while shuffling stays available.
    EXPECT_FALSE(Entry("mniRemove")->isEnabled());
    EXPECT_FALSE(Entry("mniOverrideNewName")->isEnabled());
    EXPECT_TRUE(Entry("mniRandomizeSorting")->isEnabled());
    AddNames({"a.txt"});
    Focus(0);
    emit Menu->aboutToShow();
    EXPECT_TRUE(Entry("mniRemove")->isEnabled());
    EXPECT_TRUE(Entry("mniSaveToFile")->isEnabled());
    Entry("mniRemove")->trigger();
    EXPECT_EQ(Main->CurrentList()->Count(), 0);
}

TEST_F(ListCommands, EditPopupFollowsTheEditBox)
{
    QLineEdit Edit;
    Edit.setText(QStringLiteral("hello world"));
    Main->AttachEditPopup(&Edit);
    QMenu *Menu = Main->EditMenu();
    ASSERT_TRUE(Menu);
    auto Entry = [&](const char *Slot) {
        return Menu->findChild<QAction *>(QStringLiteral("mniEdit_") + QLatin1String(Slot));
    };
    // Starts from an empty clipboard, so that paste is off whatever was copied before the test.
    QGuiApplication::clipboard()->clear();
    struct TCase
    {
        int Start, Length;
        bool Cut, SelectAll;
    };
    // The text has 11 characters. With none selected there is nothing to cut, 5 allow both cutting
    // and selecting all, and with all 11 selected the last entry goes off.
    for (const TCase &C : QList<TCase> {{0, 0, false, true}, {0, 5, true, true}, {0, 11, true, false}}) {
        SCOPED_TRACE(C.Length);
        Edit.setSelection(C.Start, C.Length);
        // The entries are set for the current state of the box, so this has to be called again
        // after each change of selection or text.
        Main->EditPopupPopup(&Edit);
        EXPECT_EQ(Entry("cut")->isEnabled(), C.Cut);
        EXPECT_EQ(Entry("copy")->isEnabled(), C.Cut);
        EXPECT_EQ(Entry("selectAll")->isEnabled(), C.SelectAll);
        EXPECT_FALSE(Entry("paste")->isEnabled());
    }
    // Position 6 with length 5 covers "world", so the space before it stays in the box.
    Edit.setSelection(6, 5);
    Main->EditPopupPopup(&Edit);
    Entry("cut")->trigger();
    EXPECT_EQ(Edit.text(), QStringLiteral("hello "));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("world"));
    // The cut filled the clipboard and changed the text, so paste and undo are now available.
    Main->EditPopupPopup(&Edit);
    EXPECT_TRUE(Entry("paste")->isEnabled());
    EXPECT_TRUE(Entry("undo")->isEnabled());
    QAction *Tag = Menu->findChild<QAction *>("mniEditInsertTag");
    ASSERT_TRUE(Tag);
    EXPECT_TRUE(Tag->isEnabled());
}
