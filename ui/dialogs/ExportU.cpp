/*
 * Lets the user choose a format, a file and the columns, and writes the batch list as text, CSV or
 * JSON. The constructor builds one option panel per format, fills the controls from the
 * configuration and connects the signals last. FormatChange shows the panels that fit the format,
 * and UpdateEnabled decides whether OK can be pressed. OK runs Execute, which stores the options,
 * turns the chosen columns into export columns and calls the exporter; the dialog closes only when
 * that succeeds. FFields and the rows of lstCustomFields run in parallel, so one index serves
 * both.
 */
#include "ui/dialogs/ExportU.h"

#include "core/BatchList.h"
#include "core/CsvReader.h"
#include "core/RenInfo.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "platform/Exceptions.h"
#include "ui/dialogs/ViewCheckBoxes.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/helpers/column.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// A metadata column without a field name stands for all metadata. It is only flagged, and GetText
// stays unset, as there is no single text to fetch. For other columns the caption is passed in
// separately because it may differ from the column's own.
TBatchListExportColumn ExportColumn(const TColumn &Column, const QString &Caption)
{
    TBatchListExportColumn C;
    C.Caption = Caption;
    C.AllMetaData = Column.Kind() == ckField && Column.Field().isEmpty();
    // The lambda holds its own copy of the column, so the export column stays usable after the
    // source column is gone.
    if (!C.AllMetaData)
        C.GetText = [Copy = TColumn(Column)](const TRenInfo &Item) { return Copy.GetText(&Item); };
    return C;
}

// The stored field names: captions joined by ";", quoted with "'" where needed.
QString JoinFieldNames(const QStringList &Names)
{
    QStringList Quoted;
    for (const QString &N : Names)
        Quoted << CsvQuoteField(N, u';', u'\'', false);
    return Quoted.join(u';');
}

// Reverses JoinFieldNames and must use the same delimiter and quote. The text 'A;B';C gives the
// two names A;B and C, because the quoted semicolon does not split. Should the parser return
// several rows, they are joined into one list.
QStringList SplitFieldNames(const QString &Text)
{
    TCsvOptions O;
    O.Delimiter = u';';
    O.Quote = u'\'';
    const TCsvResult R = ParseCsv(Text, O);
    QStringList Names;
    for (const QStringList &Row : R.Rows)
        Names += Row;
    return Names;
}

// An empty field does not convert and gives 2, while a typed 0 is a valid number and stays 0.
// Execute uses this for both the stored and the exported value, so the two agree.
int IndentationOf(const QString &Text)
{
    bool Ok = false;
    const int N = Text.toInt(&Ok);
    return Ok ? N : 2;
}

// The result is more than a file extension: Execute stores it as the configured format, and the
// constructor compares that setting with "json" and "csv". Changing a string here would stop the
// saved format from being restored.
QString Extension(int Format)
{
    return Format == TfrmExport::efJson ? QStringLiteral("json")
        : Format == TfrmExport::efCsv   ? QStringLiteral("csv")
                                        : QStringLiteral("txt");
}

}  // namespace

// Keeps the order of Columns and uses each column's own caption. The result holds copies, so it
// does not depend on the life of the passed columns.
TBatchListExportColumns ExportColumnsOf(const QList<TColumn *> &Columns)
{
    TBatchListExportColumns Out;
    for (const TColumn *C : Columns)
        Out << ExportColumn(*C, C->Caption());
    return Out;
}

// List and Columns are kept as plain pointers and read when the export runs, so they must outlive
// the dialog. Either may be null: without a list Execute returns false, and without columns the
// active set is empty.
TfrmExport::TfrmExport(const TBatchList *List, bool FileMode, const TColumnList *Columns, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , FList(List)
    , FFileMode(FileMode)
    , FColumns(Columns)
{
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(tr("Export"));
    auto *Layout = new QVBoxLayout(this);

    // Format and file.
    auto *Top = new QFormLayout;
    auto *FormatRow = new QHBoxLayout;
    rbFormatTxt = new QRadioButton(tr("Text"), this);
    rbFormatTxt->setObjectName(QStringLiteral("rbFormatTxt"));
    rbFormatCsv = new QRadioButton(tr("CSV"), this);
    rbFormatCsv->setObjectName(QStringLiteral("rbFormatCsv"));
    rbFormatJson = new QRadioButton(tr("JSON"), this);
    rbFormatJson->setObjectName(QStringLiteral("rbFormatJson"));
    // The group makes the three format buttons exclude each other. The two column buttons need
    // none, since radio buttons with the same parent, here pnlFields, are exclusive by default.
    auto *FormatGroup = new QButtonGroup(this);
    for (QRadioButton *B : {rbFormatTxt, rbFormatCsv, rbFormatJson}) {
        FormatGroup->addButton(B);
        FormatRow->addWidget(B);
    }
    FormatRow->addStretch(1);
    Top->addRow(tr("Format:"), FormatRow);
    auto *FileRow = new QHBoxLayout;
    edtFilename = new QLineEdit(this);
    edtFilename->setObjectName(QStringLiteral("edtFilename"));
    btnFilename = new QToolButton(this);
    btnFilename->setObjectName(QStringLiteral("btnFilename"));
    btnFilename->setText(QStringLiteral("..."));
    FileRow->addWidget(edtFilename, 1);
    FileRow->addWidget(btnFilename);
    Top->addRow(tr("Filename:"), FileRow);
    Layout->addLayout(Top);

    auto *Middle = new QHBoxLayout;
    // One width for the three option panels, so the window keeps its layout when the format changes.
    auto *OptionsBox = new QWidget(this);
    OptionsBox->setFixedWidth(TAppGuiHelper::ScaleForDpi(300));
    auto *Options = new QVBoxLayout(OptionsBox);
    Options->setContentsMargins(0, 0, 0, 0);

    // Text panel.
    pnlTxt = new QGroupBox(tr("Text"), OptionsBox);
    pnlTxt->setObjectName(QStringLiteral("pnlTxt"));
    auto *TxtForm = new QFormLayout(pnlTxt);
    cbTxtEncoding = new QComboBox(pnlTxt);
    cbTxtEncoding->setObjectName(QStringLiteral("cbTxtEncoding"));
    TxtForm->addRow(tr("File encoding:"), cbTxtEncoding);
    TxtForm->addRow(tr("Export fields:"), new QLabel(tr("Filename only"), pnlTxt));
    Options->addWidget(pnlTxt);

    // CSV panel.
    pnlCsv = new QGroupBox(tr("CSV"), OptionsBox);
    pnlCsv->setObjectName(QStringLiteral("pnlCsv"));
    auto *CsvForm = new QFormLayout(pnlCsv);
    edtCsvColumnSeparator = new QLineEdit(pnlCsv);
    edtCsvColumnSeparator->setObjectName(QStringLiteral("edtCsvColumnSeparator"));
    // One character at most, as Execute reads only the first. Both this field and the quote field
    // may be empty, and Execute has a fallback for that.
    edtCsvColumnSeparator->setMaxLength(1);
    edtCsvQuote = new QLineEdit(pnlCsv);
    edtCsvQuote->setObjectName(QStringLiteral("edtCsvQuote"));
    edtCsvQuote->setMaxLength(1);
    for (QLineEdit *E : {edtCsvColumnSeparator, edtCsvQuote})
        E->setFixedWidth(TAppGuiHelper::ScaleForDpi(40));
    chkCsvHeader = new QCheckBox(tr("Add header row"), pnlCsv);
    chkCsvHeader->setObjectName(QStringLiteral("chkCsvHeader"));
    cbCsvEncoding = new QComboBox(pnlCsv);
    cbCsvEncoding->setObjectName(QStringLiteral("cbCsvEncoding"));
    chkCsvQuoteAll = new QCheckBox(tr("Quote all cells"), pnlCsv);
    chkCsvQuoteAll->setObjectName(QStringLiteral("chkCsvQuoteAll"));
    CsvForm->addRow(tr("Column separator:"), edtCsvColumnSeparator);
    CsvForm->addRow(QString(), chkCsvHeader);
    CsvForm->addRow(tr("File encoding:"), cbCsvEncoding);
    CsvForm->addRow(tr("Quotation character:"), edtCsvQuote);
    CsvForm->addRow(QString(), chkCsvQuoteAll);
    Options->addWidget(pnlCsv);

    // JSON panel.
    pnlJson = new QGroupBox(tr("JSON"), OptionsBox);
    pnlJson->setObjectName(QStringLiteral("pnlJson"));
    auto *JsonForm = new QFormLayout(pnlJson);
    edtJsonIndentation = new QLineEdit(pnlJson);
    edtJsonIndentation->setObjectName(QStringLiteral("edtJsonIndentation"));
    edtJsonIndentation->setMaxLength(2);
    // Up to two digits, and an empty field is allowed too; IndentationOf supplies the number in
    // that case.
    edtJsonIndentation->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), edtJsonIndentation));
    edtJsonIndentation->setFixedWidth(TAppGuiHelper::ScaleForDpi(40));
    chkJsonCompact = new QCheckBox(tr("Compact"), pnlJson);
    chkJsonCompact->setObjectName(QStringLiteral("chkJsonCompact"));
    JsonForm->addRow(tr("Indentation:"), edtJsonIndentation);
    JsonForm->addRow(QString(), chkJsonCompact);
    Options->addWidget(pnlJson);
    Options->addStretch(1);
    Middle->addWidget(OptionsBox);

    // Fields panel.
    pnlFields = new QGroupBox(tr("Export fields:"), this);
    pnlFields->setObjectName(QStringLiteral("pnlFields"));
    auto *FieldsLayout = new QVBoxLayout(pnlFields);
    auto *FieldsRow = new QHBoxLayout;
    rbColumnsActive = new QRadioButton(tr("Active columns"), pnlFields);
    rbColumnsActive->setObjectName(QStringLiteral("rbColumnsActive"));
    rbColumnsCustom = new QRadioButton(tr("Custom"), pnlFields);
    rbColumnsCustom->setObjectName(QStringLiteral("rbColumnsCustom"));
    FieldsRow->addWidget(rbColumnsActive);
    FieldsRow->addWidget(rbColumnsCustom);
    FieldsRow->addStretch(1);
    FieldsLayout->addLayout(FieldsRow);
    lstCustomFields = new QListWidget(pnlFields);
    lstCustomFields->setObjectName(QStringLiteral("lstCustomFields"));
    ShowCheckBoxes(lstCustomFields);
    // With this policy the list builds its context menu from the actions added to it below.
    lstCustomFields->setContextMenuPolicy(Qt::ActionsContextMenu);
    mniSelectAll = new QAction(tr("Select all"), lstCustomFields);
    mniSelectNone = new QAction(tr("Select none"), lstCustomFields);
    lstCustomFields->addAction(mniSelectAll);
    lstCustomFields->addAction(mniSelectNone);
    FieldsLayout->addWidget(lstCustomFields, 1);
    Middle->addWidget(pnlFields, 1);
    Middle->addStretch(0);
    Layout->addLayout(Middle, 1);

    Layout->addLayout(TAppGuiHelper::MakeOkCancelRow(this, tr("OK"), tr("Cancel"), btnOK, btnCancel));
    TAppGuiHelper::AdjustButtons(this);

    // The custom fields: the standard columns of the mode without the
    // unused kinds and the index, then all metadata.
    const TConfig &C = Config();
    const QStringList Stored = SplitFieldNames(C.ExportFieldsNames);
    std::unique_ptr<TColumnList> Defaults(TColumnList::CreateDefault(!FFileMode));
    for (const TColumn *Col : Defaults->Items()) {
        if (Col->Kind() == ckNone1 || Col->Kind() == ckNone2 || Col->Kind() == ckIndex)
            continue;
        // Rows are added to lstCustomFields later in the same order. Sorting or filtering one of
        // the two alone would make the check marks apply to the wrong columns.
        FFields.push_back({Col->Caption(), std::unique_ptr<TColumn>(TColumn::CreateCopy(*Col))});
    }
    // The empty field name makes ExportColumn treat this last entry as all metadata.
    FFields.push_back({LangText("txtmetadata"), std::make_unique<TColumn>(ckField, QString())});
    for (const TField &F : FFields) {
        auto *Item = new QListWidgetItem(F.Caption, lstCustomFields);
        Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
        // With no stored names all fields start checked. Otherwise a field is checked when its
        // caption is among the stored ones, compared exactly and with letter case.
        Item->setCheckState(Stored.isEmpty() || Stored.contains(F.Caption) ? Qt::Checked : Qt::Unchecked);
    }

    // The default size comes first, so that restored bounds can replace it.
    resize(TAppGuiHelper::ScaleForDpi(620), TAppGuiHelper::ScaleForDpi(400));
    TAppGuiHelper::RestoreFormBounds(this);
    TAppGuiHelper::FillEncodingCombo(cbTxtEncoding, C.ExportTxtEncoding);
    TAppGuiHelper::FillEncodingCombo(cbCsvEncoding, C.ExportCsvEncoding);
    edtCsvColumnSeparator->setText(C.ExportCsvSeparator);
    chkCsvHeader->setChecked(C.ExportCsvHeader);
    edtCsvQuote->setText(C.ExportCsvQuote);
    chkCsvQuoteAll->setChecked(C.ExportCsvQuoteAll);
    edtJsonIndentation->setText(QString::number(C.ExportJsonIndentation));
    chkJsonCompact->setChecked(C.ExportJsonCompact);
    (C.ExportFields == u"custom" ? rbColumnsCustom : rbColumnsActive)->setChecked(true);
    (C.ExportFormat == u"json" ? rbFormatJson : C.ExportFormat == u"csv" ? rbFormatCsv : rbFormatTxt)->setChecked(true);
    // The toggled signals are not connected yet, so the panels and the OK button are brought into
    // their first state by hand.
    FormatChange();

    for (QRadioButton *B : {rbFormatTxt, rbFormatCsv, rbFormatJson})
        connect(B, &QRadioButton::toggled, this, [this](bool On) {
            // A switch toggles two buttons, one off and one on. Reacting to the one switched on
            // runs FormatChange once, when the new format is already checked.
            if (On)
                FormatChange();
        });
    for (QRadioButton *B : {rbColumnsActive, rbColumnsCustom})
        connect(B, &QRadioButton::toggled, this, &TfrmExport::UpdateEnabled);
    connect(edtFilename, &QLineEdit::textChanged, this, &TfrmExport::UpdateEnabled);
    connect(btnFilename, &QToolButton::clicked, this, &TfrmExport::btnFilenameClick);
    connect(mniSelectAll, &QAction::triggered, this, [this] { SetAllChecked(true); });
    connect(mniSelectNone, &QAction::triggered, this, [this] { SetAllChecked(false); });
    // When Execute returns false the dialog stays open with its entries, so the user can correct
    // the filename and try again.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (Execute())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmExport::~TfrmExport() = default;

int TfrmExport::Format() const
{
    // Text is the answer when neither JSON nor CSV is checked, even if no button is. UpdateEnabled
    // therefore tests the three buttons itself.
    return rbFormatJson->isChecked() ? efJson : rbFormatCsv->isChecked() ? efCsv : efTxt;
}

QStringList TfrmExport::SaveFilters() const
{
    const QString Ext = Extension(Format());
    // arg replaces both %1 marks, so CSV gives "*.csv (*.csv)". The second filter shows files of
    // any kind.
    return {QStringLiteral("*.%1 (*.%1)").arg(Ext), QStringLiteral("*.* (*)")};
}

QString TfrmExport::DefaultSuffix() const
{
    return Extension(Format());
}

void TfrmExport::FormatChange()
{
    const int F = Format();
    pnlTxt->setVisible(F == efTxt);
    pnlCsv->setVisible(F == efCsv);
    pnlJson->setVisible(F == efJson);
    // Text export writes the filename only, so there are no fields to choose and the panel is
    // hidden.
    pnlFields->setVisible(F != efTxt);
    UpdateEnabled();
}

void TfrmExport::UpdateEnabled()
{
    // The check list has an effect only in custom mode. Disabling it keeps the marks, so they are
    // back when the user returns to custom.
    lstCustomFields->setEnabled(rbColumnsCustom->isChecked());
    const bool FormatChosen = rbFormatTxt->isChecked() || rbFormatCsv->isChecked() || rbFormatJson->isChecked();
    btnOK->setEnabled(FormatChosen && !edtFilename->text().isEmpty());
}

void TfrmExport::btnFilenameClick()
{
    QFileDialog Dlg(this, tr("Export"));
    Dlg.setAcceptMode(QFileDialog::AcceptSave);
    Dlg.setNameFilters(SaveFilters());
    // QFileDialog appends this suffix when the user types a name without an extension, so it has
    // to follow the current format.
    Dlg.setDefaultSuffix(DefaultSuffix());
    if (!edtFilename->text().isEmpty())
        Dlg.selectFile(edtFilename->text());
    // On Cancel the filename already entered stays unchanged.
    if (Dlg.exec() == QDialog::Accepted && !Dlg.selectedFiles().isEmpty())
        edtFilename->setText(Dlg.selectedFiles().first());
    UpdateEnabled();
}

void TfrmExport::SetAllChecked(bool Checked)
{
    for (int I = 0; I < lstCustomFields->count(); ++I)
        lstCustomFields->item(I)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

QStringList TfrmExport::CustomFieldCaptions() const
{
    QStringList Out;
    for (const TField &F : FFields)
        Out << F.Caption;
    return Out;
}

// Takes the row number from the list and the caption from FFields at the same index. These
// captions are what Execute stores and the constructor looks up again.
QStringList TfrmExport::CheckedFieldCaptions() const
{
    QStringList Out;
    for (int I = 0; I < lstCustomFields->count(); ++I)
        if (lstCustomFields->item(I)->checkState() == Qt::Checked)
            Out << FFields[size_t(I)].Caption;
    return Out;
}

// Active mode converts the caller's columns as they are at this moment, in their order. Custom
// mode takes the checked rows from top to bottom. If nothing is checked, the result is empty.
TBatchListExportColumns TfrmExport::ChosenColumns() const
{
    if (!rbColumnsCustom->isChecked())
        return FColumns ? ExportColumnsOf(FColumns->Items()) : TBatchListExportColumns();
    TBatchListExportColumns Out;
    // The caption comes from FFields, not from the column, because the metadata entry was given
    // its own text there.
    for (int I = 0; I < lstCustomFields->count(); ++I)
        if (lstCustomFields->item(I)->checkState() == Qt::Checked)
            Out << ExportColumn(*FFields[size_t(I)].Column, FFields[size_t(I)].Caption);
    return Out;
}

// Works in two stages: first all options of all three formats go to the configuration, then the
// export runs. The options are thus kept even when the export fails, and those of the formats not
// chosen are remembered too.
bool TfrmExport::Execute()
{
    TAppGuiHelper::SaveFormBounds(this);
    TConfig &C = Config();
    const int F = Format();
    C.ExportFormat = Extension(F);
    C.ExportTxtEncoding = cbTxtEncoding->currentText();
    C.ExportCsvSeparator = edtCsvColumnSeparator->text();
    C.ExportCsvHeader = chkCsvHeader->isChecked();
    C.ExportCsvEncoding = cbCsvEncoding->currentText();
    C.ExportCsvQuote = edtCsvQuote->text();
    C.ExportCsvQuoteAll = chkCsvQuoteAll->isChecked();
    C.ExportJsonIndentation = IndentationOf(edtJsonIndentation->text());
    C.ExportJsonCompact = chkJsonCompact->isChecked();
    // The constructor checks for "custom" and takes any other value as active.
    C.ExportFields = rbColumnsCustom->isChecked() ? QStringLiteral("custom") : QStringLiteral("active");
    // Stored in active mode as well, so the custom choice is still there next time.
    C.ExportFieldsNames = JoinFieldNames(CheckedFieldCaptions());
    TAppGuiHelper::SaveConfig();
    // Without a list there is nothing to write: the options are saved, but false keeps the dialog
    // open.
    if (!FList)
        return false;
    const QString FileName = edtFilename->text();
    try {
        if (F == efTxt) {
            TBatchListExportTxtOptions O;
            O.Encoding = ExportEncodingFromName(cbTxtEncoding->currentText());
            ExportTxt(*FList, FileName, O);
        } else if (F == efCsv) {
            TBatchListExportCsvOptions O;
            O.Columns = ChosenColumns();
            const QString Sep = edtCsvColumnSeparator->text();
            // An empty separator field falls back to a semicolon for this export, while the
            // configuration keeps the empty text.
            O.Delimiter = Sep.isEmpty() ? QChar(u';') : Sep.at(0);
            const QString Quote = edtCsvQuote->text();
            // An empty quote field is passed on as a null character, not replaced by a default
            // quote as the separator is.
            O.QuoteChar = Quote.isEmpty() ? QChar() : Quote.at(0);
            O.Header = chkCsvHeader->isChecked();
            O.QuoteAll = chkCsvQuoteAll->isChecked();
            O.Encoding = ExportEncodingFromName(cbCsvEncoding->currentText());
            ExportCsv(*FList, FileName, O);
        } else {
            // Format returns one of three values, so this last branch is JSON.
            TBatchListExportJsonOptions O;
            O.Columns = ChosenColumns();
            O.Compact = chkJsonCompact->isChecked();
            O.Indentation = IndentationOf(edtJsonIndentation->text());
            ExportJson(*FList, FileName, O);
        }
    } catch (const ENimbrelException &E) {
        // Errors of this type are shown to the user and end in false. Other exception types are
        // not caught here and go on to the caller.
        TAppGuiHelper::ShowError(this, E.Message());
        return false;
    }
    return true;
}
