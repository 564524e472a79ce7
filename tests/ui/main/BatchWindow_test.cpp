// Covers ui/main/BatchRunnerGui, MainU_Preview and ProgressErrorU as the main window uses them.
//
// Batches started from the main window: the preview loop, the confirmation,
// the progress window, the error and extension questions, and stopping.

#include "tests/support/TestMethods.h"
#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "platform/Exceptions.h"
#include "engine/MethodList.h"
#include "engine/Undo.h"
#include "ui/main/ItemsListHelper.h"
#include "ui/main/MainU.h"
#include "ui/main/PreRenamingU.h"
#include "ui/main/ProgressErrorU.h"
#include "ui/main/ProgressU.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "support/ModalWatcher.h"
#include "support/PlainMethods.h"

#include <functional>
#include <memory>

// Readable QString values in failure messages.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// Counts its applications and when they happened.
class TTimedMethod : public TMapNameMethod
{
public:
    // Not owned; the clock must outlive the method. Without one each run is stamped 0, so the
    // number of runs can still be counted.
    QElapsedTimer *Clock = nullptr;
    // One entry per application, oldest first: the size is the number of runs, the values are
    // milliseconds since the clock was started.
    QList<qint64> Times;
    void Apply(const TRenInfoList &Items, bool Test) override
    {
        Times.append(Clock ? Clock->elapsed() : 0);
        TMapNameMethod::Apply(Items, Test);
    }
};

// Each test drives a real main window over files in Dir, with its data kept in Home. The folders
// are declared before Main, so they are still there while the window is being destroyed.
class BatchWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings outlive a single test, so a flag such as MainSkipPreRenaming set by one
        // test would otherwise change the next.
        Config().SetDefaults();
        // Several tests compare English texts such as "Errors:2", so the language is fixed before
        // the window is built.
        Config().Language = QStringLiteral("en");
        ASSERT_TRUE(Dir.isValid());
        // Has to come before the window is constructed, or the window could start with the data
        // folder used before.
        UseOwnDataFolder();
        Main = std::make_unique<TQorvMain>();
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    }

    void TearDown() override
    {
        // A finished batch leaves its progress window registered as the current one. Dropping it
        // here lets the next test rely on Current() being null until its own batch starts.
        TProgress::SetCurrent(nullptr);
        Main->SetSaveOnDestroy(false);   // the test methods are not for methods.qorv
        Main.reset();
    }

    // Returns full paths in counting order, starting at 1. A count of 2 with the default stem
    // gives f001.txt and f002.txt.
    QStringList MakeFiles(int Count, const QString &Stem = QStringLiteral("f"))
    {
        QStringList paths;
        for (int i = 1; i <= Count; ++i) {
            // Padding to three digits makes name order equal to counting order up to 999, which
            // the checks on first and last names build on.
            const QString path = Dir.filePath(QStringLiteral("%1%2.txt").arg(Stem).arg(i, 3, 10, QChar(u'0')));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::number(i));
            paths << path;
        }
        return paths;
    }

    // Folders are left out and the result is sorted by name, so it can be compared with a literal
    // list.
    QStringList Names() const
    {
        return QDir(Dir.path()).entryList(QDir::Files, QDir::Name);
    }

    // Ownership moves into the window's method list. The returned pointer is for adjusting the
    // method afterwards and must not be used once that list is cleared.
    template <class T> T *AddMethod(std::unique_ptr<T> Method)
    {
        return AddPlainMethod(Main->MethodList(), std::move(Method));
    }

    // Gives bare file names, so a caller puts GetAppPath(apUndoLists) in front to open one. A
    // folder that does not exist yet gives an empty list.
    QStringList UndoFiles() const
    {
        return QDir(GetAppPath(apUndoLists)).entryList({QStringLiteral("*.json")}, QDir::Files);
    }

    // Starts the batch with the confirmation answered by pressing Button.
    void StartBatchPressing(const char *Button, TModalWatcher &Watcher)
    {
        // A handler the test installed earlier is kept and still gets every dialog other than the
        // confirmation, so it has to be set before this call.
        auto previous = Watcher.OnDialog;
        Watcher.OnDialog = [Button, previous](QWidget *Dialog) {
            if (auto *confirm = qobject_cast<TPreRenaming *>(Dialog))
                confirm->findChild<QPushButton *>(QLatin1String(Button))->click();
            else if (previous)
                previous(Dialog);
        };
        // The dialogs are answered while this call is running, so the tests can check the outcome
        // as soon as it returns.
        Main->StartBatch();
    }

    // Settings, undo records and methods.qorv of this test only, so that
    // test processes running side by side never meet.
    void UseOwnDataFolder()
    {
        ASSERT_TRUE(Home.isValid());
        // The data folder is cached once looked up, so the new location counts only after the
        // cache is cleared on the next line.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.path()));
        ClearDataFolderCache();
    }

    QTemporaryDir Home;
    QTemporaryDir Dir;
    std::unique_ptr<TQorvMain> Main;
};

TEST_F(BatchWindow, QuickEditsGiveOneTestRunAfterTheQuietPeriod)
{
    // The files go in before the timed method does, so the preview they cause is not among the
    // counted runs.
    Main->AddFiles(MakeFiles(3));
    QElapsedTimer clock;
    auto *method = AddMethod(std::make_unique<TTimedMethod>());
    method->Clock = &clock;
    auto *edit = Main->findChild<QLineEdit *>(QStringLiteral("edtOutputFolder"));
    ASSERT_TRUE(edit);

    clock.start();
    qint64 lastEdit = 0;
    for (const char key : {'a', 'b', 'c'}) {
        QTest::keyClick(edit, key);
        // Read after the key has been handled, so the gap measured below starts at the last edit
        // and not at the first.
        lastEdit = clock.elapsed();
        // Shorter than the quiet period, so each key has to restart the wait. With keys at about
        // 0, 60 and 120 ms the single run may not come before about 520 ms.
        QTest::qWait(60);
    }
    // Long enough for the delayed run to happen and for an unwanted second one to show up in the
    // count.
    QTest::qWait(900);
    ASSERT_EQ(method->Times.size(), 1);
    EXPECT_GE(method->Times.first() - lastEdit, 400);

    // With Auto test off an edit runs nothing; Refresh runs one test.
    auto *autoTest = Main->findChild<QAbstractButton *>(QStringLiteral("AutoRefresh"));
    ASSERT_TRUE(autoTest);
    autoTest->click();
    // Cleared after the click, so a run caused by switching the option itself would not be
    // counted.
    method->Times.clear();
    QTest::keyClick(edit, 'd');
    QTest::qWait(600);
    EXPECT_TRUE(method->Times.isEmpty());
    // Refresh does not go through the delay: the run is already counted when the call returns.
    Main->mniTestNamesClick();
    EXPECT_EQ(method->Times.size(), 1);
}

TEST_F(BatchWindow, CancelledConfirmationTouchesNoFile)
{
    const QStringList files = MakeFiles(5);
    Main->AddFiles(files);
    auto *method = AddMethod(std::make_unique<TNumberPatternMethod>());
    method->Prefix = QStringLiteral("new_");
    const QStringList before = Names();

    TModalWatcher watcher;
    StartBatchPressing("btnCancel", watcher);

    EXPECT_EQ(Names(), before);
    EXPECT_EQ(Main->CurrentList()->Count(), 5);
    EXPECT_TRUE(UndoFiles().isEmpty());
    EXPECT_EQ(TProgress::Current(), nullptr);
    EXPECT_TRUE(Main->isEnabled());
}

TEST_F(BatchWindow, RealBatchOfHundredsRenamesThemAllAndWritesTheUndoFile)
{
    Main->AddFiles(MakeFiles(300));
    ASSERT_EQ(Main->CurrentList()->Count(), 300);
    auto *method = AddMethod(std::make_unique<TNumberPatternMethod>());
    method->Prefix = QStringLiteral("img_");

    TModalWatcher watcher;
    StartBatchPressing("btnStart", watcher);

    const QStringList names = Names();
    ASSERT_EQ(names.size(), 300);
    // The counter has five digits, so sorting by name keeps the batch order: f001.txt became the
    // first name and f300.txt the last.
    EXPECT_EQ(names.first(), "img_00001.txt");
    EXPECT_EQ(names.last(), "img_00300.txt");
    EXPECT_EQ(Main->CurrentList()->Count(), 0);   // every marked item leaves the list
    EXPECT_TRUE(watcher.Messages.isEmpty());

    const QStringList undo = UndoFiles();
    ASSERT_EQ(undo.size(), 1);
    TUndoList record;
    record.LoadFromFile(GetAppPath(apUndoLists) + undo.first());
    ASSERT_EQ(record.Count(), 300);
    // The record holds full paths in batch order, so entry 0 belongs to the first file added.
    EXPECT_EQ(record.GetItem(0)->OldFilename, Dir.filePath("f001.txt"));
    EXPECT_EQ(record.GetItem(0)->NewFilename, Dir.filePath("img_00001.txt"));

    // Without errors the progress window closed itself and the window is back.
    ASSERT_TRUE(TProgress::Current());
    EXPECT_FALSE(TProgress::Current()->isVisible());
    EXPECT_TRUE(Main->isEnabled());
    EXPECT_FALSE(Main->Running());
}

TEST_F(BatchWindow, ClosingTheProgressWindowStopsTheBatchAfterTheCurrentItem)
{
    Main->AddFiles(MakeFiles(200));
    auto *method = AddMethod(std::make_unique<TNumberPatternMethod>());
    method->Prefix = QStringLiteral("img_");
    // A confirmation dialog would run its own event loop and fire the timer below before any item
    // was renamed, while there is no progress window to close yet.
    Config().MainSkipPreRenaming = true;

    // Runs at the first message pump of the batch, right after its first item.
    QTimer::singleShot(0, Main.get(), [] {
        if (TProgress *progress = TProgress::Current())
            progress->close();
    });
    TModalWatcher watcher;
    Main->StartBatch();

    const QStringList names = Names();
    // The filter matches anywhere in a name. "img_00001.txt" contains no "f", so the two counts do
    // not overlap and add up to 200.
    EXPECT_EQ(names.filter(QStringLiteral("img_")).size(), 1);
    EXPECT_EQ(names.filter(QStringLiteral("f")).size(), 199);
    // The done item left the list; the others stay, still marked.
    ASSERT_EQ(Main->CurrentList()->Count(), 199);
    EXPECT_EQ(Main->CurrentList()->CheckedCount(), 199);
    EXPECT_EQ(Main->CurrentList()->GetItem(0)->Filename(), Dir.filePath("f002.txt"));
    const QStringList undo = UndoFiles();
    ASSERT_EQ(undo.size(), 1);
    TUndoList record;
    record.LoadFromFile(GetAppPath(apUndoLists) + undo.first());
    // A stopped batch still writes its undo record, holding just the one rename that was done.
    EXPECT_EQ(record.Count(), 1);
    EXPECT_TRUE(Main->isEnabled());
    EXPECT_FALSE(Main->Running());
}

TEST_F(BatchWindow, ErrorWindowStopRenamesNothingAndSkipRenamesTheRest)
{
    for (const bool skip : {false, true}) {
        // Both rounds use the same folder path, so the files of the first round are removed and
        // the folder is made again for the second.
        QDir(Dir.path()).removeRecursively();
        QDir().mkpath(Dir.path());
        Main->AddFiles(MakeFiles(3));
        Main->CurrentList()->GetItem(2)->SetChecked(false);
        Main->MethodList()->Clear();
        AddMethod(std::make_unique<TNumberPatternMethod>())->Prefix = QStringLiteral("img_");
        auto codes = std::make_unique<TCodeMethod>();
        // One failing item is marked (f002) and one is not (f003), which separates what the error
        // window lists from what the batch works on.
        codes->Names = {QStringLiteral("f002.txt"), QStringLiteral("f003.txt")};
        AddMethod(std::move(codes));

        // Stays -1 if the error window never opens, so a missing window cannot pass for an empty
        // one.
        int rows = -1;
        QString errorsPanel;
        TModalWatcher watcher;
        watcher.OnDialog = [&](QWidget *Dialog) {
            if (auto *errors = qobject_cast<TProgressError *>(Dialog)) {
                rows = errors->ListView1->topLevelItemCount();
                errorsPanel = errors->StatusBar1[1]->text();
                (skip ? errors->btnSkip : errors->btnStop)->click();
            }
        };
        StartBatchPressing("btnStart", watcher);

        // The unmarked failing item is listed too.
        EXPECT_EQ(rows, 2) << skip;
        EXPECT_EQ(errorsPanel, "Errors:2") << skip;
        EXPECT_FALSE(Main->Running()) << skip;
        if (!skip) {
            EXPECT_TRUE(Main->isEnabled());
            EXPECT_EQ(Names(), QStringList({"f001.txt", "f002.txt", "f003.txt"}));
            EXPECT_EQ(TProgress::Current(), nullptr);
            EXPECT_EQ(Main->CurrentList()->Count(), 3);
        } else {
            // f001 is renamed, f002 is skipped for its error and f003 keeps its name because it is
            // unmarked.
            EXPECT_EQ(Names(), QStringList({"f002.txt", "f003.txt", "img_00001.txt"}));
            // A batch with an error keeps its result on screen.
            ASSERT_TRUE(TProgress::Current());
            EXPECT_TRUE(TProgress::Current()->isVisible());
            // The batch counts marked items only, so f002 is its single error although the error
            // window listed two.
            EXPECT_EQ(TProgress::Current()->lblErrorsFoundValue->text(), "1");
            EXPECT_FALSE(Main->isEnabled());   // until the result is closed
            TProgress::Current()->btnOKClick();
            EXPECT_TRUE(Main->isEnabled());
            EXPECT_EQ(Main->CurrentList()->Count(), 1);   // the unmarked item stays
        }
        TProgress::SetCurrent(nullptr);
        Main->MethodList()->Clear();
        // The next round adds the same paths again and expects three items, so the list has to be
        // empty by then.
        while (Main->CurrentList()->Count() > 0)
            Main->CurrentList()->Delete(Main->CurrentList()->GetItem(0));
    }
}

TEST_F(BatchWindow, AnsweringNoToTheExtensionQuestionRenamesNothing)
{
    Main->AddFiles(MakeFiles(2));
    // Only f001.txt is in the map and changes its extension. Refusing must leave the whole batch
    // undone, not just that item.
    AddMethod(std::make_unique<TMapNameMethod>(QHash<QString, QString>{{"f001.txt", "f001.jpg"}}));
    Config().MainSkipPreRenaming = true;

    TModalWatcher watcher(QMessageBox::No);
    Main->StartBatch();

    ASSERT_EQ(watcher.Messages.size(), 1);
    EXPECT_TRUE(watcher.Messages.first().startsWith("The extension will be changed"));
    EXPECT_EQ(Names(), QStringList({"f001.txt", "f002.txt"}));
    EXPECT_EQ(TProgress::Current(), nullptr);
    EXPECT_TRUE(Main->isEnabled());
    EXPECT_EQ(Main->CurrentList()->Count(), 2);
}

TEST_F(BatchWindow, DuringARealBatchRunsAreRefusedAndSentPathsWait)
{
    Main->AddFiles(MakeFiles(3));
    const QStringList late = MakeFiles(1, QStringLiteral("late"));
    auto *method = AddMethod(std::make_unique<TTimedMethod>());
    method->NewNames = {{"f001.txt", "g001.txt"}};
    Config().MainSkipPreRenaming = true;
    // Adding the method may already have run a preview, so counting starts from here.
    method->Times.clear();

    bool wasDisabled = false;
    // A zero timer fires when the batch first pumps messages, which puts this code in the middle
    // of the running batch.
    QTimer::singleShot(0, Main.get(), [&] {
        wasDisabled = !Main->isEnabled();
        Main->RunBatch(true);           // nested: dropped
        Main->AddPaths(late, {});       // from outside: kept for later
    });
    Main->StartBatch();
    EXPECT_TRUE(wasDisabled);
    // A nested run that was not refused would have applied the method a second time.
    EXPECT_EQ(method->Times.size(), 1);
    EXPECT_TRUE(Names().contains("g001.txt"));

    // The waiting paths are added from the event loop after the batch. The three batch items have
    // left the list by then, so the late file is the only one in it.
    QTest::qWait(50);
    ASSERT_EQ(Main->CurrentList()->Count(), 1);
    EXPECT_EQ(Main->CurrentList()->GetItem(0)->Filename(), late.first());
}

TEST_F(BatchWindow, MethodSetFileLoadsIntoTheWindowAndABadOneChangesNothing)
{
    Main->AddFiles(MakeFiles(2));
    const QString out = Dir.filePath("out");
    const QString set = Dir.filePath("move.qorv");
    {
        // The inner scope closes the file, so its content is written out before the window reads
        // it.
        QFile file(set);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"type": "preset", "batchmode": "move", "outputfolder": "%1",
            "namecollision.rule": "append_number", "namecollision.separator": "-",
            "methods": [{"methodname": "newname", "active": true, "mask": "x_<name>", "applyto": "name"}]})")
                       .arg(out)
                       .toUtf8());
    }
    Main->LoadMethodSetFile(set);
    ASSERT_EQ(Main->MethodCount(), 1);
    EXPECT_EQ(Main->BatchMode(), bmMove);
    EXPECT_EQ(Main->findChild<QLineEdit *>(QStringLiteral("edtOutputFolder"))->text(), out);
    auto *rule = Main->findChild<QComboBox *>(QStringLiteral("mnNameCollisionRule"));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->currentIndex(), 2);   // append_number

    Main->mniTestNamesClick();
    const TRenInfo *first = Main->CurrentList()->GetItem(0);
    // The mask applies to the name alone: "f001" becomes "x_f001", the extension stays, and the
    // folder comes from the loaded set.
    EXPECT_EQ(first->GetNewFullPath(), out + "/x_f001.txt");
    EXPECT_EQ(first->ErrorCode(), 100);

    const QString bad = Dir.filePath("bad.qorv");
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"methods\": [{\"methodname\": \"nosuchmethod\"}]}");
    }
    // The bad set has an unknown method and no batch mode, so a load that replaced things before
    // checking them would show in the method count or the mode.
    EXPECT_THROW(Main->LoadMethodSetFile(bad), ENimbrelException);
    EXPECT_EQ(Main->MethodCount(), 1);
    EXPECT_EQ(Main->BatchMode(), bmMove);
}

TEST_F(BatchWindow, AFailingPreviewLeavesTheWindowUsable)
{
    // Added before the files, so the preview that AddFiles starts is the one that throws.
    AddMethod(std::make_unique<TThrowingMethod>());
    EXPECT_THROW(Main->AddFiles(MakeFiles(2)), std::runtime_error);
    EXPECT_FALSE(Main->Running());
    EXPECT_EQ(Main->CurrentList()->Count(), 2);
    // The table model has to agree with the list even though the exception cut the update short.
    EXPECT_EQ(Main->ItemsHelper()->Model()->rowCount(), 2);

    Main->MethodList()->Clear();
    auto *method = AddMethod(std::make_unique<TTimedMethod>());
    // A running flag left set by the exception would make this run be refused and the count stay
    // 0.
    Main->mniTestNamesClick();
    EXPECT_EQ(method->Times.size(), 1);
}

} // namespace
