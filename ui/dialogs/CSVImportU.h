#pragma once

// "CSV Import": reads a CSV file that pairs existing files (or folders) with
// new names, shows each pair with a found/not-found status, and hands the
// checked pairs to the opener.
//
// Decisions for this system:
// - A source name that is not an absolute path is taken in the base folder;
//   every path is cleaned (QDir::cleanPath). A path that is still not
//   absolute (no base folder) is never looked up: it shows as not found and
//   the opener drops it, so nothing is resolved against the working folder.
// - Reading or parsing errors (encoding, caps, a quote that never closes) are
//   shown in the window in the error colour instead of a message box that a
//   timer would raise while the user types; the rows read before stay.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class QTreeWidget;

// One row of the preview.
struct TCsvImportRow
{
    QString Source;  // the source field as written
    QString Path;  // the cleaned path looked up (empty for an empty source)
    QString NewName;  // the name part of the new-name field
    bool Checked = false;
    bool Found = false;
};

// The rows of parsed CSV records. SourceIndex and NewIndex are 0-based (-1:
// none); Header skips the first record.
QList<TCsvImportRow> CsvImportRows(const QList<QStringList> &Records, int SourceIndex, int NewIndex,
    const QString &BaseFolder, bool Header, bool FoldersMode);
// The source path of a name: an absolute name as it is, else BaseFolder/Name; cleaned.
QString CsvImportPath(const QString &Name, const QString &BaseFolder);
// Everything up to the last '\', '/' or ':' dropped.
QString CsvImportNamePart(const QString &Name);

class TfrmCSVImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCSVImport(QWidget *Parent = nullptr);
    ~TfrmCSVImport() override;

    // Set by the opener before showing: folders are looked for instead of files.
    void SetFoldersMode(bool Value) { FFoldersMode = Value; }
    bool FoldersMode() const { return FFoldersMode; }

    // For every checked row, in row order: its source path, its new name.
    QStringList GetOriginalNames() const;
    QStringList GetNewNames() const;

    // The two delayed steps (the timers run them 250 ms after the last change).
    void LoadFile();
    void ParseFile();
    const QList<TCsvImportRow> &Rows() const { return FRows; }
    QString ErrorText() const;

    // Asks for a folder starting at the given one ("" = cancelled); default: the folder dialog.
    std::function<QString(const QString &)> OnBrowseFolder;

    QLineEdit *edtFilename = nullptr;
    QToolButton *btnFilename = nullptr;
    QComboBox *cbEncoding = nullptr;
    QLineEdit *edtColumnSeparator = nullptr;
    QSpinBox *udOrginalFilenameColumn = nullptr;
    QSpinBox *udNewFilenameColumn = nullptr;
    QLineEdit *edtBaseFolder = nullptr;
    QToolButton *btnBaseFolder = nullptr;
    QCheckBox *chkFirstLineHeader = nullptr;
    QTreeWidget *lstCSV = nullptr;
    QLabel *lblError = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QTimer *LoadFileTimer = nullptr;
    QTimer *ParseFileTimer = nullptr;

    void done(int Result) override;

private:
    void btnFilenameClick();
    void btnBaseFolderClick();
    void ShowRows();
    void StoreSettings();

    QString FText;  // the decoded file
    QString FLoadError;
    QString FParseError;
    QList<TCsvImportRow> FRows;
    bool FFoldersMode = false;
    bool FStored = false;
};
