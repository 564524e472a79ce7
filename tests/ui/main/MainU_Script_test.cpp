// The script tools of the main window (MainU_Script): the script frame drives
// the preview, a script that never ends leaves the window working and marks
// the items, and the console shows the run's log.
#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StatusCodes.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "engine/MethodList.h"
#include "engine/MethodRegistry.h"
#include "tests/support/ModalWatcher.h"
#include "ui/dialogs/JSConsoleU.h"
#include "ui/dialogs/MethodFrameListU.h"
#include "ui/dialogs/MethodFrameScriptU.h"
#include "ui/dialogs/MethodUI.h"
#include "ui/helpers/column.h"
#include "ui/main/MainU.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test gets a shown main window over a temporary settings folder, with three one-byte files
// already in the list. The tests add a method through the window, work its frame as a user would,
// and then read the results back from the list items or from the dialog that opens. The settings
// folder and defaults have to be in place before the window is built, and the window has to be
// gone before the old environment returns.
class MainScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid() && Dir.isValid());
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.filePath("config")));
        ClearDataFolderCache();
        Config().SetDefaults();
        Config().Language = QStringLiteral("en");
        Config().MainCheckForUpdates = false;
        LoadConfigColumns();
        Main = std::make_unique<TQorvMain>();
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
        QStringList Paths;
        // The order matters to the tests: a script sees a.txt, b.txt and c.jpg as index 0, 1 and
        // 2. The differing extension of the third file shows that each item keeps its own.
        for (const char *Name : {"a.txt", "b.txt", "c.jpg"}) {
            QFile F(Dir.filePath(QLatin1String(Name)));
            ASSERT_TRUE(F.open(QIODevice::WriteOnly));
            F.write("x");
            Paths << F.fileName();
        }
        Main->AddFiles(Paths);
        ASSERT_EQ(Main->CurrentList()->Count(), 3);
    }
    void TearDown() override
    {
        // Saving is switched off before the window is destroyed, because it is the destruction
        // that would write the settings.
        Main->SetSaveOnDestroy(false);
        Main.reset();
        qputenv("XDG_CONFIG_HOME", OldConfig);
        ClearDataFolderCache();
    }

    // Adds a script method and gives back its frame, or null when the entry's frame is of another
    // type, so callers assert the result before use. The position returned by AddMethodOfKind is
    // what finds the new entry in the method list.
    TMethodFrameScript *AddScript()
    {
        const int Pos = Main->AddMethodOfKind(MethodKindById("script"), true);
        auto *UI = static_cast<TMethodUI *>(Main->MethodList()->Entry(Pos));
        return dynamic_cast<TMethodFrameScript *>(UI->MethodFrame);
    }
    QStringList NewNames() const
    {
        QStringList R;
        for (const TRenInfo *I : Main->CurrentList()->Items())
            R << I->NewName();
        return R;
    }

    QTemporaryDir Home, Dir;
    QByteArray OldConfig;
    std::unique_ptr<TQorvMain> Main;
};

TEST_F(MainScript, AScriptTypedInTheFrameChangesThePreviewOnApply)
{
    TMethodFrameScript *F = AddScript();
    ASSERT_TRUE(F);
    ASSERT_TRUE(F->isVisible());
    // The names are read straight after this call, so the preview has to be complete when it
    // returns. They equal the old names because the script has not been edited yet.
    Main->RunBatch(true);
    EXPECT_EQ(NewNames(), QStringList({"a.txt", "b.txt", "c.jpg"}));
    F->Editor->setFocus();
    // With everything selected, the first typed key replaces the script the editor held. Real key
    // events are sent so the editor reports an edit, which the enabled Apply button then confirms.
    F->Editor->selectAll();
    QTest::keyClicks(F->Editor, "return 'x' + index;");
    EXPECT_TRUE(F->btnApply->isEnabled());
    QTest::mouseClick(F->btnApply, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The script's result replaces the name without its extension: index 0 gives "x0", and
            // a.txt becomes x0.txt, while c.jpg at index 2 becomes x2.jpg.
            return NewNames() == QStringList({"x0.txt", "x1.txt", "x2.jpg"});
        },
        5000))
        << NewNames().join(' ').toStdString();
}

TEST_F(MainScript, AnEndlessScriptLeavesTheWindowWorkingAndMarksTheItems)
{
    TMethodFrameScript *F = AddScript();
    ASSERT_TRUE(F);
    // The log line comes before the loop, so the console can later show which items got as far as
    // running.
    F->Editor->setText("app.log('start ' + index);\nwhile (true) {}");
    F->btnApply->click();
    // Events keep coming through while the script runs: timers and paints.
    int Ticks = 0;
    QTimer Tick;
    Tick.setInterval(100);
    QObject::connect(&Tick, &QTimer::timeout, [&] { ++Ticks; });
    Tick.start();
    QElapsedTimer Clock;
    Clock.start();
    Main->RunBatch(true);
    const qint64 Took = Clock.elapsed();
    // The run must last at least three seconds, which shows that the script was stopped by its
    // time limit and did not fail early.
    EXPECT_GE(Took, 3000);
    // A third of the ideal tick count is enough, which leaves room for a slow machine. A run of
    // 3000 ms would ideally give 30 ticks, so 10 are required; a blocked event loop would give
    // almost none.
    EXPECT_GE(Ticks, int(Took / 100 / 3)) << Took;
    EXPECT_FALSE(Main->Running());
    // One endless script marks all three items, including those whose own turn never logged
    // anything.
    for (const TRenInfo *I : Main->CurrentList()->Items()) {
        EXPECT_EQ(I->ErrorCode(), scInvalidScript) << I->Name().toStdString();
        EXPECT_TRUE(I->ErrorMessage().startsWith("Script timeout")) << I->ErrorMessage().toStdString();
    }

    QToolButton *Button = Main->findChild<QToolButton *>("mniJSConsole");
    ASSERT_TRUE(Button);
    EXPECT_TRUE(Button->isEnabled());
    QString Shown;
    TModalWatcher Watcher;
    Watcher.OnDialog = [&](QWidget *Dialog) {
        if (auto *C = qobject_cast<TfrmJSConsole *>(Dialog)) {
            // The text is copied while the dialog is still open. Rejecting it then ends the modal
            // loop, so the click on the console button can return.
            Shown = C->Editor->text();
            C->reject();
        }
    };
    Button->click();
    const QStringList Lines = Shown.split('\n');
    // Three items but one "start" line: the script logged for index 0 and not for 1 or 2, so the
    // timeout ended the whole run. The timeout message stands both above the log and at its end.
    ASSERT_EQ(Lines.size(), 3) << Shown.toStdString();
    EXPECT_TRUE(Lines[0].startsWith("Script timeout: Running time: "));
    EXPECT_EQ(Lines[1], "start 0");
    EXPECT_TRUE(Lines[2].startsWith("Script timeout: Running time: "));
}

TEST_F(MainScript, TheListFramePopulatesFromTheWindowsList)
{
    const int Pos = Main->AddMethodOfKind(MethodKindById("list"), true);
    auto *UI = static_cast<TMethodUI *>(Main->MethodList()->Entry(Pos));
    auto *F = dynamic_cast<TMethodFrameList *>(UI->MethodFrame);
    ASSERT_TRUE(F);
    F->btnPopulate->click();
    // Populating takes the names without their extensions, so a.txt becomes the line "a".
    EXPECT_EQ(F->Lines(), QStringList({"a", "b", "c"}));
}

}  // namespace
