/*
 * Builds the dialog's controls in code, fills them from the CsvSettings fields of the shared
 * configuration, and writes them back once, when the dialog ends or is destroyed. The getters read
 * the live widgets and not the configuration, so they keep answering after the dialog has closed,
 * for as long as the object exists. What is stored and what a getter returns can differ: an empty
 * delimiter is stored empty, while GetDelimiter answers ";".
 */
#include "ui/dialogs/CSVSettingsU.h"

#include "core/CsvReader.h"
#include "core/uConfig.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

TfrmCSVSettings::TfrmCSVSettings(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmCSVSettings"));
    setWindowTitle(tr("CSV Settings"));
    auto *Layout = new QVBoxLayout(this);
    auto *Form = new QFormLayout;
    Form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);

    cbEncoding = new QComboBox(this);
    cbEncoding->setObjectName(QStringLiteral("cbEncoding"));
    cbEncoding->addItems(CsvEncodingNames());
    edtDelimiter = new QLineEdit(this);
    edtDelimiter->setObjectName(QStringLiteral("edtDelimiter"));
    edtDelimiter->setMaxLength(1);
    edtQuote = new QLineEdit(this);
    edtQuote->setObjectName(QStringLiteral("edtQuote"));
    edtQuote->setMaxLength(1);
    for (QLineEdit *E : {edtDelimiter, edtQuote})
        E->setFixedWidth(TAppGuiHelper::ScaleForDpi(40));
    chkHeaderRow = new QCheckBox(tr("Header row"), this);
    chkHeaderRow->setObjectName(QStringLiteral("chkHeaderRow"));
    chkHeaderRow->setChecked(true);
    chkQuoteAll = new QCheckBox(tr("Quote all cells"), this);
    chkQuoteAll->setObjectName(QStringLiteral("chkQuoteAll"));

    Form->addRow(tr("Encoding:"), cbEncoding);
    Form->addRow(tr("Delimiter:"), edtDelimiter);
    Form->addRow(QString(), chkHeaderRow);
    Form->addRow(tr("Quotation character:"), edtQuote);
    Form->addRow(QString(), chkQuoteAll);
    Layout->addLayout(Form);
    Layout->addStretch(1);

    Layout->addLayout(TAppGuiHelper::MakeOkCancelRow(this, tr("OK"), tr("Cancel"), btnOK, btnCancel));
    TAppGuiHelper::AdjustButtons(this);

    TAppGuiHelper::RestoreFormBounds(this);
    const TConfig &C = Config();
    const int Index = C.CsvSettingsEncoding;
    // A stored index is used only if the list has such an entry. With four entries, a stored 7 or
    // -1 selects entry 0.
    cbEncoding->setCurrentIndex(Index >= 0 && Index < cbEncoding->count() ? Index : 0);
    edtDelimiter->setText(C.CsvSettingsSeparator);
    chkHeaderRow->setChecked(C.CsvSettingsHeader);
    edtQuote->setText(C.CsvSettingsQuote);
    chkQuoteAll->setChecked(C.CsvSettingsQuoteAll);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmCSVSettings::~TfrmCSVSettings()
{
    // Covers a dialog destroyed without done() having run. The child widgets still exist here,
    // because the QWidget base destructor deletes them only after this body.
    StoreSettings();
}

void TfrmCSVSettings::done(int Result)
{
    // accept() and reject() both end in done(), so one call here serves either button.
    StoreSettings();
    QDialog::done(Result);
}

void TfrmCSVSettings::StoreSettings()
{
    // The first call wins: after done() has stored the values, the destructor's call neither reads
    // the widgets nor writes the configuration again.
    if (FStored)
        return;
    FStored = true;
    TConfig &C = Config();
    // currentIndex() is -1 when nothing is selected; it is stored as 0.
    C.CsvSettingsEncoding = std::max(0, cbEncoding->currentIndex());
    C.CsvSettingsSeparator = edtDelimiter->text();
    C.CsvSettingsHeader = chkHeaderRow->isChecked();
    C.CsvSettingsQuote = edtQuote->text();
    C.CsvSettingsQuoteAll = chkQuoteAll->isChecked();
    TAppGuiHelper::SaveFormBounds(this);
    TAppGuiHelper::SaveConfig();
}

TExportEncoding TfrmCSVSettings::GetEncoding() const
{
    switch (CsvEncodingFromIndex(std::max(0, cbEncoding->currentIndex()))) {
    case TCsvEncoding::Utf16LE: return TExportEncoding::Utf16LE;
    case TCsvEncoding::Ansi: return TExportEncoding::Ansi;
    case TCsvEncoding::Ascii: return TExportEncoding::Ascii;
    // UTF-8 leaves the switch for the return below, which writes no byte order mark.
    case TCsvEncoding::Utf8: break;
    }
    return TExportEncoding::Utf8NoBom;
}

QChar TfrmCSVSettings::GetDelimiter() const
{
    const QString T = edtDelimiter->text();
    return T.isEmpty() ? QChar(u';') : T.at(0);
}

QString TfrmCSVSettings::GetQuote() const
{
    return edtQuote->text().left(1);
}

bool TfrmCSVSettings::GetHeaderRow() const
{
    return chkHeaderRow->isChecked();
}

bool TfrmCSVSettings::GetQuoteAll() const
{
    return chkQuoteAll->isChecked();
}
