/*
 * Previews a CSV file and hands its data rows to a batch list. Work runs in two stages: loading
 * decodes the file into FText, and parsing splits FText into FRows and rebuilds the preview. A new
 * file name or encoding restarts the first stage, which ends by running the second; a new
 * separator or header setting needs only the second. Both stages wait on single-shot timers so
 * that typing does not trigger work at each key. Import uses the rows of the last parse, and the
 * settings are stored once, on closing or destruction.
 */
#include "ui/dialogs/CSVImportDataU.h"

#include "core/BatchList.h"
#include "core/CsvReader.h"
#include "core/uConfig.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Starting a running timer begins its wait again, so ten keys typed less than 250 ms apart cause
// one load after the last of them.
constexpr int DelayMs = 250;
constexpr int ColumnWidth = 170;

}  // namespace

TfrmCSVImportData::TfrmCSVImportData(TBatchList *List, QWidget *Parent)
    : QDialog(Parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
            | Qt::WindowCloseButtonHint)
    , FList(List)
{
    setObjectName(QStringLiteral("frmCSVImportData"));
    setWindowTitle(tr("CSV Import Data"));
    setProperty("helpKeyword", QStringLiteral("csvimportdata"));
    auto *Layout = new QVBoxLayout(this);
    auto *Grid = new QGridLayout;

    edtFilename = new QLineEdit(this);
    edtFilename->setObjectName(QStringLiteral("edtFilename"));
    btnFilename = new QToolButton(this);
    btnFilename->setObjectName(QStringLiteral("btnFilename"));
    btnFilename->setText(QStringLiteral("..."));
    Grid->addWidget(new QLabel(tr("Filename:"), this), 0, 0);
    Grid->addWidget(edtFilename, 0, 1, 1, 4);
    Grid->addWidget(btnFilename, 0, 5);

    edtColumnSeparator = new QLineEdit(this);
    edtColumnSeparator->setObjectName(QStringLiteral("edtColumnSeparator"));
    edtColumnSeparator->setMaxLength(1);
    edtColumnSeparator->setFixedWidth(TAppGuiHelper::ScaleForDpi(40));
    chkFirstLineHeader = new QCheckBox(tr("First line is header"), this);
    chkFirstLineHeader->setObjectName(QStringLiteral("chkFirstLineHeader"));
    cbEncoding = new QComboBox(this);
    cbEncoding->setObjectName(QStringLiteral("cbEncoding"));
    // The index in this list is passed to CsvEncodingFromIndex and stored in the settings, so its
    // order carries meaning.
    cbEncoding->addItems(CsvEncodingNames());
    Grid->addWidget(new QLabel(tr("Column separator:"), this), 1, 0);
    Grid->addWidget(edtColumnSeparator, 1, 1, Qt::AlignLeft);
    Grid->addWidget(chkFirstLineHeader, 1, 2);
    Grid->addWidget(new QLabel(tr("File encoding:"), this), 1, 3, Qt::AlignRight);
    Grid->addWidget(cbEncoding, 1, 4, Qt::AlignLeft);
    Grid->setColumnStretch(2, 1);
    Layout->addLayout(Grid);

    auto *Hint = new QLabel(tr("After import the values will be available through the <Csv:X> tag"), this);
    Hint->setObjectName(QStringLiteral("lblHint"));
    // Plain text keeps "<Csv:X>" visible; as rich text it could be taken for a markup tag.
    Hint->setTextFormat(Qt::PlainText);
    Layout->addWidget(Hint);

    lstCSV = new QTreeWidget(this);
    lstCSV->setObjectName(QStringLiteral("lstCSV"));
    lstCSV->setRootIsDecorated(false);
    lstCSV->setUniformRowHeights(true);
    lstCSV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstCSV->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstCSV->setColumnCount(0);
    lstCSV->setHeaderLabels({});
    Layout->addWidget(lstCSV, 1);

    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setWordWrap(true);
    lblError->hide();
    Layout->addWidget(lblError);

    Layout->addLayout(TAppGuiHelper::MakeOkCancelRow(this, tr("&Import"), tr("Cancel"), btnOK, btnCancel));
    // Stays disabled until ParseFile has found at least one data row.
    btnOK->setEnabled(false);
    TAppGuiHelper::AdjustButtons(this);

    LoadFileTimer = new QTimer(this);
    LoadFileTimer->setObjectName(QStringLiteral("LoadFileTimer"));
    LoadFileTimer->setSingleShot(true);
    LoadFileTimer->setInterval(DelayMs);
    ParseFileTimer = new QTimer(this);
    ParseFileTimer->setObjectName(QStringLiteral("ParseFileTimer"));
    ParseFileTimer->setSingleShot(true);
    ParseFileTimer->setInterval(DelayMs);

    resize(TAppGuiHelper::ScaleForDpi(760), TAppGuiHelper::ScaleForDpi(440));
    TAppGuiHelper::RestoreFormBounds(this);
    // The stored settings are entered before the signals are connected, so opening the dialog
    // starts neither timer.
    const TConfig &C = Config();
    edtColumnSeparator->setText(C.CsvImportSeparator);
    chkFirstLineHeader->setChecked(C.CsvImportHeader);
    // Only 0 to 3 are accepted as a stored index; a value such as -1 or 7 falls back to the first
    // encoding.
    cbEncoding->setCurrentIndex(C.CsvImportEncoding >= 0 && C.CsvImportEncoding < 4 ? C.CsvImportEncoding : 0);

    connect(LoadFileTimer, &QTimer::timeout, this, &TfrmCSVImportData::LoadFile);
    connect(ParseFileTimer, &QTimer::timeout, this, &TfrmCSVImportData::ParseFile);
    connect(edtFilename, &QLineEdit::textChanged, this, [this] { LoadFileTimer->start(); });
    connect(cbEncoding, &QComboBox::currentIndexChanged, this, [this] { LoadFileTimer->start(); });
    connect(edtColumnSeparator, &QLineEdit::textChanged, this, [this] { ParseFileTimer->start(); });
    connect(chkFirstLineHeader, &QCheckBox::toggled, this, [this] { ParseFileTimer->start(); });
    connect(btnFilename, &QToolButton::clicked, this, &TfrmCSVImportData::btnFilenameClick);
    // The list is filled before accept, so a caller that sees Accepted finds the values already
    // assigned.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        Import();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A shortcut works whichever child has the focus; help is asked for the focused widget, or for
    // the dialog when there is none.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
        [this] { TAppGuiHelper::HandleHelpKey(this, focusWidget() ? focusWidget() : this); });
}

TfrmCSVImportData::~TfrmCSVImportData()
{
    // Covers a dialog destroyed without passing through done; after done this call returns at once
    // because of FStored.
    StoreSettings();
}

void TfrmCSVImportData::done(int Result)
{
    // Stops pending work, so no load or parse fires after the dialog has closed while the object
    // still exists.
    LoadFileTimer->stop();
    ParseFileTimer->stop();
    StoreSettings();
    QDialog::done(Result);
}

void TfrmCSVImportData::StoreSettings()
{
    if (FStored)
        return;
    // Never set back, so one dialog object writes the settings a single time.
    FStored = true;
    TAppGuiHelper::SaveFormBounds(this);
    TConfig &C = Config();
    C.CsvImportSeparator = edtColumnSeparator->text();
    C.CsvImportHeader = chkFirstLineHeader->isChecked();
    // An empty selection is -1 and is stored as 0.
    C.CsvImportEncoding = std::max(0, cbEncoding->currentIndex());
    TAppGuiHelper::SaveConfig();
}

void TfrmCSVImportData::LoadFile()
{
    // The method can also be called directly; stopping the timer prevents a second load of the
    // same file right afterwards.
    LoadFileTimer->stop();
    FText.clear();
    FLoadError.clear();
    const QString Name = edtFilename->text();
    // An empty name is no error: the text stays empty and so does the preview. After a failed load
    // the text is cleared again, so no partial content gets parsed.
    if (!Name.isEmpty()
        && !LoadCsvText(Name, CsvEncodingFromIndex(cbEncoding->currentIndex()), TCsvLimits(), FText, FLoadError))
        FText.clear();
    // Runs after a failure too, since this is what removes the old rows and shows the error.
    ParseFile();
}

void TfrmCSVImportData::ParseFile()
{
    ParseFileTimer->stop();
    TCsvOptions O;
    const QString Sep = edtColumnSeparator->text();
    // While the separator field is empty, for instance between deleting and typing, the semicolon
    // applies.
    O.Delimiter = Sep.isEmpty() ? QChar(u';') : Sep.at(0);
    TCsvResult Parsed = ParseCsv(FText, O);
    FParseError = Parsed.Error;

    lstCSV->setUpdatesEnabled(false);
    lstCSV->clear();
    FRows.clear();
    QStringList Captions;
    const bool Header = chkFirstLineHeader->isChecked();
    if (!Parsed.Rows.isEmpty()) {
        const QStringList &First = Parsed.Rows.first();
        // The first record fixes the number of columns. With the header on, a first field "Name"
        // gives the caption "1: Name", otherwise just "1". Extra cells of longer records are not
        // shown but remain in FRows and are imported.
        for (qsizetype I = 0; I < First.size(); ++I)
            Captions << (Header ? QStringLiteral("%1: %2").arg(I + 1).arg(First.at(I)) : QString::number(I + 1));
        // A file holding only a header line leaves no rows here, and Import stays disabled.
        FRows = Parsed.Rows.mid(Header ? 1 : 0);
    }
    lstCSV->setColumnCount(int(Captions.size()));
    lstCSV->setHeaderLabels(Captions);
    for (int C = 0; C < Captions.size(); ++C)
        lstCSV->setColumnWidth(C, TAppGuiHelper::ScaleForDpi(ColumnWidth));
    QList<QTreeWidgetItem *> Items;
    Items.reserve(FRows.size());
    for (const QStringList &Row : FRows)
        Items.append(new QTreeWidgetItem(Row));
    // Adding all items in one call avoids an update per row. The tree owns them, and the next
    // clear deletes them.
    lstCSV->addTopLevelItems(Items);
    lstCSV->setUpdatesEnabled(true);

    const QString Error = ErrorText();
    lblError->setText(Error);
    lblError->setStyleSheet(QStringLiteral("color: %1").arg(TAppGuiHelper::Colors().Error.name()));
    lblError->setVisible(!Error.isEmpty());
    // Depends on rows, not on the error: rows read before a faulty line can still be imported
    // while the message is shown.
    btnOK->setEnabled(!Captions.isEmpty() && !FRows.isEmpty());
}

QString TfrmCSVImportData::ErrorText() const
{
    // A load error comes first because the text is then empty and the parser has nothing useful to
    // report.
    return FLoadError.isEmpty() ? FParseError : FLoadError;
}

void TfrmCSVImportData::Import()
{
    // Without a list the import does nothing, though the dialog still closes as accepted.
    if (FList)
        AssignCsvValues(FRows, *FList);
}

void TfrmCSVImportData::btnFilenameClick()
{
    QFileDialog Dlg(this, tr("CSV Import Data"));
    Dlg.setAcceptMode(QFileDialog::AcceptOpen);
    Dlg.setFileMode(QFileDialog::ExistingFile);
    Dlg.setNameFilters({QStringLiteral("*.csv (*.csv)"), QStringLiteral("*.* (*)")});
    Dlg.setDefaultSuffix(QStringLiteral("csv"));
    if (!edtFilename->text().isEmpty())
        Dlg.selectFile(edtFilename->text());
    // Setting the text starts the load timer just as typing does. Picking the file already entered
    // changes no text and so loads nothing again.
    if (Dlg.exec() == QDialog::Accepted && !Dlg.selectedFiles().isEmpty())
        edtFilename->setText(Dlg.selectedFiles().first());
}
