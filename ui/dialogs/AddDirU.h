#pragma once

// The folder tree dialog of the program. As "Add Folder" it carries the
// options of adding (sub-folders, file mask, regular-expression filter) and
// may allow several folders at once; as "Select folder" (the browse
// functions) it returns one folder. In every use the tree's folder and the
// options are stored in the settings when the dialog closes, so the next
// dialog opens where the last one ended.
//
// Decisions:
// - The tree is a QFileSystemModel over folders only, rooted at "/";
//   hidden folders are not listed.
// - The new-folder name is one path element: a name holding "/" or naming
//   "." or ".." is refused with the creation error, so a name never climbs
//   out of the current folder.

#include "ui/helpers/WindowTexts.h"

#include <QDialog>
#include <QModelIndex>
#include <QStringList>

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;

class TAddDir : public QDialog
{
    Q_OBJECT
public:
    explicit TAddDir(QWidget *Owner);

    // A dialog in "Select folder" mode: no sub-folder box, mask or regular
    // expression; "New folder..." visible.
    static TAddDir *CreateDialog(QWidget *Owner);
    // The chosen folder, or empty after Cancel.
    static QString BrowseForFolder(QWidget *Owner, const QString &StartFolder);
    static QString BrowseForFolderNoOptions(QWidget *Owner, const QString &StartFolder);
    static QString BrowseForOutputFolder(QWidget *Owner, const QString &StartFolder);

    // Several folders may be selected (plain, Ctrl and Shift).
    void SetOptionFlag(bool Multiple);
    // Appends each selected folder that exists and is not in the list yet.
    void GetSelectedFolders(QStringList &Folders) const;
    void ShowRegexOptions(bool Show);
    void ShowFilterOptions(bool Show);

    // The tree's current folder (empty when none).
    QString CurrentFolder() const;
    // Shows Folder in the tree when it exists; false otherwise.
    bool SetCurrentFolder(const QString &Folder);

    void edtRegExMatchChange();
    void BShellTree1Click();
    void btnNewFolderClick();

    QTreeView *treeFolders = nullptr;
    QCheckBox *chkIncludeSubFolders = nullptr;
    QLabel *lblMask = nullptr;
    QLineEdit *edtMask = nullptr;
    QLabel *lblRegExMatch = nullptr;
    QLineEdit *edtRegExMatch = nullptr;
    QCheckBox *chkNotMatching = nullptr;
    QPushButton *btnNewFolder = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void done(int Result) override;

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    static QString Browse(QWidget *Owner, const QString &StartFolder, bool NewFolder);
    QString PathOf(const QModelIndex &ProxyIndex) const;

    QFileSystemModel *FModel = nullptr;
    QSortFilterProxyModel *FProxy = nullptr;
    TWindowTexts FTexts;
};
