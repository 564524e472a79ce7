// Covers MainU, MainU_Preview, BatchRunnerGui, ProgressErrorU, NotYetAvailable and WaitForOtherCopyU: the main window
// as a new user meets it (row colours, status bar, error window, unbuilt commands, questions at start, sizes, the
// clearsettings wait).

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "platform/LockFile.h"
#include "support/ModalWatcher.h"
#include "support/PlainMethods.h"
#include "tests/support/TestMethods.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/helpers/column.h"
#include "ui/main/AddFolderChoiceU.h"
#include "ui/main/ItemsListHelper.h"
#include "ui/main/MainU.h"
#include "ui/main/NotYetAvailable.h"
#include "ui/main/PreRenamingU.h"
#include "ui/main/ProgressErrorU.h"
#include "ui/main/ProgressU.h"
#include "ui/main/WaitForOtherCopyU.h"
#include "tests/support/WindowSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

// Lets a failed comparison show the text in quotes. googletest finds the function through the
// namespace of QString, the global one, so it cannot move into the unnamed namespace below.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// Counts the paints of a widget.
class TPaintCounter : public QObject
{
public:
    int Count = 0;
    // Returning false passes the event on, so the watched widget still paints itself and the count
    // does not disturb what is measured.
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

// Holds one main window at a time in Main, with its settings in Home and the files to rename in
// Dir. A test opens the window itself, since some have to set things up before it is shown.
class MainWindowUse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid() && Dir.isValid());
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        OldRuntime = qgetenv("XDG_RUNTIME_DIR");
        UseFreshWindowSettings(Home.filePath("config"), Home.filePath("runtime"));
    }
    void TearDown() override
    {
        // Cleared before the window goes, so no progress object is left as the current one for the
        // next test.
        TProgress::SetCurrent(nullptr);
        if (Main) {
            // The window is closed without saving and while the environment still points at the
            // temporary folders. Only after that may the variables be put back.
            Main->SetSaveOnDestroy(false);
            Main.reset();
        }
        qputenv("XDG_CONFIG_HOME", OldConfig);
        qputenv("XDG_RUNTIME_DIR", OldRuntime);
        ClearDataFolderCache();
    }

    void Open(const QStringList &Params = {})
    {
        // Parameters given here are taken as the program's start arguments; they are handled after
        // the window is shown.
        Main = std::make_unique<TQorvMain>(Params);
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    }

    // Names run f001.txt, f002.txt and so on, filled with zeros to three digits. The file with
    // number n is therefore row n-1 of a list that starts empty.
    QStringList MakeFiles(int Count, const QString &Folder = QString())
    {
        const QString Where = Folder.isEmpty() ? Dir.path() : Folder;
        QDir().mkpath(Where);
        QStringList Paths;
        for (int I = 1; I <= Count; ++I) {
            const QString P = Where + QStringLiteral("/f%1.txt").arg(I, 3, 10, QChar(u'0'));
            QFile F(P);
            EXPECT_TRUE(F.open(QIODevice::WriteOnly));
            F.write("x");
            Paths << P;
        }
        return Paths;
    }

    // The files in Names get an error from this method. The list takes ownership, and the returned
    // pointer lets a test change Names between two runs; it is valid only while the method stays
    // in the list.
    TCodeMethod *AddFailing(const QStringList &Names)
    {
        auto M = std::make_unique<TCodeMethod>();
        M->Names = Names;
        return AddPlainMethod(Main->MethodList(), std::move(M));
    }

    QString Label(const char *Name) const
    {
        auto *L = Main->findChild<QLabel *>(QLatin1String(Name));
        // A label that is not found gives a readable text, so the comparison fails with its name
        // and does not crash on a null pointer.
        return L ? L->text() : QStringLiteral("<missing %1>").arg(QLatin1String(Name));
    }

    // Starts the real batch; the confirmation is answered with Start.
    void StartBatch(TModalWatcher &Watcher)
    {
        // Copied first, because the new handler replaces the one it has to pass other dialogs to.
        // The wrapper stays in the watcher after the batch.
        auto Previous = Watcher.OnDialog;
        Watcher.OnDialog = [Previous](QWidget *Dialog) {
            if (auto *Confirm = qobject_cast<TPreRenaming *>(Dialog))
                Confirm->findChild<QPushButton *>(QStringLiteral("btnStart"))->click();
            else if (Previous)
                Previous(Dialog);
        };
        Main->StartBatch();
    }

    QTemporaryDir Home, Dir;
    QByteArray OldConfig, OldRuntime;
    // Declared after the temporary folders, so it would be destroyed before them even if TearDown
    // had not already let it go.
    std::unique_ptr<TQorvMain> Main;
};

}  // namespace

// 1. A status change recolours the whole row, not only the result columns.
TEST_F(MainWindowUse, AStatusChangeRepaintsEveryColumnOfTheRow)
{
    Open();
    Main->AddFiles(MakeFiles(3));
    // f002.txt is the second of three files, so row 1 is the one that fails.
    TCodeMethod *Failing = AddFailing({QStringLiteral("f002.txt")});
    Main->RunBatch(true);
    TItemsModel *Model = Main->ItemsHelper()->Model();
    // The model has one section before the configured columns, hence the added 1. The next line
    // rules out section 0, which no configured column can have.
    const int PathColumn = Main->CurrentColumns().IndexOfKind(ckPath) + 1;
    ASSERT_GT(PathColumn, 0);
    EXPECT_EQ(Model->index(1, PathColumn).data(Qt::ForegroundRole).value<QColor>(), TAppGuiHelper::Colors().Error);

    // Red to ok and back: both directions must reach the Path cell of row 1.
    for (const QStringList &Names : {QStringList(), QStringList {QStringLiteral("f002.txt")}}) {
        Failing->Names = Names;
        // Set up after the first run, so only the signals of the next run are counted.
        QSignalSpy Spy(Model, &QAbstractItemModel::dataChanged);
        Main->RunBatch(true);
        bool Covered = false;
        for (const QList<QVariant> &Args : Spy) {
            const QModelIndex From = Args.at(0).toModelIndex(), To = Args.at(1).toModelIndex();
            // One signal has to span both row 1 and the Path column. A range that begins to the
            // right of Path updates the result columns only and leaves Covered false.
            Covered |= From.row() <= 1 && To.row() >= 1 && From.column() <= PathColumn && To.column() >= PathColumn;
        }
        EXPECT_TRUE(Covered) << Names.size();
        const QColor Now = Model->index(1, PathColumn).data(Qt::ForegroundRole).value<QColor>();
        // Both sides are compared as truth values: the error colour has to be there when the list
        // of failing names is filled and gone when it is empty.
        EXPECT_EQ(Now == TAppGuiHelper::Colors().Error, !Names.isEmpty());
    }
}

// 2. The status bar after a stopped batch and after "Clear".
TEST_F(MainWindowUse, StatusBarTellsTheTruthAfterAStopAndOnAnEmptyList)
{
    Open();
    const QStringList Files = MakeFiles(4);
    Main->AddFiles(Files);
    // All four files fail, so the count after the stop can be told from a count of the items tried
    // so far.
    AddFailing({"f001.txt", "f002.txt", "f003.txt", "f004.txt"});
    TModalWatcher Watcher;
    // Clicks Stop when the error window opens. Set before StartBatch, which keeps this handler and
    // passes it each dialog but the confirmation.
    Watcher.OnDialog = [](QWidget *Dialog) {
        if (auto *Errors = qobject_cast<TProgressError *>(Dialog))
            Errors->btnStop->click();
    };
    StartBatch(Watcher);
    ASSERT_FALSE(Main->Running());
    EXPECT_EQ(Label("lblStatusItemCount").trimmed(), "4 Items");
    // The batch was stopped, yet all four errors are still counted, and the status agrees with
    // them.
    EXPECT_EQ(Label("lblStatusErrors"), "4 Errors");
    EXPECT_EQ(Label("lblStatusStatus"), "Status: Got Errors");

    Main->findChild<QToolButton *>("mniClear")->click();
    ASSERT_EQ(Main->CurrentList()->Count(), 0);
    // Clearing the list has to reset all three labels; an error count left from the old items
    // would contradict the empty list.
    EXPECT_EQ(Label("lblStatusItemCount").trimmed(), "0 Items");
    EXPECT_EQ(Label("lblStatusErrors"), "0 Errors");
    EXPECT_EQ(Label("lblStatusStatus"), "Status: OK");
}

// 3. The error window shows names, with the folder in its own column.
TEST_F(MainWindowUse, ErrorWindowShowsFileNamesWithTheFolderBeside)
{
    Open();
    // Much longer than the file names, so a first column that held whole paths would show in the
    // compared texts.
    const QString Deep = Dir.filePath("holiday/summer of the long drive through the mountains");
    Main->AddFiles(MakeFiles(2, Deep));
    AddFailing({"f001.txt", "f002.txt"});
    QStringList Names, Folders, Tips;
    QList<int> Widths, Needed;
    int Columns = 0;
    TModalWatcher Watcher;
    // Everything is copied out while the dialog is open, since its rows can no longer be read
    // after the batch ends. The click on Stop comes last for the same reason.
    Watcher.OnDialog = [&](QWidget *Dialog) {
        auto *Errors = qobject_cast<TProgressError *>(Dialog);
        if (!Errors)
            return;
        QTreeWidget *List = Errors->ListView1;
        Columns = List->columnCount();
        for (int I = 0; I < List->topLevelItemCount(); ++I) {
            QTreeWidgetItem *Row = List->topLevelItem(I);
            Names << Row->text(0);
            Folders << Row->text(2);
            Tips << Row->toolTip(0);
        }
        // Only the first two columns have to show their text in full. The folder in the third may
        // be cut off, and the tool tip of the name gives the whole path.
        for (int C = 0; C < 2; ++C) {
            Widths << List->columnWidth(C);
            Needed << List->fontMetrics().horizontalAdvance(List->topLevelItem(0)->text(C));
        }
        Errors->btnStop->click();
    };
    StartBatch(Watcher);
    EXPECT_EQ(Columns, 3);
    EXPECT_EQ(Names, QStringList({"f001.txt", "f002.txt"}));
    EXPECT_EQ(Folders, QStringList({Deep, Deep}));
    EXPECT_EQ(Tips.value(0), Deep + "/f001.txt");
    // Guards the loop below: if the error window never opened, the lists are empty and must not be
    // indexed.
    ASSERT_EQ(Widths.size(), 2);
    for (int C = 0; C < 2; ++C)
        EXPECT_GE(Widths[C], Needed[C]) << C;
}

// 4. Every command has its window now: nothing is left disabled waiting for one,
// and a run that finds GPS tags leaves the tool buttons as they were.
TEST_F(MainWindowUse, EveryCommandOpensItsWindow)
{
    Open();
    EXPECT_TRUE(TNotYetAvailable::Names().isEmpty());
    Main->AddFiles(MakeFiles(1));
    auto Gps = std::make_unique<TMapNameMethod>();
    // A tag that needs GPS data, so the run passes through the case that could change the state of
    // the tool buttons.
    Gps->TagText = QStringLiteral("<gps:latitude>");
    AddPlainMethod(Main->MethodList(), std::move(Gps));
    Main->RunBatch(true);
    for (const char *Name : {"mniAddFiles", "mniAddFolders", "mniLoadList", "mniClear", "AutoRefresh", "mniImport",
             "mniExport", "mniSettings", "mniColumns", "mniJSConsole", "mniMetadata", "mniCommandLine", "mniGPSValues",
             "btnLeftPanelItemDetails", "btnLeftPanelFolders", "btnLeftPanelPreview"})
        EXPECT_TRUE(Main->findChild<QToolButton *>(Name)->isEnabled()) << Name;
}

// 5. Questions at start come over the drawn main window.
TEST_F(MainWindowUse, QuestionsAtStartAppearOverTheDrawnWindow)
{
    const QString Folder = Dir.filePath("album");
    const QStringList Files = MakeFiles(2, Folder);
    struct TCase
    {
        const char *What;
        QStringList Params;
        int ListLimit;
    };
    // The first case passes one folder with a high limit, the second two files with a limit of 1,
    // which two items exceed. Each leads to a different question.
    for (const TCase &Case : {TCase {"folder question", {Folder}, 50000}, TCase {"list limit", Files, 1}}) {
        Main = std::make_unique<TQorvMain>(Case.Params);
        // Set after the window is built but before it is shown, in time for the parameters, which
        // are handled only after the first drawing.
        Config().MainListLimit = Case.ListLimit;
        TPaintCounter Paints;
        // Installed before the window is shown, so that the first paint is counted too.
        Main->findChild<QLabel *>("lblStatusItemCount")->installEventFilter(&Paints);
        // Minus 1 stands for no question yet. Zero has to stay a possible result, as it would mean
        // a question over a window not yet drawn.
        int PaintsAtQuestion = -1;
        bool ExposedAtQuestion = false;
        QString Kind;
        // Notes the state when the first question is up, then answers it.
        QTimer Poll;
        QObject::connect(&Poll, &QTimer::timeout, [&] {
            QWidget *Modal = QApplication::activeModalWidget();
            // Only the first modal window is recorded; later ticks must not overwrite the count
            // with one taken after the question.
            if (!Modal || PaintsAtQuestion >= 0)
                return;
            PaintsAtQuestion = Paints.Count;
            ExposedAtQuestion = Main->windowHandle() && Main->windowHandle()->isExposed();
            Kind = QString::fromLatin1(Modal->metaObject()->className());
            if (auto *Dialog = qobject_cast<QDialog *>(Modal))
                QTimer::singleShot(0, Dialog, &QDialog::reject);
        });
        // A short interval, so the state is noted almost as soon as the question opens and few
        // later paints can slip into the count.
        Poll.start(1);
        Main->show();
        QTRY_VERIFY_WITH_TIMEOUT(PaintsAtQuestion >= 0, 5000);
        EXPECT_TRUE(ExposedAtQuestion) << Case.What;
        // An exposed window may still be blank, so the paint count is checked as well: at least
        // one paint must have come before the question.
        EXPECT_GT(PaintsAtQuestion, 0) << Case.What << " " << Kind.toStdString();
        // Gives the rejected dialog time to finish before the window it lies over is destroyed.
        QTest::qWait(50);
        Main->SetSaveOnDestroy(false);
        Main.reset();
    }
}

// 6. Caption, getting-started panel, collision-rule box, New Path column, command bar.
TEST_F(MainWindowUse, WhatANewUserSeesFitsAndFollowsTheClicks)
{
    Open();
    // A fixed size, so that the width checks below do not depend on the screen or on a stored
    // window size.
    Main->resize(1280, 800);
    QTest::qWait(20);
    const QStringList Version = QString::fromLatin1(NIMBREL_VERSION).split(u'.');
    EXPECT_EQ(Main->windowTitle(), QStringLiteral("Nimbrel %1.%2").arg(Version.value(0), Version.value(1)));

    auto *Help = Main->findChild<QWidget *>("pnlHelpGettingStarted");
    ASSERT_TRUE(Help->isVisible());
    Main->findChild<QCheckBox *>("chkHelpGettingStartedFilesSkip")->click();
    EXPECT_FALSE(Help->isVisible());
    // The click has to reach the configuration too, or the panel would be back at the next start.
    EXPECT_FALSE(Config().MainHelpGettingStarted);

    auto *Rule = Main->findChild<QComboBox *>("mnNameCollisionRule");
    int Longest = 0;
    for (int I = 0; I < Rule->count(); ++I)
        Longest = qMax(Longest, Rule->fontMetrics().horizontalAdvance(Rule->itemText(I)));
    // Measured over all entries and not just the current one, so the box is wide enough whichever
    // rule is chosen.
    EXPECT_GE(Rule->width(), Longest + 16);

    auto *Scroll = Main->findChild<QScrollArea *>("pnlListMenuScroll");
    EXPECT_FALSE(Scroll->horizontalScrollBar()->isVisible());
    // The hidden scroll bar alone could mean that scrolling is turned off, so the content's
    // smallest width is compared with the visible width as well.
    EXPECT_LE(Scroll->widget()->minimumSizeHint().width(), Scroll->viewport()->width());

    // Every column set of the move mode shows New Path inside the grid.
    Main->CurrentColumns().AssignDefault(false);
    Main->ItemsHelper()->RebuildColumns();
    auto *Mode = Main->findChild<QComboBox *>("cbBatchMode");
    for (const int Index : {1, 0, 1}) {  // through rename, which drops the column
        Mode->setCurrentIndex(Index);
        Main->cbBatchModeSelect(Index);
    }
    QTableView *Grid = Main->ItemsGrid();
    const int NewPath = Main->CurrentColumns().IndexOfKind(ckNewPath) + 1;
    ASSERT_GT(NewPath, 0);
    QHeaderView *Header = Grid->horizontalHeader();
    // The right edge of the column, measured from the left of the visible area, must not pass its
    // width. A column starting at 700 and 200 wide needs at least 900.
    EXPECT_LE(Header->sectionViewportPosition(NewPath) + Header->sectionSize(NewPath), Grid->viewport()->width());
}

// 7. clearsettings waits for the other copy in a window that can cancel.
TEST_F(MainWindowUse, WaitingForTheOtherCopyIsShownAndCanBeCancelled)
{
    const QString Name = QStringLiteral("QorvBatchDiredovTest");
    EXPECT_EQ(TWaitForOtherCopy::Wait(Name, 30000), TWaitForOtherCopy::woFree);  // nobody holds it: no window

    // Stands for another running copy: the wait cannot end with woFree while this object holds its
    // shared lock.
    auto Other = std::make_unique<TLockFile>(Name);
    ASSERT_TRUE(Other->LockShared());
    QString Message;
    bool CancelShown = false;
    // Fires inside the waiting window's own event loop, as Wait does not return before it is
    // closed. The text is copied before the click, while the window still exists.
    QTimer::singleShot(300, [&] {
        auto *W = qobject_cast<TWaitForOtherCopy *>(QApplication::activeModalWidget());
        if (!W)
            return;
        Message = W->lblMessage->text();
        CancelShown = W->btnCancel->isVisible();
        W->btnCancel->click();
    });
    QElapsedTimer Clock;
    Clock.start();
    EXPECT_EQ(TWaitForOtherCopy::Wait(Name, 30000), TWaitForOtherCopy::woCancelled);
    // Far below the limit of 30000 ms, so the wait was ended by the button and not by running out
    // of time.
    EXPECT_LT(Clock.elapsed(), 10000);
    EXPECT_TRUE(Message.contains("other copy")) << Message.toStdString();
    EXPECT_TRUE(CancelShown);

    // The window closes by itself when the other copy ends.
    QTimer::singleShot(300, [&] { Other.reset(); });
    // Destroying the lock object after 300 ms frees the name, and Wait then returns woFree without
    // a click.
    EXPECT_EQ(TWaitForOtherCopy::Wait(Name, 30000), TWaitForOtherCopy::woFree);
}
