/*
 * Turns a CSV file into a checkable list of original paths, each with an optional new name.
 * Loading fills FText, parsing turns it into records, and CsvImportRows makes one row of each data
 * record by choosing columns, building the path and looking for it on disk. FRows and the tree
 * hold the same rows in the same order, which lets a click on a check box find its row by index.
 * The dialog itself imports nothing: after OK the caller reads the checked rows through
 * GetOriginalNames and GetNewNames, whose entries match by position.
 */
#include "ui/dialogs/CSVImportU.h"

#include "core/CsvReader.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "ui/dialogs/ViewCheckBoxes.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

namespace {

constexpr int DelayMs = 250;
const QColor Grey(128, 128, 128);

// Unchecked rows and rows without a source are grey; a missing source is
// in the error colour.
void PaintItem(QTreeWidgetItem *Item, const TCsvImportRow &Row)
{
    // A row without a source counts as dim even if marked as checked, because there is nothing to
    // import from it.
    const bool Dim = !Row.Checked || Row.Source.isEmpty();
    // An empty brush removes the item's own colour, so a row that is checked again returns to the
    // normal text colour.
    for (int C = 0; C < 3; ++C)
        Item->setForeground(C, Dim ? QBrush(Grey) : QBrush());
    // Has to follow the loop, which would otherwise overwrite the colour of the status column.
    if (!Dim && !Row.Found)
        Item->setForeground(2, TAppGuiHelper::Colors().Error);
}

}  // namespace

// Joins and normalises without touching the disk. "sub/../a.txt" with base "/data" gives
// "/data/a.txt"; an absolute name ignores the base. With an empty base a relative name stays
// relative, and CsvImportRows then does not look it up.
QString CsvImportPath(const QString &Name, const QString &BaseFolder)
{
    if (Name.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(Name) || BaseFolder.isEmpty())
        return QDir::cleanPath(Name);
    return QDir::cleanPath(BaseFolder + u'/' + Name);
}

QString CsvImportNamePart(const QString &Name)
{
    // Starting at -1 makes a name without separators come back whole, as Cut + 1 is then 0. In
    // "C:\x\new.txt" the last backslash is at 4 and the colon at 1, so the result starts at 5:
    // "new.txt". A name ending in a separator gives an empty result.
    qsizetype Cut = -1;
    // All three separators count on every platform, since the CSV file may have been written on
    // another system.
    for (const QChar C : {QChar(u'\\'), QChar(u'/'), QChar(u':')})
        Cut = std::max(Cut, Name.lastIndexOf(C));
    return Name.mid(Cut + 1);
}

// Column indexes are zero-based, and an index outside the record means no value. With indexes 0
// and 1 and base "/data", the record "a.txt", "x/b.txt" gives the path "/data/a.txt" and the new
// name "b.txt". Records without a source still produce a row, unchecked, so the preview shows each
// data record.
QList<TCsvImportRow> CsvImportRows(const QList<QStringList> &Records, int SourceIndex, int NewIndex,
    const QString &BaseFolder, bool Header, bool FoldersMode)
{
    QList<TCsvImportRow> Rows;
    Rows.reserve(Records.size());
    for (qsizetype R = Header ? 1 : 0; R < Records.size(); ++R) {
        const QStringList &Fields = Records.at(R);
        TCsvImportRow Row;
        // Records can differ in length, so the index is tested against each one; a missing field
        // leaves the source empty.
        if (SourceIndex >= 0 && SourceIndex < Fields.size())
            Row.Source = Fields.at(SourceIndex);
        if (NewIndex >= 0 && NewIndex < Fields.size())
            Row.NewName = CsvImportNamePart(Fields.at(NewIndex));
        if (!Row.Source.isEmpty()) {
            // Checked depends only on a source being present. A file that is not found stays
            // checked and is merely marked in the status column.
            Row.Checked = true;
            Row.Path = CsvImportPath(Row.Source, BaseFolder);
            // Only absolute paths are looked up: a relative one would be
            // resolved against whatever the working folder is.
            if (QDir::isAbsolutePath(Row.Path)) {
                const QFileInfo Info(Row.Path);
                // The kind has to match the mode: a folder of that name does not count as found
                // when files are imported, nor a file when folders are.
                Row.Found = FoldersMode ? Info.isDir() : Info.isFile();
            }
        }
        Rows.append(Row);
    }
    return Rows;
}

TfrmCSVImport::TfrmCSVImport(QWidget *Parent)
    : QDialog(Parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmCSVImport"));
    setWindowTitle(tr("CSV Import"));
    setProperty("helpKeyword", QStringLiteral("csvimport"));
    auto *Layout = new QVBoxLayout(this);
    auto *Grid = new QGridLayout;
    // Row is advanced by the last widget placed on each grid line, so moving or inserting a line
    // means keeping the Row++ on its final call.
    int Row = 0;

    edtFilename = new QLineEdit(this);
    edtFilename->setObjectName(QStringLiteral("edtFilename"));
    btnFilename = new QToolButton(this);
    btnFilename->setObjectName(QStringLiteral("btnFilename"));
    btnFilename->setText(QStringLiteral("..."));
    Grid->addWidget(new QLabel(tr("Filename:"), this), Row, 0);
    Grid->addWidget(edtFilename, Row, 1, 1, 3);
    Grid->addWidget(btnFilename, Row++, 4);

    cbEncoding = new QComboBox(this);
    cbEncoding->setObjectName(QStringLiteral("cbEncoding"));
    cbEncoding->addItems(CsvEncodingNames());
    edtColumnSeparator = new QLineEdit(this);
    edtColumnSeparator->setObjectName(QStringLiteral("edtColumnSeparator"));
    edtColumnSeparator->setMaxLength(1);
    edtColumnSeparator->setFixedWidth(TAppGuiHelper::ScaleForDpi(40));
    auto *EncodingRow = new QHBoxLayout;
    EncodingRow->addWidget(cbEncoding);
    EncodingRow->addSpacing(TAppGuiHelper::ScaleForDpi(24));
    EncodingRow->addWidget(new QLabel(tr("Delimiter:"), this));
    EncodingRow->addWidget(edtColumnSeparator);
    EncodingRow->addStretch(1);
    Grid->addWidget(new QLabel(tr("File encoding:"), this), Row, 0);
    Grid->addLayout(EncodingRow, Row++, 1, 1, 3);

    udOrginalFilenameColumn = new QSpinBox(this);
    udOrginalFilenameColumn->setObjectName(QStringLiteral("udOrginalFilenameColumn"));
    // Columns are numbered from 1 for the user, and the original name is required, so 0 is not
    // offered here.
    udOrginalFilenameColumn->setRange(1, CsvMaxFields);
    udNewFilenameColumn = new QSpinBox(this);
    udNewFilenameColumn->setObjectName(QStringLiteral("udNewFilenameColumn"));
    // 0 means no column for new names; ParseFile turns it into index -1, which CsvImportRows
    // treats as absent.
    udNewFilenameColumn->setRange(0, CsvMaxFields);
    auto *ColumnsRow = new QHBoxLayout;
    ColumnsRow->addWidget(udOrginalFilenameColumn);
    ColumnsRow->addSpacing(TAppGuiHelper::ScaleForDpi(24));
    ColumnsRow->addWidget(new QLabel(tr("Column for new filename: (optional)"), this));
    ColumnsRow->addWidget(udNewFilenameColumn);
    ColumnsRow->addStretch(1);
    Grid->addWidget(new QLabel(tr("Column for original filename:"), this), Row, 0);
    Grid->addLayout(ColumnsRow, Row++, 1, 1, 3);

    edtBaseFolder = new QLineEdit(this);
    edtBaseFolder->setObjectName(QStringLiteral("edtBaseFolder"));
    btnBaseFolder = new QToolButton(this);
    btnBaseFolder->setObjectName(QStringLiteral("btnBaseFolder"));
    btnBaseFolder->setText(QStringLiteral("..."));
    Grid->addWidget(new QLabel(tr("Base folder for original files:"), this), Row, 0);
    Grid->addWidget(edtBaseFolder, Row, 1, 1, 3);
    Grid->addWidget(btnBaseFolder, Row++, 4);

    chkFirstLineHeader = new QCheckBox(tr("First line is header"), this);
    chkFirstLineHeader->setObjectName(QStringLiteral("chkFirstLineHeader"));
    Grid->addWidget(chkFirstLineHeader, Row++, 1, 1, 3);
    Grid->setColumnStretch(1, 1);
    Layout->addLayout(Grid);

    lstCSV = new QTreeWidget(this);
    lstCSV->setObjectName(QStringLiteral("lstCSV"));
    lstCSV->setRootIsDecorated(false);
    lstCSV->setUniformRowHeights(true);
    lstCSV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstCSV->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstCSV->setHeaderLabels({tr("Original filename"), tr("New filename"), tr("Status")});
    const int Widths[] = {375, 313, 125};
    for (int C = 0; C < 3; ++C)
        lstCSV->setColumnWidth(C, TAppGuiHelper::ScaleForDpi(Widths[C]));
    ShowCheckBoxes(lstCSV);
    Layout->addWidget(lstCSV, 1);

    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setWordWrap(true);
    lblError->hide();
    Layout->addWidget(lblError);

    Layout->addLayout(TAppGuiHelper::MakeOkCancelRow(this, tr("&Import"), tr("Cancel"), btnOK, btnCancel));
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

    resize(TAppGuiHelper::ScaleForDpi(860), TAppGuiHelper::ScaleForDpi(480));
    TAppGuiHelper::RestoreFormBounds(this);
    // Restored before the signals are connected, so these assignments do not start the timers. The
    // spin boxes limit a stored column to their own range.
    const TConfig &C = Config();
    edtBaseFolder->setText(C.CsvImportBaseFolder);
    edtColumnSeparator->setText(C.CsvImportSeparator);
    chkFirstLineHeader->setChecked(C.CsvImportHeader);
    udOrginalFilenameColumn->setValue(C.CsvImportColumnOriginal);
    udNewFilenameColumn->setValue(C.CsvImportColumnNew);
    // A stored index outside 0 to 3 selects the first encoding.
    cbEncoding->setCurrentIndex(C.CsvImportEncoding >= 0 && C.CsvImportEncoding < 4 ? C.CsvImportEncoding : 0);

    connect(LoadFileTimer, &QTimer::timeout, this, &TfrmCSVImport::LoadFile);
    connect(ParseFileTimer, &QTimer::timeout, this, &TfrmCSVImport::ParseFile);
    // File name and encoding change the decoded text and need a new load; the remaining inputs
    // only reinterpret FText, so they restart the parse alone.
    auto RestartLoad = [this] { LoadFileTimer->start(); };
    auto RestartParse = [this] { ParseFileTimer->start(); };
    connect(edtFilename, &QLineEdit::textChanged, this, RestartLoad);
    connect(cbEncoding, &QComboBox::currentIndexChanged, this, RestartLoad);
    connect(edtColumnSeparator, &QLineEdit::textChanged, this, RestartParse);
    connect(edtBaseFolder, &QLineEdit::textChanged, this, RestartParse);
    connect(udOrginalFilenameColumn, &QSpinBox::valueChanged, this, RestartParse);
    connect(udNewFilenameColumn, &QSpinBox::valueChanged, this, RestartParse);
    connect(chkFirstLineHeader, &QCheckBox::toggled, this, RestartParse);
    // itemChanged reports any change of an item, including colours and check marks set by code, so
    // the handler has to shield itself from its own changes.
    connect(lstCSV, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Item) {
        // The tree position doubles as the index into FRows; the range test drops items that have
        // no matching row.
        const int I = lstCSV->indexOfTopLevelItem(Item);
        if (I < 0 || I >= FRows.size())
            return;
        // A row without a source name has nothing to import.
        const bool On = Item->checkState(0) == Qt::Checked && !FRows[I].Source.isEmpty();
        FRows[I].Checked = On;
        {
            // Without the blocker, setCheckState and the colours set by PaintItem would each call
            // this handler again.
            const QSignalBlocker Blocker(lstCSV);
            // Takes back a check mark set on a row without a source, so the box agrees with
            // Checked.
            if (!On && Item->checkState(0) == Qt::Checked)
                Item->setCheckState(0, Qt::Unchecked);
            PaintItem(Item, FRows[I]);
        }
        // GetNewNames returns one entry per checked row even if the name is empty, so an empty
        // list means that no row is checked.
        btnOK->setEnabled(!GetNewNames().isEmpty());
    });
    connect(btnFilename, &QToolButton::clicked, this, &TfrmCSVImport::btnFilenameClick);
    connect(btnBaseFolder, &QToolButton::clicked, this, &TfrmCSVImport::btnBaseFolderClick);
    // OK only closes the dialog; the result remains in FRows for the caller to read.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
        [this] { TAppGuiHelper::HandleHelpKey(this, focusWidget() ? focusWidget() : this); });
}

TfrmCSVImport::~TfrmCSVImport()
{
    // Stores the settings of a dialog that is destroyed without done; otherwise FStored makes it a
    // no-op.
    StoreSettings();
}

void TfrmCSVImport::done(int Result)
{
    // A timer firing after the close would rebuild FRows and its check marks while the caller may
    // be reading them.
    LoadFileTimer->stop();
    ParseFileTimer->stop();
    StoreSettings();
    QDialog::done(Result);
}

void TfrmCSVImport::StoreSettings()
{
    // done and the destructor both come here, and only the first call writes.
    if (FStored)
        return;
    FStored = true;
    TAppGuiHelper::SaveFormBounds(this);
    TConfig &C = Config();
    C.CsvImportBaseFolder = edtBaseFolder->text();
    C.CsvImportSeparator = edtColumnSeparator->text();
    C.CsvImportHeader = chkFirstLineHeader->isChecked();
    C.CsvImportColumnOriginal = udOrginalFilenameColumn->value();
    C.CsvImportColumnNew = udNewFilenameColumn->value();
    C.CsvImportEncoding = std::max(0, cbEncoding->currentIndex());
    TAppGuiHelper::SaveConfig();
}

void TfrmCSVImport::LoadFile()
{
    // Cancels a pending load when the method is called directly, so the file is not read twice.
    LoadFileTimer->stop();
    FText.clear();
    FLoadError.clear();
    const QString Name = edtFilename->text();
    // An empty name clears the preview without an error; after a failed load the text is emptied
    // so that nothing partial is parsed.
    if (!Name.isEmpty()
        && !LoadCsvText(Name, CsvEncodingFromIndex(cbEncoding->currentIndex()), TCsvLimits(), FText, FLoadError))
        FText.clear();
    // Also runs after a failure, to drop the old rows and show the message.
    ParseFile();
}

void TfrmCSVImport::ParseFile()
{
    ParseFileTimer->stop();
    TCsvOptions O;
    const QString Sep = edtColumnSeparator->text();
    // An empty separator field stands for the semicolon.
    O.Delimiter = Sep.isEmpty() ? QChar(u';') : Sep.at(0);
    const TCsvResult Parsed = ParseCsv(FText, O);
    FParseError = Parsed.Error;
    // Spin box values become zero-based: original column 1 is index 0, new column 0 is index -1.
    // The rows are rebuilt from scratch, so check marks the user removed come back after a parse.
    FRows = CsvImportRows(Parsed.Rows, udOrginalFilenameColumn->value() - 1, udNewFilenameColumn->value() - 1,
        edtBaseFolder->text(), chkFirstLineHeader->isChecked(), FFoldersMode);
    ShowRows();
}

QString TfrmCSVImport::ErrorText() const
{
    return FLoadError.isEmpty() ? FParseError : FLoadError;
}

void TfrmCSVImport::ShowRows()
{
    const QString FoundText = LangText("err_100");
    const QString NotFoundText = LangText("err_107");
    const QColor ErrorColour = TAppGuiHelper::Colors().Error;
    {
        // Keeps the itemChanged handler from running while the items are replaced; the inner scope
        // ends the block before the label and button are updated.
        const QSignalBlocker Blocker(lstCSV);
        lstCSV->setUpdatesEnabled(false);
        lstCSV->clear();
        QList<QTreeWidgetItem *> Items;
        Items.reserve(FRows.size());
        for (const TCsvImportRow &R : FRows) {
            auto *Item = new QTreeWidgetItem;
            Item->setText(0, R.Source);
            Item->setText(1, R.NewName);
            // Leaves out the editable flag: the user can check a row but not change its texts.
            Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            Item->setCheckState(0, R.Checked ? Qt::Checked : Qt::Unchecked);
            // Without a source the status stays blank. A relative path was never looked up, so it
            // shows the not-found text.
            if (!R.Source.isEmpty())
                Item->setText(2, R.Found ? FoundText : NotFoundText);
            PaintItem(Item, R);
            Items.append(Item);
        }
        lstCSV->addTopLevelItems(Items);
        lstCSV->setUpdatesEnabled(true);
    }
    const QString Error = ErrorText();
    lblError->setText(Error);
    lblError->setStyleSheet(QStringLiteral("color: %1").arg(ErrorColour.name()));
    lblError->setVisible(!Error.isEmpty());
    btnOK->setEnabled(!GetNewNames().isEmpty());
}

// Walks FRows with the same filter and order as GetNewNames, so entry N of both lists belongs to
// the same row. With rows checked, unchecked, checked, both return two entries.
QStringList TfrmCSVImport::GetOriginalNames() const
{
    QStringList Out;
    for (const TCsvImportRow &R : FRows)
        if (R.Checked)
            Out << R.Path;
    return Out;
}

QStringList TfrmCSVImport::GetNewNames() const
{
    QStringList Out;
    for (const TCsvImportRow &R : FRows)
        if (R.Checked)
            Out << R.NewName;
    return Out;
}

void TfrmCSVImport::btnFilenameClick()
{
    QFileDialog Dlg(this, tr("CSV Import"));
    Dlg.setAcceptMode(QFileDialog::AcceptOpen);
    Dlg.setFileMode(QFileDialog::ExistingFile);
    Dlg.setNameFilters({QStringLiteral("*.csv (*.csv)"), QStringLiteral("*.* (*)")});
    Dlg.setDefaultSuffix(QStringLiteral("csv"));
    if (!edtFilename->text().isEmpty())
        Dlg.selectFile(edtFilename->text());
    // The new text goes through textChanged and the load timer, the same path as typing;
    // cancelling leaves the field alone.
    if (Dlg.exec() == QDialog::Accepted && !Dlg.selectedFiles().isEmpty())
        edtFilename->setText(Dlg.selectedFiles().first());
}

void TfrmCSVImport::btnBaseFolderClick()
{
    const QString Start = edtBaseFolder->text();
    // A callback set in OnBrowseFolder replaces the standard folder dialog; both start from the
    // folder currently entered.
    const QString Folder = OnBrowseFolder ? OnBrowseFolder(Start)
                                          : QFileDialog::getExistingDirectory(this, LangText("txtselectfolder"), Start);
    // An empty result means that no folder was chosen, so the present one is kept. A new one
    // restarts the parse, which rebuilds the paths and looks them up again.
    if (!Folder.isEmpty())
        edtBaseFolder->setText(Folder);
}
