#pragma once

// "Export": writes the item list to a text, CSV or JSON file with the
// format options and the fields chosen here, and stores the choices
// (export.*). The writers are those of core/BatchListExport, which write
// atomically: a failed export leaves any old file as it was. A write error
// is shown and the window stays open, so another name can be tried.

#include "core/BatchListExport.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class TBatchList;
class TColumn;
class TColumnList;

// The export columns of grid columns, in order. A metadata column without a
// field stands for all metadata.
TBatchListExportColumns ExportColumnsOf(const QList<TColumn *> &Columns);

class TfrmExport : public QDialog
{
    Q_OBJECT
public:
    // List: the items to write; Columns: the grid's active columns (neither owned).
    TfrmExport(const TBatchList *List, bool FileMode, const TColumnList *Columns, QWidget *Parent = nullptr);
    ~TfrmExport() override;

    enum TFormat
    {
        efTxt = 0,
        efCsv = 1,
        efJson = 2
    };
    int Format() const;
    // The save dialog's filters and default suffix for the current format.
    QStringList SaveFilters() const;
    QString DefaultSuffix() const;
    // The captions of the custom field list, and the checked ones, in list order.
    QStringList CustomFieldCaptions() const;
    QStringList CheckedFieldCaptions() const;
    // The columns OK writes.
    TBatchListExportColumns ChosenColumns() const;

    // Stores the settings and writes the file; false (after showing why) when it failed.
    bool Execute();

    QRadioButton *rbFormatTxt = nullptr;
    QRadioButton *rbFormatCsv = nullptr;
    QRadioButton *rbFormatJson = nullptr;
    QLineEdit *edtFilename = nullptr;
    QToolButton *btnFilename = nullptr;
    QWidget *pnlTxt = nullptr;
    QComboBox *cbTxtEncoding = nullptr;
    QWidget *pnlCsv = nullptr;
    QLineEdit *edtCsvColumnSeparator = nullptr;
    QCheckBox *chkCsvHeader = nullptr;
    QComboBox *cbCsvEncoding = nullptr;
    QLineEdit *edtCsvQuote = nullptr;
    QCheckBox *chkCsvQuoteAll = nullptr;
    QWidget *pnlJson = nullptr;
    QLineEdit *edtJsonIndentation = nullptr;
    QCheckBox *chkJsonCompact = nullptr;
    QWidget *pnlFields = nullptr;
    QRadioButton *rbColumnsActive = nullptr;
    QRadioButton *rbColumnsCustom = nullptr;
    QListWidget *lstCustomFields = nullptr;
    QAction *mniSelectAll = nullptr;
    QAction *mniSelectNone = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void FormatChange();
    void UpdateEnabled();
    void btnFilenameClick();
    void SetAllChecked(bool Checked);

    struct TField
    {
        QString Caption;
        std::unique_ptr<TColumn> Column;  // null: all metadata
    };
    const TBatchList *FList;
    bool FFileMode;
    const TColumnList *FColumns;
    std::vector<TField> FFields;
};
