/*
 * Turns the state of a form into one line of shell text. A change in any input control runs
 * ControlChanged, which enables the fields that belong to the chosen source and batch mode, takes
 * a snapshot with Choices() and shows what ComposeCommand makes of it. ComposeCommand gets ordered
 * pairs of switch and quoted value from BuildPairs and joins those that have a value; these steps
 * are static and touch no widget, so they work without a form. Copying and saving read the shown
 * text back instead of composing it anew, so all quoting must be finished before the text reaches
 * edtCommand.
 */
#include "ui/dialogs/CommandLineU.h"

#include "core/DesktopFiles.h"
#include "core/lang.h"
#include "metadata/metadata.h"
#include "platform/AtomicFile.h"
#include "platform/ProgramFolder.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/helpers/column.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

// The list is an allow list: a character missing from it, such as a space, "*", "~", "\" or ";",
// makes QuoteArgument quote the whole value. Adding a character here means it reaches the shell
// bare.
bool IsSafeShellChar(QChar C)
{
    // isLetterOrNumber() below is also true for letters outside ASCII, such as "é", so these are
    // ruled out first and get quoted.
    if (C.unicode() >= 0x80)
        return false;
    return C.isLetterOrNumber() || QStringLiteral("_-./:,+=@%").contains(C);
}

// Cuts characters up to U+0020 from both ends and leaves those inside alone. A text made only of
// such characters comes back empty, because Start then meets End and the second loop does not run.
QString TrimBlanksAndControls(const QString &S)
{
    qsizetype Start = 0, End = S.size();
    while (Start < End && S.at(Start).unicode() <= 0x20)
        ++Start;
    while (End > Start && S.at(End - 1).unicode() <= 0x20)
        --End;
    return S.mid(Start, End - Start);
}

}  // namespace

QString TfrmCommandLine::QuoteArgument(const QString &Value)
{
    // all_of is true for an empty range, so without the first test an empty value would be
    // returned bare and vanish from the command line. "/tmp/a-1.txt" passes every check and stays
    // as it is; "/tmp/a 1.txt" fails at the space and goes to ShellQuote.
    if (!Value.isEmpty() && std::all_of(Value.begin(), Value.end(), IsSafeShellChar))
        return Value;
    return TDesktopFiles::ShellQuote(Value);
}

// Builds the pairs from the choices alone. The order of the append calls is the order of the
// switches in the command. Fields of a source that is not chosen are ignored here even if they
// still hold text, and with csNone no item switch is added at all.
QList<std::pair<QString, QString>> TfrmCommandLine::BuildPairs(const TCommandLineChoices &C)
{
    // An empty value stays empty so that the switch is left out.
    auto Q = [](const QString &V) { return V.isEmpty() ? QString() : QuoteArgument(V); };
    QList<std::pair<QString, QString>> P;
    P.append({QStringLiteral("-e"), Q(C.MethodListFile)});
    // Anything but 1 counts as files, also the -1 of a combo box without a selection.
    P.append({QStringLiteral("-t"), C.ItemType == 1 ? QStringLiteral("folders") : QStringLiteral("files")});
    if (C.Source == TCommandLineChoices::csPath) {
        P.append({QStringLiteral("-p"), Q(C.Path)});
        // A switch that takes no value is entered with its own name as the value. An empty value
        // would make ComposeCommand drop it; the equal one makes it print the switch once.
        if (C.AlsoAddSubs)
            P.append({QStringLiteral("-s"), QStringLiteral("-s")});
        P.append({QStringLiteral("-msk"), Q(C.ItemMask)});
        P.append({QStringLiteral("-r"), Q(C.RegexItemMask)});
    }
    if (C.Source == TCommandLineChoices::csList) {
        // Every line, the last included, ends with ";".
        QStringList Lines = C.Items.split(QLatin1Char('\n'));
        if (!Lines.isEmpty() && Lines.last().isEmpty())
            Lines.removeLast();
        QString Joined;
        for (QString L : Lines) {
            // Takes off the carriage return of a CR LF line end. "a\r\nb\n" splits into "a\r", "b"
            // and "", and ends up as "a;b;".
            if (L.endsWith(QLatin1Char('\r')))
                L.chop(1);
            Joined += L + QLatin1Char(';');
        }
        // The joined list is quoted as a whole. ";" is not a bare character, so a list that is not
        // empty is always quoted and the shell does not take the ";" as the end of a command.
        P.append({QStringLiteral("-f"), Q(Joined)});
    }
    if (C.Source == TCommandLineChoices::csFile)
        P.append({QStringLiteral("-i"), Q(C.FileContainingItems)});
    // The reverse flag is written only together with an order; ticked alone it has no effect on
    // the command.
    if (!C.ItemOrder.isEmpty()) {
        P.append({QStringLiteral("-o"), Q(C.ItemOrder)});
        if (C.Reverse)
            P.append({QStringLiteral("-od"), QStringLiteral("-od")});
    }
    // Only 1 and 2 are told apart, so every other number, -1 included, gives "rename". The
    // destination switch below follows the same two numbers, so a folder typed for a move is left
    // out once the mode is back at rename.
    P.append({QStringLiteral("-m"),
        C.BatchMode == 1       ? QStringLiteral("move")
            : C.BatchMode == 2 ? QStringLiteral("copy")
                               : QStringLiteral("rename")});
    if (C.BatchMode == 1 || C.BatchMode == 2)
        P.append({QStringLiteral("-d"), Q(C.DestinationFolder)});
    P.append({QStringLiteral("-l"), Q(C.LogFile)});
    return P;
}

// Joins the pairs, each followed by a space, behind the quoted program path. With untouched
// choices and the path /opt/q/qorvc, the pairs for -e and -l are empty and skipped, which leaves
// "/opt/q/qorvc -t files -m rename".
QString TfrmCommandLine::ComposeCommand(const TCommandLineChoices &Choices, const QString &ProgramPath)
{
    QString Switches;
    for (const auto &[Switch, Value] : BuildPairs(Choices)) {
        if (Value.isEmpty())
            continue;
        Switches += Switch + QLatin1Char(' ');
        // For the pair "-s", "-s" the switch is already written, so the value is not repeated.
        if (Value != Switch)
            Switches += Value + QLatin1Char(' ');
    }
    // The trim takes off the space after the last pair. It cannot shorten a value, since one that
    // ends in a blank has been quoted and so ends in a quote character.
    return QuoteArgument(ProgramPath) + QLatin1Char(' ') + TrimBlanksAndControls(Switches);
}

QString TfrmCommandLine::ConsoleProgramPath()
{
    // The name is appended without a separator, so the folder has to come with its trailing slash.
    return ProgramFolder() + QStringLiteral("qorvc");
}

QString TfrmCommandLine::ScriptText(const QString &Command)
{
    // The interpreter line has to be the very first bytes of the file for the system to start the
    // script with /bin/sh.
    return QStringLiteral("#!/bin/sh\n") + Command + QLatin1Char('\n');
}

void TfrmCommandLine::SaveScript(const QString &FileName, const QString &Command)
{
    // The mode is octal: the owner may read, write and run the script, all others may read and run
    // it. Names outside ASCII go into the script as UTF-8.
    WriteFileAtomic(FileName, ScriptText(Command).toUtf8(), 0755);
}

// Lists the sortable columns first, then the metadata keys, each in lower case and without spaces:
// "File Name" becomes "filename". The entries are more than labels: the selected text itself
// becomes the value of -o, so changing Clean changes the commands. Equal names are not merged.
QStringList TfrmCommandLine::ItemOrderEntries()
{
    QStringList Entries;
    auto Clean = [](QString S) { return S.toLower().remove(QLatin1Char(' ')); };
    // The column list is created only to read its captions and is freed on return; the entries are
    // strings of their own.
    const std::unique_ptr<TColumnList> Columns(TColumnList::CreateDefault(false));
    for (const TColumn *Column : Columns->Items())
        if (Column->Sortable())
            Entries.append(Clean(Column->Caption()));
    for (const QString &Key : GetKnownMetaKeys())
        Entries.append(Clean(Key));
    return Entries;
}

TfrmCommandLine::TfrmCommandLine(QWidget *Parent)
    : QDialog(Parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmCommandLine"));
    setWindowTitle(QStringLiteral("Command line configuration"));
    auto *Grid = new QGridLayout;
    int Row = 0;
    // Adds one grid row of label, field and optional browse button, and stores the new widgets
    // through the references passed in. Button may be null for a field without a browse button.
    // The label is returned so that ControlChanged can later grey it out with its field. Row is
    // captured by reference, so the order of the Add calls is the order on screen.
    auto AddEdit = [&](const QString &Caption, QLineEdit *&Edit, QToolButton **Button, const char *Name) -> QLabel * {
        auto *Label = new QLabel(Caption, this);
        Edit = new QLineEdit(this);
        Edit->setObjectName(QString::fromLatin1("edt") + QLatin1String(Name));
        Label->setBuddy(Edit);
        Grid->addWidget(Label, Row, 0);
        Grid->addWidget(Edit, Row, 1);
        if (Button) {
            *Button = new QToolButton(this);
            (*Button)->setObjectName(QString::fromLatin1("btn") + QLatin1String(Name));
            (*Button)->setText(QStringLiteral("..."));
            Grid->addWidget(*Button, Row, 2);
        }
        ++Row;
        connect(Edit, &QLineEdit::textChanged, this, &TfrmCommandLine::ControlChanged);
        return Label;
    };
    // Unlike the other helpers this one connects nothing. The combo boxes are filled after their
    // creation, and the first entry added already changes the current index; they are connected
    // together once all are filled.
    auto AddCombo = [&](const QString &Caption, QComboBox *&Combo, const char *Name) {
        auto *Label = new QLabel(Caption, this);
        Combo = new QComboBox(this);
        Combo->setObjectName(QLatin1String(Name));
        Label->setBuddy(Combo);
        Grid->addWidget(Label, Row, 0);
        Grid->addWidget(Combo, Row, 1);
        ++Row;
    };
    // The radio buttons share the dialog as parent, which makes them exclusive without a button
    // group. A switch from one to another toggles both, so ControlChanged runs twice. None is
    // checked at the start, which Choices() reports as csNone.
    auto AddRadio = [&](const QString &Caption, QRadioButton *&Radio, const char *Name) {
        Radio = new QRadioButton(Caption, this);
        Radio->setObjectName(QLatin1String(Name));
        Grid->addWidget(Radio, Row++, 0, 1, 3);
        connect(Radio, &QRadioButton::toggled, this, &TfrmCommandLine::ControlChanged);
    };
    auto AddCheck = [&](const QString &Caption, QCheckBox *&Check, const char *Name) {
        Check = new QCheckBox(Caption, this);
        Check->setObjectName(QLatin1String(Name));
        Grid->addWidget(Check, Row++, 1, 1, 2);
        connect(Check, &QCheckBox::toggled, this, &TfrmCommandLine::ControlChanged);
    };

    AddEdit(QStringLiteral("Method list file:"), edtMethodListFile, &btnMethodListFile, "MethodListFile");
    AddCombo(QStringLiteral("Item types:"), cbItemTypes, "cbItemTypes");
    // The position is the meaning: Choices() passes the index on as ItemType, so files must stay
    // first and folders second.
    cbItemTypes->addItems({LangText("txtfiles"), LangText("txtfolders")});
    AddRadio(QStringLiteral("Items from path"), rbItemsFromPath, "rbItemsFromPath");
    lblPath = AddEdit(QStringLiteral("Path:"), edtPath, &btnPath, "Path");
    AddCheck(QStringLiteral("Also add items from subfolders"), chkAlsoAddSubs, "chkAlsoAddSubs");
    lblItemKask = AddEdit(QStringLiteral("Item mask:"), edtItemKask, nullptr, "ItemKask");
    lblRegexItemMask = AddEdit(QStringLiteral("Regex item mask:"), edtRegexItemMask, nullptr, "RegexItemMask");
    AddRadio(QStringLiteral("List of items"), rbListOfItems, "rbListOfItems");
    lblItems = new QLabel(QStringLiteral("Item paths (one per line):"), this);
    lblItems->setWordWrap(true);
    lblItems->setMaximumWidth(193);
    edtItems = new QPlainTextEdit(this);
    edtItems->setObjectName(QStringLiteral("edtItems"));
    edtItems->setMaximumHeight(80);
    lblItems->setBuddy(edtItems);
    Grid->addWidget(lblItems, Row, 0, Qt::AlignTop);
    Grid->addWidget(edtItems, Row++, 1, 1, 2);
    connect(edtItems, &QPlainTextEdit::textChanged, this, &TfrmCommandLine::ControlChanged);
    AddRadio(QStringLiteral("File containing items"), rbFileContainingItems, "rbFileContainingItems");
    lblFileContainingItems = AddEdit(QStringLiteral("File containing items:"), edtFileContainingItems,
        &btnFileContainingItems, "FileContainingItems");
    AddCombo(QStringLiteral("Item order:"), cbItemOrder, "cbItemOrder");
    // The empty entry comes first and is therefore selected at the start; its empty text keeps -o
    // out of the command until an order is picked.
    cbItemOrder->addItem(QString());
    cbItemOrder->addItems(ItemOrderEntries());
    AddCheck(QStringLiteral("Reverse"), chkItemOrderReverse, "chkItemOrderReverse");
    AddCombo(QStringLiteral("Batch mode:"), cbBatchMode, "cbBatchMode");
    // The index becomes BatchMode, so the order must stay rename, move, copy.
    cbBatchMode->addItems({LangText("txtbatchmoderename"), LangText("txtbatchmodemove"), LangText("txtbatchmodecopy")});
    lblDestinationFolder = AddEdit(
        QStringLiteral("Destination folder:"), edtDestinationFolder, &btnDestinationFolder, "DestinationFolder");
    AddEdit(QStringLiteral("Output to log file:"), edtOutputToLog, &btnOutputToLog, "OutputToLog");
    auto *lblCommand = new QLabel(QStringLiteral("Command:"), this);
    edtCommand = new QPlainTextEdit(this);
    edtCommand->setObjectName(QStringLiteral("edtCommand"));
    edtCommand->setReadOnly(true);
    edtCommand->setMinimumHeight(70);
    Grid->addWidget(lblCommand, Row, 0, Qt::AlignTop);
    Grid->addWidget(edtCommand, Row++, 1, 1, 2);
    Grid->setColumnStretch(1, 1);
    for (QComboBox *Combo : {cbItemTypes, cbItemOrder, cbBatchMode})
        connect(Combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &TfrmCommandLine::ControlChanged);

    btnCopyCommand = new QPushButton(QStringLiteral("Copy command"), this);
    btnCopyCommand->setObjectName(QStringLiteral("btnCopyCommand"));
    btnSaveToBatFile = new QPushButton(QStringLiteral("Save to .sh file..."), this);
    btnSaveToBatFile->setObjectName(QStringLiteral("btnSaveToBatFile"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Push buttons in a dialog are auto-default. Taking this one out keeps Enter in a text field
    // from closing the window.
    btnClose->setAutoDefault(false);
    auto *Buttons = new QHBoxLayout;
    Buttons->addWidget(btnCopyCommand);
    Buttons->addWidget(btnSaveToBatFile);
    Buttons->addStretch(1);
    Buttons->addWidget(btnClose);
    auto *Main = new QVBoxLayout(this);
    Main->addLayout(Grid);
    Main->addLayout(Buttons);
    // The window is held at the size its layout asks for, so the minimum width given to
    // edtMethodListFile below is what widens the field column.
    Main->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(560);
    edtMethodListFile->setMinimumWidth(380);

    connect(btnCopyCommand, &QPushButton::clicked, this, &TfrmCommandLine::btnCopyCommandClick);
    connect(btnSaveToBatFile, &QPushButton::clicked, this, &TfrmCommandLine::btnSaveToBatFileClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnMethodListFile, &QToolButton::clicked, this, [this] {
        PickFile(edtMethodListFile, QStringLiteral("Open batch method"), QStringLiteral("qorv"),
            QStringLiteral("Nimbrel files (*.qorv);;All files (*)"), false);
    });
    connect(btnFileContainingItems, &QToolButton::clicked, this, [this] {
        PickFile(
            edtFileContainingItems, QStringLiteral("Open file"), QString(), QStringLiteral("All files (*)"), false);
    });
    connect(btnOutputToLog, &QToolButton::clicked, this, [this] {
        PickFile(edtOutputToLog, QStringLiteral("Save file"), QStringLiteral("log"),
            QStringLiteral("Log files (*.log);;All files (*)"), true);
    });
    connect(btnPath, &QToolButton::clicked, this, [this] { PickFolder(edtPath); });
    connect(btnDestinationFolder, &QToolButton::clicked, this, [this] { PickFolder(edtDestinationFolder); });
    // Nothing has composed a command so far. This first run sets the enabled states and shows the
    // command for the initial choices.
    ControlChanged();
}

void TfrmCommandLine::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    TAppGuiHelper::AdjustButtons(this);
}

// Reads every control, the disabled ones too: a path typed before switching to the item list is
// still in Path. Source and BatchMode carry the decision, and BuildPairs leaves out what does not
// belong to them.
TCommandLineChoices TfrmCommandLine::Choices() const
{
    TCommandLineChoices C;
    C.MethodListFile = edtMethodListFile->text();
    C.ItemType = cbItemTypes->currentIndex();
    C.Source = rbItemsFromPath->isChecked()  ? TCommandLineChoices::csPath
        : rbListOfItems->isChecked()         ? TCommandLineChoices::csList
        : rbFileContainingItems->isChecked() ? TCommandLineChoices::csFile
                                             : TCommandLineChoices::csNone;
    C.Path = edtPath->text();
    C.AlsoAddSubs = chkAlsoAddSubs->isChecked();
    C.ItemMask = edtItemKask->text();
    C.RegexItemMask = edtRegexItemMask->text();
    C.Items = edtItems->toPlainText();
    C.FileContainingItems = edtFileContainingItems->text();
    C.ItemOrder = cbItemOrder->currentText();
    C.Reverse = chkItemOrderReverse->isChecked();
    C.BatchMode = cbBatchMode->currentIndex();
    C.DestinationFolder = edtDestinationFolder->text();
    C.LogFile = edtOutputToLog->text();
    return C;
}

QString TfrmCommandLine::Command() const
{
    return edtCommand->toPlainText();
}

void TfrmCommandLine::ControlChanged()
{
    // Called while the form is still being built.
    if (!edtCommand || !btnClose)
        return;
    const bool FromPath = rbItemsFromPath->isChecked();
    for (QWidget *W : std::initializer_list<QWidget *> {
             lblPath, edtPath, btnPath, chkAlsoAddSubs, lblItemKask, edtItemKask, lblRegexItemMask, edtRegexItemMask})
        W->setEnabled(FromPath);
    lblItems->setEnabled(rbListOfItems->isChecked());
    edtItems->setEnabled(rbListOfItems->isChecked());
    for (QWidget *W :
        std::initializer_list<QWidget *> {lblFileContainingItems, edtFileContainingItems, btnFileContainingItems})
        W->setEnabled(rbFileContainingItems->isChecked());
    const bool NotRename = cbBatchMode->currentIndex() > 0;
    for (QWidget *W :
        std::initializer_list<QWidget *> {lblDestinationFolder, edtDestinationFolder, btnDestinationFolder})
        W->setEnabled(NotRename);
    // Setting this text does not lead back here, because no signal of edtCommand is connected to
    // this method.
    edtCommand->setPlainText(ComposeCommand(Choices(), ConsoleProgramPath()));
}

void TfrmCommandLine::btnCopyCommandClick()
{
    // The selection only shows the user what was copied; the clipboard gets the text directly.
    edtCommand->selectAll();
    QApplication::clipboard()->setText(edtCommand->toPlainText());
}

// Serves both opening and saving: Save allows a name that does not exist yet, otherwise an
// existing file is required. On cancel the field keeps its text. On success setText() raises
// textChanged, which refreshes the command without a call from here.
void TfrmCommandLine::PickFile(
    QLineEdit *Edit, const QString &Title, const QString &Suffix, const QString &Filter, bool Save)
{
    QFileDialog Dialog(this, Title);
    // This option is set before the others, because it decides which kind of dialog the later
    // settings apply to.
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    Dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    Dialog.setNameFilter(Filter);
    Dialog.setDefaultSuffix(Suffix);
    if (!Edit->text().isEmpty())
        Dialog.selectFile(Edit->text());
    // first() must not be called on an empty list, so the list is tested even after the dialog was
    // accepted.
    if (Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty())
        Edit->setText(Dialog.selectedFiles().first());
}

void TfrmCommandLine::PickFolder(QLineEdit *Edit)
{
    QFileDialog Dialog(this, LangText("txtselectfolder"), Edit->text());
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setFileMode(QFileDialog::Directory);
    Dialog.setOption(QFileDialog::ShowDirsOnly);
    if (Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty()
        && !Dialog.selectedFiles().first().isEmpty())
        Edit->setText(Dialog.selectedFiles().first());
}

void TfrmCommandLine::btnSaveToBatFileClick()
{
    QFileDialog Dialog(this, QStringLiteral("Save batch file"));
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setNameFilter(QStringLiteral("Shell script (*.sh);;All files (*)"));
    Dialog.setDefaultSuffix(QStringLiteral("sh"));
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return;
    // The script is made from the text on display at this point, after the file dialog has closed.
    const QString FileName = Dialog.selectedFiles().first();
    try {
        SaveScript(FileName, Command());
    } catch (const EAtomicFileError &E) {
        TAppGuiHelper::ShowError(this, E.Message());
    }
}
