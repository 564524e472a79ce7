#pragma once

// "CSV Import Data": reads a CSV file and gives the items of a list the cells
// of one row each, by position, as their CSV values (the <Csv:X> tag and the
// "CSV" group of the details panel read them).
//
// Reading or parsing errors are shown in the window in the error colour,
// not raised from the timer while the user types; the preview keeps the rows
// read before the faulty line.

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;
class TBatchList;

class TfrmCSVImportData : public QDialog
{
    Q_OBJECT
public:
    // List: the items that receive the data (not owned).
    explicit TfrmCSVImportData(TBatchList *List, QWidget *Parent = nullptr);
    ~TfrmCSVImportData() override;

    void LoadFile();
    void ParseFile();
    // Fills the items from the preview rows; called by "&Import".
    void Import();
    // The data rows of the preview (the header line left out).
    const QList<QStringList> &Rows() const { return FRows; }
    QString ErrorText() const;

    QLineEdit *edtFilename = nullptr;
    QToolButton *btnFilename = nullptr;
    QLineEdit *edtColumnSeparator = nullptr;
    QCheckBox *chkFirstLineHeader = nullptr;
    QComboBox *cbEncoding = nullptr;
    QTreeWidget *lstCSV = nullptr;
    QLabel *lblError = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QTimer *LoadFileTimer = nullptr;
    QTimer *ParseFileTimer = nullptr;

    void done(int Result) override;

private:
    void btnFilenameClick();
    void StoreSettings();

    TBatchList *FList;
    QString FText;
    QString FLoadError;
    QString FParseError;
    QList<QStringList> FRows;
    bool FStored = false;
};
