/*
 * Lets the user pick one or more folders in a tree, with options for subfolders, a mask and a
 * regular expression. The tree shows a QFileSystemModel through a filtering proxy, so its indexes
 * belong to the proxy and must be mapped before the file model can use them. Changes of the
 * current or selected row lead to BShellTree1Click, which enables the buttons. The constructor
 * loads folder and options from the configuration, and done() writes them back however the dialog
 * ends. The static Browse functions run a reduced form and return a single path.
 */
#include "ui/dialogs/AddDirU.h"

#include "core/PlatformUtils.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

namespace {

// Leaves out the folders the trees hide.
class THiddenFolderFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // Row and Parent refer to the file model, not the proxy. Rejecting a folder also removes
    // everything below it from the tree. With any other kind of source model each row is let
    // through.
    bool filterAcceptsRow(int Row, const QModelIndex &Parent) const override
    {
        auto *Model = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!Model)
            return true;
        return !TPlatformUtils::InNameList(Model->filePath(Model->index(Row, 0, Parent)));
    }
};

// The name is appended to a path and handed to mkpath, which would create several levels for
// "a/b". An empty name passes here; btnNewFolderClick drops it beforehand.
bool IsOneName(const QString &Name)
{
    return !Name.contains(QLatin1Char('/')) && Name != QLatin1String(".") && Name != QLatin1String("..")
        && !Name.contains(QChar(0));
}

}  // namespace

TAddDir::TAddDir(QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AddDir"));
    setWindowTitle(tr("Add Folder"));
    setProperty("helpKeyword", QStringLiteral("list"));
    setModal(true);
    resize(420, 480);

    auto *Layout = new QVBoxLayout(this);
    FModel = new QFileSystemModel(this);
    FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Keeps the tree from renaming or moving folders on disk.
    FModel->setReadOnly(true);
    FModel->setRootPath(QStringLiteral("/"));
    FProxy = new THiddenFolderFilter(this);
    FProxy->setSourceModel(FModel);

    treeFolders = new QTreeView(this);
    treeFolders->setObjectName(QStringLiteral("treeFolders"));
    treeFolders->setModel(FProxy);
    // Column 0 holds the name and stays; the others, such as size and date, are hidden.
    for (int I = 1; I < FModel->columnCount(); ++I)
        treeFolders->hideColumn(I);
    treeFolders->header()->hide();
    treeFolders->setRootIsDecorated(true);
    treeFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeFolders->setSelectionMode(QAbstractItemView::SingleSelection);
    treeFolders->setUniformRowHeights(true);
    Layout->addWidget(treeFolders, 1);

    auto *Options = new QGridLayout;
    chkIncludeSubFolders = new QCheckBox(tr("Include &subfolders"), this);
    chkIncludeSubFolders->setObjectName(QStringLiteral("chkIncludeSubFolders"));
    Options->addWidget(chkIncludeSubFolders, 0, 0, 1, 3);
    lblMask = new QLabel(tr("&Mask:"), this);
    lblMask->setObjectName(QStringLiteral("lblMask"));
    edtMask = new QLineEdit(this);
    edtMask->setObjectName(QStringLiteral("edtMask"));
    lblMask->setBuddy(edtMask);
    Options->addWidget(lblMask, 1, 0);
    Options->addWidget(edtMask, 1, 1, 1, 2);
    lblRegExMatch = new QLabel(tr("Regular expression match:"), this);
    lblRegExMatch->setObjectName(QStringLiteral("lblRegExMatch"));
    edtRegExMatch = new QLineEdit(this);
    edtRegExMatch->setObjectName(QStringLiteral("edtRegExMatch"));
    lblRegExMatch->setBuddy(edtRegExMatch);
    chkNotMatching = new QCheckBox(tr("Not matching"), this);
    chkNotMatching->setObjectName(QStringLiteral("chkNotMatching"));
    Options->addWidget(lblRegExMatch, 2, 0);
    Options->addWidget(edtRegExMatch, 2, 1);
    Options->addWidget(chkNotMatching, 2, 2);
    Options->setColumnStretch(1, 1);
    Layout->addLayout(Options);

    auto *Buttons = new QHBoxLayout;
    btnNewFolder = new QPushButton(tr("New folder..."), this);
    btnNewFolder->setObjectName(QStringLiteral("btnNewFolder"));
    // Push buttons in a dialog are auto-default unless told otherwise, and could then take the
    // Enter key from OK.
    btnNewFolder->setAutoDefault(false);
    btnNewFolder->hide();
    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    Buttons->addWidget(btnNewFolder);
    Buttons->addStretch(1);
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    Layout->addLayout(Buttons);

    connect(edtRegExMatch, &QLineEdit::textChanged, this, &TAddDir::edtRegExMatchChange);
    // The selection model exists only after setModel, and a later setModel would replace it and
    // lose these connections. Both signals are needed: with multiple selection, the set of
    // selected rows can change while the current row stays.
    connect(treeFolders->selectionModel(), &QItemSelectionModel::currentChanged, this, &TAddDir::BShellTree1Click);
    connect(treeFolders->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TAddDir::BShellTree1Click);
    connect(btnNewFolder, &QPushButton::clicked, this, &TAddDir::btnNewFolderClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate
    TAppGuiHelper::RestoreFormBounds(this);
    const TConfig &C = Config();
    chkIncludeSubFolders->setChecked(C.AddDirSubfolders);
    edtMask->setText(C.AddDirMask);
    edtRegExMatch->setText(C.AddDirRegex);
    chkNotMatching->setChecked(C.AddDirNotMatching);
    // Called directly because setText emits no textChanged when the stored expression is empty,
    // and "Not matching" would stay enabled.
    edtRegExMatchChange();
    SetCurrentFolder(C.AddDirPath);
    // If the stored folder no longer exists, nothing gets selected and no signal comes, so the
    // button states are set here.
    BShellTree1Click();
    FTexts.Capture(this);
}

// The options are only hidden. They keep the values loaded by the constructor, so done() stores
// them unchanged.
TAddDir *TAddDir::CreateDialog(QWidget *Owner)
{
    auto *D = new TAddDir(Owner);
    D->chkIncludeSubFolders->hide();
    D->ShowFilterOptions(false);
    D->ShowRegexOptions(false);
    D->setWindowTitle(LangText("txtselectfolder"));
    D->btnNewFolder->show();
    return D;
}

// Returns an empty string on cancel. A StartFolder that is empty or not a folder leaves the last
// stored one selected. The dialog is deleted on return, which also takes it out of its owner's
// children.
QString TAddDir::Browse(QWidget *Owner, const QString &StartFolder, bool NewFolder)
{
    std::unique_ptr<TAddDir> D(CreateDialog(Owner));
    D->btnNewFolder->setVisible(NewFolder);
    if (!StartFolder.isEmpty())
        D->SetCurrentFolder(StartFolder);
    const bool Ok = D->exec() == QDialog::Accepted;
    return Ok ? D->CurrentFolder() : QString();
}

QString TAddDir::BrowseForFolder(QWidget *Owner, const QString &StartFolder)
{
    return Browse(Owner, StartFolder, true);
}

// Here "no options" means that the "New folder" button, which CreateDialog shows, is hidden again.
QString TAddDir::BrowseForFolderNoOptions(QWidget *Owner, const QString &StartFolder)
{
    return Browse(Owner, StartFolder, false);
}

QString TAddDir::BrowseForOutputFolder(QWidget *Owner, const QString &StartFolder)
{
    return Browse(Owner, StartFolder, true);
}

// With Multiple set, read the result through GetSelectedFolders; CurrentFolder still gives one
// path.
void TAddDir::SetOptionFlag(bool Multiple)
{
    treeFolders->setSelectionMode(Multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QString TAddDir::PathOf(const QModelIndex &ProxyIndex) const
{
    if (!ProxyIndex.isValid())
        return QString();
    return FModel->filePath(FProxy->mapToSource(ProxyIndex));
}

// Adds to Folders without clearing it, so paths the caller already has there are not repeated.
// Each path is checked on disk again, as a folder may have vanished since the tree was filled.
void TAddDir::GetSelectedFolders(QStringList &Folders) const
{
    for (const QModelIndex &I : treeFolders->selectionModel()->selectedRows()) {
        const QString P = PathOf(I);
        if (!P.isEmpty() && QFileInfo(P).isDir() && !Folders.contains(P))
            Folders << P;
    }
}

void TAddDir::ShowRegexOptions(bool Show)
{
    lblRegExMatch->setVisible(Show);
    edtRegExMatch->setVisible(Show);
    chkNotMatching->setVisible(Show);
}

void TAddDir::ShowFilterOptions(bool Show)
{
    lblMask->setVisible(Show);
    edtMask->setVisible(Show);
}

// The current row is the one with the focus; in multiple selection it need not be among the
// selected rows.
QString TAddDir::CurrentFolder() const
{
    return PathOf(treeFolders->currentIndex());
}

bool TAddDir::SetCurrentFolder(const QString &Folder)
{
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir())
        return false;
    // The path is made absolute and tidied first: "/data/a/../b/" is looked up as "/data/b".
    const QModelIndex Source = FModel->index(QDir::cleanPath(QFileInfo(Folder).absoluteFilePath()));
    const QModelIndex Index = FProxy->mapFromSource(Source);
    // A folder that the proxy leaves out has no index there, so it cannot be selected even though
    // it exists.
    if (!Index.isValid())
        return false;
    // Walks up from the parent until the invalid index above the top row, so that the whole branch
    // is open before scrolling.
    for (QModelIndex P = Index.parent(); P.isValid(); P = P.parent())
        treeFolders->expand(P);
    treeFolders->setCurrentIndex(Index);
    treeFolders->scrollTo(Index);
    return true;
}

void TAddDir::edtRegExMatchChange()
{
    // Disabling leaves the check mark as it was, and done() stores it in either case.
    chkNotMatching->setEnabled(!edtRegExMatch->text().isEmpty());
}

void TAddDir::BShellTree1Click()
{
    const QString Current = CurrentFolder();
    // Two or more selected rows are enough by themselves; below that, the current row must be an
    // existing folder.
    const bool Ok = treeFolders->selectionModel()->selectedRows().size() >= 2
        || (!Current.isEmpty() && QFileInfo(Current).isDir());
    btnOK->setEnabled(Ok);
    btnNewFolder->setEnabled(Ok);
}

void TAddDir::btnNewFolderClick()
{
    const QString Current = CurrentFolder();
    if (Current.isEmpty())
        return;
    // Only the root already ends in a slash: "/" stays "/", while "/data" becomes "/data/".
    const QString Base = Current.endsWith(QLatin1Char('/')) ? Current : Current + QLatin1Char('/');
    bool Ok = false;
    const QString Name = QInputDialog::getText(this, LangText("txtnewfolder"),
        LangText("txtfolderlocation") + QStringLiteral(": ") + Base, QLineEdit::Normal, QString(), &Ok);
    if (!Ok || Name.isEmpty())
        return;
    const QString Path = Base + Name;
    // The name is tested first, so a bad one creates nothing. mkpath also succeeds for a folder
    // that already exists, which is then simply selected.
    if (!IsOneName(Name) || !QDir().mkpath(Path) || !QFileInfo(Path).isDir()) {
        QMessageBox::critical(this, LangText("msgtitle_error"), LangText("msg_error_coultnotcreatefolder"));
        return;
    }
    SetCurrentFolder(Path);
    BShellTree1Click();
}

// accept() and reject() both end here, and closing the window counts as reject, so Cancel stores
// the values too.
void TAddDir::done(int Result)
{
    // FormClose: every use stores the folder and the options.
    TAppGuiHelper::SaveFormBounds(this);
    TConfig &C = Config();
    C.AddDirSubfolders = chkIncludeSubFolders->isChecked();
    const QString Current = CurrentFolder();
    // Without a current row the folder stored earlier is kept.
    if (!Current.isEmpty())
        C.AddDirPath = Current;
    C.AddDirMask = edtMask->text();
    C.AddDirRegex = edtRegExMatch->text();
    C.AddDirNotMatching = chkNotMatching->isChecked();
    TAppGuiHelper::SaveConfig(this);
    // Comes last because it hides the dialog and ends exec().
    QDialog::done(Result);
}

void TAddDir::showEvent(QShowEvent *Event)
{
    TAppGuiHelper::AdjustButtons(this);
    TAppGuiHelper::OrderButtons(btnOK, btnCancel);
    QDialog::showEvent(Event);
}

void TAddDir::keyPressEvent(QKeyEvent *Event)
{
    // Only F1 without modifiers is taken, and it stops here; other keys must reach QDialog, which
    // handles Enter and Escape.
    if (Event->key() == Qt::Key_F1 && Event->modifiers() == Qt::NoModifier) {
        TAppGuiHelper::HandleHelpKey(this, focusWidget());
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TAddDir::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange)
        FTexts.Apply();
    QDialog::changeEvent(Event);
}
