/*
 * Asks how folders should be added and remembers the answer; the adding itself is not done here.
 * The constructor builds the widgets, fills them from the settings and only then connects the
 * signals, while the destructor copies the widget states back and saves. In between,
 * AddRadioOptionClick enables the options of the chosen mode and passes on to edtRegExChange,
 * which settles the one box that also depends on typed text. OK closes the dialog only if the
 * chosen mode has something to add.
 */
#include "ui/main/AddFolderChoiceU.h"

#include "core/lang.h"
#include "core/uConfig.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmAddFolderChoice::TfrmAddFolderChoice(QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAddFolderChoice"));
    setWindowTitle(tr("Add folder"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    // Both radio buttons have the dialog itself as parent, which makes Qt treat them as one
    // exclusive group. The nested layouts below only indent the options and do not change the
    // parent.
    rbAddFiles = new QRadioButton(tr("Add the &files in the folders"), this);
    rbAddFiles->setObjectName(QStringLiteral("rbAddFiles"));
    layout->addWidget(rbAddFiles);
    auto *files = new QGridLayout;
    files->setContentsMargins(20, 0, 0, 0);
    chkIncludeSubfolders = new QCheckBox(tr("&Include subfolders"), this);
    chkIncludeSubfolders->setObjectName(QStringLiteral("chkIncludeSubfolders"));
    files->addWidget(chkIncludeSubfolders, 0, 0, 1, 3);
    lblMask = new QLabel(tr("Filename &mask:"), this);
    lblMask->setObjectName(QStringLiteral("lblMask"));
    edtMask = new QLineEdit(QStringLiteral("*.*"), this);
    edtMask->setObjectName(QStringLiteral("edtMask"));
    lblMask->setBuddy(edtMask);
    files->addWidget(lblMask, 1, 0);
    files->addWidget(edtMask, 1, 1, 1, 2);
    lblRegEx = new QLabel(tr("Regular expression match:"), this);
    lblRegEx->setObjectName(QStringLiteral("lblRegEx"));
    edtRegEx = new QLineEdit(this);
    edtRegEx->setObjectName(QStringLiteral("edtRegEx"));
    chkNotMatching = new QCheckBox(tr("Not matching"), this);
    chkNotMatching->setObjectName(QStringLiteral("chkNotMatching"));
    files->addWidget(lblRegEx, 2, 0);
    files->addWidget(edtRegEx, 2, 1);
    files->addWidget(chkNotMatching, 2, 2);
    layout->addLayout(files);

    rbAddFolders = new QRadioButton(tr("Add the f&olders"), this);
    rbAddFolders->setObjectName(QStringLiteral("rbAddFolders"));
    layout->addWidget(rbAddFolders);
    auto *folders = new QVBoxLayout;
    folders->setContentsMargins(20, 0, 0, 0);
    chkAddRootFolders = new QCheckBox(tr("Add &root folders"), this);
    chkAddRootFolders->setObjectName(QStringLiteral("chkAddRootFolders"));
    chkAddSubfolders = new QCheckBox(tr("Add &subfolders"), this);
    chkAddSubfolders->setObjectName(QStringLiteral("chkAddSubfolders"));
    folders->addWidget(chkAddRootFolders);
    folders->addWidget(chkAddSubfolders);
    layout->addLayout(folders);

    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With auto-default off, Cancel does not become the default button when it gets the focus, so
    // Enter still means OK.
    btnCancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // FormCreate: the stored choices.
    TAppGuiHelper::RestoreFormBounds(this);
    const TConfig &config = Config();
    if (config.AddFolderChoiceFiles == QLatin1String("folders"))
        rbAddFolders->setChecked(true);
    else
        rbAddFiles->setChecked(true);
    chkIncludeSubfolders->setChecked(config.AddFolderChoiceSubfolders);
    // This replaces the "*.*" set above, even when the stored mask is empty.
    edtMask->setText(config.AddFolderChoiceMask);
    edtRegEx->setText(config.AddFolderChoiceRegex);
    chkNotMatching->setChecked(config.AddFolderChoiceNotMatching);
    chkAddRootFolders->setChecked(config.AddFolderChoiceAddRootFolders);
    chkAddSubfolders->setChecked(config.AddFolderChoiceAddSubfolders);
    // With neither box stored as checked, folder mode would open in a state that btnOKClick
    // refuses, so the root folders are preselected.
    if (!chkAddRootFolders->isChecked() && !chkAddSubfolders->isChecked())
        chkAddRootFolders->setChecked(true);
    // The signals are not connected yet, so restoring the radio buttons has enabled or disabled
    // nothing; this call brings the options in line with the restored mode.
    AddRadioOptionClick();

    connect(rbAddFiles, &QRadioButton::toggled, this, &TfrmAddFolderChoice::AddRadioOptionClick);
    connect(rbAddFolders, &QRadioButton::toggled, this, &TfrmAddFolderChoice::AddRadioOptionClick);
    connect(edtRegEx, &QLineEdit::textChanged, this, &TfrmAddFolderChoice::edtRegExChange);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAddFolderChoice::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // This comes after all widgets have been created and given their texts; changeEvent uses the
    // same object when the language changes.
    FTexts.Capture(this);
}

TfrmAddFolderChoice::~TfrmAddFolderChoice()
{
    // The child widgets are still alive in this body, as QWidget deletes them later in its own
    // destructor, so their states can be read here.
    TAppGuiHelper::SaveFormBounds(this);
    TConfig &config = Config();
    // Only the word "folders" selects folder mode on the next opening; the constructor takes any
    // other value as files.
    config.AddFolderChoiceFiles = rbAddFolders->isChecked() ? QStringLiteral("folders") : QStringLiteral("files");
    config.AddFolderChoiceSubfolders = chkIncludeSubfolders->isChecked();
    config.AddFolderChoiceMask = edtMask->text();
    config.AddFolderChoiceRegex = edtRegEx->text();
    config.AddFolderChoiceNotMatching = chkNotMatching->isChecked();
    config.AddFolderChoiceAddRootFolders = chkAddRootFolders->isChecked();
    config.AddFolderChoiceAddSubfolders = chkAddSubfolders->isChecked();
    // A destructor is noexcept by default, so an exception that left this one would end the
    // program.
    try {
        config.Save();
    } catch (...) {
        // A settings file that cannot be written must not take the add with it.
    }
}

void TfrmAddFolderChoice::showEvent(QShowEvent *Event)
{
    TAppGuiHelper::OrderButtons(btnOK, btnCancel);
    QDialog::showEvent(Event);
}

void TfrmAddFolderChoice::AddRadioOptionClick()
{
    // Switching modes toggles both radio buttons and so runs this twice. That does no harm,
    // because the state is read from rbAddFiles and not from the signal.
    const bool files = rbAddFiles->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{chkIncludeSubfolders, lblMask, edtMask, lblRegEx, edtRegEx})
        w->setEnabled(files);
    chkAddRootFolders->setEnabled(!files);
    chkAddSubfolders->setEnabled(!files);
    // This must follow the loop, because it looks at whether edtRegEx is enabled. In folder mode a
    // text such as "abc" stays in the field, yet "Not matching" is disabled.
    edtRegExChange();
}

void TfrmAddFolderChoice::edtRegExChange()
{
    chkNotMatching->setEnabled(edtRegEx->isEnabled() && !edtRegEx->text().isEmpty());
}

void TfrmAddFolderChoice::btnOKClick()
{
    if (rbAddFolders->isChecked() && !chkAddRootFolders->isChecked() && !chkAddSubfolders->isChecked()) {
        // The captions carry an ampersand for the shortcut key, which must not show in the
        // message: "Add &root folders" becomes "Add root folders".
        const QString first = chkAddRootFolders->text().remove(u'&');
        const QString second = chkAddSubfolders->text().remove(u'&');
        QMessageBox::critical(this, LangText("msgtitle_error"),
                              FormatText(LangText("msg_error_mustenablebeforeaddfolders"), {first, second}));
        // Returning without accept() keeps the dialog open so that the choice can be corrected.
        return;
    }
    accept();
}

void TfrmAddFolderChoice::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange)
        FTexts.Apply();
    QDialog::changeEvent(Event);
}
