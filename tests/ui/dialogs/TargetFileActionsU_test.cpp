// The existing-targets dialog: OK state, previews, unchecked rows, the real
// move, rename and trash actions, and the running flag of its opener.

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "support/ModalWatcher.h"
#include "ui/dialogs/TargetFileActionsU.h"
#include "ui/helpers/GuiHelper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

// googletest finds this by argument-dependent lookup, so it has to stay in the global namespace,
// where QString lives. Moved into the unnamed namespace below, it would no longer be found and
// failed comparisons would not print as plain text.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// Every file under Root with its checksum (names left out: a moved or
// renamed file keeps its bytes).
QList<QByteArray> Contents(const QString &Root)
{
    // The sums are sorted because the iterator promises no order, and equal sums are kept, so the
    // list also counts the files. Two snapshots are equal just when the same contents exist
    // equally often, wherever they lie under Root.
    QList<QByteArray> sums;
    QDirIterator it(Root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened adds no sum, which makes the list shorter and so still
        // shows up in a comparison.
        if (file.open(QIODevice::ReadOnly))
            sums.append(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    std::sort(sums.begin(), sums.end());
    return sums;
}

// The test parameter is the folder under which the working files are made, so each test runs once
// per file system. Home is a separate temporary folder that takes the place of the user's config
// and data folders.
class TargetFilesAction : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        // The variables are set before the cached folder is dropped and the settings are reset, so
        // that later path lookups land in Home and not in the real user folders.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.path() + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Home.path() + "/data"));
        ClearDataFolderCache();
        Config().SetDefaults();
        // The tests compare labels and messages word for word in English.
        Config().Language = QStringLiteral("en");
        TAppGuiHelper::InitColors();
        Dir = std::make_unique<QTemporaryDir>(QString::fromLatin1(GetParam()) + "/nimbrel-targets-XXXXXX");
        ASSERT_TRUE(Dir->isValid());
        // The trailing slash matters: names are appended directly, and the folder cells of the
        // dialog are compared with this very string.
        Files = Dir->path() + "/files/";
        QDir().mkpath(Files);
    }

    QString Make(const QString &Name, const QByteArray &Data)
    {
        // The file is flushed and closed when it goes out of scope, before the caller uses the
        // path. Subfolders are not created here, so a name such as "old/b.txt" needs its folder
        // beforehand.
        QFile file(Files + Name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Data);
        return Files + Name;
    }

    static QByteArray Read(const QString &Path)
    {
        // The placeholder tells a file that is gone from one that is empty and reads well in a
        // failed comparison.
        QFile file(Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The dialog on one item per name (existing target files).
    std::unique_ptr<TfrmTargetFilesAction> Open(int Action, const QStringList &Names)
    {
        // The fixture owns the list and the dialog gets a plain pointer to it. A second call frees
        // the previous list, so a dialog opened earlier must not be run again after it.
        List = std::make_unique<TBatchList>();
        for (const QString &name : Names)
            List->Add(new TRenInfo(Files + name, true));
        auto dialog = std::make_unique<TfrmTargetFilesAction>();
        dialog->SetActionType(Action);
        dialog->SetItems(List.get());
        // The panels' isVisible() is true only once the dialog itself is shown. The preview then
        // fills the cells, so a test starts from a finished preview.
        dialog->show();
        dialog->RunAction(true);
        return dialog;
    }

    // Columns as the tests use them: 1 is the new name, 2 the present folder, 3 the target and 4
    // the state or error text.
    static QString Cell(TfrmTargetFilesAction &D, int Row, int Column)
    {
        return D.listFiles->topLevelItem(Row)->text(Column);
    }

    QTemporaryDir Home;
    std::unique_ptr<QTemporaryDir> Dir;
    QString Files;
    std::unique_ptr<TBatchList> List;
};

TEST_P(TargetFilesAction, OkStateByActionAndInput)
{
    Make("a.txt", "a");
    struct TCase
    {
        int Action;
        QString Folder, Pattern;
        bool Ok;
    };
    // Each action looks at its own input only: moving needs a folder, renaming needs a pattern,
    // the recycle bin needs neither. Action 0 stays disabled even with both filled in.
    const TCase cases[] = {
        {TfrmTargetFilesAction::taMoveToFolder, "", "_old", false},
        {TfrmTargetFilesAction::taMoveToFolder, "/x", "_old", true},
        {TfrmTargetFilesAction::taMoveToRecycleBin, "", "", true},
        {TfrmTargetFilesAction::taRename, "", "", false},
        {TfrmTargetFilesAction::taRename, "", "_old", true},
        {0, "/x", "_old", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Action);
        auto dialog = Open(c.Action, {"a.txt"});
        dialog->edtOutputFolder->setText(c.Folder);
        dialog->edtRenameNewName->setText(c.Pattern);
        EXPECT_FALSE(dialog->btnOK->isEnabled());  // a change waits for the preview
        dialog->RunAction(true);
        // No event loop runs in between, so the preview has to set the button before RunAction
        // returns.
        EXPECT_EQ(dialog->btnOK->isEnabled(), c.Ok);
        // For action 0 all three comparisons expect a hidden panel.
        EXPECT_EQ(dialog->pnlMoveToFolder->isVisible(), c.Action == 1);
        EXPECT_EQ(dialog->pnlMoveToRecycleBin->isVisible(), c.Action == 2);
        EXPECT_EQ(dialog->pnlRename->isVisible(), c.Action == 3);
    }
}

TEST_P(TargetFilesAction, PreviewsShowTheNewNamesAndTheTrashMarker)
{
    Make("a.txt", "a");
    Make("b", "b");
    // Nothing is typed here: a fresh dialog adds "_old" after the name, which turns "a.txt" into
    // "a_old.txt".
    auto rename = Open(TfrmTargetFilesAction::taRename, {"a.txt", "b"});
    EXPECT_EQ(rename->lblRenameNewName->text(), "Add surfix:");
    EXPECT_EQ(Cell(*rename, 0, 1), "a_old.txt");  // before the extension
    EXPECT_EQ(Cell(*rename, 1, 1), "b_old");
    rename->rbRenameAddPrefix->setChecked(true);
    rename->RunAction(true);
    EXPECT_EQ(Cell(*rename, 0, 1), "_olda.txt");
    // One fixed name serves both rows, and each keeps its own extension: "fresh.txt" and "fresh"
    // differ, so the state is still OK.
    rename->rbRenameNewName->setChecked(true);
    rename->edtRenameNewName->setText("fresh");
    rename->RunAction(true);
    EXPECT_EQ(Cell(*rename, 0, 1), "fresh.txt");
    EXPECT_EQ(Cell(*rename, 1, 1), "fresh");
    EXPECT_EQ(Cell(*rename, 0, 4), "OK");

    auto trash = Open(TfrmTargetFilesAction::taMoveToRecycleBin, {"a.txt"});
    EXPECT_TRUE(trash->btnOK->isEnabled());
    // Compared letter for letter with the dialog's own text, so the spelling here has to follow
    // it.
    EXPECT_EQ(Cell(*trash, 0, 3), "<< Recyle bin >>");
    EXPECT_EQ(Read(Files + "a.txt"), "a");  // a preview touches nothing
}

TEST_P(TargetFilesAction, UncheckedRowIsLeftOutOfPreviewAndBatch)
{
    Make("a.txt", "a");
    Make("b.txt", "b");
    auto dialog = Open(TfrmTargetFilesAction::taRename, {"a.txt", "b.txt"});
    dialog->listFiles->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    dialog->RunAction(true);
    // The new name is emptied while the present folder stays in column 2.
    EXPECT_EQ(Cell(*dialog, 1, 1), "");
    EXPECT_EQ(Cell(*dialog, 1, 2), Files);
    // The watcher has to exist before the click: message boxes are modal and would otherwise hold
    // up the test. It also collects their texts.
    TModalWatcher watcher;
    dialog->btnOKClick();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Read(Files + "a_old.txt"), "a");
    EXPECT_EQ(Read(Files + "b.txt"), "b");
    // The unchecked row counts neither as renamed nor as failed.
    EXPECT_EQ(watcher.Messages, QStringList {"1 files was successfully renamed.\n0 files could not be renamed."});
}

TEST_P(TargetFilesAction, RenameWithErrorsAsksAndCancelDoesNothing)
{
    Make("a.txt", "a");
    Make("b.txt", "b");
    // Takes the name that "b.txt" would get, so the second row is in error from the preview on.
    Make("b_old.txt", "older b");
    const QList<QByteArray> before = Contents(Files);
    // Cancel has to come first. It leaves the disk untouched, so the second pass starts from the
    // same three files, whereas after Ok "a.txt" would be gone.
    for (const auto answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
        auto dialog = Open(TfrmTargetFilesAction::taRename, {"a.txt", "b.txt"});
        TModalWatcher watcher(answer);
        dialog->btnOKClick();
        ASSERT_GE(watcher.Messages.size(), 1);
        EXPECT_EQ(watcher.Messages.first(), "Some files cannot be renamed. Continue and skip files with errors?");
        if (answer == QMessageBox::Cancel) {
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(Read(Files + "a.txt"), "a");
            // Only the question was shown; a summary would mean that the batch had run.
            EXPECT_EQ(watcher.Messages.size(), 1);
        } else {
            // What could not be renamed stays in view with its reason; the done row is unchecked.
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(dialog->ChangedFiles());
            EXPECT_EQ(Cell(*dialog, 0, 4), "Done: " + Files + "a_old.txt");
            EXPECT_EQ(dialog->listFiles->topLevelItem(0)->checkState(0), Qt::Unchecked);
            EXPECT_EQ(Cell(*dialog, 1, 4), "File already exists");
            EXPECT_EQ(Read(Files + "a_old.txt"), "a");
            EXPECT_EQ(Read(Files + "b.txt"), "b");
            EXPECT_EQ(Read(Files + "b_old.txt"), "older b");
            // The question is message 0 and the summary message 1. value() gives an empty string
            // when there is no second message, so the check fails without a crash.
            EXPECT_EQ(watcher.Messages.value(1), "1 files was successfully renamed.\n1 files could not be renamed.");
        }
        // Renaming "a.txt" leaves the sums equal, but overwriting "b_old.txt" would lose the sum
        // of "older b".
        EXPECT_EQ(Contents(Files), before);  // no file lost, none replaced
    }
}

TEST_P(TargetFilesAction, MoveToFolderKeepsEveryFile)
{
    Make("a.txt", "a");
    Make("b.txt", "b");
    QDir().mkpath(Files + "old");
    Make("old/b.txt", "already there");
    // Taken after the clashing file was made. The walk includes "old", so a file moved there still
    // counts.
    const QList<QByteArray> before = Contents(Files);
    auto dialog = Open(TfrmTargetFilesAction::taMoveToFolder, {"a.txt", "b.txt"});
    dialog->edtOutputFolder->setText(Files + "old");
    dialog->RunAction(true);
    // The folder was typed without its final slash; the preview adds it.
    EXPECT_EQ(Cell(*dialog, 0, 3), Files + "old/");
    TModalWatcher watcher(QMessageBox::Ok);
    dialog->btnOKClick();
    EXPECT_EQ(Read(Files + "old/a.txt"), "a");
    EXPECT_EQ(Read(Files + "b.txt"), "b");
    EXPECT_EQ(Read(Files + "old/b.txt"), "already there");
    EXPECT_EQ(Contents(Files), before);
    EXPECT_EQ(watcher.Messages.value(1), "1 files was successfully moved.\n1 files could not be moved.");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Cell(*dialog, 1, 4), "File already exists");
}

TEST_P(TargetFilesAction, BatchWaitsForTheOpenersRunningFlag)
{
    Make("a.txt", "a");
    auto dialog = Open(TfrmTargetFilesAction::taRename, {"a.txt"});
    bool running = true;
    int ended = 0;
    // This hook claims the flag: it refuses while somebody else holds it and otherwise takes it.
    // The end hook gives it back.
    dialog->OnBeginRun = [&running] {
        if (running)
            return false;
        running = true;
        return true;
    };
    dialog->OnEndRun = [&running, &ended] {
        running = false;
        ++ended;
    };
    TModalWatcher watcher;
    dialog->btnOKClick();
    EXPECT_EQ(Read(Files + "a.txt"), "a");
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // A refused start must not call the end hook, or it would clear a flag that belongs to another
    // run.
    EXPECT_EQ(ended, 0);
    running = false;
    bool flagDuringRun = false;
    // Records the flag at the moment the real batch starts, then starts it. Without the Run call
    // in here the hook would only look at the runner.
    dialog->OnExecuteRealRunner = [&running, &flagDuringRun](TBatchRunner &Runner) {
        flagDuringRun = running;
        Runner.Run(false);
    };
    dialog->btnOKClick();
    EXPECT_TRUE(flagDuringRun);
    EXPECT_FALSE(running);
    EXPECT_EQ(Read(Files + "a_old.txt"), "a");
}

TEST_P(TargetFilesAction, TrashActsOnCheckedRowsAndAFailureStays)
{
    // Home lies in the default temporary folder, so the trashed file is looked for under Home only
    // when the working files are in /tmp.
    if (QByteArray(GetParam()) != "/tmp")
        GTEST_SKIP() << "the trash is on the home's file system";
    Make("a.txt", "a");
    Make("b.txt", "b");
    auto dialog = Open(TfrmTargetFilesAction::taMoveToRecycleBin, {"a.txt", "b.txt"});
    dialog->listFiles->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    TModalWatcher watcher;
    dialog->btnOKClick();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(Files + "a.txt"));
    EXPECT_EQ(Read(Home.path() + "/data/Trash/files/a.txt"), "a");
    EXPECT_EQ(Read(Files + "b.txt"), "b");

    // No trash can be made under a data folder that is a file.
    QDir(Home.path() + "/data").removeRecursively();
    // The real folder is removed first because a file cannot be created at a path that is a
    // directory.
    QFile blocker(Home.path() + "/data");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto second = Open(TfrmTargetFilesAction::taMoveToRecycleBin, {"b.txt"});
    second->btnOKClick();
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(Read(Files + "b.txt"), "b");
    EXPECT_TRUE(Cell(*second, 0, 4).contains("recycle bin")) << Cell(*second, 0, 4).toStdString();
    // The same watcher served both dialogs: message 0 is the summary of the first run, message 1
    // that of the second.
    EXPECT_EQ(watcher.Messages.value(1), "0 files was successfully moved.\n1 files could not be moved.");
}

// Test names may not contain slashes, so the path is mapped to a word by its second character: 't'
// in "/tmp", 'd' in "/dev/shm".
INSTANTIATE_TEST_SUITE_P(OnDisk, TargetFilesAction, ::testing::Values("/tmp", "/dev/shm"),
    [](const auto &Info) { return std::string(Info.param[1] == 't' ? "tmp" : "shm"); });

}  // namespace
