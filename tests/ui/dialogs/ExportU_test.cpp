// Covers ui/dialogs/ExportU and CSVSettingsU: the export window (fields,
// formats, enabling, writing, settings) and the CSV settings window.

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "support/ModalWatcher.h"
#include "ui/dialogs/CSVSettingsU.h"
#include "ui/dialogs/ExportU.h"
#include "ui/helpers/column.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// Checks the export window and the CSV settings window against real files and the shared
// configuration. Stored settings in Config decide how a TfrmExport starts out; the tests then
// change its widgets, press OK and compare the written bytes as well as the settings stored back.
// Since a window reads what an earlier one stored, the order of windows within a test matters. A
// modal watcher answers the file dialog and collects error messages, so nothing waits for a user.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

class ExportWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.path() + "/config"));
        ClearDataFolderCache();
        // Settings are shared by the whole process, so they are reset for each test; otherwise
        // choices stored by one test's windows would preset those of the next.
        Config().SetDefaults();
        Config().Language = QStringLiteral("en");
        // Real files are created for the list. The space in the first name lets the CSV cases show
        // when a value is quoted, and the order of adding is the order expected in the output.
        for (const char *Name : {"a b.txt", "c.txt"}) {
            const QString Path = Dir.filePath(Name);
            QFile F(Path);
            ASSERT_TRUE(F.open(QIODevice::WriteOnly));
            List.Add(new TRenInfo(Path, true));
        }
        // With Filename as the single active column, an export of the active columns has exactly
        // one field per record.
        Active.Add(new TColumn(ckFilename));
    }

    QByteArray Read(const QString &Path)
    {
        QFile F(Path);
        // The marker keeps a file that could not be opened apart from one that exists but is
        // empty.
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir Home;
    QTemporaryDir Dir;
    TBatchList List;
    TColumnList Active;
};

TEST_F(ExportWindows, CustomFieldsAreTheStandardColumnsAndMetadata)
{
    TfrmExport All(&List, true, &Active);
    const QStringList Captions = All.CustomFieldCaptions();
    EXPECT_FALSE(Captions.contains("Index"));
    EXPECT_EQ(Captions.first(), "Filename");
    EXPECT_EQ(Captions.last(), "Metadata");
    EXPECT_TRUE(Captions.contains("Size"));
    // With no stored names every field starts checked.
    EXPECT_EQ(All.CheckedFieldCaptions(), Captions);
    // Folders have no size or extension column.
    TfrmExport Folders(&List, false, &Active);
    EXPECT_FALSE(Folders.CustomFieldCaptions().contains("Size"));

    // Names are separated by semicolons, and the one containing a space is quoted. Read together
    // with the "custom" choice, this checks exactly these two fields.
    Config().ExportFieldsNames = "Filename;'New Filename'";
    Config().ExportFields = "custom";
    TfrmExport Some(&List, true, &Active);
    EXPECT_EQ(Some.CheckedFieldCaptions(), QStringList({"Filename", "New Filename"}));
    EXPECT_TRUE(Some.rbColumnsCustom->isChecked());
    EXPECT_TRUE(Some.lstCustomFields->isEnabled());
    Some.mniSelectNone->trigger();
    EXPECT_TRUE(Some.CheckedFieldCaptions().isEmpty());
    Some.mniSelectAll->trigger();
    EXPECT_EQ(Some.CheckedFieldCaptions(), Some.CustomFieldCaptions());
    Some.rbColumnsActive->setChecked(true);
    EXPECT_FALSE(Some.lstCustomFields->isEnabled());
}

TEST_F(ExportWindows, FormatChoosesPanelsSaveFiltersAndOk)
{
    struct TCase
    {
        const char *Stored;
        // A pointer to member lets the table name a radio button before any window exists; it is
        // applied to the window of each case in the loop.
        QRadioButton *TfrmExport::*Button;
        // Expected visibility of the panels. The field panel belongs to CSV and JSON but not to
        // text.
        bool Txt, Csv, Json, Fields;
        QString Ext;
    };
    const TCase Cases[] = {
        {"txt", &TfrmExport::rbFormatTxt, true, false, false, false, "txt"},
        {"csv", &TfrmExport::rbFormatCsv, false, true, false, true, "csv"},
        {"json", &TfrmExport::rbFormatJson, false, false, true, true, "json"},
        {"other", &TfrmExport::rbFormatTxt, true, false, false, false, "txt"},
    };
    for (const TCase &C : Cases) {
        // An unknown stored name such as "other" falls back to text, as the last case shows.
        Config().ExportFormat = C.Stored;
        TfrmExport Dlg(&List, true, &Active);
        EXPECT_TRUE((Dlg.*C.Button)->isChecked()) << C.Stored;
        // The window is never shown here, so isVisible would be false for every panel; isHidden
        // tells whether the panel itself was switched off.
        EXPECT_EQ(!Dlg.pnlTxt->isHidden(), C.Txt) << C.Stored;
        EXPECT_EQ(!Dlg.pnlCsv->isHidden(), C.Csv) << C.Stored;
        EXPECT_EQ(!Dlg.pnlJson->isHidden(), C.Json) << C.Stored;
        EXPECT_EQ(!Dlg.pnlFields->isHidden(), C.Fields) << C.Stored;
        EXPECT_EQ(Dlg.SaveFilters(), QStringList({"*." + C.Ext + " (*." + C.Ext + ")", "*.* (*)"})) << C.Stored;
        EXPECT_EQ(Dlg.DefaultSuffix(), C.Ext) << C.Stored;
        // An empty file name keeps OK disabled.
        EXPECT_FALSE(Dlg.btnOK->isEnabled());
        Dlg.edtFilename->setText("/tmp/x");
        EXPECT_TRUE(Dlg.btnOK->isEnabled());
    }

    // The "..." dialog offers the format's files and takes the chosen name.
    Config().ExportFormat = "csv";
    TfrmExport Dlg(&List, true, &Active);
    // The stored format is CSV while the window is switched to JSON, so the filters and suffix
    // below prove that the file dialog follows the current choice rather than the stored one.
    Dlg.rbFormatJson->setChecked(true);
    TModalWatcher Watcher;
    QStringList Filters;
    QString Suffix;
    // Must be set before the click, which returns after the dialog has closed. The filters and
    // suffix are copied out because the dialog cannot be examined afterwards.
    Watcher.OnDialog = [&](QWidget *W) {
        if (auto *F = qobject_cast<QFileDialog *>(W)) {
            Filters = F->nameFilters();
            Suffix = F->defaultSuffix();
            F->selectFile(Dir.filePath("out.json"));
            QMetaObject::invokeMethod(F, "accept");
        }
    };
    QTest::mouseClick(Dlg.btnFilename, Qt::LeftButton);
    EXPECT_EQ(Filters, QStringList({"*.json (*.json)", "*.* (*)"}));
    EXPECT_EQ(Suffix, "json");
    EXPECT_EQ(Dlg.edtFilename->text(), Dir.filePath("out.json"));
    EXPECT_TRUE(Dlg.btnOK->isEnabled());
}

TEST_F(ExportWindows, OkWritesTheChosenFormatAndStoresTheChoices)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TfrmExport &)> Set;
        QByteArray Expected;
    };
    // The text export is expected to hold full paths, one per line, unlike the Filename column,
    // which holds just the name.
    const QString A = Dir.filePath("a b.txt"), C = Dir.filePath("c.txt");
    const TCase Cases[] = {
        {"csv, empty separator and quote boxes",
            [](TfrmExport &D) {
                D.rbFormatCsv->setChecked(true);
                D.edtCsvColumnSeparator->clear();
                // With no quote character, "a b.txt" is written bare despite its space.
                D.edtCsvQuote->clear();
                D.rbColumnsCustom->setChecked(true);
                // Every field starts checked when no names are stored, so all are cleared before
                // the single wanted one is checked.
                D.mniSelectNone->trigger();
                D.lstCustomFields->item(0)->setCheckState(Qt::Checked);  // Filename
                D.cbCsvEncoding->setCurrentText("UTF-8");
            },
            "\xEF\xBB\xBF"
            "Filename\r\na b.txt\r\nc.txt\r\n"},
        {"csv, active columns, quote all, no header",
            [](TfrmExport &D) {
                D.rbFormatCsv->setChecked(true);
                D.edtCsvColumnSeparator->setText(",");
                D.edtCsvQuote->setText("\"");
                // Quotes go around c.txt too, which has no space, and with the header off the
                // first record follows the byte order mark directly.
                D.chkCsvQuoteAll->setChecked(true);
                D.chkCsvHeader->setChecked(false);
                D.rbColumnsActive->setChecked(true);
            },
            "\xEF\xBB\xBF\"a b.txt\"\r\n\"c.txt\"\r\n"},
        {"text in ASCII",
            [](TfrmExport &D) {
                D.rbFormatTxt->setChecked(true);
                // ASCII output carries no byte order mark, in contrast to the two CSV cases.
                D.cbTxtEncoding->setCurrentText("ASCII");
            },
            (A + "\r\n" + C + "\r\n").toUtf8()},
        {"compact json with a non-numeric indentation",
            [](TfrmExport &D) {
                D.rbFormatJson->setChecked(true);
                D.chkJsonCompact->setChecked(true);
                D.rbColumnsActive->setChecked(true);
            },
            "[{\"Filename\":\"a b.txt\"},{\"Filename\":\"c.txt\"}]"},
    };
    for (const TCase &T : Cases) {
        const QString Out = Dir.filePath("out.export");
        // Without this, a case that wrote nothing could be compared with the bytes of the case
        // before it.
        QFile::remove(Out);
        TfrmExport Dlg(&List, true, &Active);
        T.Set(Dlg);
        Dlg.edtFilename->setText(Out);
        QTest::mouseClick(Dlg.btnOK, Qt::LeftButton);
        EXPECT_EQ(Dlg.result(), QDialog::Accepted) << T.Name;
        EXPECT_EQ(Read(Out), T.Expected) << T.Name;
    }
    // The last window's choices are stored.
    EXPECT_EQ(Config().ExportFormat, "json");
    EXPECT_TRUE(Config().ExportJsonCompact);
    EXPECT_EQ(Config().ExportFields, "active");
    // The text encoding was chosen two cases from the end, so the JSON window that followed must
    // have kept it when storing its own choices.
    EXPECT_EQ(Config().ExportTxtEncoding, "ASCII");

    // Field names are stored with "'" as quote character, and a non-number indentation as 2.
    TfrmExport Dlg(&List, true, &Active);
    Dlg.rbColumnsCustom->setChecked(true);
    Dlg.mniSelectNone->trigger();
    Dlg.lstCustomFields->item(0)->setCheckState(Qt::Checked);
    Dlg.lstCustomFields->item(1)->setCheckState(Qt::Checked);
    Dlg.edtJsonIndentation->clear();
    Dlg.edtFilename->setText(Dir.filePath("out2.json"));
    // Execute is called directly, without the OK button, and reports success through its return
    // value.
    ASSERT_TRUE(Dlg.Execute());
    EXPECT_EQ(Config().ExportFieldsNames, "Filename;'New Filename'");
    EXPECT_EQ(Config().ExportJsonIndentation, 2);
}

TEST_F(ExportWindows, AFailedWriteIsShownAndTheWindowStaysOpen)
{
    // The folder does not exist, so the file cannot be created there.
    const QString Out = Dir.filePath("missing-folder/out.csv");
    TfrmExport Dlg(&List, true, &Active);
    Dlg.rbFormatCsv->setChecked(true);
    Dlg.edtFilename->setText(Out);
    // The window has to be shown first, as the later isVisible check would otherwise fail whether
    // or not OK closed it.
    Dlg.show();
    TModalWatcher Watcher;
    QTest::mouseClick(Dlg.btnOK, Qt::LeftButton);
    // Has to be an ASSERT, because first() on the next line needs a message to be there.
    ASSERT_EQ(Watcher.Messages.size(), 1);
    EXPECT_TRUE(Watcher.Messages.first().contains("missing-folder")) << Watcher.Messages.first().toStdString();
    EXPECT_TRUE(Dlg.isVisible());
    EXPECT_FALSE(QFile::exists(Out));
}

TEST_F(ExportWindows, CsvSettingsWindowAnswersAndStoresEvenOnCancel)
{
    // The number is the index in the encoding box: 2 selects ANSI and 1, used further down,
    // selects UTF-16LE.
    Config().CsvSettingsEncoding = 2;
    Config().CsvSettingsSeparator = ",";
    Config().CsvSettingsQuote = "'";
    Config().CsvSettingsHeader = false;
    {
        // The inner scope destroys the window before the configuration is checked, so the checks
        // hold whether it stores on closing or on destruction.
        TfrmCSVSettings Dlg;
        EXPECT_EQ(Dlg.cbEncoding->currentText(), "ANSI");
        EXPECT_EQ(Dlg.GetEncoding(), TExportEncoding::Ansi);
        EXPECT_EQ(Dlg.GetDelimiter(), QChar(u','));
        EXPECT_EQ(Dlg.GetQuote(), "'");
        EXPECT_FALSE(Dlg.GetHeaderRow());
        Dlg.edtDelimiter->clear();
        Dlg.edtQuote->clear();
        Dlg.chkQuoteAll->setChecked(true);
        Dlg.cbEncoding->setCurrentIndex(1);
        // An empty separator box is answered with a semicolon, while an empty quote box stays
        // empty, meaning no quoting character. The stored separator is the raw box content, so it
        // is empty below and not ";".
        EXPECT_EQ(Dlg.GetDelimiter(), QChar(u';'));
        EXPECT_EQ(Dlg.GetQuote(), "");
        EXPECT_EQ(Dlg.GetEncoding(), TExportEncoding::Utf16LE);
        QTest::mouseClick(Dlg.btnCancel, Qt::LeftButton);
    }
    EXPECT_EQ(Config().CsvSettingsSeparator, "");
    EXPECT_EQ(Config().CsvSettingsQuote, "");
    EXPECT_TRUE(Config().CsvSettingsQuoteAll);
    EXPECT_EQ(Config().CsvSettingsEncoding, 1);
}

}  // namespace
