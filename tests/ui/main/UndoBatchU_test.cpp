// The undo window: pair states, check boxes, reverting, rewriting or
// deleting the record, deleting a job, and a real batch undone from it on
// /tmp and /dev/shm.

#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "engine/Undo.h"
#include "support/ModalWatcher.h"
#include "support/PlainMethods.h"
#include "tests/support/TestMethods.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/MainU.h"
#include "ui/main/PreRenamingU.h"
#include "ui/main/ProgressU.h"
#include "ui/main/UndoBatchU.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

// Makes failed comparisons of file names and states readable, which matters here because most
// checks compare such texts.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// Every file under Root with its checksum, by relative path.
QMap<QString, QByteArray> Checksums(const QString &Root)
{
    // Relative names make two snapshots comparable. A file that cannot be opened is left out, so
    // it shows as a difference and not as an equal empty sum.
    QMap<QString, QByteArray> sums;
    QDirIterator it(Root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            sums.insert(QDir(Root).relativeFilePath(path),
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return sums;
}

// Runs each test once per parameter, the folder below which the test files are made. Files holds
// what was renamed and Undo the records, kept apart so that clearing one leaves the other.
class UndoBatchWindow : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.path() + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Home.path() + "/data"));
        // Has to follow the new variables, otherwise the folders found by an earlier test would
        // still be used.
        ClearDataFolderCache();
        Config().SetDefaults();
        // The tests compare whole messages and states, so the language must not follow the
        // system's.
        Config().Language = QStringLiteral("en");
        TAppGuiHelper::InitColors();
        // QTemporaryDir replaces the six X with random characters, so runs at the same time do not
        // share a folder.
        Dir = std::make_unique<QTemporaryDir>(QString::fromLatin1(GetParam()) + "/nimbrel-undo-XXXXXX");
        ASSERT_TRUE(Dir->isValid());
        // Both paths end in a slash, because names are simply appended to them all through the
        // tests.
        Files = Dir->path() + "/files/";
        Undo = Dir->path() + "/undo/";
        QDir().mkpath(Files);
        QDir().mkpath(Undo);
    }

    QString Make(const QString &Name, const QByteArray &Data = "data")
    {
        const QString path = Files + Name;
        // Creates the folders in between, so a name such as "sub/a.txt" works without further
        // steps.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Data);
        return path;
    }

    static QByteArray Read(const QString &Path)
    {
        QFile file(Path);
        // A missing file gives a marker text and not empty bytes, so it cannot be taken for a file
        // that is there but empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // An undo record of Pairs (names relative to Files).
    QString Record(TBatchMode Mode, const QList<QPair<QString, QString>> &Pairs, quint8 Type = utFiles,
        const QString &Name = QStringLiteral("1000.json"))
    {
        TUndoList list;
        list.BatchMode = Mode;
        list.UndoType = Type;
        for (const auto &p : Pairs)
            list.Add(Files + p.first, Files + p.second);
        list.SaveToFile(Undo + Name);
        return Undo + Name;
    }

    std::unique_ptr<TUndoBatchForm> OpenForm()
    {
        // The records are read from the test's own folder. No main window is passed, as these
        // tests need none.
        auto form = std::make_unique<TUndoBatchForm>(nullptr, Undo);
        form->show();
        return form;
    }

    static void Check(TUndoBatchForm &Form, int Row, bool On)
    {
        // Column 0 carries both the old name and the check box; the state text is in column 2.
        Form.listUndoFiles->topLevelItem(Row)->setCheckState(0, On ? Qt::Checked : Qt::Unchecked);
    }
    static bool Checked(TUndoBatchForm &Form, int Row)
    {
        return Form.listUndoFiles->topLevelItem(Row)->checkState(0) == Qt::Checked;
    }
    static QString State(TUndoBatchForm &Form, int Row) { return Form.listUndoFiles->topLevelItem(Row)->text(2); }

    QTemporaryDir Home;
    std::unique_ptr<QTemporaryDir> Dir;
    QString Files, Undo;
};

TEST_P(UndoBatchWindow, PairStatesAndWhichRowsStartChecked)
{
    // One row of the table: the files on disk, the recorded pair, and the state and check box the
    // window has to show for them.
    struct TCase
    {
        const char *What;
        TBatchMode Mode;
        QStringList Existing;  // files present when the window opens
        QString Old, New;
        QString State;
        bool StartsChecked;
    };
    // The same files can mean opposite things. After a rename or move the old name must be free,
    // so an existing original is a problem; after a copy the original is expected, so a missing
    // one is. Only pairs with the state OK start checked.
    const TCase cases[] = {
        {"renamed, old free", bmRename, {"b.txt"}, "a.txt", "b.txt", "OK", true},
        {"renamed file gone", bmRename, {}, "a.txt", "b.txt", "Renamed file could not be found", false},
        {"moved file gone", bmMove, {}, "a.txt", "sub/a.txt", "Moved file could not be found", false},
        {"copied file gone", bmCopy, {"a.txt"}, "a.txt", "sub/a.txt", "Copied file could not be found", false},
        {"old name taken again", bmRename, {"a.txt", "b.txt"}, "a.txt", "b.txt", "Original file still exists", false},
        // Two names that differ in letter case only are two files here.
        {"case-only, old is another file", bmRename, {"A.txt", "a.txt"}, "A.txt", "a.txt", "Original file still exists",
            false},
        {"case-only, old free", bmRename, {"a.txt"}, "A.txt", "a.txt", "OK", true},
        {"copy, original there", bmCopy, {"a.txt", "sub/a.txt"}, "a.txt", "sub/a.txt", "OK", true},
        {"copy, original gone", bmCopy, {"sub/a.txt"}, "a.txt", "sub/a.txt", "Original file not found", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // Removes what the previous case left. A stray a.txt, for example, would turn "OK" into
        // "Original file still exists".
        QDir(Files).removeRecursively();
        QDir().mkpath(Files);
        for (const QString &name : c.Existing)
            Make(name);
        // Uses the same record name each time, so the previous case's record is replaced and
        // exactly one job is listed.
        Record(c.Mode, {{c.Old, c.New}});
        auto form = OpenForm();
        ASSERT_EQ(form->listUndoJobs->topLevelItemCount(), 1);
        // Choosing the job is what fills the lower list and works out the states, so the files
        // must be in place by now.
        form->listUndoJobs->setCurrentItem(form->listUndoJobs->topLevelItem(0));
        ASSERT_EQ(form->listUndoFiles->topLevelItemCount(), 1);
        EXPECT_EQ(State(*form, 0), c.State);
        EXPECT_EQ(Checked(*form, 0), c.StartsChecked);
        EXPECT_EQ(form->listUndoFiles->topLevelItem(0)->text(0), QFileInfo(c.Old).fileName());
        // The folder is shown with a slash at its end, and it is that of the old name, not of the
        // new one.
        EXPECT_EQ(form->listUndoFiles->topLevelItem(0)->text(3), QFileInfo(Files + c.Old).path() + u'/');
    }
}

TEST_P(UndoBatchWindow, FolderStatesAndColumnCaptionsFollowTheRecord)
{
    QDir().mkpath(Files + "old");
    // The first pair has no "y" on disk, so its moved folder is missing. The second has both "old"
    // and "new", so the original name is taken. Together they cover both folder messages.
    Record(bmMove, {{"x", "y"}, {"old", "new"}}, utFolders);
    QDir().mkpath(Files + "new");
    auto form = OpenForm();
    form->listUndoJobs->setCurrentItem(form->listUndoJobs->topLevelItem(0));
    EXPECT_EQ(State(*form, 0), "Moved folder could not be found");
    EXPECT_EQ(State(*form, 1), "Original folder still exists");
    // The captions follow the batch mode of the record: a move gives "Moved item".
    EXPECT_EQ(form->listUndoFiles->headerItem()->text(1), "Moved item");
    EXPECT_EQ(form->listUndoFiles->headerItem()->text(4), "Moved item path");
}

TEST_P(UndoBatchWindow, SelectHintUntilAJobIsChosen)
{
    Record(bmRename, {{"a.txt", "b.txt"}});
    auto form = OpenForm();
    EXPECT_TRUE(form->lblSelectUndoJob->isVisible());
    EXPECT_FALSE(form->listUndoFiles->isVisible());
    // Nothing can be undone before a job is chosen, so the button is off for as long as the hint
    // is shown.
    EXPECT_FALSE(form->btnUndoList->isEnabled());
    form->listUndoJobs->setCurrentItem(form->listUndoJobs->topLevelItem(0));
    EXPECT_FALSE(form->lblSelectUndoJob->isVisible());
    EXPECT_TRUE(form->listUndoFiles->isVisible());
    EXPECT_TRUE(form->btnUndoList->isEnabled());

    // A batch recorded meanwhile shows after a refresh (F5).
    Record(bmRename, {{"c.txt", "d.txt"}}, utFiles, QStringLiteral("2000.json"));
    QTest::keyClick(form.get(), Qt::Key_F5);
    EXPECT_EQ(form->listUndoJobs->topLevelItemCount(), 2);
    // The refresh also drops the chosen job, so the hint is back although a job was selected
    // before.
    EXPECT_TRUE(form->lblSelectUndoJob->isVisible());
}

TEST_P(UndoBatchWindow, FullyRevertedJobDisappearsAndPartlyRevertedIsRewritten)
{
    // The rows the user unchecks, and whether the record must still exist afterwards.
    struct TCase
    {
        QList<int> Unchecked;
        bool FileStays;
    };
    for (const TCase &c : {TCase {{}, false}, TCase {{1, 3}, true}}) {
        SCOPED_TRACE(c.Unchecked.size());
        QDir(Files).removeRecursively();
        QDir().mkpath(Files);
        QList<QPair<QString, QString>> pairs;
        for (int i = 0; i < 5; ++i) {
            // Each file holds its own number, so the check below can tell a file under the right
            // name from one that was swapped with another.
            Make(QStringLiteral("new%1.txt").arg(i), QByteArray::number(i));
            pairs.append({QStringLiteral("old%1.txt").arg(i), QStringLiteral("new%1.txt").arg(i)});
        }
        const QString record = Record(bmRename, pairs);
        auto form = OpenForm();
        form->listUndoJobs->setCurrentItem(form->listUndoJobs->topLevelItem(0));
        for (const int r : c.Unchecked)
            Check(*form, r, false);
        // The watcher must exist before the click, because the closing message blocks until it is
        // answered.
        TModalWatcher watcher;
        form->btnUndoListClick();
        ASSERT_EQ(watcher.Messages, QStringList {"The batch has been successfully reverted."});
        for (int i = 0; i < 5; ++i) {
            const bool kept = c.Unchecked.contains(i);
            // With rows 1 and 3 unchecked, new1.txt still holds "1" and new3.txt "3", while
            // old0.txt holds "0". In the first case all five are back under their old names.
            EXPECT_EQ(Read(Files + QString::fromLatin1(kept ? "new%1.txt" : "old%1.txt").arg(i)), QByteArray::number(i))
                << i;
        }
        EXPECT_EQ(QFile::exists(record), c.FileStays);
        EXPECT_EQ(form->listUndoJobs->topLevelItemCount(), c.FileStays ? 1 : 0);
        EXPECT_TRUE(form->lblSelectUndoJob->isVisible());
        if (c.FileStays) {
            TUndoList rest;
            rest.LoadFromFile(record);
            // The rewritten record keeps just the two pairs not undone, in their former order, so
            // they can still be undone later.
            ASSERT_EQ(rest.Count(), 2);
            EXPECT_EQ(rest.GetItem(0)->NewFilename, Files + "new1.txt");
            EXPECT_EQ(rest.GetItem(1)->NewFilename, Files + "new3.txt");
        }
        // Keeps the cases apart. After a full revert the record is already gone and this does
        // nothing.
        QFile::remove(record);
    }
}

TEST_P(UndoBatchWindow, ChainComesBackWholeAndAFailureLeavesBothFilesAndSaysWhy)
{
    // The batch moved b to c first, then a to b; the third pair's old name
    // is taken again.
    Make("b.txt", "was a");
    // The contents tell where each file began: "was b" in c.txt has to end in b.txt, and "was a"
    // in b.txt has to end in a.txt.
    Make("c.txt", "was b");
    Make("x.txt", "x new");
    Make("y.txt", "y taken");
    // The pairs have to be undone from the last to the first. b.txt goes back to a.txt first,
    // which frees the name for c.txt. In the recorded order c.txt would find b.txt still taken.
    const QString record = Record(bmRename, {{"b.txt", "c.txt"}, {"a.txt", "b.txt"}, {"y.txt", "x.txt"}});
    auto form = OpenForm();
    form->listUndoJobs->setCurrentItem(form->listUndoJobs->topLevelItem(0));
    // The first pair's old name "b.txt" is the second pair's new name, so it
    // starts unchecked; the user checks everything.
    form->Checkall1Click();
    TModalWatcher watcher;
    form->btnUndoListClick();
    ASSERT_EQ(watcher.Messages, QStringList {"Undo batch has ended with 1 errors."});
    EXPECT_EQ(Read(Files + "a.txt"), "was a");
    EXPECT_EQ(Read(Files + "b.txt"), "was b");
    EXPECT_FALSE(QFile::exists(Files + "c.txt"));
    // The failed pair is left as it was: neither file is moved, and the one that took the old name
    // is not replaced.
    EXPECT_EQ(Read(Files + "x.txt"), "x new");
    EXPECT_EQ(Read(Files + "y.txt"), "y taken");
    EXPECT_EQ(State(*form, 0), "Item reverted OK");
    EXPECT_EQ(State(*form, 1), "Item reverted OK");
    EXPECT_TRUE(State(*form, 2).startsWith("Could not revert item ("));
    // After a run with errors the rows stay in the window, and only the failed one remains
    // checked, so it alone is tried again.
    EXPECT_TRUE(Checked(*form, 2));
    EXPECT_FALSE(Checked(*form, 0));
    TUndoList rest;
    rest.LoadFromFile(record);
    // The record already leaves out the two reverted pairs, even though the run ended with an
    // error.
    ASSERT_EQ(rest.Count(), 1);
    EXPECT_EQ(rest.GetItem(0)->OldFilename, Files + "y.txt");
    // Reverted rows stay done: a second click only tries the failed one again.
    QFile::rename(Files + "y.txt", Files + "y2.txt");
    form->btnUndoListClick();
    // The old name is free now, so the retry succeeds. With no pair left the record is removed as
    // well.
    EXPECT_EQ(Read(Files + "y.txt"), "x new");
    EXPECT_FALSE(QFile::exists(record));
}

TEST_P(UndoBatchWindow, CopyWhoseOriginalIsGoneIsTrashedNeverDeleted)
{
    // Only the run on /tmp goes on, because the check below expects the file in the trash under
    // the home's data folder.
    if (QByteArray(GetParam()) != "/tmp")
        GTEST_SKIP() << "the trash is on the home's file system";
    // The original of a.txt is never made, so this copy is the last one holding its content. b.txt
    // has both, so undoing it loses nothing.
    Make("copies/a.txt", "the last copy");
    Make("b.txt", "original b");
    Make("copies/b.txt", "original b");
    const QString record = Record(bmCopy, {{"a.txt", "copies/a.txt"}, {"b.txt", "copies/b.txt"}});
    auto form = OpenForm();
    form->listUndoJobs->setCurrentItem(form->listUndoJobs->topLevelItem(0));
    EXPECT_EQ(State(*form, 0), "Original file not found");
    EXPECT_FALSE(Checked(*form, 0));
    EXPECT_TRUE(Checked(*form, 1));

    // Left unchecked, the copy is not touched.
    {
        // The block ends this watcher before a second one is made for the next click.
        TModalWatcher watcher;
        form->btnUndoListClick();
    }
    EXPECT_EQ(Read(Files + "copies/a.txt"), "the last copy");
    EXPECT_FALSE(QFile::exists(Files + "copies/b.txt"));
    EXPECT_EQ(Read(Files + "b.txt"), "original b");

    // Undoing one pair reloaded the jobs and dropped the selection. The job is chosen again, and
    // its only row is now the pair of a.txt.
    form->listUndoJobs->setCurrentItem(form->listUndoJobs->topLevelItem(0));
    ASSERT_EQ(form->listUndoFiles->topLevelItemCount(), 1);
    // Such a pair starts unchecked, so undoing it takes a deliberate choice.
    Check(*form, 0, true);
    TModalWatcher watcher;
    form->btnUndoListClick();
    EXPECT_FALSE(QFile::exists(Files + "copies/a.txt"));
    // The content is read back from the trash, which shows that the copy was moved there and can
    // still be fetched.
    EXPECT_EQ(Read(Home.path() + "/data/Trash/files/a.txt"), "the last copy");
    EXPECT_FALSE(QFile::exists(record));
}

TEST_P(UndoBatchWindow, TrashThatFailsKeepsTheCopyAndTheRowSaysSo)
{
    Make("copies/a.txt", "the last copy");
    const QString record = Record(bmCopy, {{"a.txt", "copies/a.txt"}});
    // No trash can be made under a data folder that is a file.
    QFile::remove(Home.path() + "/data");
    // The folder may or may not exist by now; both calls are harmless if there is nothing to
    // remove. The name has to be free for the file that follows.
    QDir().rmdir(Home.path() + "/data");
    QFile blocker(Home.path() + "/data");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto form = OpenForm();
    form->listUndoJobs->setCurrentItem(form->listUndoJobs->topLevelItem(0));
    Check(*form, 0, true);
    TModalWatcher watcher;
    form->btnUndoListClick();
    EXPECT_EQ(watcher.Messages, QStringList {"Undo batch has ended with 1 errors."});
    // The copy has to survive a failed trash, since deleting it instead would destroy the last
    // content.
    EXPECT_EQ(Read(Files + "copies/a.txt"), "the last copy");
    EXPECT_TRUE(State(*form, 0).startsWith("Copy could not be moved to the trash"));
    TUndoList rest;
    rest.LoadFromFile(record);
    // The pair stays in the record, so the undo can be tried again once the trash works.
    EXPECT_EQ(rest.Count(), 1);
}

TEST_P(UndoBatchWindow, UncheckErroneousAndDeleteWithoutAQuestion)
{
    Make("b.txt");
    Make("c.txt");
    Make("d.txt");
    // Three pairs for three states: a.txt is free and b.txt there, which is fine; c.txt still
    // exists; and f.txt was never made.
    const QString record = Record(bmRename, {{"a.txt", "b.txt"}, {"c.txt", "d.txt"}, {"e.txt", "f.txt"}});
    auto form = OpenForm();
    form->listUndoJobs->setCurrentItem(form->listUndoJobs->topLevelItem(0));
    form->Checkall1Click();
    // Works on the states worked out when the job was chosen, so only the first of the three
    // checked rows stays checked.
    form->mniUncheckerroneousitemsClick();
    EXPECT_TRUE(Checked(*form, 0));
    EXPECT_FALSE(Checked(*form, 1));  // "Original file still exists"
    EXPECT_FALSE(Checked(*form, 2));  // "Renamed file could not be found"
    form->Uncheckall1Click();
    EXPECT_FALSE(Checked(*form, 0));

    TModalWatcher watcher;
    // Removes the record of the chosen job. The watcher would have noted a question, so its empty
    // list shows that none was asked.
    form->mniDeleteUndoJobClick();
    EXPECT_TRUE(watcher.Messages.isEmpty());
    EXPECT_FALSE(QFile::exists(record));
    EXPECT_EQ(form->listUndoJobs->topLevelItemCount(), 0);
    EXPECT_TRUE(form->lblSelectUndoJob->isVisible());
    EXPECT_EQ(Read(Files + "b.txt"), "data");  // deleting the job touches no file
}

TEST_P(UndoBatchWindow, UnreadableRecordIsReportedAndNothingIsListed)
{
    // A good record first, so that the window lists the job; it is then spoiled before it is
    // chosen.
    Record(bmRename, {{"a.txt", "b.txt"}});
    auto form = OpenForm();
    QFile broken(Undo + "1000.json");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("{\"type\":\"undo\",\"items\":[");
    // Closed before the job is selected, so the cut-off text is on disk when the window reads it.
    broken.close();
    // Needed before the selection changes, as the pairs are read at that moment and the error box
    // appears within that call.
    TModalWatcher watcher;
    form->listUndoJobs->setCurrentItem(form->listUndoJobs->topLevelItem(0));
    ASSERT_EQ(watcher.Messages.size(), 1);
    EXPECT_TRUE(watcher.Messages.first().startsWith("Error"));
    EXPECT_FALSE(form->btnUndoList->isEnabled());
    // No half-read pairs may be left behind, or an undo could act on part of a batch.
    EXPECT_EQ(form->UndoList().Count(), 0);
}

// A real batch from the main window, then undone from the window: every
// original byte back under its old name.
TEST_P(UndoBatchWindow, RealBatchUndoneFromTheWindowPutsEveryByteBack)
{
    QStringList paths;
    for (int i = 1; i <= 40; ++i) {
        QByteArray data;
        for (int k = 0; k < 1000 + i; ++k)
            data.append(char((k * 31 + i) & 0xff));
        paths << Make(QStringLiteral("f%1.bin").arg(i, 2, 10, QChar(u'0')), data);
    }
    // Taken before the batch; the last comparison with it covers names and contents at once.
    const QMap<QString, QByteArray> before = Checksums(Files);
    auto main = std::make_unique<TQorvMain>();
    main->show();
    main->AddFiles(paths);
    auto method = std::make_unique<TNumberPatternMethod>();
    method->Prefix = QStringLiteral("img_");
    AddPlainMethod(main->MethodList(), std::move(method));
    // Leaves out the confirmation window, so the batch starts without a click.
    Config().MainSkipPreRenaming = true;
    {
        TModalWatcher watcher;
        main->StartBatch();
    }
    ASSERT_TRUE(QFile::exists(Files + "img_00001.bin"));
    // Makes sure that the batch really renamed something; otherwise the final comparison would
    // hold even if the undo did nothing.
    ASSERT_NE(Checksums(Files).keys(), before.keys());

    // No folder is given here, so the form finds the record where the batch itself wrote it. The
    // form is declared after the main window and is therefore destroyed before it.
    TUndoBatchForm form(main.get());
    form.show();
    ASSERT_EQ(form.listUndoJobs->topLevelItemCount(), 1);
    form.listUndoJobs->setCurrentItem(form.listUndoJobs->topLevelItem(0));
    // One row for each of the 40 files, all in one job, because they were renamed in one batch.
    ASSERT_EQ(form.listUndoFiles->topLevelItemCount(), 40);
    for (int r = 0; r < 40; ++r)
        EXPECT_EQ(State(form, r), "OK");
    TModalWatcher watcher;
    // Clicks the real button here, where the other tests call its handler, so the connection
    // between the two is covered as well.
    form.btnUndoList->click();
    EXPECT_EQ(watcher.Messages, QStringList {"The batch has been successfully reverted."});
    EXPECT_EQ(Checksums(Files), before);
    EXPECT_EQ(form.listUndoJobs->topLevelItemCount(), 0);
    // The current progress is cleared before the main window is destroyed at the end of the test.
    TProgress::SetCurrent(nullptr);
    main->SetSaveOnDestroy(false);
}

// The second character of the path picks the test's suffix: "/tmp" has a t there and gives "tmp",
// and other paths give "shm". A third folder needs a new rule here, since suffixes must differ.
INSTANTIATE_TEST_SUITE_P(OnDisk, UndoBatchWindow, ::testing::Values("/tmp", "/dev/shm"),
    [](const auto &Info) { return std::string(Info.param[1] == 't' ? "tmp" : "shm"); });

}  // namespace
