// The folder picker: OK state, the options rows, the stored folder and
// options, new folders, and the "Select folder" functions.

#include "core/StuffPaths.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "support/ModalWatcher.h"
#include "ui/dialogs/AddDirU.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// Each test starts with default settings in English, a config folder of its own and three empty
// folders a, b and c under tree. Settings changed by one test are reset by SetUp of the next, so
// the tests do not depend on their order.
class FolderPicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Root.filePath("config").toUtf8());
        ClearDataFolderCache();
        Config().SetDefaults();
        Config().Language = "en";
        for (const char *F : {"tree/a", "tree/b", "tree/c"})
            QDir().mkpath(Root.filePath(F));
        // With symbolic links resolved, the expected paths can be compared as plain strings.
        Tree = QFileInfo(Root.filePath("tree")).canonicalFilePath();
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", OldConfig);
        ClearDataFolderCache();
    }
    // Adds the rows of the given folders to the selection.
    static void Select(TAddDir &D, const QStringList &Folders)
    {
        // Persistent indexes, because making the next folder current can change the rows of the
        // tree and leave a plain index stale.
        QList<QPersistentModelIndex> Rows;
        for (const QString &F : Folders) {
            ASSERT_TRUE(D.SetCurrentFolder(F));
            Rows << D.treeFolders->currentIndex();
        }
        // A second pass, since moving the current row can replace the selection. select() adds
        // rows without changing the current one, which stays the last folder of the list.
        for (const QPersistentModelIndex &I : Rows)
            D.treeFolders->selectionModel()->select(I, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QTemporaryDir Root;
    QString Tree;
    QByteArray OldConfig;
};

TEST_F(FolderPicker, OkNeedsAnExistingCurrentFolderOrTwoSelected)
{
    Config().AddDirPath = Root.filePath("gone");
    TAddDir D(nullptr);
    EXPECT_TRUE(D.CurrentFolder().isEmpty());  // a stored folder that is gone is not shown
    EXPECT_FALSE(D.btnOK->isEnabled());

    ASSERT_TRUE(D.SetCurrentFolder(Tree + "/a"));
    EXPECT_TRUE(D.btnOK->isEnabled());
    EXPECT_EQ(D.CurrentFolder(), Tree + "/a");

    // Two selected folders enable OK whatever the current folder is.
    D.SetOptionFlag(true);
    Select(D, {Tree + "/b", Tree + "/c"});
    // c is both selected and current here, the last one that Select visited. With it gone from the
    // disk, an enabled OK can only come from the two selected rows and not from an existing
    // current folder.
    QDir(Tree + "/c").removeRecursively();
    D.BShellTree1Click();
    EXPECT_TRUE(D.btnOK->isEnabled());
    // The list goes in with a already in it, to show that GetSelectedFolders keeps what it finds
    // and adds behind it.
    QStringList Folders {Tree + "/a"};
    D.GetSelectedFolders(Folders);
    EXPECT_EQ(Folders, (QStringList {Tree + "/a", Tree + "/b"}));  // no duplicate, no missing folder
}

TEST_F(FolderPicker, NotMatchingFollowsTheRegularExpression)
{
    TAddDir D(nullptr);
    EXPECT_FALSE(D.chkNotMatching->isEnabled());
    // setText and clear both emit textChanged directly, so the box follows without an event loop.
    D.edtRegExMatch->setText("x");
    EXPECT_TRUE(D.chkNotMatching->isEnabled());
    D.edtRegExMatch->clear();
    EXPECT_FALSE(D.chkNotMatching->isEnabled());
}

TEST_F(FolderPicker, OptionsComeFromAndGoToTheSettingsEvenAfterCancel)
{
    Config().AddDirSubfolders = false;
    Config().AddDirMask = "*.jpg";
    Config().AddDirRegex = "^a";
    Config().AddDirNotMatching = true;
    Config().AddDirPath = Tree + "/a";
    {
        // The settings have to be in place before this line, as the constructor fills the fields
        // from them.
        TAddDir D(nullptr);
        EXPECT_FALSE(D.chkIncludeSubFolders->isChecked());
        EXPECT_EQ(D.edtMask->text(), "*.jpg");
        EXPECT_EQ(D.edtRegExMatch->text(), "^a");
        EXPECT_TRUE(D.chkNotMatching->isChecked());
        EXPECT_EQ(D.CurrentFolder(), Tree + "/a");
        D.chkIncludeSubFolders->setChecked(true);
        D.edtMask->setText("*.png");
        D.SetCurrentFolder(Tree + "/b");
        D.reject();
    }
    // Read after D is destroyed, so the checks hold whether the values are stored by reject() or
    // by the destructor.
    EXPECT_TRUE(Config().AddDirSubfolders);
    EXPECT_EQ(Config().AddDirMask, "*.png");
    EXPECT_EQ(Config().AddDirPath, Tree + "/b");
    EXPECT_TRUE(QFileInfo::exists(GetAppPath(apConfigJson)));  // saved on close
}

TEST_F(FolderPicker, SelectFolderShowsOnlyTheTreeAndReturnsTheChoice)
{
    for (const bool Accept : {true, false}) {
        TModalWatcher Watcher;
        // Both start at the opposite of what is expected, so the test fails if the handler never
        // runs.
        bool Rows = true, NewFolder = false;
        Watcher.OnDialog = [&](QWidget *W) {
            auto *D = qobject_cast<TAddDir *>(W);
            ASSERT_TRUE(D);
            // Read while the dialog is up: isVisible() is false for every child of a hidden
            // window, which would make the check pass for nothing.
            Rows = D->edtMask->isVisible() || D->lblMask->isVisible() || D->edtRegExMatch->isVisible()
                || D->lblRegExMatch->isVisible() || D->chkNotMatching->isVisible()
                || D->chkIncludeSubFolders->isVisible();
            NewFolder = D->btnNewFolder->isVisible();
            EXPECT_EQ(D->windowTitle(), LangText("txtselectfolder"));
            D->SetCurrentFolder(Tree + "/c");
            Accept ? D->btnOK->click() : D->btnCancel->click();
        };
        const QString Chosen = TAddDir::BrowseForFolder(nullptr, Tree + "/a");
        EXPECT_FALSE(Rows);
        EXPECT_TRUE(NewFolder);
        // Cancel gives an empty string, which is how a caller tells it from a choice.
        EXPECT_EQ(Chosen, Accept ? Tree + "/c" : QString());
        EXPECT_EQ(Config().AddDirPath, Tree + "/c");  // stored after Cancel too
    }
    TModalWatcher Watcher;
    bool NewFolder = true;
    Watcher.OnDialog = [&](QWidget *W) {
        auto *D = qobject_cast<TAddDir *>(W);
        NewFolder = D->btnNewFolder->isVisible();
        D->btnOK->click();
    };
    // The handler picks no folder, so the start folder itself comes back.
    EXPECT_EQ(TAddDir::BrowseForFolderNoOptions(nullptr, Tree + "/b"), Tree + "/b");
    EXPECT_FALSE(NewFolder);
}

TEST_F(FolderPicker, NewFolderIsCreatedInsideTheCurrentOne)
{
    struct TCase
    {
        const char *Name;
        bool Created;
    };
    // Only a single new name is accepted: "deep/er" has a separator, ".." would name the parent,
    // and "" is no name.
    const TCase Cases[] = {{"new one", true}, {"deep/er", false}, {"..", false}, {"", false}};
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        TAddDir D(nullptr);
        ASSERT_TRUE(D.SetCurrentFolder(Tree + "/a"));
        TModalWatcher Watcher;
        QString Prompt;
        Watcher.OnDialog = [&](QWidget *W) {
            auto *Input = qobject_cast<QInputDialog *>(W);
            ASSERT_TRUE(Input);
            Prompt = Input->labelText();
            Input->setTextValue(QString::fromUtf8(C.Name));
            Input->accept();
        };
        // Blocks until the input dialog closes, so the handler that answers it is set before the
        // call.
        D.btnNewFolderClick();
        EXPECT_EQ(Prompt, LangText("txtfolderlocation") + ": " + Tree + "/a/");
        if (C.Created) {
            EXPECT_TRUE(QFileInfo(Tree + "/a/" + C.Name).isDir());
            EXPECT_EQ(D.CurrentFolder(), Tree + "/a/" + C.Name);
            EXPECT_TRUE(Watcher.Messages.isEmpty());
        } else {
            EXPECT_EQ(D.CurrentFolder(), Tree + "/a");
            // A refused "deep/er" must not leave its first part behind either.
            EXPECT_FALSE(QFileInfo::exists(Tree + "/a/deep"));
            // The empty name is refused in silence; "deep/er" and ".." each bring one message.
            EXPECT_EQ(
                Watcher.Messages, *C.Name ? QStringList {LangText("msg_error_coultnotcreatefolder")} : QStringList());
        }
    }
}

}  // namespace
