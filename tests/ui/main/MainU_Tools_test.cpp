// The main window's tool buttons: the metadata writer's refusals and both
// tool windows opening.
#include "core/BatchList.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "metadata/ExifToolUtil.h"
#include "tests/support/ModalWatcher.h"
#include "ui/dialogs/CommandLineU.h"
#include "ui/dialogs/MetaDataBatchFormU.h"
#include "ui/helpers/column.h"
#include "ui/main/MainU.h"
#include "tests/support/WindowSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The tests press tool buttons and compare what comes up, either a message or the class name of a
// window. The list of writable extensions is shared by the process, so the fixture saves it, puts
// in a known one and restores it at the end. Add fills the list with one-byte files, and Click
// closes whatever opened so that the next button can be pressed.
class MainTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        UseFreshWindowSettings(Root.filePath("config"));
        SavedWritable = WritableExts();
        WritableExts() = {QStringLiteral(".jpg")};
        W = std::make_unique<TQorvMain>();
        W->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    }
    void TearDown() override
    {
        // The window is destroyed while the temporary settings folder is still in force, before
        // the shared values are put back.
        W.reset();
        WritableExts() = SavedWritable;
        qputenv("XDG_CONFIG_HOME", OldConfig);
        ClearDataFolderCache();
    }
    void Add(const QStringList &Names)
    {
        QStringList Paths;
        for (const QString &N : Names) {
            QFile F(Root.filePath(N));
            ASSERT_TRUE(F.open(QIODevice::WriteOnly));
            F.write("x");
            Paths << F.fileName();
        }
        const int Before = W->CurrentList()->Count();
        W->AddFiles(Paths);
        // Waits until the list has grown by the number of names given: with one item present and
        // one name added, it waits for a count of 2. A test that clicked earlier could meet the
        // old list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return W->CurrentList()->Count() == Before + Names.size(); }, 10000));
    }
    // Clicks the button and returns the message shown, or the class of the window opened.
    QString Click(const char *Name)
    {
        auto *B = W->findChild<QToolButton *>(QString::fromLatin1(Name));
        EXPECT_TRUE(B && B->isEnabled()) << Name;
        QString Seen;
        TModalWatcher Watcher;
        Watcher.OnDialog = [&](QWidget *D) {
            Seen = QString::fromLatin1(D->metaObject()->className());
            // Closing is put off to the next turn of the event loop, so the handler returns before
            // the dialog ends. With the dialog as the timer's context, nothing runs if it is
            // destroyed first.
            QTimer::singleShot(0, D, [D] { static_cast<QDialog *>(D)->done(0); });
        };
        B->click();
        // A recorded message takes precedence over a window class; with neither, the result is an
        // empty string.
        return Watcher.Messages.isEmpty() ? Seen : Watcher.Messages.first();
    }

    QTemporaryDir Root;
    QByteArray OldConfig;
    QStringList SavedWritable;
    std::unique_ptr<TQorvMain> W;
};

}  // namespace

// The steps build on one another: an empty list, then a single .jpg that is refused or accepted
// depending on the writable extensions, then a mixed list.
TEST_F(MainTools, MetadataRefusesWhatItCannotWriteAndCommandLineOpens)
{
    EXPECT_EQ(Click("mniMetadata"), "List is empty");
    Add({"a.jpg"});
    // The file stays the same and the writable list changes, so the refusal can be due to nothing
    // but the extension.
    WritableExts() = {QStringLiteral(".png")};
    EXPECT_EQ(Click("mniMetadata"), "File format \".jpg\" is not supported");
    WritableExts() = {QStringLiteral(".jpg")};
    EXPECT_EQ(Click("mniMetadata"), "TMetaDataBatchForm");
    Add({"b.txt"});
    // A .txt file is not writable either, yet the message is about differing extensions, so that
    // test comes before the one for supported formats. The command line window opens with the same
    // mixed list.
    EXPECT_EQ(Click("mniMetadata"), "All items in the list must have the same file extension");
    EXPECT_EQ(Click("mniCommandLine"), "TfrmCommandLine");
}
