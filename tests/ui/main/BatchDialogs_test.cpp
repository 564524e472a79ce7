// Covers ui/main/PreRenamingU, ProgressU, ProgressAddU and AddFolderChoiceU on their own.
//
// The batch windows on their own: confirmation, progress/result, the
// adding progress window and the add-folder question.

#include "core/RenInfo.h"
#include "core/uConfig.h"
#include "ui/main/AddFolderChoiceU.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/PreRenamingU.h"
#include "ui/main/ProgressAddU.h"
#include "ui/main/ProgressU.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "support/ModalWatcher.h"

#include <functional>
#include <memory>

// Readable QString values in failure messages.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// A plain QWidget takes the place of the main window, so each dialog can be checked without the
// real one. What matters about it here is whether a dialog disables it and enables it again.
class BatchDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config().SetDefaults();
        ASSERT_TRUE(Dir.isValid());
        // The colours are set up first because a test compares a label with Colors().Error.
        TAppGuiHelper::InitColors();
        Main = std::make_unique<QWidget>();
        Main->show();
    }

    // An item of the temporary folder with a preview result.
    TRenInfo *Item(const QString &Name, const QString &NewName, qint32 Code)
    {
        auto *item = new TRenInfo(Dir.filePath(Name), true);
        // The new path ends with a slash so that path and new name join directly, giving for
        // example Dir/x.txt. No file is created: these tests work on the item's data alone.
        item->SetNewPath(Dir.path() + u'/');
        item->SetNewName(NewName);
        item->SetErrorCode(Code);
        // The vector owns the item. The returned raw pointer stays valid until the fixture is
        // destroyed, so a progress window may go on using it during the test.
        Items.emplace_back(item);
        return item;
    }

    QTemporaryDir Dir;
    std::unique_ptr<QWidget> Main;
    std::vector<std::unique_ptr<TRenInfo>> Items;
};

// ---------------------------------------------------------------- TProgress

TEST_F(BatchDialogs, ResultWithoutErrorsClosesItselfAndAddsBackOnlyWhatTheSettingSays)
{
    struct TCase
    {
        int Setting;
        bool ExpectAdded;
    };
    // Setting 0 adds nothing back and setting 1 adds the successful items. The window closes
    // itself in both cases because no step failed.
    for (const TCase &c : {TCase{0, false}, TCase{1, true}}) {
        Config().MainAddFilesAfterBatch = c.Setting;
        auto *progress = new TProgress(Main.get());
        TProgress::SetCurrent(progress);
        QStringList added;
        progress->OnAddItems = [&](const QStringList &Paths) { added = Paths; };
        progress->SetTotal(2);
        progress->show();
        // Disables the main window as a batch would. ShowResult() is then expected to enable it
        // again when it closes the progress window.
        SetMainFormEnabled(Main.get(), false, progress);
        progress->StepItem(Item("a.txt", "x.txt", 100), true);
        // Old and new name are equal, so this item counts both as successful and as unchanged.
        // That is why b.txt appears in the list added back and in UnchangedItems().
        progress->StepItem(Item("b.txt", "b.txt", 100), true);
        progress->ShowResult();

        EXPECT_FALSE(progress->isVisible()) << c.Setting;
        EXPECT_TRUE(Main->isEnabled()) << c.Setting;
        if (c.ExpectAdded)
            EXPECT_EQ(added, QStringList({Dir.filePath("x.txt"), Dir.filePath("b.txt")}));
        else
            EXPECT_TRUE(added.isEmpty());
        EXPECT_EQ(progress->UnchangedItems(), QStringList{Dir.filePath("b.txt")});
    }
    // The current progress window is static state shared by the tests, so it is cleared before the
    // next one starts.
    TProgress::SetCurrent(nullptr);
}

// One failed item is enough to keep the window open and the main window disabled, until OK hands
// back the list chosen in the box. The callback counts its calls, so that adding the list twice
// would show.
TEST_F(BatchDialogs, ResultWithAnErrorStaysOpenAndAddsTheChosenListBackOnce)
{
    Config().MainAddFilesAfterBatch = 0;
    auto *progress = new TProgress(Main.get());
    TProgress::SetCurrent(progress);
    int calls = 0;
    QStringList added;
    progress->OnAddItems = [&](const QStringList &Paths) {
        ++calls;
        added = Paths;
    };
    progress->SetTotal(2);
    progress->show();
    SetMainFormEnabled(Main.get(), false, progress);
    progress->StepItem(Item("a.txt", "x.txt", 100), true);
    // The second argument marks the step as failed. The code 104 must then turn up in column 1 of
    // the error list.
    progress->StepItem(Item("b.txt", "b<.txt", 104), false);
    progress->ShowResult();

    ASSERT_TRUE(progress->isVisible());
    EXPECT_FALSE(Main->isEnabled());
    EXPECT_TRUE(progress->btnSeeErrors->isVisibleTo(progress));
    EXPECT_TRUE(progress->Panel1->isVisibleTo(progress));
    EXPECT_EQ(progress->lblErrorsFoundValue->text(), "1");
    EXPECT_EQ(progress->lblErrorsFound->palette().color(QPalette::WindowText), TAppGuiHelper::Colors().Error);
    // These texts are compared letter by letter, spacing and spelling included. The total of 2 is
    // made up of 1 success and 1 error.
    EXPECT_EQ(progress->StatusBar1[0]->text(), "Total files:  2");
    EXPECT_EQ(progress->StatusBar1[1]->text(), "Successfull: 1");
    EXPECT_EQ(progress->StatusBar1[2]->text(), "Errors: 1");
    EXPECT_EQ(progress->cbAddFiles->itemText(2), "Items with errors (1)");
    ASSERT_EQ(progress->ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(progress->ListView1->topLevelItem(0)->text(1), "104");

    // Index 2 is the entry for items with errors, as its caption was checked above. The choice has
    // to be made before OK, which reads it.
    progress->cbAddFiles->setCurrentIndex(2);
    progress->btnOKClick();
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(Main->isEnabled());
    // A failed item comes back under its old name, since b<.txt was never made.
    EXPECT_EQ(added, QStringList{Dir.filePath("b.txt")});

    // The result panel may show the error page again; closing it adds nothing more.
    progress->btnSeeErrorsClick();
    EXPECT_TRUE(progress->pnlErrors->isVisibleTo(progress));
    // The timer is started first because exec() does not return until the window is closed.
    QTimer::singleShot(20, progress, [progress] { progress->close(); });
    progress->exec();
    EXPECT_EQ(calls, 1);
    TProgress::SetCurrent(nullptr);
}

// While a batch runs, closing the window turns into a request to stop: it stays visible and the
// main window stays disabled. Once running is set to false, the same close() goes through.
TEST_F(BatchDialogs, ClosingTheProgressWindowDuringTheRunAsksToStopInstead)
{
    auto *progress = new TProgress(Main.get());
    TProgress::SetCurrent(progress);
    progress->SetRunning(true);
    progress->show();
    SetMainFormEnabled(Main.get(), false, progress);

    progress->close();
    // In a Qt dialog Escape leads to reject() and not to close(), so this tries the second way
    // out.
    QTest::keyClick(progress, Qt::Key_Escape);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->CancelRequested());
    EXPECT_FALSE(Main->isEnabled());

    progress->SetRunning(false);
    progress->close();
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(Main->isEnabled());
    TProgress::SetCurrent(nullptr);
    EXPECT_EQ(TProgress::Current(), nullptr);
}

// ------------------------------------------------------------- TPreRenaming

TEST_F(BatchDialogs, ConfirmationSummarisesTheBatch)
{
    struct TCase
    {
        TBatchMode Mode;
        QStringList Captions;
    };
    // The cases differ in one row: the output folder is listed for moving and left out for
    // renaming. The empty caption is the blank row above the status counts.
    const TCase cases[] = {
        {bmRename, {"Methods:", "Items:", "Batch mode:", "", "OK", "File already exists"}},
        {bmMove, {"Methods:", "Items:", "Batch mode:", "Output folder:", "", "OK", "File already exists"}},
    };
    for (const TCase &c : cases) {
        TPreRenamingInfo info;
        // Active and total methods, and marked and total items, get different numbers on purpose.
        // The expected "2" and "4" therefore prove that the active methods and the marked items
        // are shown, not 3 and 5.
        info.ActiveMethodCount = 2;
        info.MethodCount = 3;
        info.ItemCount = 5;
        info.MarkedCount = 4;
        info.BatchMode = c.Mode;
        info.BatchModeCaption = "Batch mode:";
        info.OutputFolderCaption = "Output folder:";
        info.OutputFolder = "/tmp/out";
        // The index is the status code less 100, so 105 goes to place 5 and 100 to place 0, whose
        // untouched count gives "0 items" in the OK row.
        info.CodeCounts[5] = 2;   // 105
        auto *confirm = new TPreRenaming(Main.get());
        confirm->SetInfo(info);
        confirm->show();
        QStringList captions, values;
        for (int i = 0; i < confirm->ListView1->topLevelItemCount(); ++i) {
            captions << confirm->ListView1->topLevelItem(i)->text(0);
            values << confirm->ListView1->topLevelItem(i)->text(1);
        }
        EXPECT_EQ(captions, c.Captions);
        EXPECT_EQ(values.value(0), "2");
        EXPECT_EQ(values.value(1), "4");
        EXPECT_EQ(values.value(2), c.Mode == bmMove ? "Move" : "Rename");
        // Counted from the end, because the move case has one row more than the rename case.
        EXPECT_EQ(values.mid(values.size() - 2), QStringList({"0 items", "2 items"}));
        confirm->reject();
    }
}

TEST_F(BatchDialogs, ConfirmationStartRefusesAnEmptyListAndNoMethodsInRenameMode)
{
    struct TCase
    {
        int Items, Methods;
        TBatchMode Mode;
        QString Message;   // empty: the window closes with OK
    };
    // An empty list is refused even with a method present. Missing methods are refused when
    // renaming, but moving works without them, since the folder alone changes.
    const TCase cases[] = {
        {0, 1, bmRename, "No files in the list"},
        {3, 0, bmRename, "No renaming methods"},
        {3, 0, bmMove, ""},
        {3, 1, bmRename, ""},
    };
    for (const TCase &c : cases) {
        TModalWatcher watcher;
        TPreRenamingInfo info;
        info.ItemCount = c.Items;
        info.MarkedCount = c.Items;
        info.MethodCount = c.Methods;
        info.BatchMode = c.Mode;
        // A QPointer turns null when its object is deleted. The timer can therefore test whether
        // the window still exists after Start, and the end of the loop can check that it was
        // freed.
        QPointer<TPreRenaming> confirm = new TPreRenaming(Main.get());
        EXPECT_EQ(TPreRenaming::Current(), confirm.data());
        confirm->SetInfo(info);
        int result = -1;
        QTimer::singleShot(30, confirm, [&] {
            confirm->btnStartClick();
            // After a refusal the window is still open. Without this reject() the exec() below
            // would not return.
            if (confirm && confirm->isVisible())
                confirm->reject();
        });
        result = confirm->exec();
        EXPECT_EQ(result, c.Message.isEmpty() ? QDialog::Accepted : QDialog::Rejected) << c.Items << c.Methods;
        EXPECT_EQ(watcher.Messages, c.Message.isEmpty() ? QStringList() : QStringList{c.Message});
        // Each start makes a new window: a closed one forgets itself.
        EXPECT_EQ(TPreRenaming::Current(), nullptr);
        // Deletion by deleteLater() waits for an event loop. Sending those events here carries it
        // out at once, so the null check can follow.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(confirm.isNull());
    }
}

// ------------------------------------------------------------- TProgressAdd

TEST_F(BatchDialogs, AddingWindowDisablesTheMainWindowAndCancelsInsteadOfClosing)
{
    // Starts as true so that the next check proves that the constructor clears the flag. The
    // window keeps a pointer to this variable, which must therefore outlive it.
    bool cancel = true;
    auto *adding = new TProgressAdd(Main.get(), &cancel);
    EXPECT_FALSE(cancel);
    adding->show();
    EXPECT_FALSE(Main->isEnabled());
    EXPECT_TRUE(adding->isEnabled());

    adding->close();
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(adding->isVisible());

    // Reset so that the Cancel button is tested by itself, not on the value left by close().
    cancel = false;
    adding->btnCancel->click();
    EXPECT_TRUE(cancel);

    delete adding;   // freed while shown
    EXPECT_TRUE(Main->isEnabled());
    EXPECT_EQ(TProgressAdd::Current(), nullptr);
}

// ------------------------------------------------------- TfrmAddFolderChoice

TEST_F(BatchDialogs, FolderChoiceRefusesFoldersWithBothBoxesOffAndKeepsTheChoices)
{
    Config().AddFolderChoiceFiles = "folders";
    Config().AddFolderChoiceAddRootFolders = false;
    Config().AddFolderChoiceAddSubfolders = false;
    {
        // The dialog lives in an inner block because its destructor writes the choices to the
        // settings, and the checks after the block read them.
        TfrmAddFolderChoice choice(Main.get());
        // Neither box stored: the root folders are offered.
        EXPECT_TRUE(choice.rbAddFolders->isChecked());
        EXPECT_TRUE(choice.chkAddRootFolders->isChecked());
        EXPECT_FALSE(choice.edtMask->isEnabled());

        // Both boxes are now off, which the dialog did not offer by itself, so OK has to refuse
        // with a message and leave the dialog open.
        choice.chkAddRootFolders->setChecked(false);
        TModalWatcher watcher;
        QTimer::singleShot(30, &choice, [&] {
            choice.btnOKClick();
            if (choice.isVisible())
                choice.reject();
        });
        EXPECT_EQ(choice.exec(), QDialog::Rejected);
        EXPECT_EQ(watcher.Messages,
                  QStringList{"You must enable either \"Add root folders\" or \"Add subfolders\""});

        choice.rbAddFiles->setChecked(true);
        EXPECT_TRUE(choice.edtMask->isEnabled());
        EXPECT_FALSE(choice.chkAddSubfolders->isEnabled());
        // "Not matching" depends on the expression: it is disabled while that field is empty and
        // enabled once "^a" is entered.
        EXPECT_FALSE(choice.chkNotMatching->isEnabled());
        choice.edtRegEx->setText("^a");
        EXPECT_TRUE(choice.chkNotMatching->isEnabled());
        choice.edtMask->setText("*.jpg");
    }
    // Stored when the dialog goes, after Cancel too.
    EXPECT_EQ(Config().AddFolderChoiceFiles, "files");
    EXPECT_EQ(Config().AddFolderChoiceMask, "*.jpg");
    EXPECT_EQ(Config().AddFolderChoiceRegex, "^a");
    // The box was offered as checked at the start, so the stored false comes from unchecking it by
    // hand above.
    EXPECT_FALSE(Config().AddFolderChoiceAddRootFolders);
}

} // namespace
