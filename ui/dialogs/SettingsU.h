#pragma once

// The settings dialog: five pages over the settings object. Every control
// is bound to its config.json key through the settings field table
// (FindConfigField), so the dialog reads and writes each value with the
// key's own rules. The dialog only copies values and saves the file; the
// opener re-applies the settings after OK.
//
// Decisions:
// - Number fields take digits only (validators and spin boxes); a text that
//   is still no number on OK keeps the stored value ("Item limit:" stores
//   25000 instead).
// - The context-menu and file-association boxes belong to the desktop
//   integration, which this build lacks: they are disabled and say "not
//   available", and OK starts nothing for them.
// - A new settings folder is written only after the copy into it has
//   finished without a failed file; a failed copy leaves the location as it
//   was and says which files failed. Declining the copy writes the location
//   at once; the new folder is then used from the next start.
// - "Clear settings.." asks first and hands the restart to the opener
//   (OnClearSettings), which starts the program with "clearsettings".

#include "ui/helpers/WindowTexts.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TConfig;

class TSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TSettings(QWidget *Owner);

    // Copies every value of Settings into the controls.
    void LoadSettingsToControls(TConfig &Settings);

    void btnOKClick();
    void btnSetDefaultClick();
    void btnClearSettingsClick();
    void btnOpenSettingsFolderClick();
    void cbMenuSizingChange();

    // The opener's restart with "clearsettings"; by default this program
    // is started with it and the application quits.
    std::function<void()> OnClearSettings;
    // Opens a folder in the file manager (tests record it instead).
    std::function<void(const QString &)> OnOpenFolder;

    // One row per control bound to a key.
    struct TBinding
    {
        QWidget *Control = nullptr;
        const char *Key = nullptr;
        QStringList Values;  // combo boxes: the stored value of each item
        int OtherIndex = 0;  // combo boxes: the item of any other value
    };
    const std::vector<TBinding> &Bindings() const { return FBindings; }

    QTabWidget *PageControl1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnSetDefault = nullptr;
    QToolButton *imgHelp = nullptr;

    // Environment
    QLabel *lblLanguage = nullptr;
    QComboBox *cbLanguage = nullptr;
    QGroupBox *pnlSettingsFolder = nullptr;
    QRadioButton *rbPersonalFolder = nullptr;
    QRadioButton *rbProgramFolder = nullptr;
    QPushButton *btnOpenSettingsFolder = nullptr;
    QPushButton *btnClearSettings = nullptr;
    QCheckBox *chkExplorerContextMenu = nullptr;
    QCheckBox *chkQorvFileAssociation = nullptr;

    // Program
    QCheckBox *chkShowGrid = nullptr;
    QCheckBox *chkShowHelpGettingStarted = nullptr;
    QCheckBox *mniCheckForUpdatesAtStart = nullptr;
    QCheckBox *chkShowMethodButtonBar = nullptr;
    QCheckBox *chkStartButtonLeft = nullptr;
    QCheckBox *chkDragDropSort = nullptr;
    QComboBox *cbMenuPosition = nullptr;
    QComboBox *cbMenuSizing = nullptr;
    QCheckBox *chkMenuGroupNames = nullptr;
    QComboBox *cbColorMode = nullptr;
    QCheckBox *chkGridStripes = nullptr;
    QComboBox *cbMethodDescription = nullptr;

    // Renaming
    QLineEdit *edtWordSeparator = nullptr;
    QLineEdit *edtReplaceWith = nullptr;
    QComboBox *cbAddFilesAtEnd = nullptr;
    QCheckBox *chkCheckedAffectsIncNr = nullptr;
    QCheckBox *chkUseZeroPadding = nullptr;
    QLineEdit *edtTitleCaseExceptions = nullptr;
    QLineEdit *edtItemLimit = nullptr;
    QCheckBox *chkSkipPreRenaming = nullptr;
    QCheckBox *chkExtensionChangeWarning = nullptr;

    // Media files
    QComboBox *cbEXIFFieldForImageDate = nullptr;
    QCheckBox *chkDontAnalyzeImage = nullptr;
    QCheckBox *chkDontAnalyzeMusic = nullptr;
    QCheckBox *chkDontAnalyzeVideo = nullptr;
    QCheckBox *chkDontAnalyzeDocument = nullptr;
    QLineEdit *edtGpsPopulationMinimum = nullptr;

    // JS Script editor
    QSpinBox *edtTabIndentSize = nullptr;
    QSpinBox *edtEditorFontSize = nullptr;
    QCheckBox *chkScrollPastEndOfLine = nullptr;

    void done(int Result) override;

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void BuildForm();
    void FillLists();
    void StoreBinding(const TBinding &B);
    void ChangeSettingsLocation(int Location);
    QString SelectedLanguage() const;

    std::vector<TBinding> FBindings;
    bool FCanUseProgramFolder = false;
    bool FContextMenuAtLoad = false;
    bool FFileAssociationAtLoad = false;
    TWindowTexts FTexts;
};
