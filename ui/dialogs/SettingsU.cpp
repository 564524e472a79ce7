/*
 * Shows the program's settings on five tab pages and writes them back on OK. BuildForm creates the
 * widgets, FillLists fills the combo boxes and the table FBindings, which ties a control to its
 * configuration key, and LoadSettingsToControls and StoreBinding walk that table in opposite
 * directions. Controls can be changed freely, since the configuration is touched only by
 * btnOKClick. The settings folder, the context menu and the file association lie outside the table
 * and are handled after the save. The construction order matters: widgets first, then lists and
 * bindings, then values.
 */
#include "ui/dialogs/SettingsU.h"

#include "core/ContextMenu.h"
#include "core/FileAssociation.h"
#include "core/StuffPaths.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "ui/dialogs/SelectLanguageU.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <limits>

namespace {

// Looks up the language text of each key and keeps the order given, because callers pair these
// texts with stored values by position.
QStringList Texts(std::initializer_list<const char *> Names)
{
    QStringList R;
    for (const char *N : Names)
        R << LangText(N);
    return R;
}

// Adds an empty page to Tabs and hands its form layout back through Form, which the caller then
// fills row by row. A null HelpKeyword leaves the page without the "helpKeyword" property, as the
// script editor page does.
QWidget *NewPage(
    QTabWidget *Tabs, const QString &Name, const QString &Caption, const char *HelpKeyword, QFormLayout **Form)
{
    auto *Page = new QWidget(Tabs);
    Page->setObjectName(Name);
    if (HelpKeyword)
        Page->setProperty("helpKeyword", QString::fromLatin1(HelpKeyword));
    *Form = new QFormLayout(Page);
    (*Form)->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    (*Form)->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Tabs->addTab(Page, Caption);
    return Page;
}

}  // namespace

TSettings::TSettings(QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Settings"));
    setWindowTitle(tr("Settings"));
    setProperty("helpKeyword", QStringLiteral("settings"));
    setModal(true);
    BuildForm();

    // FormCreate: the "Program" page first.
    PageControl1->setCurrentIndex(1);
    // Counterpart of SaveFormBounds in done().
    TAppGuiHelper::RestoreFormBounds(this);
    // Must run before LoadSettingsToControls: that method loops over FBindings, which is still
    // empty here, and selects combo rows that do not exist yet.
    FillLists();
    LoadSettingsToControls(Config());
    // Runs after the form is complete; changeEvent relies on what is captured here when the
    // language changes.
    FTexts.Capture(this);
}

// Creates pages, rows and buttons and connects the signals, but sets no values. Combo boxes stay
// empty until FillLists. A new bound control needs three things: its creation here, a Bind entry
// in FillLists and, for a combo box, a list of texts there.
void TSettings::BuildForm()
{
    auto *Outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Every page's tab in sight: the dialog is as wide as the five tabs.
    PageControl1->tabBar()->setUsesScrollButtons(false);
    Outer->addWidget(PageControl1, 1);

    auto Check = [this](QWidget *Parent, const char *Name, const QString &Caption) {
        auto *C = new QCheckBox(Caption, Parent);
        C->setObjectName(QString::fromLatin1(Name));
        return C;
    };
    auto Combo = [](QWidget *Parent, const char *Name) {
        auto *C = new QComboBox(Parent);
        C->setObjectName(QString::fromLatin1(Name));
        C->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return C;
    };
    auto Edit = [](QWidget *Parent, const char *Name) {
        auto *E = new QLineEdit(Parent);
        E->setObjectName(QString::fromLatin1(Name));
        return E;
    };
    // The buddy gives a label's "&" shortcut its target: Alt+R on "&Replace unsupported with:"
    // moves the focus to edtReplaceWith. The control must therefore be created before its label.
    auto Label = [](QWidget *Parent, const char *Name, const QString &Caption, QWidget *Buddy) {
        auto *L = new QLabel(Caption, Parent);
        L->setObjectName(QString::fromLatin1(Name));
        L->setBuddy(Buddy);
        return L;
    };

    // Reused for all pages: each NewPage call points it at the new page's layout, so rows must be
    // added before the next page is begun.
    QFormLayout *Form = nullptr;

    // ---- Environment
    QWidget *Page
        = NewPage(PageControl1, QStringLiteral("tsEnvironment"), tr("Environment"), "settings_environment", &Form);
    cbLanguage = Combo(Page, "cbLanguage");
    cbLanguage->setMaxVisibleItems(16);
    lblLanguage = Label(Page, "lblLanguage", tr("Language:"), cbLanguage);
    Form->addRow(lblLanguage, cbLanguage);
    pnlSettingsFolder = new QGroupBox(tr("Settings folder"), Page);
    pnlSettingsFolder->setObjectName(QStringLiteral("pnlSettingsFolder"));
    auto *Folder = new QGridLayout(pnlSettingsFolder);
    rbPersonalFolder = new QRadioButton(tr("Personal folder"), pnlSettingsFolder);
    rbPersonalFolder->setObjectName(QStringLiteral("rbPersonalFolder"));
    rbProgramFolder = new QRadioButton(tr("Same folder as executable"), pnlSettingsFolder);
    rbProgramFolder->setObjectName(QStringLiteral("rbProgramFolder"));
    btnOpenSettingsFolder = new QPushButton(tr("Open folder.."), pnlSettingsFolder);
    btnOpenSettingsFolder->setObjectName(QStringLiteral("btnOpenSettingsFolder"));
    btnClearSettings = new QPushButton(tr("Clear settings.."), pnlSettingsFolder);
    btnClearSettings->setObjectName(QStringLiteral("btnClearSettings"));
    // Push buttons in a dialog are auto-default in Qt, so Enter would press the focused one.
    // Switching that off leaves Enter to the OK button.
    for (QPushButton *B : {btnOpenSettingsFolder, btnClearSettings})
        B->setAutoDefault(false);
    Folder->addWidget(rbPersonalFolder, 0, 0);
    Folder->addWidget(rbProgramFolder, 1, 0);
    auto *FolderButtons = new QHBoxLayout;
    FolderButtons->addWidget(btnOpenSettingsFolder);
    FolderButtons->addWidget(btnClearSettings);
    FolderButtons->addStretch(1);
    Folder->addLayout(FolderButtons, 2, 0);
    Form->addRow(pnlSettingsFolder);
    chkExplorerContextMenu = Check(Page, "chkExplorerContextMenu", tr("&Explorer Context Menu"));
    chkQorvFileAssociation = Check(Page, "chkQorvFileAssociation", tr("Associate .qorv files with Nimbrel"));
    Form->addRow(chkExplorerContextMenu);
    Form->addRow(chkQorvFileAssociation);

    // ---- Program
    Page = NewPage(PageControl1, QStringLiteral("tsProgram"), tr("Program"), "settings_program", &Form);
    chkShowGrid = Check(Page, "chkShowGrid", tr("Show grid"));
    chkShowHelpGettingStarted = Check(Page, "chkShowHelpGettingStarted", tr("Show help getting started"));
    mniCheckForUpdatesAtStart = Check(Page, "mniCheckForUpdatesAtStart", tr("Check for updates at start up"));
    chkShowMethodButtonBar = Check(Page, "chkShowMethodButtonBar", tr("Show add method button bar"));
    chkStartButtonLeft = Check(Page, "chkStartButtonLeft", tr("Show start button to the left"));
    chkDragDropSort = Check(Page, "chkDragDropSort", tr("Sort items when added with drag and drop"));
    for (QCheckBox *C : {chkShowGrid, chkShowHelpGettingStarted, mniCheckForUpdatesAtStart, chkShowMethodButtonBar,
             chkStartButtonLeft, chkDragDropSort})
        Form->addRow(C);
    cbMenuPosition = Combo(Page, "cbMenuPosition");
    Form->addRow(Label(Page, "lblMenuPosition", tr("Menu position:"), cbMenuPosition), cbMenuPosition);
    cbMenuSizing = Combo(Page, "cbMenuSizing");
    Form->addRow(Label(Page, "lblMenuSizing", tr("Menu sizing:"), cbMenuSizing), cbMenuSizing);
    chkMenuGroupNames = Check(Page, "chkMenuGroupNames", tr("Show menu group names"));
    Form->addRow(chkMenuGroupNames);
    cbColorMode = Combo(Page, "cbColorMode");
    Form->addRow(Label(Page, "lblColorMode", tr("Color mode:"), cbColorMode), cbColorMode);
    chkGridStripes = Check(Page, "chkGridStripes", tr("Grid stripes"));
    Form->addRow(chkGridStripes);
    cbMethodDescription = Combo(Page, "cbMethodDescription");
    Form->addRow(Label(Page, "lblMethodDescription", tr("Configuration in method title:"), cbMethodDescription),
        cbMethodDescription);

    // ---- Renaming
    Page = NewPage(PageControl1, QStringLiteral("tsRenaming"), tr("Renaming"), "settings_renaming", &Form);
    edtWordSeparator = Edit(Page, "edtWordSeparator");
    Form->addRow(Label(Page, "lblWordSep", tr("Word separators:"), edtWordSeparator), edtWordSeparator);
    edtReplaceWith = Edit(Page, "edtReplaceWith");
    // The replacement is one character at most; the field may also be left empty.
    edtReplaceWith->setMaxLength(1);
    edtReplaceWith->setMaximumWidth(TAppGuiHelper::ScaleForDpi(40));
    Form->addRow(
        Label(Page, "lblReplaceUnsupportedWith", tr("&Replace unsupported with:"), edtReplaceWith), edtReplaceWith);
    cbAddFilesAtEnd = Combo(Page, "cbAddFilesAtEnd");
    Form->addRow(Label(Page, "lblAddFilesAtEnd", tr("Add files when batch ends:"), cbAddFilesAtEnd), cbAddFilesAtEnd);
    chkCheckedAffectsIncNr = Check(Page, "chkCheckedAffectsIncNr", tr("Checked state affects Inc Nr tags"));
    chkUseZeroPadding = Check(Page, "chkUseZeroPadding", tr("Use zero padding in Inc Nr tags"));
    Form->addRow(chkCheckedAffectsIncNr);
    Form->addRow(chkUseZeroPadding);
    edtTitleCaseExceptions = Edit(Page, "edtTitleCaseExceptions");
    Form->addRow(Label(Page, "lblTitleCaseExceptions", tr("Lower case words for title case:"), edtTitleCaseExceptions),
        edtTitleCaseExceptions);
    edtItemLimit = Edit(Page, "edtItemLimit");
    // Ten characters are just enough for the largest int, 2147483647.
    edtItemLimit->setMaxLength(10);
    // The validator limits what can be typed, yet an empty field remains possible, and the OK
    // button does not ask the validator. StoreBinding therefore has to cope with text that is no
    // number.
    edtItemLimit->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), edtItemLimit));
    edtItemLimit->setMaximumWidth(TAppGuiHelper::ScaleForDpi(120));
    Form->addRow(Label(Page, "lblItemLimit", tr("Item limit:"), edtItemLimit), edtItemLimit);
    chkSkipPreRenaming = Check(Page, "chkSkipPreRenaming", tr("Don't show summary before renaming"));
    chkExtensionChangeWarning
        = Check(Page, "chkExtensionChangeWarning", tr("Extension change warning before renaming"));
    Form->addRow(chkSkipPreRenaming);
    Form->addRow(chkExtensionChangeWarning);

    // ---- Media files
    Page = NewPage(PageControl1, QStringLiteral("tsImagefiles"), tr("Media files"), "settings_mediafiles", &Form);
    cbEXIFFieldForImageDate = Combo(Page, "cbEXIFFieldForImageDate");
    Form->addRow(
        Label(Page, "lblImgDateTimeField", tr("Field for image date time operations:"), cbEXIFFieldForImageDate),
        cbEXIFFieldForImageDate);
    chkDontAnalyzeImage = Check(Page, "chkDontAnalyzeImage", tr("Don't analyze image metadata"));
    chkDontAnalyzeMusic = Check(Page, "chkDontAnalyzeMusic", tr("Don't analyze audio metadata"));
    chkDontAnalyzeVideo = Check(Page, "chkDontAnalyzeVideo", tr("Don't analyze video metadata"));
    chkDontAnalyzeDocument = Check(Page, "chkDontAnalyzeDocument", tr("Don't analyze document metadata"));
    for (QCheckBox *C : {chkDontAnalyzeImage, chkDontAnalyzeMusic, chkDontAnalyzeVideo, chkDontAnalyzeDocument})
        Form->addRow(C);
    edtGpsPopulationMinimum = Edit(Page, "edtGpsPopulationMinimum");
    edtGpsPopulationMinimum->setValidator(new QIntValidator(0, 1000000, edtGpsPopulationMinimum));
    // Seven digits hold the validator's upper limit of 1000000.
    edtGpsPopulationMinimum->setMaxLength(7);
    edtGpsPopulationMinimum->setMaximumWidth(TAppGuiHelper::ScaleForDpi(120));
    Form->addRow(Label(Page, "lblGpsPopulationMinimum", tr("Min. city population for GPS:"), edtGpsPopulationMinimum),
        edtGpsPopulationMinimum);

    // ---- JS Script editor
    Page = NewPage(PageControl1, QStringLiteral("tsScriptEditor"), tr("JS Script editor"), nullptr, &Form);
    edtTabIndentSize = new QSpinBox(Page);
    edtTabIndentSize->setObjectName(QStringLiteral("edtTabIndentSize"));
    // QSpinBox clamps to its range: a stored tab size of 12 would be shown as 9, and OK would then
    // store 9.
    edtTabIndentSize->setRange(1, 9);
    Form->addRow(Label(Page, "lblTabIndentSize", tr("Tab indent size:"), edtTabIndentSize), edtTabIndentSize);
    edtEditorFontSize = new QSpinBox(Page);
    edtEditorFontSize->setObjectName(QStringLiteral("edtEditorFontSize"));
    // Clamped in the same way, so a stored size of 4 appears as 6.
    edtEditorFontSize->setRange(6, 24);
    Form->addRow(Label(Page, "lblEditorFontSize", tr("Editor font size:"), edtEditorFontSize), edtEditorFontSize);
    chkScrollPastEndOfLine = Check(Page, "chkScrollPastEndOfLine", tr("Scroll past end of line"));
    Form->addRow(chkScrollPastEndOfLine);

    // ---- buttons
    auto *Buttons = new QHBoxLayout;
    imgHelp = new QToolButton(this);
    imgHelp->setObjectName(QStringLiteral("imgHelp"));
    imgHelp->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    imgHelp->setAutoRaise(true);
    imgHelp->setToolTip(tr("Help"));
    btnSetDefault = new QPushButton(tr("Default"), this);
    btnSetDefault->setObjectName(QStringLiteral("btnSetDefault"));
    btnSetDefault->setAutoDefault(false);
    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Enter triggers OK from the input fields, as the other push buttons have auto-default off.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    Buttons->addWidget(imgHelp);
    Buttons->addWidget(btnSetDefault);
    Buttons->addStretch(1);
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    Outer->addLayout(Buttons);

    connect(btnOK, &QPushButton::clicked, this, &TSettings::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSetDefault, &QPushButton::clicked, this, &TSettings::btnSetDefaultClick);
    connect(btnClearSettings, &QPushButton::clicked, this, &TSettings::btnClearSettingsClick);
    connect(btnOpenSettingsFolder, &QPushButton::clicked, this, &TSettings::btnOpenSettingsFolderClick);
    // Connected before the lists are filled, which is why FillLists blocks signals while it
    // changes the combo boxes.
    connect(cbMenuSizing, qOverload<int>(&QComboBox::currentIndexChanged), this, &TSettings::cbMenuSizingChange);
    // The current page is looked up at the click, so the help request carries the page then in
    // view and not the one shown at start.
    connect(imgHelp, &QToolButton::clicked, this,
        [this] { TAppGuiHelper::HandleHelpKey(this, PageControl1->currentWidget()); });
    chkExplorerContextMenu->setToolTip(tr("\"Add to Nimbrel\" in Dolphin, Nautilus and Nemo"));
}

// Fills the combo boxes and then builds FBindings. The texts shown here and the values bound below
// are separate lists joined only by index: "dark" is value 1 of "colormode" and "txtdark" is text
// 1 of cbColorMode. Adding, removing or moving an entry in one list requires the same change in
// the other, or the wrong value is stored.
void TSettings::FillLists()
{
    const auto Fill = [](QComboBox *C, const QStringList &Items, int Selected) {
        // Clearing and adding items changes the current index; the blocker keeps
        // cbMenuSizingChange from running on a half-filled list.
        const QSignalBlocker Block(C);
        C->clear();
        C->addItems(Items);
        C->setCurrentIndex(Selected);
    };
    Fill(cbMenuPosition, Texts({"txtauto", "txttopoflist", "txttopofwindow"}), 0);
    Fill(cbMenuSizing, Texts({"txtsupercompact", "txtcompact", "txtnormal"}), 2);
    // Seven texts for the seven values of "image.datefield". The text keys and the stored values
    // are not spelled alike: "exifdate_dateoriginal" stands third and belongs to
    // "datetimeoriginal", so compare positions and not names.
    Fill(cbEXIFFieldForImageDate,
        Texts({"exifdate_datetaken", "exifdate_datedigitized", "exifdate_dateoriginal", "exifdate_gpsdatetime",
            "exifdate_modifydate", "exifdate_datecreated", "exifdate_createdate"}),
        0);
    // The last text, at index 5, is stored as "100" and not as "5"; the number comes from the
    // bound value list, not from the row.
    Fill(cbAddFilesAtEnd,
        Texts({"txtnone", "txtallitems", "txtwitherrors", "txtwithouterrors", "txtunchangeditems", "txtask"}), 0);
    Fill(cbColorMode, Texts({"txtauto", "txtdark", "txtlight"}), 0);
    Fill(cbMethodDescription, Texts({"txtauto", "txtalways", "txtnever"}), 0);

    // The installed languages; English is built in, so it is always offered.
    QStringList Codes, Names;
    // Codes and Names grow together, so the same index in both belongs to one language.
    for (const QString &L : TSelectLanguage::LanguageEntries()) {
        Codes << L.section(QLatin1Char('='), 0, 0);
        Names << L.section(QLatin1Char('='), 1);
    }
    {
        const QSignalBlocker Block(cbLanguage);
        cbLanguage->clear();
        // The code travels as item data, which SelectedLanguage reads; Codes is also the value
        // list of the "language" binding, so its order must equal the row order.
        for (int I = 0; I < Codes.size(); ++I)
            cbLanguage->addItem(Names[I], Codes[I]);
    }

    // Values is needed only for combo boxes. Other is the row to show when the stored value is not
    // in Values; check boxes, edits and spin boxes ignore both.
    const auto Bind = [](QWidget *Control, const char *Key, const QStringList &Values = {}, int Other = 0) {
        TBinding B;
        B.Control = Control;
        B.Key = Key;
        B.Values = Values;
        B.OtherIndex = Other;
        return B;
    };
    // One entry per control and key. The control's class decides how a value is read and written,
    // so a control of a class other than check box, spin box, line edit or combo box would need a
    // new branch in both LoadSettingsToControls and StoreBinding.
    FBindings = {
        Bind(cbLanguage, "language", Codes, int(Codes.indexOf(QStringLiteral("en")))),
        Bind(chkShowGrid, "main.list.grid"),
        Bind(chkShowHelpGettingStarted, "main.helpgettingstarted"),
        Bind(mniCheckForUpdatesAtStart, "main.checkforupdates"),
        Bind(chkShowMethodButtonBar, "main.methodquickadd"),
        Bind(chkStartButtonLeft, "main.startbuttonleft"),
        Bind(chkDragDropSort, "main.dragdrop.sort"),
        Bind(cbMenuPosition, "main.menu.position", {"auto", "list", "top"}, 0),
        Bind(cbMenuSizing, "main.menu.sizing", {"supercompact", "compact", "normal"}, 2),
        Bind(chkMenuGroupNames, "main.menu.groupnames"),
        Bind(cbColorMode, "colormode", {"auto", "dark", "light"}, 0),
        Bind(chkGridStripes, "main.list.stripes"),
        Bind(cbMethodDescription, "main.methoddescription", {"auto", "always", "never"}, 0),
        Bind(edtWordSeparator, "rename.wordseparator"),
        Bind(edtReplaceWith, "rename.replacechar"),
        Bind(cbAddFilesAtEnd, "main.addfilesafterbatch", {"0", "1", "2", "3", "4", "100"}, 0),
        Bind(chkCheckedAffectsIncNr, "rename.incnr.skipunchecked"),
        Bind(chkUseZeroPadding, "rename.incnr.zeropadding"),
        Bind(edtTitleCaseExceptions, "rename.titlecaseexceptions"),
        Bind(edtItemLimit, "main.list.limit"),
        Bind(chkSkipPreRenaming, "main.skipprerenaming"),
        Bind(chkExtensionChangeWarning, "main.extensionchangewarning"),
        Bind(cbEXIFFieldForImageDate, "image.datefield",
            {"datetaken", "datedigitized", "datetimeoriginal", "gpsdatetime", "modifydate", "datecreated",
                "createdate"}),
        Bind(chkDontAnalyzeImage, "image.dontanalyze"),
        Bind(chkDontAnalyzeMusic, "music.dontanalyze"),
        Bind(chkDontAnalyzeVideo, "video.dontanalyze"),
        Bind(chkDontAnalyzeDocument, "document.dontanalyze"),
        Bind(edtGpsPopulationMinimum, "image.gps.population.min"),
        Bind(edtTabIndentSize, "script.editor.tabsize"),
        Bind(edtEditorFontSize, "script.editor.fontsize"),
        Bind(chkScrollPastEndOfLine, "script.editor.scrollpasteol"),
    };
}

// Copies Settings into the controls without changing the global configuration. The constructor
// passes the live configuration, btnSetDefaultClick a fresh object with the defaults. The context
// menu and file association boxes do not come from Settings; they show the state found on the
// system in both cases.
void TSettings::LoadSettingsToControls(TConfig &Settings)
{
    FCanUseProgramFolder = Settings.CanUseProgramFolder();
    for (const TBinding &B : FBindings) {
        // A key unknown to the configuration is skipped, and its control keeps what it had.
        const TConfigField *F = FindConfigField(QString::fromLatin1(B.Key));
        if (!F)
            continue;
        const QVariant V = F->Get(Settings);
        // Value lists hold strings, so a number is turned into text before the search: 100 becomes
        // "100" and is found at index 5 of cbAddFilesAtEnd.
        const QString Text = F->Kind == TConfigKind::Int ? QString::number(V.toInt()) : V.toString();
        if (auto *C = qobject_cast<QCheckBox *>(B.Control)) {
            C->setChecked(V.toBool());
        } else if (auto *S = qobject_cast<QSpinBox *>(B.Control)) {
            S->setValue(V.toInt());
        } else if (auto *E = qobject_cast<QLineEdit *>(B.Control)) {
            E->setText(Text);
            E->setCursorPosition(0);   // long lists show their start
        } else if (auto *Box = qobject_cast<QComboBox *>(B.Control)) {
            // A value missing from the list selects OtherIndex. For "main.menu.sizing" the value
            // "compact" gives row 1, while an unknown word gives -1 and so row 2, "normal".
            const int I = int(B.Values.indexOf(Text));
            Box->setCurrentIndex(I >= 0 ? I : B.OtherIndex);
        }
    }
    // Called directly because Qt sends no change signal when the index stays the same: FillLists
    // already chose row 2, so loading "normal" would not trigger the slot.
    cbMenuSizingChange();

    // Location 1 is the program folder, 0 the personal one. Where the program folder cannot be
    // used, the personal folder is checked and both radio buttons are hidden, which leaves only
    // the two folder buttons in the group.
    const bool Program = FCanUseProgramFolder && Settings.GetSettingsLocation() == 1;
    rbProgramFolder->setChecked(Program);
    rbPersonalFolder->setChecked(!Program);
    rbPersonalFolder->setVisible(FCanUseProgramFolder);
    rbProgramFolder->setVisible(FCanUseProgramFolder);

    // Registrations are per user here: the states are read from the user's folders.
    FContextMenuAtLoad = TContextMenu().IsRegistered();
    FFileAssociationAtLoad = TFileAssociation().IsAssociated();
    // The states just read are the baseline for btnOKClick, which registers or unregisters only if
    // a box differs from them.
    chkExplorerContextMenu->setChecked(FContextMenuAtLoad);
    chkQorvFileAssociation->setChecked(FFileAssociationAtLoad);
}

// Group names can be switched on or off for every sizing except row 0, "supercompact". Disabling
// leaves the check mark alone, so its value is still stored on OK.
void TSettings::cbMenuSizingChange()
{
    chkMenuGroupNames->setEnabled(cbMenuSizing->currentIndex() != 0);
}

// The code of the selected row, or an empty string when nothing is selected; callers must treat
// empty as "keep the language".
QString TSettings::SelectedLanguage() const
{
    return cbLanguage->currentIndex() >= 0 ? cbLanguage->currentData().toString() : QString();
}

// Moves one control's value into the global configuration, in memory only; btnOKClick saves after
// all bindings are done. It is the reverse of the loop in LoadSettingsToControls and must convert
// to the kind the field expects.
void TSettings::StoreBinding(const TBinding &B)
{
    const TConfigField *F = FindConfigField(QString::fromLatin1(B.Key));
    if (!F)
        return;
    QVariant V;
    if (auto *C = qobject_cast<QCheckBox *>(B.Control)) {
        V = C->isChecked();
    } else if (auto *S = qobject_cast<QSpinBox *>(B.Control)) {
        V = S->value();
    } else if (auto *E = qobject_cast<QLineEdit *>(B.Control)) {
        if (F->Kind == TConfigKind::Int) {
            bool Ok = false;
            // Spaces around the number are accepted: " 50 " gives 50. An empty field or a number
            // beyond int sets Ok to false.
            const int N = E->text().trimmed().toInt(&Ok);
            if (!Ok) {
                // Text that is no number keeps the stored value; the item limit falls back.
                if (qstrcmp(B.Key, "main.list.limit") != 0)
                    return;
                V = 25000;
            } else {
                V = N;
            }
        } else {
            V = E->text();
        }
    } else if (auto *Box = qobject_cast<QComboBox *>(B.Control)) {
        const int I = Box->currentIndex();
        // Value() yields an empty string for an index outside the list instead of failing. Row 5
        // of cbAddFilesAtEnd gives "100", which an Int field receives as the number 100.
        const QString Value = B.Values.value(I >= 0 ? I : B.OtherIndex);
        V = F->Kind == TConfigKind::Int ? QVariant(Value.toInt()) : QVariant(Value);
    }
    F->Set(Config(), V);
}

// Applies everything in a fixed order: the configuration is filled and saved first, then the
// folder is changed, then the registrations. The save comes before the folder change so that a
// copy of the folder includes the new values. A failed save ends the method with the dialog still
// open and the later steps not done.
void TSettings::btnOKClick()
{
    TConfig &C = Config();

    // 1. Language: announced for the next start.
    const QString Code = SelectedLanguage();
    if (!Code.isEmpty()) {
        // The comparison has to precede the assignment below, or the message would never appear.
        // Unlike TSelectLanguage, this dialog does not switch the running program's language.
        if (Code != C.Language)
            QMessageBox::information(this, QStringLiteral("Nimbrel"), LangText("msg_info_languagechange"));
        C.Language = Code;
    }

    // 2-4. Every bound control into its key; the colour mode is announced.
    const QString OldColorMode = C.ColorMode.isEmpty() ? QStringLiteral("auto") : C.ColorMode;
    for (const TBinding &B : FBindings) {
        // Already stored above, where an empty code is ignored.
        if (qstrcmp(B.Key, "language") == 0)
            continue;
        StoreBinding(B);
    }
    // MainMenuSizing2 follows the sizing only for "normal" and "compact". Choosing "supercompact"
    // leaves it at the last of these two, so the earlier sizing is not lost.
    if (C.MainMenuSizing == QLatin1String("normal") || C.MainMenuSizing == QLatin1String("compact"))
        C.MainMenuSizing2 = C.MainMenuSizing;
    // Empty and "auto" count as the same mode on both sides, so going from an empty value to
    // "auto" brings no message. The old mode had to be read before the loop overwrote it.
    const QString NewColorMode = C.ColorMode.isEmpty() ? QStringLiteral("auto") : C.ColorMode;
    C.ColorMode = NewColorMode;
    if (NewColorMode != OldColorMode)
        QMessageBox::information(this, QStringLiteral("Nimbrel"), LangText("msg_info_colormodechange"));

    // 5. Save.
    if (!TAppGuiHelper::SaveConfig(this))
        return;

    // 6. Settings folder.
    if (FCanUseProgramFolder) {
        // A refused or failed folder change does not stop OK: the steps after it still run and the
        // dialog closes.
        const int Location = rbProgramFolder->isChecked() ? 1 : 0;
        if (Location != C.GetSettingsLocation())
            ChangeSettingsLocation(Location);
    }

    // 7. The context menu and the file association, only when changed; no
    // elevation is needed for the user's own desktop folders.
    QStringList Problems;
    // Whatever text the registration hands back is collected and shown once, together with any
    // file association error.
    if (chkExplorerContextMenu->isChecked() != FContextMenuAtLoad)
        Problems << (chkExplorerContextMenu->isChecked() ? TContextMenu().Register() : TContextMenu().Unregister());
    if (chkQorvFileAssociation->isChecked() != FFileAssociationAtLoad) {
        const bool Add = chkQorvFileAssociation->isChecked();
        // Add and Remove report failure by exception. Catching it here lets the context menu's
        // problems be shown as well and keeps the exception out of Qt's event handling.
        try {
            if (Add)
                TFileAssociation().Add();
            else
                TFileAssociation().Remove();
        } catch (const std::exception &E) {
            Problems << LangText(Add ? "msg_error_addfileassociation" : "msg_error_removefileassociation")
                    + QStringLiteral(": ") + QString::fromUtf8(E.what());
        }
    }
    // A warning only: the settings are saved by now, so the dialog is accepted after it.
    if (!Problems.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Nimbrel"), Problems.join(QLatin1Char('\n')));
    accept();
}

// Switches between the personal folder (0) and the program folder (1). Yes copies the current
// folder first and switches only after a complete copy; No switches without copying. btnOKClick
// calls it only when the location differs from the current one.
void TSettings::ChangeSettingsLocation(int Location)
{
    TConfig &C = Config();
    const auto Answer = QMessageBox::question(this, QStringLiteral("Nimbrel"),
        LangText("msg_confirm_settingspathchanged"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (Answer == QMessageBox::Yes) {
        // Both paths are taken before the switch, while apDataFolder still names the folder in
        // use.
        const QString Old = GetAppPath(apDataFolder);
        const QString New = GetDataFolderForLocation(Location);
        QStringList Failed;
        const bool Copied = CopySettingsFolder(Old, New, false, &Failed);
        // One file that could not be copied is enough to give up, even if the copy as a whole
        // reports success.
        if (!Copied || !Failed.isEmpty()) {
            // The old folder stays in use: nothing runs on a half copy.
            QString Text = tr("The settings could not be copied to %1; the settings folder was not changed.")
                               .arg(QDir::toNativeSeparators(New));
            // Lists at most 20 failed entries, so that the message box stays usable when a large
            // folder fails.
            if (!Failed.isEmpty())
                Text += QStringLiteral("\n\n") + Failed.mid(0, 20).join(QLatin1Char('\n'));
            TAppGuiHelper::ShowError(this, Text);
            return;
        }
        if (!C.SetSettingsLocation(Location)) {
            TAppGuiHelper::ShowError(this, tr("The settings folder could not be changed."));
            return;
        }
        // Used at once: the next read and save go to the new folder.
        ClearDataFolderCache();
        return;
    }
    if (!C.SetSettingsLocation(Location))
        TAppGuiHelper::ShowError(this, tr("The settings folder could not be changed."));
}

// Puts the defaults into the controls only. They take effect with OK; Cancel drops them and keeps
// the stored settings. No is the preselected answer.
void TSettings::btnSetDefaultClick()
{
    const auto Answer = QMessageBox::question(this, QStringLiteral("Nimbrel"), LangText("msg_info_revertchanges"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (Answer != QMessageBox::Yes)
        return;
    // A newly constructed TConfig carries the default values; the global one is not touched.
    TConfig Defaults;
    LoadSettingsToControls(Defaults);
}

// Closes the dialog as cancelled, then leaves the clearing to OnClearSettings if that is set.
// Otherwise the program starts itself again with the argument "clearsettings" and quits, so the
// clearing is left to the new process.
void TSettings::btnClearSettingsClick()
{
    const auto Answer = QMessageBox::question(this, QStringLiteral("Nimbrel"), LangText("msg_info_clearsettings"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (Answer != QMessageBox::Yes)
        return;
    // Edits made in the dialog are dropped here; done() still saves the window bounds.
    reject();
    if (OnClearSettings) {
        OnClearSettings();
        return;
    }
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("clearsettings")});
    QCoreApplication::quit();
}

// Opens the folder of the checked radio button, even if that choice has not been confirmed with
// OK. OnOpenFolder, when set, takes the place of the desktop's file manager.
void TSettings::btnOpenSettingsFolderClick()
{
    int Location = -1;
    if (rbPersonalFolder->isChecked())
        Location = 0;
    else if (rbProgramFolder->isChecked())
        Location = 1;
    if (Location < 0)
        return;
    const QString Folder = GetDataFolderForLocation(Location);
    if (OnOpenFolder)
        OnOpenFolder(Folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(Folder));
}

// Accept and reject both end in done(), so overriding this one method saves the bounds however the
// dialog is closed.
void TSettings::done(int Result)
{
    TAppGuiHelper::SaveFormBounds(this);
    QDialog::done(Result);
}

// The buttons are adjusted and ordered before the base class handles the event.
void TSettings::showEvent(QShowEvent *Event)
{
    TAppGuiHelper::AdjustButtons(this);
    TAppGuiHelper::OrderButtons(btnOK, btnCancel);
    QDialog::showEvent(Event);
}

// Plain F1 opens the guide at "settings" whichever page is in view, whereas the help button passes
// on the current page. F1 with Shift, Ctrl or Alt goes to QDialog, as do all other keys, among
// them Enter and Escape, which it needs for OK and Cancel.
void TSettings::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1 && Event->modifiers() == Qt::NoModifier) {
        TAppGuiHelper::OpenUserGuide(QStringLiteral("settings"));
        return;
    }
    QDialog::keyPressEvent(Event);
}

// Reapplies the captured texts on a language change and passes every event on to QDialog. The
// combo box entries are set by FillLists, which runs only in the constructor.
void TSettings::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange)
        FTexts.Apply();
    QDialog::changeEvent(Event);
}
