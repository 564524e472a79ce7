// Covers ui/main/MainU_Csv: the CSV name import, the CSV data import and the
// two list exports as the main window runs them, and the round trip of an
// exported list edited by a script and imported again as names.

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "engine/BatchMethod_List.h"
#include "engine/MethodList.h"
#include "support/ModalWatcher.h"
#include "ui/dialogs/CSVImportDataU.h"
#include "ui/dialogs/CSVImportU.h"
#include "ui/dialogs/CSVSettingsU.h"
#include "ui/dialogs/ExportU.h"
#include "ui/main/MainU.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// Puts temporary files into the list of a real main window, runs a CSV import or export on it and
// reads the outcome back from the items, the grid, the settings or the written file. Dialogs are
// answered by a TModalWatcher whose callback is set before the action runs, because the lines
// after it already check the result. New names are read after RunBatch(true). PrintTo stands
// outside the unnamed namespace so that argument-dependent lookup finds it for the global type
// QString.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

class MainCsv : public ::testing::Test
{
protected:
    // The variable has to point at the temporary folder before the cache is cleared and the
    // settings are reset, and the window is built last so that it starts from those defaults.
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.path()));
        ClearDataFolderCache();
        Config().SetDefaults();
        // The tests compare English texts, such as the field captions and the message about items
        // already in the list.
        Config().Language = QStringLiteral("en");
        Main = std::make_unique<TQorvMain>();
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    }

    void TearDown() override
    {
        Main->SetSaveOnDestroy(false);
        Main.reset();
    }

    // Creates the folders above the file too. The QFile closes when it goes out of scope, so the
    // data is written by the time the caller uses the path.
    QString MakeFile(const QString &Relative, const QByteArray &Data = {})
    {
        const QString Path = Dir.filePath(Relative);
        QDir().mkpath(QFileInfo(Path).path());
        QFile F(Path);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Data);
        return Path;
    }

    // The extension carries its own dot, so the parts are joined without one: "a" and ".txt" give
    // "a.txt".
    QStringList Names() const
    {
        QStringList Out;
        for (const TRenInfo *I : Main->CurrentList()->Items())
            Out << I->Name() + I->Extension();
        return Out;
    }

    QStringList NewNames() const
    {
        QStringList Out;
        for (const TRenInfo *I : Main->CurrentList()->Items())
            Out << I->NewName();
        return Out;
    }

    // The grid's text of every row, all columns joined by "|".
    QStringList GridRows() const
    {
        QAbstractItemModel *M = Main->ItemsGrid()->model();
        QStringList Rows;
        for (int R = 0; R < M->rowCount(); ++R) {
            QStringList Cells;
            for (int C = 0; C < M->columnCount(); ++C)
                Cells << M->index(R, C).data().toString();
            Rows << Cells.join(u'|');
        }
        return Rows;
    }

    QTemporaryDir Home;
    QTemporaryDir Dir;
    std::unique_ptr<TQorvMain> Main;
};

TEST_F(MainCsv, ExportedListEditedByAScriptComesBackAsNewNames)
{
    const QStringList Files = {MakeFile("shots/one.jpg"), MakeFile("shots/two.jpg"), MakeFile("shots/three.jpg")};
    Main->AddFiles(Files);
    ASSERT_EQ(Main->CurrentList()->Count(), 3);
    const QString Exported = Dir.filePath("list.csv");

    // 1. Export the list as CSV with the fields Filename and Path.
    {
        TModalWatcher Watcher;
        Watcher.OnDialog = [&](QWidget *W) {
            auto *D = qobject_cast<TfrmExport *>(W);
            if (!D)
                return;
            D->rbFormatCsv->setChecked(true);
            D->rbColumnsCustom->setChecked(true);
            // Clearing all ticks first leaves just the two fields ticked below, and the script
            // counts on two columns.
            D->mniSelectNone->trigger();
            for (int I = 0; I < D->lstCustomFields->count(); ++I) {
                const QString Caption = D->lstCustomFields->item(I)->text();
                if (Caption == "Filename" || Caption == "Path")
                    D->lstCustomFields->item(I)->setCheckState(Qt::Checked);
            }
            D->edtFilename->setText(Exported);
            D->btnOK->click();
        };
        Main->findChild<QToolButton *>("mniExport")->click();
    }
    ASSERT_TRUE(QFile::exists(Exported));

    // 2. A script makes "path+name;new name" rows: the new name is the old one in capitals.
    const QString Edited = Dir.filePath("edited.csv");
    QProcess Awk;
    Awk.setStandardOutputFile(Edited);
    // For a row "one.jpg;/d/shots/" the script prints "/d/shots/one.jpg;ONE.JPG", which works
    // because the Path field ends in a slash. The carriage return is cut off first, as it would
    // otherwise stick to $2 and end up between folder and name.
    Awk.start("awk",
        {"-F;", "{ sub(/\\r$/, \"\") } NR == 1 { print \"old;new\"; next } { print $2 $1 \";\" toupper($1) }",
            Exported});
    ASSERT_TRUE(Awk.waitForFinished(10000));
    ASSERT_EQ(Awk.exitCode(), 0);

    // 3. Import it as names: the items are in the list already, so they are not added twice.
    {
        TModalWatcher Watcher(QMessageBox::Ok);
        Watcher.OnDialog = [&](QWidget *W) {
            auto *D = qobject_cast<TfrmCSVImport *>(W);
            if (!D)
                return;
            // Without the tick the row "old;new" would count as an item. The file is read once the
            // field is filled, and OK then imports the rows.
            D->chkFirstLineHeader->setChecked(true);
            D->edtFilename->setText(Edited);
            D->LoadFile();
            D->btnOK->click();
        };
        Main->findChild<QAction *>("mniImportFilesCSV")->trigger();
        EXPECT_EQ(Watcher.Messages, QStringList {"3 of the items are already in the list"});
    }
    ASSERT_EQ(Main->CurrentList()->Count(), 3);
    // The repeated items are skipped, yet their new names still arrive as one method.
    ASSERT_EQ(Main->MethodCount(), 1);

    // 4. The preview shows the edited names.
    Main->RunBatch(true);
    // toupper changed the extension as well, so the method has to replace name and extension
    // together.
    EXPECT_EQ(NewNames(), QStringList({"ONE.JPG", "TWO.JPG", "THREE.JPG"}));
    const QStringList Rows = GridRows();
    ASSERT_EQ(Rows.size(), 3);
    // The bar in front means that the new name starts a cell and is not in the first column.
    EXPECT_TRUE(Rows[0].contains("|ONE.JPG")) << Rows[0].toStdString();
    EXPECT_TRUE(Rows[2].contains("|THREE.JPG")) << Rows[2].toStdString();
}

TEST_F(MainCsv, NameImportAddsExistingFilesAndLeavesOtherItemsAlone)
{
    const QString Before = MakeFile("before.txt");
    Main->AddFiles({Before});
    const QString A = MakeFile("in/a.txt"), B = MakeFile("in/b.txt");
    QDir().mkpath(Dir.filePath("in/folder"));
    // Of the six rows only the first and the last are taken. Three rows mean b.txt, but the
    // relative one and the one with ".." are dropped, so it gets "B2.txt" and not "rel.txt" or
    // "unclean.txt".
    Main->ImportCsvNames(
        {A, Dir.filePath("in/gone.txt"), "in/b.txt", Dir.filePath("in/folder"), Dir.filePath("in/x/../b.txt"), B},
        {"A2.txt", "G.txt", "rel.txt", "F", "unclean.txt", "B2.txt"});
    // Missing, relative, unclean paths and folders (in file mode) never reach the list.
    EXPECT_EQ(Names(), QStringList({"before.txt", "a.txt", "b.txt"}));
    ASSERT_EQ(Main->MethodCount(), 1);
    auto *Method = dynamic_cast<TBatchMethodList *>(Main->RunMethods().value(0));
    ASSERT_TRUE(Method);
    // The names run parallel to the items, so before.txt is listed with its own name to hold its
    // place; without it "A2.txt" would go to the first item.
    EXPECT_EQ(Method->NewNames, QStringList({"before.txt", "A2.txt", "B2.txt"}));
    EXPECT_EQ(Method->ApplyTo, TApplyTo::NameAndExtension);
    Main->RunBatch(true);
    EXPECT_EQ(NewNames(), QStringList({"before.txt", "A2.txt", "B2.txt"}));

    // Only empty new names: the files are added, no method restates their names.
    const QString C = MakeFile("in/c.txt");
    Main->ImportCsvNames({C}, {QString()});
    EXPECT_EQ(Names().last(), "c.txt");
    EXPECT_EQ(Main->MethodCount(), 1);
}

TEST_F(MainCsv, FolderModeImportsFolders)
{
    const QString F1 = Dir.filePath("f1"), F2 = Dir.filePath("f2");
    QDir().mkpath(F1);
    QDir().mkpath(F2);
    const QString File = MakeFile("file.txt");
    ASSERT_TRUE(Main->SetMode(false));
    // Names belong to their row, not to the position after filtering: File is dropped together
    // with "x", and f2 still gets "g2".
    Main->ImportCsvNames({F1, File, F2}, {"g1", "x", "g2"});
    EXPECT_EQ(Names(), QStringList({"f1", "f2"}));
    Main->RunBatch(true);
    EXPECT_EQ(NewNames(), QStringList({"g1", "g2"}));
}

TEST_F(MainCsv, DataImportFillsTheItemsAndRunsAgain)
{
    Main->AddFiles({MakeFile("p1.txt"), MakeFile("p2.txt")});
    const QString Csv = MakeFile("data.csv", "Rome;2021\nOslo;2022\nLima;2023\n");
    TModalWatcher Watcher;
    Watcher.OnDialog = [&](QWidget *W) {
        auto *D = qobject_cast<TfrmCSVImportData *>(W);
        if (!D)
            return;
        D->chkFirstLineHeader->setChecked(false);
        D->edtFilename->setText(Csv);
        D->LoadFile();
        D->btnOK->click();
    };
    Main->findChild<QAction *>("mniImportDataCSV")->trigger();
    EXPECT_EQ(Main->CurrentList()->GetItem(0)->FCsvValues, QStringList({"Rome", "2021"}));
    // GetCsvValue counts from 1, so 2 is the second field of "Oslo;2022".
    EXPECT_EQ(Main->CurrentList()->GetItem(1)->GetCsvValue(2), "2022");
}

TEST_F(MainCsv, ListToCsvAsksForTheSettingsAndWritesWithThem)
{
    // Each accented letter is given as the UTF-8 bytes C3 A9; in the ANSI file the same letter has
    // to be the single byte E9.
    Main->AddFiles({MakeFile("\xC3\xA9t\xC3\xA9.txt")});
    const QString Out = Dir.filePath("grid.csv");
    TModalWatcher Watcher;
    Watcher.OnDialog = [&](QWidget *W) {
        if (auto *F = qobject_cast<QFileDialog *>(W)) {
            F->selectFile(Out);
            // accept is protected in QFileDialog, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(F, "accept");
        } else if (auto *S = qobject_cast<TfrmCSVSettings *>(W)) {
            S->cbEncoding->setCurrentText("ANSI");
            S->edtDelimiter->setText(",");
            // With the header row off, the file begins with the item's name, which the check below
            // needs.
            S->chkHeaderRow->setChecked(false);
            S->btnOK->click();
        }
    };
    Main->mniSaveToCSVFileClick();
    QFile F(Out);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Data = F.readAll();
    EXPECT_TRUE(Data.startsWith("\xE9t\xE9.txt,")) << Data.toStdString();
    EXPECT_EQ(Config().CsvSettingsSeparator, ",");
}

}  // namespace
