#pragma once

// "CSV Settings": encoding, delimiter, header row, quotation character and
// quote-all for writing the grid's list to a CSV file. Closing the window,
// by OK or Cancel, stores the five choices (csvsettings.*) and the bounds.

#include "core/BatchListExport.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmCSVSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCSVSettings(QWidget *Parent = nullptr);
    ~TfrmCSVSettings() override;

    // The encoding of the selected entry (the first when none is).
    TExportEncoding GetEncoding() const;
    // The first character of the delimiter box, ";" when it is empty.
    QChar GetDelimiter() const;
    // The quote box cut to its first character; empty stays empty.
    QString GetQuote() const;
    bool GetHeaderRow() const;
    bool GetQuoteAll() const;

    QComboBox *cbEncoding = nullptr;
    QLineEdit *edtDelimiter = nullptr;
    QCheckBox *chkHeaderRow = nullptr;
    QLineEdit *edtQuote = nullptr;
    QCheckBox *chkQuoteAll = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void done(int Result) override;

private:
    void StoreSettings();
    bool FStored = false;
};
