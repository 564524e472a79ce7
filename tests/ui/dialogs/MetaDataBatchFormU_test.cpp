// The batch metadata writer (and the bridge's write refusals) on JPEG, PNG
// and MP4 files made by ImageMagick, ffmpeg and ExifTool: the field list,
// the write with its read-back by our readers and by ExifTool, a failed
// row, a refused value, the copy commands, no-change rows and cancelling.

#include "core/RenInfo.h"
#include "core/StuffPaths.h"
#include "metadata/ExifToolUtil.h"
#include "metadata/jpegmeta.h"
#include "metadata/pngmeta.h"
#include "metadata/qtffmeta.h"
#include "support/MetaFixtures.h"
#include "support/ModalWatcher.h"
#include "ui/dialogs/MetaDataBatchFormU.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

// GoogleTest finds this by argument lookup on QString, so it has to stay in the global namespace
// and outside the unnamed one below. The quotes make leading and trailing blanks visible in a
// failure message.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// True needs a program that started, ended within 30 seconds, did not crash and returned 0. A
// program that is not installed gives false, which lets callers turn a missing tool into a skipped
// test.
bool RunTool(const QString &Program, const QStringList &Args)
{
    QProcess P;
    P.start(Program, Args);
    return P.waitForFinished(30000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

// Reads the tag with a separate exiftool process, so the answer does not depend on the program's
// own readers. With -s3 the bare value is printed without its tag name. A missing tag or a failed
// run gives an empty string, and trimmed() also hides blanks at the ends of a stored value.
QString ExifToolValue(const QString &File, const QString &Tag)
{
    QProcess P;
    P.start(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QLatin1Char('-') + Tag, File});
    P.waitForFinished(30000);
    return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
}

class MetaDataBatchTest : public ::testing::Test
{
protected:
    QTemporaryDir Program, Files;
    // Owns the items whose raw pointers the forms receive. As a fixture member it outlives the
    // forms, which are locals of the test bodies.
    std::vector<std::unique_ptr<TRenInfo>> Owned;

    // A skip or a fatal failure in here keeps the test body from running, but TearDown still runs.
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
            GTEST_SKIP() << "exiftool is not available";
        SetProgramFolderOverride(Program.path());
        // The program folder's list of writable fields. Tests choose from these three, and a field
        // read from the files but absent here must not be offered. It has to exist before a form
        // is made.
        QFile Out(Program.filePath(QStringLiteral("writeable.txt")));
        ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
        Out.write("Artist\nCopyright\nTitle\n");
        Out.close();
        // Asks exiftool for its writable extensions while the list is still empty, since the
        // form's writes depend on it. The assertion below proves that the list was really filled.
        if (WritableExts().isEmpty())
            TExifToolUtil().GetInfo();
        ASSERT_TRUE(TExifToolUtil::IsWritable(QStringLiteral(".jpg")));
    }
    // Takes back the override before the temporary folder is deleted, so that later tests do not
    // look for files in it.
    void TearDown() override { SetProgramFolderOverride(QString()); }

    QString Path(const QString &Name) const { return Files.filePath(Name); }

    // An 8x8 image with an Artist in its EXIF block.
    bool MakeImage(const QString &Name, const QString &Artist)
    {
        // PNG24: makes ImageMagick write plain RGB, where a one-colour image could otherwise
        // become a palette file. The prefix belongs to the output argument and not to the file
        // name, hence the check on the bare path below.
        const QString Format = Name.endsWith(QLatin1String(".png")) ? QStringLiteral("PNG24:") : QString();
        // convert checks for its output under the name it was given.
        metafix::RunConvert({QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:green")},
                            Format + Path(Name));
        // Without -overwrite_original, exiftool would leave a copy of the image with the suffix
        // _original beside it.
        return QFile::exists(Path(Name))
            && RunTool(QStringLiteral("exiftool"),
                {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-EXIF:Artist=") + Artist,
                    Path(Name)});
    }
    // A short MP4 with an XMP title.
    bool MakeVideo(const QString &Name, const QString &Title)
    {
        // The lavfi colour source needs no input file: 16x16 pixels for a tenth of a second. With
        // -y ffmpeg replaces an existing file instead of asking, and exiftool runs only if the
        // video was made.
        return RunTool(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=red:s=16x16:d=0.1"),
                       QStringLiteral("-c:v"), QStringLiteral("mpeg4"), Path(Name)})
            && RunTool(QStringLiteral("exiftool"),
                {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-XMP-dc:Title=") + Title,
                    Path(Name)});
    }

    // Appends to Owned without clearing it, so pointers from an earlier call stay valid. The items
    // live on the heap and do not move when the vector grows.
    QList<TRenInfo *> Items(const QStringList &Names)
    {
        QList<TRenInfo *> List;
        for (const QString &N : Names) {
            Owned.push_back(std::make_unique<TRenInfo>(Path(N), true));
            List.append(Owned.back().get());
        }
        return List;
    }

    // Shows the form and waits for the first read of the values.
    static void Open(TMetaDataBatchForm &F)
    {
        // qWaitFor runs the event loop, which the background read needs to finish. It returns at
        // once if the form is not busy, so the read has to be under way when show() returns.
        F.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !F.Busy(); }, 30000));
    }
    // Selects the field and then calls the handler directly, because setting the index that is
    // already current raises no signal. That lets a test choose the same field twice. A failed
    // ASSERT leaves this helper, not the test.
    static void Choose(TMetaDataBatchForm &F, const QString &Field)
    {
        const int Index = F.cbMetaDataField->findText(Field);
        ASSERT_GE(Index, 0) << Field.toStdString();
        F.cbMetaDataField->setCurrentIndex(Index);
        F.cbMetaDataFieldSelect(Field);
    }
    static void RunToEnd(TMetaDataBatchForm &F)
    {
        F.btnStart->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return F.Done() && !F.Busy(); }, 60000));
    }
};

}  // namespace

// In each format one file changes from Old and one keeps Same, so a single run covers both a write
// and a row without a change: 2 processed, 1 OK, 1 not changed.
TEST_F(MetaDataBatchTest, WritesJpegPngAndMp4AndReadsThemBack)
{
    struct TCase
    {
        QString Ext, Field;
    };
    for (const TCase &C : {TCase {".jpg", "Artist"}, TCase {".png", "Artist"}, TCase {".mp4", "Title"}}) {
        SCOPED_TRACE(C.Ext.toStdString());
        const QString A = "a" + C.Ext, B = "b" + C.Ext;
        const bool Made = C.Ext == ".mp4" ? MakeVideo(A, "Old") && MakeVideo(B, "Same")
                                          : MakeImage(A, "Old") && MakeImage(B, "Same");
        // The skip leaves the whole test, not just this round of the loop. Without ffmpeg the JPEG
        // and PNG rounds have already run by then.
        if (!Made)
            GTEST_SKIP() << "ImageMagick or ffmpeg is not available";
        TMetaDataBatchForm F(Items({A, B}));
        TModalWatcher Watcher;
        Open(F);
        EXPECT_FALSE(F.btnStart->isEnabled());
        EXPECT_EQ(F.cbMetaDataField->findText("FileName"), -1);  // read, but not writable
        Choose(F, C.Field);
        ASSERT_EQ(F.Rows().size(), 2);
        EXPECT_EQ(F.Rows()[0]->CurrentValue(), "Old");
        EXPECT_EQ(F.Rows()[1]->CurrentValue(), "Same");
        EXPECT_TRUE(F.btnStart->isEnabled());
        // Trailing blanks are not written.
        F.Rows()[0]->edtNew->setText(QStringLiteral("Ann \u00c9xample  "));
        RunToEnd(F);

        EXPECT_EQ(F.Rows()[0]->Status(), "OK");
        EXPECT_EQ(F.Rows()[1]->Status(), "No change");
        EXPECT_TRUE(F.btnClose->isVisible());
        EXPECT_FALSE(F.btnCancelBatch->isVisible());
        ASSERT_EQ(Watcher.Messages.size(), 1);
        EXPECT_EQ(
            Watcher.Messages.first(), "Batch write completed.\n\n2 items processed.\n1 OK.\n1 not changed.\n0 errors.");
        // The item in memory must carry the new value too, without another read of the file.
        EXPECT_EQ(F.Rows()[0]->Item()->ExifToolValue(C.Field), QStringLiteral("Ann \u00c9xample"));

        EXPECT_EQ(ExifToolValue(Path(A), C.Field), QStringLiteral("Ann \u00c9xample"));
        EXPECT_EQ(ExifToolValue(Path(B), C.Field), "Same");
        std::unique_ptr<TMetaData> Own;
        if (C.Ext == ".jpg")
            Own = std::make_unique<TJpegMeta>();
        else if (C.Ext == ".png")
            Own = std::make_unique<TPngMeta>();
        else
            Own = std::make_unique<TQtffMeta>();
        // Third look at the same value, now through the program's own reader for the format.
        Own->LoadFromFile(Path(A));
        EXPECT_EQ(Own->GetValue(C.Field), QStringLiteral("Ann \u00c9xample"));
    }
}

// The locked file stands in the middle, so one run shows a row before the failure, the failing row
// and a row after it. CopyValueToAll gives the three rows the same pending change, so none can
// pass as unchanged.
TEST_F(MetaDataBatchTest, AFailedWriteStopsAtItsRowAndLeavesTheFile)
{
    for (const char *N : {"a.jpg", "b.jpg"})
        ASSERT_TRUE(MakeImage(QString::fromLatin1(N), "Old")) << "ImageMagick is needed";
    // The last file cannot be written: an immutable file as root (a mode does
    // not stop root), else a file in a read-only folder.
    QString Locked;
    // Undoes whichever lock was set. It runs straight after the batch, before the first ASSERT
    // that could leave the test, because the temporary folder could not be deleted while the lock
    // holds.
    std::function<void()> Unlock;
    if (::geteuid() == 0) {
        ASSERT_TRUE(MakeImage("c.jpg", "Old"));
        Locked = Path("c.jpg");
        if (!RunTool("chattr", {"+i", Locked}))
            GTEST_SKIP() << "root, and chattr +i does not work here: no file root cannot write";
        Unlock = [Locked] { RunTool("chattr", {"-i", Locked}); };
    } else {
        ASSERT_TRUE(QDir(Files.path()).mkdir("ro"));
        ASSERT_TRUE(MakeImage("ro/c.jpg", "Old"));
        Locked = Path("ro/c.jpg");
        // exiftool writes a temporary file beside the original and then renames it, so a folder
        // without write permission stops the write although the file itself is writable.
        QFile::setPermissions(Path("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        Unlock = [this] {
            QFile::setPermissions(Path("ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        };
    }
    const QByteArray Before = metafix::ReadFileBytes(Locked);
    // Items() puts the folder in front again, so it is cut off here with its slash: for the folder
    // "/tmp/t", "/tmp/t/ro/c.jpg".mid(7) gives "ro/c.jpg".
    const QString LockedName = Locked.mid(Files.path().size() + 1);
    TMetaDataBatchForm F(Items({"a.jpg", LockedName, "b.jpg"}));
    TModalWatcher Watcher;
    Open(F);
    Choose(F, "Artist");
    F.Rows()[0]->edtNew->setText("New");
    F.Rows()[0]->CopyValueToAll();
    RunToEnd(F);
    Unlock();

    EXPECT_EQ(F.Rows()[0]->Status(), "OK");
    EXPECT_TRUE(F.Rows()[1]->Status().startsWith("ExifTool could not write the file"))
        << F.Rows()[1]->Status().toStdString();
    EXPECT_EQ(F.Rows()[2]->Status(), "");  // the batch stopped at the failed row
    EXPECT_EQ(F.Errors, 1);
    ASSERT_EQ(Watcher.Messages.size(), 1);  // the error, no summary
    EXPECT_TRUE(Watcher.Messages.first().startsWith("Error\n\nExifTool could not write the file"));
    EXPECT_EQ(metafix::ReadFileBytes(Locked), Before);
    EXPECT_EQ(ExifToolValue(Path("a.jpg"), "Artist"), "New");
    EXPECT_EQ(ExifToolValue(Path("b.jpg"), "Artist"), "Old");
    EXPECT_TRUE(QDir(QFileInfo(Locked).path()).entryList({"*_exiftool_tmp"}).isEmpty());
}

// The third value shows why line breaks matter: in a list with one argument per line, its second
// line would be read as an option that sets Artist.
TEST_F(MetaDataBatchTest, AValueWithALineBreakIsRefused)
{
    ASSERT_TRUE(MakeImage("a.jpg", "Old")) << "ImageMagick is needed";
    const QByteArray Before = metafix::ReadFileBytes(Path("a.jpg"));
    TExifToolUtil Util;
    for (const QString &V : {QStringLiteral("a\nb"), QStringLiteral("a\rb"), QStringLiteral("x\r\n-Artist=y")}) {
        try {
            Util.WriteTags(Path("a.jpg"), "Artist", V);
            ADD_FAILURE() << "written";
        } catch (const EExifToolError &E) {
            EXPECT_TRUE(E.Message().contains("line break")) << E.Message().toStdString();
        }
    }
    // A tag name holding "=" would move the border between name and value, setting Artist to
    // "x=v", so it is refused as well.
    EXPECT_THROW(Util.WriteTags(Path("a.jpg"), "Artist=x", "v"), EExifToolError);
    EXPECT_EQ(metafix::ReadFileBytes(Path("a.jpg")), Before);

    // Through the window: the row shows why, the file stays.
    TMetaDataBatchForm F(Items({"a.jpg"}));
    TModalWatcher Watcher;
    Open(F);
    Choose(F, "Artist");
    F.Rows()[0]->edtNew->setText("one\ntwo");
    // Skipping here loses only the window part, as the direct refusals have been checked above.
    if (!F.Rows()[0]->edtNew->text().contains('\n'))
        GTEST_SKIP() << "the edit drops line breaks itself";
    RunToEnd(F);
    EXPECT_TRUE(F.Rows()[0]->Status().contains("line break"));
    EXPECT_EQ(metafix::ReadFileBytes(Path("a.jpg")), Before);
}

TEST_F(MetaDataBatchTest, CopyCommandsCancelAndAnEmptyFieldList)
{
    QStringList Names;
    for (int I = 0; I < 4; ++I) {
        Names << QStringLiteral("f%1.jpg").arg(I);
        ASSERT_TRUE(MakeImage(Names.last(), QStringLiteral("v%1").arg(I))) << "ImageMagick is needed";
    }
    {
        TMetaDataBatchForm F(Items(Names));
        TModalWatcher Watcher;
        Open(F);
        Choose(F, "Artist");
        const auto &R = F.Rows();
        R[0]->edtNew->setText("x");
        R[0]->CopyValueToAllAbove();  // the first row: nothing
        EXPECT_EQ(R[1]->NewValue(), "v1");
        // NewValue() gives the text without its outer blanks, so " top " arrives as "top". Rows 0
        // and 1 take it, row 3 below keeps v3.
        R[2]->edtNew->setText(" top ");
        R[2]->CopyValueToAllAbove();
        EXPECT_EQ((QStringList {R[0]->NewValue(), R[1]->NewValue(), R[2]->NewValue(), R[3]->NewValue()}),
            (QStringList {"top", "top", "top", "v3"}));
        R[3]->CopyValueToAllBelow();  // the last row: nothing
        R[1]->edtNew->setText("low");
        R[1]->CopyValueToAllBelow();
        EXPECT_EQ((QStringList {R[0]->NewValue(), R[1]->NewValue(), R[2]->NewValue(), R[3]->NewValue()}),
            (QStringList {"top", "low", "low", "low"}));
        // A new field choice discards the edits.
        Choose(F, "Artist");
        EXPECT_EQ(R[1]->NewValue(), "v1");
        R[0]->edtNew->setText("c");
        R[0]->CopyValueToAll();

        // Cancel while the first row is being written: later rows are not reached.
        F.btnStart->click();
        EXPECT_TRUE(F.Busy());
        EXPECT_TRUE(F.btnCancelBatch->isVisible());
        // The event loop has not run since Start, so the first write is still open. It is
        // completed rather than broken off, which is why one row ends as OK.
        F.btnCancelBatch->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return F.Done() && !F.Busy(); }, 60000));
        EXPECT_EQ(F.Processed, 1);
        EXPECT_EQ(R[0]->Status(), "OK");
        EXPECT_EQ(R[1]->Status(), "");
        EXPECT_FALSE(R[1]->edtNew->isEnabled());
        // Unlike a failed row, a cancelled batch still ends with its summary.
        ASSERT_EQ(Watcher.Messages.size(), 1);
        EXPECT_TRUE(Watcher.Messages.first().contains("1 items processed."));
        EXPECT_EQ(ExifToolValue(Path(Names[1]), "Artist"), "v1");
    }

    // No writable field among the items' values.
    QFile Out(Program.filePath(QStringLiteral("writeable.txt")));
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
    Out.write("Copyright\n");
    Out.close();
    // The first form held raw pointers to these items, so this is allowed only after the block
    // above has destroyed it.
    Owned.clear();
    TMetaDataBatchForm F(Items(Names));
    Open(F);
    EXPECT_EQ(F.cbMetaDataField->count(), 0);
    EXPECT_FALSE(F.btnStart->isEnabled());
    EXPECT_EQ(F.Rows()[0]->edtName->text(), "f0.jpg");
    EXPECT_FALSE(F.Rows()[0]->edtNew->isEnabled());
}
