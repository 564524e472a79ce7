// Covers ui/dialogs/CSVImportU and CSVImportDataU: the two CSV import windows,
// their rows from small CSV fixtures, their settings and their errors.

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "ui/dialogs/CSVImportDataU.h"
#include "ui/dialogs/CSVImportU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// Home holds the settings and Dir the CSV files and the files they name, so that neither shows up
// in the other. The settings are reset before each test because the tests change them to steer the
// windows.
class CsvImportWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.path() + "/config"));
        ClearDataFolderCache();
        Config().SetDefaults();
        Config().Language = QStringLiteral("en");
    }

    // Makes missing parent folders, replaces a file of the same name and returns the full path. F
    // closes when the function ends, so the data is on disk before a window reads it.
    QString Write(const QString &Name, const QByteArray &Data)
    {
        const QString Path = Dir.filePath(Name);
        QDir().mkpath(QFileInfo(Path).path());
        QFile F(Path);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Data);
        return Path;
    }

    QTemporaryDir Home;
    QTemporaryDir Dir;
};

// Reads a whole column, so that one comparison covers the values, their order and the number of
// rows.
QStringList Column(const QTreeWidget *List, int C)
{
    QStringList Out;
    for (int I = 0; I < List->topLevelItemCount(); ++I)
        Out << List->topLevelItem(I)->text(C);
    return Out;
}

TEST_F(CsvImportWindows, NameImportRowsFollowTheColumnsBaseFolderAndHeader)
{
    Write("photos/a.jpg", "");
    Write("photos/b.jpg", "");
    QDir().mkpath(Dir.filePath("photos/sub"));
    const QString Base = Dir.filePath("photos");
    struct TCase
    {
        const char *Name;
        QList<QStringList> Records;
        // Both count from 0 here, and -1 stands for no column, which is what the case name calls
        // column 0.
        int Source, New;
        bool Header, Folders;
        QStringList Sources, Paths, NewNames;
        QList<bool> Checked, Found;
    };
    // A row stays checked when its file is missing and loses the check only when its source is
    // empty, as with column 1 of a record with one field. Both slash kinds are cut from a new
    // name: "C:\old\new.jpg" gives new.jpg. In folders mode a.jpg is not found, although a file of
    // that name exists.
    const TCase Cases[] = {
        {"base folder in front of a bare name", {{"a.jpg", "x.jpg"}}, 0, 1, false, false, {"a.jpg"}, {Base + "/a.jpg"},
            {"x.jpg"}, {true}, {true}},
        {"absolute name as it is, cleaned", {{Base + "/sub/../b.jpg", "y.jpg"}}, 0, 1, false, false,
            {Base + "/sub/../b.jpg"}, {Base + "/b.jpg"}, {"y.jpg"}, {true}, {true}},
        {"new name keeps only its name part", {{"a.jpg", "C:\\old\\new.jpg"}, {"b.jpg", "dir/n2.jpg"}}, 0, 1, false,
            false, {"a.jpg", "b.jpg"}, {Base + "/a.jpg", Base + "/b.jpg"}, {"new.jpg", "n2.jpg"}, {true, true},
            {true, true}},
        {"new-name column 0 leaves names empty", {{"a.jpg", "x"}}, 0, -1, false, false, {"a.jpg"}, {Base + "/a.jpg"},
            {""}, {true}, {true}},
        {"source column beyond the fields", {{"a.jpg"}}, 1, 0, false, false, {""}, {""}, {"a.jpg"}, {false}, {false}},
        {"missing file", {{"gone.jpg", "x"}}, 0, 1, false, false, {"gone.jpg"}, {Base + "/gone.jpg"}, {"x"}, {true},
            {false}},
        {"header is never a row", {{"old", "new"}}, 0, 1, true, false, {}, {}, {}, {}, {}},
        {"folders mode finds folders only", {{"sub", "s2"}, {"a.jpg", "a2"}}, 0, 1, false, true, {"sub", "a.jpg"},
            {Base + "/sub", Base + "/a.jpg"}, {"s2", "a2"}, {true, true}, {true, false}},
    };
    for (const TCase &C : Cases) {
        const QList<TCsvImportRow> Rows = CsvImportRows(C.Records, C.Source, C.New, Base, C.Header, C.Folders);
        // Split into one list per property, so a failure names the property, and a missing or
        // extra row shows as a different length.
        QStringList Sources, Paths, Names;
        QList<bool> Checked, Found;
        for (const TCsvImportRow &R : Rows) {
            Sources << R.Source;
            Paths << R.Path;
            Names << R.NewName;
            Checked << R.Checked;
            Found << R.Found;
        }
        EXPECT_EQ(Sources, C.Sources) << C.Name;
        EXPECT_EQ(Paths, C.Paths) << C.Name;
        EXPECT_EQ(Names, C.NewNames) << C.Name;
        EXPECT_EQ(Checked, C.Checked) << C.Name;
        EXPECT_EQ(Found, C.Found) << C.Name;
    }
    // Without a base folder a bare name is never looked up in the working folder.
    QDir::setCurrent(Base);
    const QList<TCsvImportRow> Rows = CsvImportRows({{"a.jpg", "x"}}, 0, 1, QString(), false, false);
    ASSERT_EQ(Rows.size(), 1);
    // Base is now the working folder and does hold a.jpg, so a lookup there would have set Found.
    EXPECT_EQ(Rows[0].Path, "a.jpg");
    EXPECT_FALSE(Rows[0].Found);
}

TEST_F(CsvImportWindows, NameImportWindowPreviewsAndHandsOverTheCheckedRows)
{
    Write("in/a.txt", "");
    Write("in/b c.txt", "");
    // The quoted "B;2.txt" has to stay one field despite its separator. none.txt is listed here
    // but never written, which gives the row with the error.
    const QString Csv = Write("names.csv", "old;new\r\na.txt;A1.txt\r\n\"b c.txt\";\"B;2.txt\"\r\nnone.txt;N.txt\r\n");
    // Set before the window is built, which takes its start values from the settings.
    Config().CsvImportBaseFolder = Dir.filePath("in");
    Config().CsvImportHeader = true;
    TfrmCSVImport Dlg;
    EXPECT_FALSE(Dlg.btnOK->isEnabled());
    Dlg.edtFilename->setText(Csv);
    // The load waits for a pause of 250 ms.
    EXPECT_TRUE(Dlg.LoadFileTimer->isActive());
    // Runs the event loop, without which the timer could not fire. Three rows are the four lines
    // less the header.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dlg.lstCSV->topLevelItemCount() == 3; }, 2000));
    EXPECT_EQ(Column(Dlg.lstCSV, 0), QStringList({"a.txt", "b c.txt", "none.txt"}));
    EXPECT_EQ(Column(Dlg.lstCSV, 1), QStringList({"A1.txt", "B;2.txt", "N.txt"}));
    EXPECT_EQ(Column(Dlg.lstCSV, 2), QStringList({"OK", "OK", "Cannot find source file"}));
    EXPECT_TRUE(Dlg.btnOK->isEnabled());

    // Unchecking a row leaves it out of both lists.
    Dlg.lstCSV->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    // The two lists are matched by position, so a row dropped from one alone would pair the later
    // files with wrong names. none.txt is handed over although it was not found, because its row
    // is still checked.
    EXPECT_EQ(Dlg.GetOriginalNames(), QStringList({Dir.filePath("in/a.txt"), Dir.filePath("in/none.txt")}));
    EXPECT_EQ(Dlg.GetNewNames(), QStringList({"A1.txt", "N.txt"}));

    // The header off: the header line becomes a row.
    Dlg.chkFirstLineHeader->setChecked(false);
    // Called directly, so the rows are there at once and no timer has to be waited for.
    Dlg.ParseFile();
    EXPECT_EQ(Dlg.lstCSV->topLevelItemCount(), 4);

    // An empty separator box uses ";".
    Dlg.edtColumnSeparator->clear();
    Dlg.ParseFile();
    // Index 1, as the header line now takes row 0. value() gives an empty string for a missing
    // row, so a wrong split fails the check and does not crash.
    EXPECT_EQ(Column(Dlg.lstCSV, 1).value(1), "A1.txt");

    // A missing file clears the list and disables Import.
    Dlg.edtFilename->setText(Dir.filePath("nothing.csv"));
    Dlg.LoadFile();
    EXPECT_EQ(Dlg.lstCSV->topLevelItemCount(), 0);
    EXPECT_FALSE(Dlg.btnOK->isEnabled());
    // isHidden() and not isVisible(): the window is never shown, so isVisible() would be false
    // whatever the label's own state.
    EXPECT_TRUE(Dlg.lblError->isHidden());

    Dlg.udOrginalFilenameColumn->setValue(2);
    Dlg.udNewFilenameColumn->setValue(0);
    Dlg.cbEncoding->setCurrentIndex(3);
    // Leaving without an import still stores the fields.
    Dlg.reject();
    EXPECT_EQ(Config().CsvImportColumnOriginal, 2);
    EXPECT_EQ(Config().CsvImportColumnNew, 0);
    EXPECT_EQ(Config().CsvImportEncoding, 3);
    // Stored as typed: the ";" that replaces an empty box applies to parsing alone.
    EXPECT_EQ(Config().CsvImportSeparator, "");
    EXPECT_FALSE(Config().CsvImportHeader);
}

TEST_F(CsvImportWindows, ReadingErrorsShowInTheWindowAndKeepEarlierRows)
{
    struct TCase
    {
        const char *Name;
        QByteArray Data;
        int Encoding;
        int Rows;
        QString ErrorStart;
    };
    // 2048 times "x;" and a last "x" make 2049 fields, one more than the limit.
    const QByteArray Wide = QByteArray("x;").repeated(2048) + "x";
    // Byte 9 counts from 0: "a.txt;caf" fills bytes 0 to 8, and the \xE9 follows. In the last two
    // cases the first line is good and stays as one row, while the message tells of the second.
    const TCase Cases[] = {
        {"latin-1 read as UTF-8", "a.txt;caf\xE9.txt\n", 0, 0, "The file is not valid UTF-8 text (byte 9)."},
        {"the same as ANSI", "a.txt;caf\xE9.txt\n", 2, 1, {}},
        {"quote never closes", "a;b\n\"c;d\n", 0, 1, "Line 2: a quoted field is never closed."},
        {"2049 columns", "a;b\n" + Wide + "\n", 0, 1, "Too many columns: 2049. Maximum is 2048"},
    };
    for (const TCase &C : Cases) {
        const QString Csv = Write("bad.csv", C.Data);
        // Both windows have to treat the same file alike. Each round builds a new one, so no rows
        // or messages carry over.
        for (int Window = 0; Window < 2; ++Window) {
            // Declared before Data, so that it outlives the window that holds a pointer to it.
            TBatchList List;
            std::unique_ptr<TfrmCSVImport> Names;
            std::unique_ptr<TfrmCSVImportData> Data;
            QLabel *Error = nullptr;
            int Count = 0;
            if (Window == 0) {
                Names = std::make_unique<TfrmCSVImport>();
                Names->cbEncoding->setCurrentIndex(C.Encoding);
                Names->edtFilename->setText(Csv);
                Names->LoadFile();
                Error = Names->lblError;
                Count = Names->lstCSV->topLevelItemCount();
            } else {
                Data = std::make_unique<TfrmCSVImportData>(&List);
                Data->cbEncoding->setCurrentIndex(C.Encoding);
                Data->edtFilename->setText(Csv);
                Data->LoadFile();
                Error = Data->lblError;
                Count = Data->lstCSV->topLevelItemCount();
            }
            EXPECT_EQ(Count, C.Rows) << C.Name << " window " << Window;
            EXPECT_EQ(Error->isHidden(), C.ErrorStart.isEmpty()) << C.Name << " window " << Window;
            // Passes for any text when ErrorStart is empty; the check on isHidden() covers the
            // case without an error.
            EXPECT_TRUE(Error->text().startsWith(C.ErrorStart))
                << C.Name << " window " << Window << ": " << Error->text().toStdString();
        }
    }
}

TEST_F(CsvImportWindows, DataImportGivesItemsTheirRowsByPosition)
{
    TBatchList List;
    for (int I = 0; I < 3; ++I)
        List.Add(new TRenInfo(Dir.filePath(QStringLiteral("f%1.txt").arg(I)), true));
    // An old value on the last item shows whether an import overwrites, clears or leaves it.
    List.GetItem(2)->FCsvValues = {"old"};
    const QString Csv = Write("data.csv", "name;date\nAnna;\"2024;05\"\nBen;2023\n");

    struct TCase
    {
        const char *Name;
        bool Header;
        QStringList Captions;
        QStringList FirstColumn;
    };
    const TCase Cases[] = {
        {"header on", true, {"1: name", "2: date"}, {"Anna", "Ben"}},
        {"header off", false, {"1", "2"}, {"name", "Anna", "Ben"}},
    };
    // The order of the cases matters: both import into the same list, and the checks after the
    // loop see what the last one, with the header off, has written.
    for (const TCase &C : Cases) {
        Config().CsvImportHeader = C.Header;
        TfrmCSVImportData Dlg(&List);
        EXPECT_FALSE(Dlg.btnOK->isEnabled());
        Dlg.edtFilename->setText(Csv);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Dlg.lstCSV->topLevelItemCount() > 0; }, 2000));
        QStringList Captions;
        for (int I = 0; I < Dlg.lstCSV->columnCount(); ++I)
            Captions << Dlg.lstCSV->headerItem()->text(I);
        // Columns are numbered from 1, and the header adds its name: "1: name" against plain "1".
        EXPECT_EQ(Captions, C.Captions) << C.Name;
        EXPECT_EQ(Column(Dlg.lstCSV, 0), C.FirstColumn) << C.Name;
        EXPECT_EQ(Dlg.lstCSV->header()->sectionSize(0), 170) << C.Name;
        // Stops here if the button is off, since a mouse click on a disabled button does nothing.
        ASSERT_TRUE(Dlg.btnOK->isEnabled());
        QTest::mouseClick(Dlg.btnOK, Qt::LeftButton);
        EXPECT_EQ(Dlg.result(), QDialog::Accepted);
    }
    // After the header-off import: three rows for three items.
    EXPECT_EQ(List.GetItem(0)->FCsvValues, QStringList({"name", "date"}));
    // GetCsvValue counts from 1, so 2 is the date. It also shows that the quoted separator
    // survived the import.
    EXPECT_EQ(List.GetItem(1)->GetCsvValue(2), "2024;05");
    EXPECT_EQ(List.GetItem(2)->FCsvValues, QStringList({"Ben", "2023"}));

    // With the header on, the third item keeps what it had.
    List.GetItem(2)->FCsvValues = {"old"};
    Config().CsvImportHeader = true;
    TfrmCSVImportData Dlg(&List);
    Dlg.edtFilename->setText(Csv);
    Dlg.LoadFile();
    // Runs the import without the button. The file gives two rows for three items, so the third
    // has no row of its own.
    Dlg.Import();
    EXPECT_EQ(List.GetItem(0)->GetCsvValue(1), "Anna");
    EXPECT_EQ(List.GetItem(1)->GetCsvValue(1), "Ben");
    EXPECT_EQ(List.GetItem(2)->FCsvValues, QStringList {"old"});
}

}  // namespace
