// Covers ui/main/MainU_Add, ProgressAddU and AddFolderChoiceU as the main window uses them.
//
// Adding items to the main window: the progress window, the list limit,
// duplicates and missing paths, cancelling, names that are not UTF-8, drops
// with the folder question, and text lists.

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "ui/main/AddFolderChoiceU.h"
#include "ui/main/MainU.h"
#include "ui/main/ProgressAddU.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/ModalWatcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <memory>
#include <unistd.h>

// Readable QString values in failure messages.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// Each test starts with default settings, two fresh temporary folders and a newly built, visible
// main window. The window takes its settings from the global Config(), so a test that wants other
// values changes them there before it adds items.
class AddItems : public ::testing::Test
{
protected:
    // The order matters. Settings and the data folder are put in place before the window is built,
    // so nothing from an earlier test reaches its constructor. English is set because the tests
    // compare whole message texts. The wait for exposure is needed by tests that look at
    // visibility.
    void SetUp() override
    {
        Config().SetDefaults();
        Config().Language = QStringLiteral("en");
        ASSERT_TRUE(Dir.isValid());
        UseOwnDataFolder();
        Main = std::make_unique<TQorvMain>();
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    }

    // Makes an empty file, with its parent folders if needed, and returns its full path. The QFile
    // closes it on return. A failure is reported with EXPECT because gtest's ASSERT cannot be used
    // in a function that returns a value.
    QString MakeFile(const QString &Relative)
    {
        const QString path = Dir.filePath(Relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    QStringList MakeFiles(int Count, const QString &Stem = QStringLiteral("f"))
    {
        QStringList paths;
        // The number is padded to four digits, so MakeFiles(2) gives f0001.txt and f0002.txt, and
        // name order matches creation order for up to 9999 files. A second call needs another
        // Stem, or it returns the same paths and the list sees duplicates.
        for (int i = 1; i <= Count; ++i)
            paths << MakeFile(QStringLiteral("%1%2.txt").arg(Stem).arg(i, 4, 10, QChar(u'0')));
        return paths;
    }

    // Paths come in list order, so comparing the result with a QStringList checks the order of the
    // items as well as their presence.
    QStringList ListPaths() const
    {
        QStringList paths;
        for (const TRenInfo *item : Main->CurrentList()->Items())
            paths << item->Filename();
        return paths;
    }

    void TearDown() override
    {
        // This has to come before reset(), because reset() runs the window's destructor.
        Main->SetSaveOnDestroy(false);
        Main.reset();
    }

    // Settings, undo records and methods.qorv of this test only, so that
    // test processes running side by side never meet.
    void UseOwnDataFolder()
    {
        ASSERT_TRUE(Home.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.path()));
        ClearDataFolderCache();
    }

    // Both folders are declared ahead of Main. Members are destroyed in reverse order, so the
    // window would go before its folders even without the reset in TearDown().
    QTemporaryDir Home;
    QTemporaryDir Dir;
    std::unique_ptr<TQorvMain> Main;
};

// Tests both sides of the threshold: 10 paths are added without a progress window, 11 bring it up
// and disable the main window meanwhile.
TEST_F(AddItems, ProgressWindowComesUpFromElevenPaths)
{
    for (const int count : {10, 11}) {
        bool shown = false, mainDisabled = false;
        // A zero timer fires as soon as events are processed. With 11 paths that happens inside
        // AddFiles, while the progress window is up. With 10 it happens later, in qWait, so both
        // flags stay false.
        QTimer::singleShot(0, Main.get(), [&] {
            shown = TProgressAdd::Current() && TProgressAdd::Current()->isVisible();
            mainDisabled = !Main->isEnabled();
        });
        // The count is part of the stem, giving n10_0001.txt and n11_0001.txt, so the rounds share
        // no path and the list ends with 10 + 11 = 21 items.
        Main->AddFiles(MakeFiles(count, QStringLiteral("n%1_").arg(count)));
        // Lets a timer that is still pending fire now. It writes to locals of this round and must
        // not outlive them.
        QTest::qWait(20);
        EXPECT_EQ(shown, count == 11) << count;
        EXPECT_EQ(mainDisabled, count == 11) << count;
        EXPECT_TRUE(Main->isEnabled()) << count;
        EXPECT_EQ(TProgressAdd::Current(), nullptr);
    }
    EXPECT_EQ(Main->CurrentList()->Count(), 21);
}

// An add that would pass the limit is refused as a whole instead of filling the free places: 3 + 3
// = 6 is over 5, so the list stays at 3. Afterwards 3 + 2 = 5 is accepted.
TEST_F(AddItems, ListLimitRefusesTheWholeAdd)
{
    Config().MainListLimit = 5;
    TModalWatcher watcher(QMessageBox::NoButton);
    Main->AddFiles(MakeFiles(3));
    Main->AddFiles(MakeFiles(3, QStringLiteral("g")));
    EXPECT_EQ(Main->CurrentList()->Count(), 3);
    EXPECT_EQ(watcher.Messages,
              QStringList{"Cannot add files.\n\nYou cannot load more than 5 items into the list."});

    Main->AddFiles(MakeFiles(2, QStringLiteral("h")));   // up to the limit is fine
    EXPECT_EQ(Main->CurrentList()->Count(), 5);
}

TEST_F(AddItems, DuplicatesAndMissingPathsAreReportedOnce)
{
    const QStringList files = MakeFiles(2);
    Main->AddFiles(files);
    // Mixes one path already listed, one new file, an empty string and an existing .LNK file. The
    // last two end up neither in the list nor in the counts of the two messages.
    QStringList paths{files.first(), MakeFile("c.txt"), QString(), MakeFile("link.LNK")};
    for (int i = 1; i <= 25; ++i)
        paths << Dir.filePath(QStringLiteral("missing%1.txt").arg(i));

    TModalWatcher watcher(QMessageBox::NoButton);
    Main->AddFiles(paths);

    EXPECT_EQ(ListPaths(), QStringList({files.at(0), files.at(1), Dir.filePath("c.txt")}));
    ASSERT_EQ(watcher.Messages.size(), 2);
    EXPECT_EQ(watcher.Messages.at(0), "1 of the items are already in the list");
    const QStringList lines = watcher.Messages.at(1).split(u'\n');
    EXPECT_EQ(lines.first(), "25 items were not found.");
    // The message is a heading, an empty line, the first 20 of the 25 missing paths and a closing
    // "...", which makes 23 lines. The paths therefore start at index 2.
    ASSERT_EQ(lines.size(), 2 + 20 + 1);
    EXPECT_EQ(lines.at(2), Dir.filePath("missing1.txt"));
    EXPECT_EQ(lines.last(), "...");
}

TEST_F(AddItems, CancellingAnAddLeavesTheListAsItWas)
{
    const QStringList before = MakeFiles(2, QStringLiteral("keep"));
    Main->AddFiles(before);
    // Queued before the add, so it fires while AddFiles processes events for the 300 paths. If no
    // progress window were up by then, nothing would be clicked and the comparison below would
    // fail on the extra items.
    QTimer::singleShot(0, Main.get(), [] {
        if (TProgressAdd *progress = TProgressAdd::Current())
            progress->btnCancel->click();
    });
    Main->AddFiles(MakeFiles(300));
    EXPECT_EQ(ListPaths(), before);
    EXPECT_TRUE(Main->isEnabled());
}

TEST_F(AddItems, NameThatIsNotUtf8IsRefusedWithAMessage)
{
    // The bytes 0xff and 0xfe cannot occur in UTF-8. The path is put together as bytes and opened
    // with the system call, because encoding a QString would give a valid name instead.
    const QByteArray bad = QFile::encodeName(Dir.path()) + "/bad\xff\xfe.txt";
    const int fd = ::open(bad.constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString good = MakeFile("good.txt");
    // As the command line, a drop or a text list hands such a name over.
    const QString mangled = QFile::decodeName(bad);

    // Both ways in are tried on the same window. The first round already lists good.txt, so the
    // drop in the second reports it as a duplicate before the message about the bad name, and the
    // list still holds it once.
    for (const bool drop : {false, true}) {
        TModalWatcher watcher(QMessageBox::NoButton);
        if (drop)
            Main->FormDropFiles({mangled, good});
        else
            Main->AddFiles({mangled, good});
        ASSERT_EQ(watcher.Messages.size(), drop ? 2 : 1) << drop;   // the drop also meets good.txt again
        EXPECT_TRUE(watcher.Messages.last().contains("not valid UTF-8")) << drop;
        EXPECT_TRUE(watcher.Messages.last().contains(mangled)) << drop;
        EXPECT_EQ(ListPaths(), QStringList{good});
    }
    ::unlink(bad.constData());
}

TEST_F(AddItems, NamesThatAreNotUtf8FoundByAFolderSearchAreReported)
{
    const QString good = MakeFile("in/good.txt");
    MakeFile("in/sub/deep.txt");
    const QByteArray bad = QFile::encodeName(Dir.path()) + "/in/bad\xff.txt";
    const int fd = ::open(bad.constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // In UTF-8 the byte 0xe9 opens a three-byte sequence. Here nothing follows it, so this folder
    // name is invalid too.
    ASSERT_EQ(::mkdir((QFile::encodeName(Dir.path()) + "/in/sub/caf\xe9").constData(), 0755), 0);

    {
        TModalWatcher watcher(QMessageBox::NoButton);
        Main->AddFilesFromFolders({Dir.filePath("in")}, true, QString(), QString(), false);
        ASSERT_EQ(watcher.Messages.size(), 1);
        EXPECT_TRUE(watcher.Messages.last().contains("not valid UTF-8"));
        // EF BF BD is the UTF-8 form of U+FFFD, the replacement character that Qt puts where a
        // byte could not be decoded. The message shows the name in that form.
        EXPECT_TRUE(watcher.Messages.last().contains(QString::fromUtf8("bad\xEF\xBF\xBD.txt")));
        EXPECT_EQ(ListPaths(), QStringList({good, Dir.filePath("in/sub/deep.txt")}));
        // The refused paths are the file in "in" and the folder in "in/sub". Both are covered by
        // the single message counted above.
        EXPECT_EQ(Main->LastRefusedPaths().size(), 2);
    }

    // Folders as items: the sub-folder search reports the folder it cannot name.
    Main->CurrentList()->Clear();
    ASSERT_TRUE(Main->SetMode(false));
    TModalWatcher watcher(QMessageBox::NoButton);
    // With the root switched off and sub-folders on, "in" itself stays out of the list and
    // "in/sub" goes in.
    Main->AddFolders({Dir.filePath("in")}, false, true);
    ASSERT_EQ(watcher.Messages.size(), 1);
    EXPECT_TRUE(watcher.Messages.last().contains(QString::fromUtf8("caf\xEF\xBF\xBD")));
    EXPECT_EQ(ListPaths(), QStringList({Dir.filePath("in/sub")}));
    // Qt cannot remove these names.
    ::unlink(bad.constData());
    ::rmdir((QFile::encodeName(Dir.path()) + "/in/sub/caf\xe9").constData());
}

TEST_F(AddItems, DropAddsTheFilesThenAsksAboutTheFolder)
{
    const QString a = MakeFile("a.txt"), b = MakeFile("b.txt");
    const QString inner = MakeFile("folder/x.dat"), deep = MakeFile("folder/sub/y.txt");
    MakeFile("folder/.hidden");
    // Stays at -1 if the question never appears, which sets that case apart from a question asked
    // with an empty list.
    int listedWhenAsked = -1;
    TModalWatcher watcher(QMessageBox::NoButton);
    watcher.OnDialog = [&](QWidget *Dialog) {
        if (auto *choice = qobject_cast<TfrmAddFolderChoice *>(Dialog)) {
            listedWhenAsked = Main->CurrentList()->Count();
            choice->rbAddFiles->setChecked(true);
            choice->chkIncludeSubfolders->setChecked(true);
            choice->edtMask->clear();   // an empty mask means every file
            choice->btnOK->click();
        }
    };
    // The files were dropped as b, a but are expected as a, b, ahead of the folder's contents. The
    // hidden file is not added, and the missing gone.txt is passed over without a message.
    Main->FormDropFiles({Dir.filePath("folder"), b, a, Dir.filePath("gone.txt")});

    EXPECT_EQ(listedWhenAsked, 2);
    EXPECT_EQ(ListPaths(), QStringList({a, b, inner, deep}));
    EXPECT_TRUE(watcher.Messages.isEmpty());
}

TEST_F(AddItems, FoldersAsItemsAreRefusedInCopyMode)
{
    MakeFile("folder/x.txt");
    auto *mode = Main->findChild<QComboBox *>(QStringLiteral("cbBatchMode"));
    ASSERT_TRUE(mode);
    const int copy = mode->findData(int(bmCopy));
    ASSERT_GE(copy, 0);
    mode->setCurrentIndex(copy);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the handler is called by hand. The ASSERT below makes sure that the mode really
    // changed.
    Main->cbBatchModeSelect(copy);
    ASSERT_EQ(Main->BatchMode(), bmCopy);

    TModalWatcher watcher(QMessageBox::NoButton);
    watcher.OnDialog = [](QWidget *Dialog) {
        if (auto *choice = qobject_cast<TfrmAddFolderChoice *>(Dialog)) {
            choice->rbAddFolders->setChecked(true);
            choice->btnOK->click();
        }
    };
    Main->FormDropFiles({Dir.filePath("folder")});

    EXPECT_EQ(watcher.Messages, QStringList{"The selected batch mode is not supported for use with folders."});
    // The refusal must also leave the window in file mode, with both lists empty.
    EXPECT_TRUE(Main->FileMode());
    EXPECT_EQ(Main->FileList()->Count(), 0);
    EXPECT_EQ(Main->FolderList()->Count(), 0);
}

TEST_F(AddItems, FoldersAsItemsTakeRootsAndSubfoldersAsAsked)
{
    MakeFile("top/a/x.txt");
    MakeFile("top/b/y.txt");
    ASSERT_TRUE(Main->SetMode(false));
    Main->AddFolders({Dir.filePath("top")}, true, true);
    // Sub-folders come before the root that contains them.
    EXPECT_EQ(ListPaths(), QStringList({Dir.filePath("top/a"), Dir.filePath("top/b"), Dir.filePath("top")}));
    EXPECT_FALSE(Main->CurrentList()->GetItem(0)->isFile());
}

TEST_F(AddItems, TextListAddsItsLinesAndNamesTheMissingOne)
{
    const QStringList files = MakeFiles(3);
    const QString list = Dir.filePath("list.txt");
    {
        // The inner block closes the file, so its text is on disk before the window reads it. Both
        // kinds of line end are used, and the final one must not count as a missing empty path.
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((files.at(0) + "\r\n" + Dir.filePath("deleted.txt") + "\r\n" + files.at(2) + "\n").toUtf8());
    }
    TModalWatcher watcher(QMessageBox::NoButton);
    watcher.OnDialog = [&](QWidget *Dialog) {
        if (auto *dialog = qobject_cast<QFileDialog *>(Dialog)) {
            dialog->selectFile(list);
            // QFileDialog declares accept() as protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        }
    };
    Main->ListLoadClick();

    EXPECT_EQ(ListPaths(), QStringList({files.at(0), files.at(2)}));
    EXPECT_EQ(watcher.Messages, QStringList{"1 items were not found.\n\n" + Dir.filePath("deleted.txt")});
}

} // namespace
