/*
 * Drives the real main window through its widgets and public methods, with settings, method list
 * and socket kept in a temporary folder made for the test. Closing a window is part of what is
 * tested: its destructor writes the settings and the method list unless told not to, so several
 * tests put a window in an inner block and look at the files, or at a second window, afterwards.
 * Start parameters and stored lists are handled once the window is shown, so those tests wait on
 * the event loop. A message box blocks its caller, so its answer has to be arranged before the
 * step that raises it.
 */
#include "ui/main/MainU.h"

#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/Batchmethod_Replace.h"
#include "engine/MethodList.h"
#include "ui/dialogs/MethodFrameReplaceU.h"
#include "ui/dialogs/MethodHeaderFrameU.h"
#include "ui/dialogs/MethodUI.h"
#include "ui/main/ItemsListHelper.h"
#include "ui/main/LocalReceiver.h"
#include "ui/helpers/column.h"
#include "tests/support/WindowSettings.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Redirects the XDG folders in SetUp and puts them back in TearDown, so a test reads and writes no
// settings of the person running it. Root has to outlive each window, because closing one writes
// below it.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        // Taken before UseFreshWindowSettings changes the environment; afterwards the former
        // values could not be found again.
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        OldRuntime = qgetenv("XDG_RUNTIME_DIR");
        UseFreshWindowSettings(Root.filePath("config"), Root.filePath("runtime"));
        QDir().mkpath(Root.filePath("files"));
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", OldConfig);
        qputenv("XDG_RUNTIME_DIR", OldRuntime);
        // Comes after the variables are restored, so that the next folder lookup starts from them
        // and not from a path in the temporary folder.
        ClearDataFolderCache();
    }
    // Returns the full path of a small file in the "files" folder. The file is closed, and its
    // bytes written out, when F leaves the function. EXPECT is used because an ASSERT can only
    // stand in a function that returns nothing.
    QString MakeFile(const QString &Name)
    {
        const QString P = Root.filePath("files/" + Name);
        QFile F(P);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("data");
        return P;
    }
    static QStringList Captions(TQorvMain &W)
    {
        QStringList C;
        // Starts at section 1, as section 0 is not one of the configured columns. The same shift
        // holds elsewhere: entry 2 of a column set is section 3 of the header.
        QAbstractItemModel *M = W.ItemsGrid()->model();
        for (int I = 1; I < M->columnCount(); ++I)
            C << M->headerData(I, Qt::Horizontal).toString();
        return C;
    }
    static void Show(TQorvMain &W)
    {
        W.show();
        // Waits until the window is really on screen, since visibility checks and work done after
        // the first drawing depend on it. A failed ASSERT here leaves this helper only, not the
        // calling test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    }
    // Answers the next modal box and keeps its text.
    void AnswerNextBox()
    {
        // The timer fires only when an event loop runs, which is the box's own loop once it is
        // open. So call this before the step that raises the box; called after it, the step would
        // never return.
        QTimer::singleShot(0, [this] { Poll(); });
    }
    void Poll()
    {
        // Other modal windows are left alone and the search goes on. One call answers one box, so
        // a test that expects two has to arm it twice.
        if (auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            BoxTexts << Box->text();
            Box->accept();
            return;
        }
        // Looks again after 20 ms for as long as no box is up. Arm it only where a box is bound to
        // come.
        QTimer::singleShot(20, [this] { Poll(); });
    }

    QTemporaryDir Root;
    QByteArray OldConfig, OldRuntime;
    QStringList BoxTexts;
};

} // namespace

TEST_F(MainWindow, ColumnsAndOutputFolderFollowTheBatchMode)
{
    TQorvMain W;
    Show(W);
    auto *Mode = W.findChild<QComboBox *>("cbBatchMode");
    auto *Output = W.findChild<QLineEdit *>("edtOutputFolder");
    ASSERT_TRUE(Mode && Output);
    // The program title with its version ("Nimbrel 4.13" for version 4.13.0).
    const QStringList Version = QString::fromLatin1(NIMBREL_VERSION).split(u'.');
    EXPECT_EQ(W.windowTitle(), QStringLiteral("Nimbrel %1.%2").arg(Version.value(0), Version.value(1)));
    EXPECT_EQ(Captions(W), (QStringList{"Filename", "New Filename", "Path", "Error"}));
    EXPECT_FALSE(Output->isVisible());

    Mode->setCurrentIndex(1);
    // The handler is called by hand after the index is set, so the test does not depend on which
    // signal of the combo box leads to it.
    W.cbBatchModeSelect(1);
    EXPECT_EQ(W.BatchMode(), bmMove);
    EXPECT_EQ(Captions(W), (QStringList {"Filename", "New Filename", "Path", "New Path", "Error"}));
    EXPECT_TRUE(Output->isVisible());
    EXPECT_EQ(W.findChild<QPushButton *>("btnFolderMode")->text(), QStringLiteral("Move Folders"));

    // The folder set gets its own "New Path" when the mode changes.
    ASSERT_TRUE(W.SetMode(false));
    EXPECT_TRUE(Captions(W).contains(QStringLiteral("New Path")));
    // Back to files before copy is tried, because the refused step below has to be the change from
    // files to folders.
    ASSERT_TRUE(W.SetMode(true));

    Mode->setCurrentIndex(0);
    W.cbBatchModeSelect(0);
    EXPECT_EQ(Captions(W), (QStringList{"Filename", "New Filename", "Path", "Error"}));
    EXPECT_FALSE(Output->isVisible());

    // Copy cannot be used with folders, either way round.
    Mode->setCurrentIndex(2);
    W.cbBatchModeSelect(2);
    EXPECT_EQ(W.BatchMode(), bmCopy);
    // Has to stand before SetMode, which does not return until its box is answered. The refusal
    // shows in two ways: the result is false and the window is still in file mode.
    AnswerNextBox();
    EXPECT_FALSE(W.SetMode(false));
    EXPECT_TRUE(W.FileMode());
    ASSERT_EQ(BoxTexts.size(), 1);
    EXPECT_EQ(BoxTexts[0], QStringLiteral("The selected batch mode is not supported for use with folders."));
}

TEST_F(MainWindow, SettingsSurviveACloseAndAReopen)
{
    {
        // The inner block matters: the settings are written when this window is destroyed at its
        // end, and the checks below read that file.
        TQorvMain W;
        Show(W);
        W.resize(900, 500);
        W.move(30, 40);
        ASSERT_TRUE(W.SetMode(false));
        W.ItemsGrid()->horizontalHeader()->resizeSection(3, 333);
        // Lets the pending resize and move events be handled, so the window closes with the values
        // just set.
        QApplication::processEvents();
    }
    ASSERT_TRUE(QFileInfo::exists(GetAppPath(apConfigJson)));
    Config().SetDefaults();   // what follows comes from the file
    LoadConfigColumns();
    // The closed window was in folder mode, yet the flag is false here. The folder mode of the
    // second window therefore cannot be a leftover in memory.
    ASSERT_FALSE(Config().MainFolderMode);

    TQorvMain W;
    Show(W);
    EXPECT_FALSE(W.FileMode());
    EXPECT_EQ(W.size(), QSize(900, 500));
    EXPECT_EQ(W.pos(), QPoint(30, 40));
    // The width is checked in the stored column set and in the visible header. They are the same
    // column: entry 2 of the set is section 3 of the grid.
    EXPECT_EQ(ConfigColumns(true).Get(2)->Width(), 333);
    EXPECT_EQ(W.ItemsGrid()->horizontalHeader()->sectionSize(3), 333);
}

TEST_F(MainWindow, BatchOptionsSurviveThroughTheStoredMethodList)
{
    {
        TQorvMain W;
        Show(W);
        auto *Mode = W.findChild<QComboBox *>("cbBatchMode");
        Mode->setCurrentIndex(1);
        W.cbBatchModeSelect(1);
        // The tag has to come back as typed; a stored path with the tag already replaced would
        // fail the last check.
        W.findChild<QLineEdit *>("edtOutputFolder")->setText(QStringLiteral("/tmp/out/<Ext>"));
    }
    // The batch mode and output folder are looked for in the method list file, so this file must
    // exist before the second window is opened.
    ASSERT_TRUE(QFileInfo::exists(GetAppPath(apMethodsQorv)));
    TQorvMain W;
    Show(W);
    EXPECT_EQ(W.BatchMode(), bmMove);
    EXPECT_EQ(W.findChild<QLineEdit *>("edtOutputFolder")->text(), QStringLiteral("/tmp/out/<Ext>"));
}

TEST_F(MainWindow, AStoredMethodListThatCannotBeReadIsNotWrittenOver)
{
    // Cut off in the middle of the array, so no JSON reader can accept it.
    const QByteArray Bad = "{\"type\": \"preset\", \"methods\": [ broken";
    {
        QFile F(GetAppPath(apMethodsQorv));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bad);
    }
    {
        TQorvMain W;
        // Armed between construction and showing, as the list is read and the error raised only
        // after that.
        AnswerNextBox();
        Show(W);
        // The box comes from the event loop some time after the window is exposed, so the count is
        // retried and not read once.
        QTRY_COMPARE(BoxTexts.size(), 1);
        EXPECT_TRUE(BoxTexts[0].startsWith("Error\n\n"));
    }
    QFile F(GetAppPath(apMethodsQorv));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    // The window above closed with saving left on, so equal bytes prove that it held back from
    // replacing a list it could not read.
    EXPECT_EQ(F.readAll(), Bad);
}

TEST_F(MainWindow, AppliedSettingsComeFromTheFile)
{
    TQorvMain W;
    Show(W);
    // The starting values are the opposite of those set below, so each later check shows a real
    // change.
    EXPECT_FALSE(W.ItemsGrid()->showGrid());
    EXPECT_TRUE(W.findChild<QWidget *>("pnlHelpGettingStarted")->isVisible());
    Config().MainListGrid = true;
    Config().MainListStripes = true;
    Config().MainHelpGettingStarted = false;
    // The file now holds true for the grid while memory is about to hold false. A visible grid at
    // the end can then only have come from the file.
    Config().Save();
    Config().MainListGrid = false;   // ApplySettings reads the file again
    W.ApplySettings();
    EXPECT_TRUE(W.ItemsGrid()->showGrid());
    EXPECT_TRUE(W.ItemsGrid()->alternatingRowColors());
    EXPECT_FALSE(W.findChild<QWidget *>("pnlHelpGettingStarted")->isVisible());
}

TEST_F(MainWindow, AClosingWindowAskedToSaveNothingLeavesNoSettings)
{
    {
        TQorvMain W;
        Show(W);
        // The folder starts fresh, so finding neither file afterwards shows that this close wrote
        // nothing, not even defaults.
        W.SetSaveOnDestroy(false);
    }
    EXPECT_FALSE(QFileInfo::exists(GetAppPath(apConfigJson)));
    EXPECT_FALSE(QFileInfo::exists(GetAppPath(apMethodsQorv)));
}

TEST_F(MainWindow, APathSentThroughTheSocketAppearsInTheList)
{
    const QString File = MakeFile("sent.txt");
    TQorvMain W;
    Show(W);
    ASSERT_TRUE(W.Receiver()->IsListening());
    // The socket lies in the redirected runtime folder, so a copy of the program already running
    // on the desktop is not reached by the test.
    EXPECT_EQ(W.Receiver()->SocketPath(), Root.filePath("runtime/TQorvMain"));
    // Two paths are sent and only one exists. The list ends with one item, so the missing path is
    // dropped without holding up the other.
    ASSERT_TRUE(TLocalReceiver::Send({File, Root.filePath("files/missing.txt")}));
    QTRY_COMPARE(W.FileList()->Count(), 1);
    EXPECT_EQ(W.FileList()->GetItem(0)->Filename(), File);
    EXPECT_EQ(W.ItemsGrid()->model()->index(0, 1).data().toString(), QStringLiteral("sent.txt"));
}

TEST_F(MainWindow, CommandLineParametersAreAddedFromTheCurrentFolder)
{
    MakeFile("one.txt");
    MakeFile("two.qorv");
    // An empty list saved with copy as its mode. Finding bmCopy in the window later shows that the
    // file was loaded, and its capital extension that letter case does not matter.
    TBatchMethodPersist::SaveToFile(Root.filePath("files/first.QORV"), {}, nullptr, bmCopy, QString(), false);
    const QString Old = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back at the end; the relative
    // names below are resolved against it.
    QDir::setCurrent(Root.filePath("files"));
    {
        // A first ".qorv" is a method list; a later one is an item.
        TQorvMain W({"first.QORV", "one.txt", "nothing.txt", "two.qorv"});
        Show(W);
        // Of the four names, first.QORV is loaded as the method list, nothing.txt does not exist,
        // and one.txt and two.qorv remain as the two items, in the order given.
        QTRY_COMPARE(W.FileList()->Count(), 2);
        EXPECT_EQ(W.FileList()->GetItem(0)->Filename(), Root.filePath("files/one.txt"));
        EXPECT_EQ(W.FileList()->GetItem(1)->Filename(), Root.filePath("files/two.qorv"));
        EXPECT_EQ(W.BatchMode(), bmCopy);
    }
    QDir::setCurrent(Old);
}

TEST_F(MainWindow, ACommandLineNameThatIsNotUtf8IsReported)
{
    // The byte 0xff cannot occur in UTF-8. The name is built as bytes because a QString could not
    // carry it unchanged.
    const QByteArray Bad = QFile::encodeName(Root.filePath("files")) + "/bad\xff.txt";
    // The system call takes the raw bytes, where QFile would encode the name first. O_EXCL makes
    // it fail if the file is already there.
    const int Fd = ::open(Bad.constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    ASSERT_GE(Fd, 0);
    ::close(Fd);
    const QString Good = MakeFile("good.txt");
    // The program turns its arguments into text the same way.
    TQorvMain W({QFile::decodeName(Bad), Good});
    W.SetSaveOnDestroy(false);
    AnswerNextBox();
    Show(W);
    QTest::qWaitFor([&] { return !BoxTexts.isEmpty(); }, 5000);
    // One box for the bad name, and the good file after it is still added: a name that cannot be
    // used does not end the reading of the others.
    ASSERT_EQ(BoxTexts.size(), 1);
    EXPECT_TRUE(BoxTexts.first().contains("not valid UTF-8"));
    EXPECT_EQ(W.FileList()->Count(), 1);
    EXPECT_EQ(W.FileList()->GetItem(0)->Filename(), Good);
    ::unlink(Bad.constData());   // Qt cannot remove this name
}

TEST_F(MainWindow, MethodsFromTheCommandLineShowAsFramesThatEditThem)
{
    {
        QFile F(Root.filePath("files/three.qorv"));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        // Three different methods, so that after the middle one is deleted the last can be
        // recognised by its title and its new number.
        F.write(R"({"type": "preset", "methods": [
            {"methodname": "replace", "active": true, "replace": "a", "replacewith": "b"},
            {"methodname": "swap", "active": true, "separator": "-", "occurrence": 1},
            {"methodname": "add", "active": true, "add": "_x", "position": "1"}]})");
    }
    const QString Old = QDir::currentPath();
    QDir::setCurrent(Root.filePath("files"));
    {
        TQorvMain W({"three.qorv"});
        Show(W);
        // This timer shows whether a step asks for a new preview. It is stopped before each step,
        // so an active timer afterwards was started by that step alone.
        auto *Timer = W.findChild<QTimer *>("StartBatchTimer");
        ASSERT_TRUE(Timer);
        TMethodList *L = W.MethodList();
        // The command line is taken once the window is drawn.
        QTest::qWaitFor([&] { return L->Count() == 3; }, 5000);
        ASSERT_EQ(L->Count(), 3);
        EXPECT_EQ(W.MethodContainer()->Panels().size(), 3);
        EXPECT_TRUE(W.findChild<QLabel *>("lblNoMethodsFound")->isHidden());
        // The entries of a window's list are TMethodUI objects. The cast is not checked at run
        // time, so it may be used only on a list that belongs to a window.
        auto UI = [&](int I) { return static_cast<TMethodUI *>(L->Entry(I)); };
        EXPECT_EQ(UI(0)->HeaderFrame->Title(), "1: Replace");
        EXPECT_EQ(UI(2)->HeaderFrame->Title(), "3: Add");
        EXPECT_TRUE(UI(2)->Expanded());   // only the last one
        EXPECT_EQ(L->GetExpandedIndex(), 2);

        // A title click expands that method and collapses the other.
        UI(0)->HeaderFrame->pnlTitleClick();
        EXPECT_TRUE(UI(0)->Expanded());
        EXPECT_FALSE(UI(2)->Expanded());
        EXPECT_TRUE(UI(0)->MethodFrame->isVisible());

        // Filling a frame changes nothing; an edit writes and restarts the preview.
        Timer->stop();
        // Fills the controls with the values they already stand for. If their change handlers ran
        // as for typing, the timer would be active.
        UI(0)->MethodFrame->SetMethod(UI(0)->Method());
        EXPECT_FALSE(Timer->isActive());
        static_cast<TMethodFrameReplace *>(UI(0)->MethodFrame)->edtReplace->setText("zz");
        EXPECT_TRUE(Timer->isActive());
        EXPECT_EQ(static_cast<TBatchMethodReplace *>(W.RunMethods().first())->Replace, "zz");

        // The active check and the delete image work.
        Timer->stop();
        UI(1)->HeaderFrame->btnChecked->click();
        EXPECT_FALSE(W.RunMethods().at(1)->Active);
        // Three methods less the one just unchecked. It still counts in the list and only stops
        // being active.
        EXPECT_EQ(W.ActiveMethodCount(), 2);
        EXPECT_TRUE(Timer->isActive());
        Timer->stop();
        UI(1)->HeaderFrame->btnDelete->click();
        EXPECT_EQ(W.MethodCount(), 2);
        EXPECT_TRUE(Timer->isActive());
        // Entry 1 was "swap" and is now the former third method, so its title has been renumbered
        // from 3 to 2.
        EXPECT_EQ(UI(1)->HeaderFrame->Title(), "2: Add");
        ASSERT_NE(Config().GetMethodDefaults("swap"), nullptr);
    }
    QDir::setCurrent(Old);
    // The edited list is the one stored at close.
    TQorvMain W;
    Show(W);
    // Two of the three methods are left, and the first carries the edited text, so both the delete
    // and the edit reached the file.
    ASSERT_EQ(W.MethodCount(), 2);
    EXPECT_EQ(static_cast<TBatchMethodReplace *>(W.RunMethods().first())->Replace, "zz");
}

TEST_F(MainWindow, TheExceptionHandlerShowsErrorAndTheMessage)
{
    // The handler returns only after its box is closed, so the text can be read directly after the
    // call. It needs no main window.
    AnswerNextBox();
    TQorvMain::AppException(nullptr, QStringLiteral("Unknown method (xyz)"));
    ASSERT_EQ(BoxTexts.size(), 1);
    EXPECT_EQ(BoxTexts[0], QStringLiteral("Error\n\nUnknown method (xyz)"));
}
