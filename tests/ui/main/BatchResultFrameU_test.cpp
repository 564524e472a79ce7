// Covers BatchResultFrameU and ErrorsFrameU: the result panel after a real
// batch and the existing-targets banner after a preview, on their own and
// in the main window.

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StatusCodes.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "support/ModalWatcher.h"
#include "support/PlainMethods.h"
#include "tests/support/TestMethods.h"
#include "ui/dialogs/TargetFileActionsU.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/BatchResultFrameU.h"
#include "ui/main/ErrorsFrameU.h"
#include "ui/main/MainU.h"
#include "ui/main/ProgressU.h"
#include "ui/main/UndoBatchU.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

// Runs batches on real files in a temporary folder and checks what the main window offers
// afterwards. One path goes from added files and a name map through StartBatch() to the result
// panel, whose links add items back or open the undo window. The other goes through a preview,
// RunBatch(true), to the banner about existing targets and the dialog that renames them. Checksums
// taken before and after show that no content is lost. Settings, environment variables and the
// current progress window are shared by the process, so the fixture sets or clears them around
// each test.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// Maps each file's path relative to Root to the SHA-256 of its bytes. Two equal maps mean the same
// names with the same contents. QMap sorts by key, so values() comes in path order however the
// folder was read. Folders and hidden files are not listed by this filter, and a file that cannot
// be opened is left out.
QMap<QString, QByteArray> Checksums(const QString &Root)
{
    QMap<QString, QByteArray> sums;
    QDirIterator it(Root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            sums.insert(QDir(Root).relativeFilePath(path),
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return sums;
}

// The main window is not opened in SetUp(), because some tests put a panel into a plain widget. A
// test that needs the window calls OpenMain() first.
class AfterTheBatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        ASSERT_TRUE(Dir.isValid());
        // Both variables are changed before the cached data folder is cleared, so that the next
        // lookup sees the new values.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.path() + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Home.path() + "/data"));
        ClearDataFolderCache();
        Config().SetDefaults();
        Config().Language = QStringLiteral("en");
        Config().MainSkipPreRenaming = true;
        TAppGuiHelper::InitColors();
    }

    void TearDown() override
    {
        // The progress window is cleared before the main window goes. Main is null in tests that
        // did not open it.
        TProgress::SetCurrent(nullptr);
        if (Main) {
            Main->SetSaveOnDestroy(false);
            Main.reset();
        }
    }

    QString Make(const QString &Name, const QByteArray &Data)
    {
        // WriteOnly empties an existing file, so calling this again with the same name replaces
        // the content. The file is closed when the function returns.
        QFile file(Dir.filePath(Name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Data);
        return Dir.filePath(Name);
    }

    void OpenMain()
    {
        Main = std::make_unique<TQorvMain>();
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    }

    // The keys are old names and the values new ones. Ownership of the method is handed on with
    // the unique_ptr, so the returned pointer is for use and must not be deleted.
    TMapNameMethod *MapNames(QHash<QString, QString> Map)
    {
        return AddPlainMethod(Main->MethodList(), std::make_unique<TMapNameMethod>(std::move(Map)));
    }

    // Both lookups give null as long as the window has no such child, so callers test the pointer
    // before they use it.
    TBatchResultFrame *ResultFrame() const { return Main->findChild<TBatchResultFrame *>(); }
    TErrorsFrame *Banner() const { return Main->findChild<TErrorsFrame *>(); }

    QTemporaryDir Home;
    QTemporaryDir Dir;
    std::unique_ptr<TQorvMain> Main;
};

TEST_F(AfterTheBatch, ResultPanelCountsColoursAndHints)
{
    struct TCase
    {
        QStringList Errors;
        bool ShowErrors;
    };
    for (const TCase &c : {TCase {{}, false}, TCase {{"/e1", "/e2"}, true}}) {
        QWidget host;
        // The lists are, in order, successful, failed, all and unchanged items. "/ok3" is in the
        // successful and the unchanged list but counts once: the totals are 3 + 0 = 3 and 3 + 2 =
        // 5.
        auto *frame = new TBatchResultFrame(
            &host, {"/ok1", "/ok2", "/ok3"}, c.Errors, QStringList {"/ok1", "/ok2", "/ok3"} + c.Errors, {"/ok3"});
        host.show();
        EXPECT_EQ(frame->lblTotalNumber->text(), QString::number(3 + c.Errors.size()));
        EXPECT_EQ(frame->lblNumberErrors->text(), QString::number(c.Errors.size()));
        EXPECT_EQ(frame->btnShowErrors->isVisible(), c.ShowErrors);
        const QColor colour = frame->lblNumberErrors->palette().color(QPalette::WindowText);
        // The error colour is used exactly when there are errors; a count of zero must not have
        // it.
        EXPECT_EQ(colour == TAppGuiHelper::Colors().Error, c.ShowErrors);
        EXPECT_EQ(frame->linkAddSuccessfulItems->toolTip(), "3 Items");
        EXPECT_EQ(frame->linkAddUnchangedItems->toolTip(), "1 Items");
    }
}

TEST_F(AfterTheBatch, AddLinksHandTheirListAndShowErrorsNeedsAProgressWindow)
{
    QWidget host;
    // Each list has different contents, so a link wired to the wrong one would be noticed.
    auto *frame = new TBatchResultFrame(&host, {"/new"}, {"/failed"}, {"/new", "/failed"}, {"/same"});
    QSignalSpy spy(frame, &TBatchResultFrame::AddItems);
    const std::pair<QPushButton *, QStringList> cases[] = {
        {frame->linkAddSuccessfulItems, {"/new"}},
        {frame->linkAddErrors, {"/failed"}},
        {frame->linkAddAll, {"/new", "/failed"}},
        {frame->linkAddUnchangedItems, {"/same"}},
    };
    for (const auto &c : cases) {
        c.first->click();
        ASSERT_EQ(spy.size(), 1);
        // takeFirst() also empties the spy, which is why its size is 1 again in the next round.
        EXPECT_EQ(spy.takeFirst().at(0).toStringList(), c.second);
    }
    TProgress::SetCurrent(nullptr);
    frame->btnShowErrorsClick();  // nothing to show: nothing happens

    auto *progress = new TProgress(&host);
    TProgress::SetCurrent(progress);
    bool sawErrorPage = false;
    TModalWatcher watcher;
    watcher.OnDialog = [&sawErrorPage](QWidget *Dialog) {
        if (auto *p = qobject_cast<TProgress *>(Dialog)) {
            sawErrorPage = p->pnlErrors->isVisible();
            // Closes the window from inside the callback once the error page has been noted, so
            // that the call to btnShowErrorsClick() can return.
            p->btnOK->click();
        }
    };
    // A progress window that counts as running turns closing into a request to stop, so the flag
    // is cleared before it is opened.
    progress->SetRunning(false);
    frame->btnShowErrorsClick();
    EXPECT_TRUE(sawErrorPage);
}

TEST_F(AfterTheBatch, RealBatchShowsThePanelWhoseLinksAddBackAndUndo)
{
    OpenMain();
    const QString a = Make("a.txt", "aaa"), b = Make("b.txt", "bbb"), c = Make("c.txt", "ccc");
    // Taken before the batch, as the state that undoing has to bring back.
    const auto before = Checksums(Dir.path());
    Main->AddFiles({a, b, c});
    MapNames({{"a.txt", "x.txt"}, {"b.txt", "y.txt"}});  // c stays as it is
    {
        // The inner block ends this watcher before the next one is created for the rest of the
        // test.
        TModalWatcher watcher;
        Main->StartBatch();
    }
    TBatchResultFrame *frame = ResultFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->lblTotalNumber->text(), "3");
    EXPECT_EQ(Main->CurrentList()->Count(), 0);

    TModalWatcher watcher;  // c is among the successful items too: "already in the list"
    // Unchanged items are added first, while the list is empty, so c.txt is the single entry and
    // can be checked at index 0. The successful items then bring x.txt and y.txt, and c.txt once
    // more as a duplicate.
    frame->linkAddUnchangedItems->click();
    ASSERT_EQ(Main->CurrentList()->Count(), 1);
    EXPECT_EQ(Main->CurrentList()->GetItem(0)->Filename(), c);  // the old path
    frame->linkAddSuccessfulItems->click();
    QStringList names;
    for (const TRenInfo *item : Main->CurrentList()->Items())
        names << item->Filename();
    EXPECT_TRUE(names.contains(Dir.filePath("x.txt")));  // the new paths
    EXPECT_TRUE(names.contains(Dir.filePath("y.txt")));

    // "Undo last batch..." opens the undo window; undoing there puts every byte back.
    bool opened = false;
    watcher.OnDialog = [&opened](QWidget *Dialog) {
        if (auto *form = qobject_cast<TUndoBatchForm *>(Dialog)) {
            opened = true;
            // Later, so that the watcher can answer the message that follows.
            QTimer::singleShot(0, form, [form] {
                // The job must be selected before the undo button is clicked. The window is closed
                // last, which lets the click on the panel's button return.
                form->listUndoJobs->setCurrentItem(form->listUndoJobs->topLevelItem(0));
                form->btnUndoList->click();
                form->btnClose->click();
            });
        }
    };
    frame->btnUndoBatch->click();
    EXPECT_TRUE(opened);
    EXPECT_EQ(Checksums(Dir.path()), before);

    frame->btnClose->click();
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(AfterTheBatch, BannerOnlyForMarkedItemsWhoseTargetExists)
{
    OpenMain();
    struct TCase
    {
        bool Marked;
        bool TargetExists;
        bool Banner;
    };
    // The banner needs both conditions. The cases are both met, then the mark missing, then the
    // target missing.
    for (const TCase &c : {TCase {true, true, true}, TCase {false, true, false}, TCase {true, false, false}}) {
        SCOPED_TRACE(QStringLiteral("marked %1, exists %2").arg(c.Marked).arg(c.TargetExists).toStdString());
        // The folder is emptied and made again in each round; otherwise b.txt from an earlier
        // round would still exist in the case that needs it absent.
        QDir(Dir.path()).removeRecursively();
        QDir().mkpath(Dir.path());
        const QString a = Make("a.txt", "a");
        Make("other.txt", "o");
        if (c.TargetExists)
            Make("b.txt", "b");
        // The same paths are added in each round, so the old items have to go first or the new
        // ones would be refused as duplicates. The methods are cleared for a similar reason: one
        // map per round.
        Main->FileList()->Clear();
        Main->AddFiles({a, Dir.filePath("other.txt")});
        Main->MethodList()->Clear();
        MapNames({{"a.txt", "b.txt"}});
        Main->FileList()->GetItem(0)->SetChecked(c.Marked);
        Main->RunBatch(true);
        TErrorsFrame *banner = Banner();
        // The banner may not have been created yet, so a null pointer counts as not visible.
        EXPECT_EQ(banner && banner->isVisible(), c.Banner);
        // The result is a list of its own that holds the existing targets, here b.txt, and not the
        // items a.txt and other.txt that are to be renamed.
        const auto targets = TErrorsFrame::CollectExistingTargets(*Main->FileList());
        ASSERT_EQ(targets->Count(), c.Banner ? 1 : 0);
        if (c.Banner)
            EXPECT_EQ(targets->GetItem(0)->Filename(), Dir.filePath("b.txt"));
    }
    // An unmarked item keeps a 105 from an earlier run: still not offered.
    TRenInfo *item = Main->FileList()->GetItem(0);
    item->SetChecked(false);
    // The code is set by hand to imitate a leftover. It must not be enough by itself: the mark
    // decides.
    item->SetErrorCode(scFileExists);
    Main->ShowErrorsFrame(true);
    EXPECT_FALSE(Banner() && Banner()->isVisible());
    EXPECT_EQ(TErrorsFrame::CollectExistingTargets(*Main->FileList())->Count(), 0);
}

TEST_F(AfterTheBatch, BannerRenamesTheTargetAndTheBatchThenGoesThrough)
{
    OpenMain();
    const QString a = Make("a.txt", "new content");
    Make("b.txt", "old content");
    const auto before = Checksums(Dir.path());
    Main->AddFiles({a});
    MapNames({{"a.txt", "b.txt"}});
    Main->RunBatch(true);
    ASSERT_TRUE(Banner());
    ASSERT_TRUE(Banner()->isVisible());

    bool runningDuringBatch = false, secondRunRefused = false;
    TModalWatcher watcher(QMessageBox::Ok);
    watcher.OnDialog = [&](QWidget *Dialog) {
        if (auto *d = qobject_cast<TfrmTargetFilesAction *>(Dialog)) {
            // The original runner is kept and called from the wrapper, so the batch really runs
            // while the two flags are recorded. It is captured by copy because this local is gone
            // by the time the wrapper is called.
            auto execute = d->OnExecuteRealRunner;
            d->OnExecuteRealRunner = [&, execute](TBatchRunner &Runner) {
                runningDuringBatch = Main->Running();
                // The dialog's batch holds the main window's run, so an attempt to begin another
                // must return false.
                secondRunRefused = !Main->BeginOwnRun();
                execute(Runner);
            };
            // Put off until the dialog is processing events. The action has to run before OK is
            // pressed, since OK closes the dialog.
            QTimer::singleShot(0, d, [d] {
                d->RunAction(true);
                d->btnOKClick();
            });
        }
    };
    EXPECT_TRUE(Banner()->RunTargetFilesAction(TfrmTargetFilesAction::taRename));
    EXPECT_TRUE(runningDuringBatch);
    EXPECT_TRUE(secondRunRefused);
    EXPECT_FALSE(Main->Running());
    // Only the contents are compared, because b.txt is now b_old.txt. Both names sort after a.txt,
    // so the checksums keep their order: new content, then old content.
    EXPECT_EQ(Checksums(Dir.path()).values(), before.values());
    EXPECT_TRUE(QFile::exists(Dir.filePath("b_old.txt")));
    // The target list of the dialog never reached the main list.
    ASSERT_EQ(Main->FileList()->Count(), 1);

    // OK starts a test, automatic preview or not; the banner goes.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Banner()->isVisible(); }, 3000));
    // The name b.txt is free now, so a.txt can take it. Afterwards b.txt holds the new content and
    // b_old.txt the old, which shows that nothing was overwritten.
    Main->StartBatch();
    QFile moved(Dir.filePath("b.txt"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "new content");
    QFile kept(Dir.filePath("b_old.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old content");
}

}  // namespace

namespace {

TEST_F(AfterTheBatch, ToolsUndoBatchOpensTheUndoWindow)
{
    OpenMain();
    // Found by its object name, so renaming the button in the window breaks this test at the
    // ASSERT below.
    auto *button = Main->findChild<QToolButton *>(QStringLiteral("mniUndoBatch"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isEnabled());
    bool opened = false;
    TModalWatcher watcher;
    watcher.OnDialog = [&opened](QWidget *Dialog) {
        if (auto *form = qobject_cast<TUndoBatchForm *>(Dialog)) {
            opened = true;
            // The click on Close is queued, not made at once, so that it arrives when the undo
            // window is handling events.
            QTimer::singleShot(0, form, [form] { form->btnClose->click(); });
        }
    };
    button->click();
    EXPECT_TRUE(opened);
}

}  // namespace
