#pragma once

// The "Add folder" question: add the files inside the dropped or chosen
// folders (with mask, regular expression and sub-folders), or the folders
// themselves (the roots, their sub-folders, or both). The choices are kept
// in the settings when the dialog is destroyed, also after Cancel.

#include "ui/helpers/WindowTexts.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmAddFolderChoice : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAddFolderChoice(QWidget *Owner);
    ~TfrmAddFolderChoice() override;

    void AddRadioOptionClick();
    void edtRegExChange();
    void btnOKClick();

    QRadioButton *rbAddFiles = nullptr;
    QCheckBox *chkIncludeSubfolders = nullptr;
    QLabel *lblMask = nullptr;
    QLineEdit *edtMask = nullptr;
    QLabel *lblRegEx = nullptr;
    QLineEdit *edtRegEx = nullptr;
    QCheckBox *chkNotMatching = nullptr;
    QRadioButton *rbAddFolders = nullptr;
    QCheckBox *chkAddRootFolders = nullptr;
    QCheckBox *chkAddSubfolders = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void changeEvent(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    TWindowTexts FTexts;
};
