// The main window's settings side: the settings dialog applied on OK, the
// language chooser switching the window's texts, the column dialog's result
// across a restart, and the folder picker behind the add commands.

#include "core/BatchList.h"
#include "core/LangTranslator.h"
#include "core/RenInfo.h"
#include "core/StuffPaths.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "support/ModalWatcher.h"
#include "ui/dialogs/AddDirU.h"
#include "ui/dialogs/CustomizeColsU.h"
#include "ui/dialogs/SelectLanguageU.h"
#include "ui/dialogs/SettingsU.h"
#include "ui/helpers/column.h"
#include "ui/main/MainU.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

// Lets GoogleTest print a QString as quoted text when a comparison fails. It must stay in the
// global namespace, where QString lives, because GoogleTest finds it by argument-dependent lookup;
// inside the unnamed namespace below it would not be found.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// Everything a test touches lies under one temporary root: settings, runtime folder, program
// folder with its languages, and sample files. SetUp does not build the window; each test calls
// Open or builds it itself, so it can first prepare a catalog or a stored configuration. Dialogs
// are answered by a handler that is set before the command opening them, since that command does
// not return until the dialog closes.
class MainSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        OldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CONFIG_HOME", Root.filePath("config").toUtf8());
        QDir().mkpath(Root.filePath("runtime"));
        // Qt expects the runtime folder to be accessible to its owner alone and complains about
        // wider permissions.
        QFile::setPermissions(Root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", Root.filePath("runtime").toUtf8());
        QDir().mkpath(Root.filePath("prog/Lang"));
        // The override makes prog/Lang the language folder, which is where MakeGerman puts its
        // catalog.
        SetProgramFolderOverride(Root.filePath("prog/"));
        Config().SetDefaults();
        Config().Language = "en";
        Config().MainCheckForUpdates = false;
        LoadConfigColumns();
        // The language state is shared by the whole process, so a language chosen in an earlier
        // test would otherwise carry over.
        TLang::Reset();
        TLangTranslator::Install();
        QDir().mkpath(Root.filePath("files/sub"));
        for (const char *F : {"files/a.txt", "files/b.txt", "files/sub/c.txt"}) {
            QFile File(Root.filePath(F));
            ASSERT_TRUE(File.open(QIODevice::WriteOnly));
            File.write("x");
        }
        // Paths from the list are compared as text, so symbolic links in the temporary path are
        // resolved first. This has to follow the creation of the folder, as canonicalPath returns
        // an empty string for a path that does not exist.
        Files = QDir(Root.filePath("files")).canonicalPath();
    }
    void TearDown() override
    {
        // The window saves its settings when destroyed, so it goes first, while the environment
        // still points into the temporary root. Restoring the variables earlier would send that
        // save to the user's own settings.
        Main.reset();
        TLang::Reset();
        SetProgramFolderOverride(QString());
        qputenv("XDG_CONFIG_HOME", OldConfig);
        qputenv("XDG_RUNTIME_DIR", OldRuntime);
        ClearDataFolderCache();
    }
    void Open()
    {
        Main = std::make_unique<TQorvMain>();
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    }
    QStringList Captions() const
    {
        QStringList C;
        QAbstractItemModel *M = Main->ItemsGrid()->model();
        // Model column 0 is left out, so the first caption returned is that of the first
        // configurable column.
        for (int I = 1; I < M->columnCount(); ++I)
            C << M->headerData(I, Qt::Horizontal).toString();
        return C;
    }
    QStringList ListPaths() const
    {
        QStringList R;
        for (int I = 0; I < Main->CurrentList()->Count(); ++I)
            R << Main->CurrentList()->GetItem(I)->Filename();
        return R;
    }
    // Builds a small German catalog with msgfmt. It returns false when the tool is missing, the
    // source cannot be written, or the tool fails or takes over 30 seconds; the caller then skips
    // its test.
    bool MakeGerman()
    {
        if (QStandardPaths::findExecutable("msgfmt").isEmpty())
            return false;
        QFile Po(Root.filePath("de.po"));
        if (!Po.open(QIODevice::WriteOnly))
            return false;
        // The entry with the empty msgid is the catalog header, and its charset tells gettext how
        // to read the texts. The key hint is not part of the message: "Stapel starten" appears on
        // the button as "Stapel starten (F9)".
        Po.write("msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                 "msgid \"Start batch\"\nmsgstr \"Stapel starten\"\n\n"
                 "msgid \"Settings\"\nmsgstr \"Einstellungen\"\n");
        // Closing flushes the text to disk before msgfmt opens the file.
        Po.close();
        QProcess P;
        P.start("msgfmt", {"-o", Root.filePath("prog/Lang/de.mo"), Po.fileName()});
        return P.waitForFinished(30000) && P.exitCode() == 0;
    }
    QString StartText() const { return Main->findChild<QPushButton *>("btnStartBatch")->text(); }

    QTemporaryDir Root;
    QByteArray OldConfig, OldRuntime;
    QString Files;
    std::unique_ptr<TQorvMain> Main;
};

TEST_F(MainSettings, OkAppliesTheSettingsToTheWindow)
{
    Open();
    Main->AddFiles({Files + "/a.txt"});
    auto *Settings = Main->findChild<QToolButton *>("mniSettings");
    ASSERT_TRUE(Settings && Settings->isEnabled());
    // The grid starts hidden, so finding it shown later proves that the dialog's value reached the
    // window.
    EXPECT_FALSE(Main->ItemsGrid()->showGrid());
    TModalWatcher Watcher;
    bool Seen = false;
    Watcher.OnDialog = [&](QWidget *W) {
        auto *D = qobject_cast<TSettings *>(W);
        // A failed assertion leaves just this handler, not the test, which is why Seen is checked
        // again after the click.
        ASSERT_TRUE(D);
        Seen = true;
        D->chkShowGrid->setChecked(true);
        D->chkShowMethodButtonBar->setChecked(false);
        D->btnOK->click();
    };
    Settings->click();
    EXPECT_TRUE(Seen);
    EXPECT_TRUE(Main->ItemsGrid()->showGrid());
    EXPECT_TRUE(Config().MainListGrid);
    EXPECT_FALSE(Main->findChild<QWidget *>("pnlMethodsAdd")->isVisible());
    // Applying settings must leave the file list untouched.
    EXPECT_EQ(ListPaths(), QStringList {Files + "/a.txt"});

    // Cancel applies nothing.
    Watcher.OnDialog = [&](QWidget *W) {
        auto *D = qobject_cast<TSettings *>(W);
        // The box is set against the value now in force, so a Cancel that applied it would hide
        // the grid.
        D->chkShowGrid->setChecked(false);
        D->btnCancel->click();
    };
    Settings->click();
    EXPECT_TRUE(Main->ItemsGrid()->showGrid());
}

TEST_F(MainSettings, TheLanguageChooserSwitchesTheWindowTextsAtOnce)
{
    // The catalog has to exist before the chooser opens, or German would not be among its entries.
    if (!MakeGerman())
        GTEST_SKIP() << "msgfmt is not installed";
    Open();
    EXPECT_EQ(StartText(), "Start batch (F9)");
    TModalWatcher Watcher;
    Watcher.OnDialog = [&](QWidget *W) {
        auto *D = qobject_cast<TSelectLanguage *>(W);
        ASSERT_TRUE(D);
        EXPECT_EQ(D->cbLanguage->currentData().toString(), "en");
        // findData gives -1 for a language that is not offered, which would clear the selection
        // instead of picking German.
        D->cbLanguage->setCurrentIndex(D->cbLanguage->findData("de"));
        D->btnOK->click();
    };
    Main->ChooseLanguageAtStart();
    // The result of the wait is not checked here, because the comparison below reports the actual
    // text if the time runs out.
    QTest::qWaitFor([&] { return StartText() == "Stapel starten (F9)"; }, 5000);
    EXPECT_EQ(StartText(), "Stapel starten (F9)");
    EXPECT_EQ(Main->findChild<QToolButton *>("mniSettings")->text(), "Einstellungen");
    EXPECT_EQ(Config().Language, "de");
    // The file is read while the window is still open, so the choice must be saved at once and not
    // just at closing.
    QFile F(GetAppPath(apConfigJson));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(nlohmann::ordered_json::parse(F.readAll().toStdString())["language"], "de");

    // And back to the built-in English, which is always offered.
    Watcher.OnDialog = [&](QWidget *W) {
        auto *D = qobject_cast<TSelectLanguage *>(W);
        D->cbLanguage->setCurrentIndex(D->cbLanguage->findData("en"));
        D->btnOK->click();
    };
    Main->ChooseLanguageAtStart();
    QTest::qWaitFor([&] { return StartText() == "Start batch (F9)"; }, 5000);
    EXPECT_EQ(StartText(), "Start batch (F9)");
}

TEST_F(MainSettings, AStoredEmptyLanguageOpensTheChooserAtStart)
{
    {
        // The inner block closes the file, so its content is on disk before Load reads it.
        QFile F(GetAppPath(apConfigJson));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(R"({"language": "", "main.checkforupdates": false})");
    }
    ASSERT_TRUE(Config().Load());
    ASSERT_TRUE(Config().Language.isEmpty());
    TModalWatcher Watcher;
    int Asked = 0;
    Watcher.OnDialog = [&](QWidget *W) {
        if (auto *D = qobject_cast<TSelectLanguage *>(W)) {
            ++Asked;
            D->btnOK->click();
        }
    };
    // The chooser opens inside the constructor, so the watcher must be ready before this line.
    // Accepting it without a choice stores "en", which keeps the next start from asking again.
    Main = std::make_unique<TQorvMain>();
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Config().Language, "en");
}

TEST_F(MainSettings, TheColumnDialogsResultSurvivesARestart)
{
    Open();
    TModalWatcher Watcher;
    Watcher.OnDialog = [&](QWidget *W) {
        auto *D = qobject_cast<TCustomizeCols *>(W);
        ASSERT_TRUE(D);
        // value(0) gives a null pointer when no entry matches, so a missing column would leave
        // nothing selected to add.
        D->lstUnselected->setCurrentItem(D->lstUnselected->findItems("Size", Qt::MatchExactly).value(0));
        D->btnAdd->click();
        // The column just added is still the selected one, so this moves Size to the front and the
        // width below applies to it as well.
        D->btnTop->click();
        D->edtColumnWidth->setText("222");
        // Setting the text from code does not emit textEdited as typing does, so the change
        // handler is called directly.
        D->edtColumnWidthChange("222");
        // The selection moves away from Size only after its width is set; Error is then the column
        // removed.
        D->lstColumns->setCurrentItem(D->lstColumns->findItems("Error", Qt::MatchExactly).value(0));
        D->btnRemove->click();
        D->btnOK->click();
    };
    Main->findChild<QToolButton *>("mniColumns")->click();
    const QStringList Expected {"Size", "Filename", "New Filename", "Path"};
    EXPECT_EQ(Captions(), Expected);
    Main.reset();  // saves

    // Defaults wipe the values in memory, so the columns checked below can come from nowhere but
    // the saved file. The columns are loaded after the configuration, since they are built from
    // it.
    Config().SetDefaults();
    ASSERT_TRUE(Config().Load());
    LoadConfigColumns();
    Config().MainCheckForUpdates = false;
    Open();
    EXPECT_EQ(Captions(), Expected);
    // Column index 0 here is Size, whereas the grid model shows it at index 1.
    EXPECT_EQ(Main->CurrentColumns().Get(0)->Width(), 222);

    // Cancel leaves the columns as they are.
    Watcher.OnDialog = [&](QWidget *W) {
        auto *D = qobject_cast<TCustomizeCols *>(W);
        // Emptying the whole list is the largest change the dialog can make, so any leak past
        // Cancel would show in the captions.
        D->btnRemoveAll->click();
        D->btnCancel->click();
    };
    Main->mniMoreColumnsClick();
    EXPECT_EQ(Captions(), Expected);
}

TEST_F(MainSettings, AddFoldersUsesTheFolderPickerWithItsOptions)
{
    Open();
    TModalWatcher Watcher;
    Watcher.OnDialog = [&](QWidget *W) {
        auto *D = qobject_cast<TAddDir *>(W);
        ASSERT_TRUE(D);
        EXPECT_TRUE(D->edtMask->isVisible());
        EXPECT_TRUE(D->edtRegExMatch->isVisible());
        EXPECT_FALSE(D->btnNewFolder->isVisible());
        D->SetCurrentFolder(Files);
        D->chkIncludeSubFolders->setChecked(false);
        // The folder holds a.txt, b.txt and sub/c.txt. Without subfolders c.txt drops out, and the
        // mask "a*" drops b.txt, leaving a.txt alone.
        D->edtMask->setText("a*");
        D->btnOK->click();
    };
    Main->findChild<QToolButton *>("mniAddFolders")->click();
    EXPECT_EQ(ListPaths(), QStringList {Files + "/a.txt"});
    // Accepting the picker also stores its mask and folder in the configuration.
    EXPECT_EQ(Config().AddDirMask, "a*");
    EXPECT_EQ(Config().AddDirPath, Files);

    // Folder mode: the folders themselves, chosen in the tree alone (the window keeps its one picker).
    ASSERT_TRUE(Main->SetMode(false));
    TModalWatcher Second;
    Second.OnDialog = [&](QWidget *W) {
        auto *D = qobject_cast<TAddDir *>(W);
        EXPECT_FALSE(D->edtMask->isVisible());
        EXPECT_FALSE(D->edtRegExMatch->isVisible());
        EXPECT_FALSE(D->chkIncludeSubFolders->isVisible());
        D->SetCurrentFolder(Files + "/sub");
        D->btnOK->click();
    };
    Main->mniAddFilesClick();
    // The file added earlier is no longer listed after the change of mode; the chosen folder
    // itself is the single item, not its contents.
    EXPECT_EQ(ListPaths(), QStringList {Files + "/sub"});
    EXPECT_EQ(Main->AddDirDialog(), Main->findChild<TAddDir *>());
}

TEST_F(MainSettings, TheOutputFolderIsChosenInTheFolderPicker)
{
    Open();
    auto *Mode = Main->findChild<QComboBox *>("cbBatchMode");
    Mode->setCurrentIndex(1);
    // A change of index from code does not emit the combo box's activated signal, so the handler
    // for a user's choice is called directly.
    Main->cbBatchModeSelect(1);
    TModalWatcher Watcher;
    Watcher.OnDialog = [&](QWidget *W) {
        auto *D = qobject_cast<TAddDir *>(W);
        ASSERT_TRUE(D);
        // A new folder may be created when choosing an output folder, unlike in the picker for
        // adding folders, where the button is hidden.
        EXPECT_TRUE(D->btnNewFolder->isVisible());
        D->SetCurrentFolder(Files + "/sub");
        D->btnOK->click();
    };
    Main->btnOutputFolderSelectClick();
    EXPECT_EQ(Main->findChild<QLineEdit *>("edtOutputFolder")->text(), Files + "/sub");
}

}  // namespace
