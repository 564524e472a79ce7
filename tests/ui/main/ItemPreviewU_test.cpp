// The preview panel: the freedesktop thumbnail cache (only current entries for the very file), the
// scaled read as fallback, the empty and no-picture states, no second fetch for the same file, and
// focus moving quickly over many items without a read on the window thread.

#include "core/RenInfo.h"
#include "ui/main/ItemPreviewU.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

class ItemPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(Dir.path() + "/cache"));
    }

    QString WriteImage(const QString &Name, QSize Size, QColor Color)
    {
        QImage Image(Size, QImage::Format_RGB32);
        Image.fill(Color);
        const QString Path = Dir.path() + "/" + Name;
        EXPECT_TRUE(Image.save(Path));
        return Path;
    }

    // A cache entry as a thumbnailer writes it, with the given URI and time.
    QString WriteThumbnail(
        const QString &For, const QByteArray &Uri, qint64 MTime, QColor Color, const char *Folder = "normal")
    {
        const QByteArray FileUri = QUrl::fromLocalFile(For).toEncoded();
        const QString Path = Dir.path() + "/cache/thumbnails/" + Folder + "/"
            + QCryptographicHash::hash(FileUri, QCryptographicHash::Md5).toHex() + ".png";
        QDir().mkpath(QFileInfo(Path).path());
        QImage Thumb(QSize(128, 96), QImage::Format_RGB32);
        Thumb.fill(Color);
        // On the image, not the writer: QImageWriter would split the keys at their first ':'.
        // Qt packs the longer URI into a zTXt chunk, the time into tEXt.
        Thumb.setText("Thumb::URI", QString::fromUtf8(Uri));
        Thumb.setText("Thumb::MTime", QString::number(MTime));
        EXPECT_TRUE(Thumb.save(Path, "png"));
        return Path;
    }

    static qint64 MTimeOf(const QString &Path)
    {
        struct stat St
        {
        };
        ::stat(QFile::encodeName(Path).constData(), &St);
        return qint64(St.st_mtim.tv_sec);
    }

    bool WaitDone(TfrmItemPreview &P)
    {
        return QTest::qWaitFor([&P] { return !P.Loading(); }, 5000);
    }

    QTemporaryDir Dir;
};

QColor Centre(const QImage &Image)
{
    return Image.pixelColor(Image.width() / 2, Image.height() / 2);
}

}  // namespace

TEST_F(ItemPreview, OnlyACurrentThumbnailOfTheSameFileIsUsed)
{
    const QString Photo = WriteImage("photo with space.png", QSize(400, 300), Qt::red);
    const QByteArray Uri = QUrl::fromLocalFile(Photo).toEncoded();
    const qint64 MTime = MTimeOf(Photo);
    struct TCase
    {
        const char *Name;
        QByteArray Uri;
        qint64 MTime;
        bool FromCache;
    };
    const TCase Cases[] = {
        {"matching entry", Uri, MTime, true},
        {"older modification time", Uri, MTime - 10, false},
        {"entry of another file", QUrl::fromLocalFile(Dir.path() + "/other.png").toEncoded(), MTime, false},
    };
    for (const TCase &C : Cases) {
        const QString Thumb = WriteThumbnail(Photo, C.Uri, C.MTime, Qt::blue);
        const QImage Cached = CachedThumbnail(Photo, QSize(200, 200));
        EXPECT_EQ(!Cached.isNull(), C.FromCache) << C.Name;
        // The panel falls back to the file itself: red, not the cache's blue.
        const QImage Shown = LoadPreviewImage(Photo, QSize(200, 200));
        ASSERT_FALSE(Shown.isNull()) << C.Name;
        EXPECT_EQ(Centre(Shown), C.FromCache ? QColor(Qt::blue) : QColor(Qt::red)) << C.Name;
        EXPECT_LE(Shown.width(), 200) << C.Name;
        EXPECT_TRUE(QFile::remove(Thumb)) << C.Name;
    }
    // A larger cache folder serves a larger panel; the cache is never written.
    WriteThumbnail(Photo, Uri, MTime, Qt::green, "large");
    const QStringList Before = QDir(Dir.path() + "/cache/thumbnails/large").entryList(QDir::Files);
    EXPECT_EQ(Centre(CachedThumbnail(Photo, QSize(250, 250))), QColor(Qt::green));
    EXPECT_EQ(QDir(Dir.path() + "/cache/thumbnails/large").entryList(QDir::Files), Before);
    EXPECT_TRUE(QDir(Dir.path() + "/cache/thumbnails/normal").entryList(QDir::Files).isEmpty());
}

TEST_F(ItemPreview, ReadsAreScaledAndOnlyRegularFilesAreOpened)
{
    const QString Big = WriteImage("big.png", QSize(1600, 800), Qt::darkGreen);
    const QImage Small = ReadScaledImage(Big, QSize(200, 200));
    EXPECT_EQ(Small.size(), QSize(200, 100));
    const QString Fifo = Dir.path() + "/pipe.png";
    ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    EXPECT_TRUE(ReadScaledImage(Fifo, QSize(200, 200)).isNull());  // would block if it were opened
    EXPECT_TRUE(ReadScaledImage(Dir.path(), QSize(200, 200)).isNull());
    QFile Broken(Dir.path() + "/broken.png");
    ASSERT_TRUE(Broken.open(QIODevice::WriteOnly));
    Broken.write("\x89PNG\r\n\x1a\n not really");
    Broken.close();
    EXPECT_TRUE(ReadScaledImage(Broken.fileName(), QSize(200, 200)).isNull());
}

TEST_F(ItemPreview, ThePanelShowsNamesAndAPictureOrSaysThereIsNone)
{
    const QString Photo = WriteImage("photo.png", QSize(300, 200), Qt::red);
    QFile Text(Dir.path() + "/notes.txt");
    ASSERT_TRUE(Text.open(QIODevice::WriteOnly));
    Text.write("plain text\n");
    Text.close();
    QDir().mkpath(Dir.path() + "/folder");
    TRenInfo PhotoItem(Photo, true), TextItem(Text.fileName(), true), FolderItem(Dir.path() + "/folder", false),
        GoneItem(Dir.path() + "/gone.png", true);

    TfrmItemPreview P;
    P.resize(300, 400);
    P.show();
    EXPECT_TRUE(P.lblNoPreview->isVisible());
    struct TStep
    {
        const char *Name;
        TRenInfo *Item;
        bool Picture;
        const char *File;  // shown file name
        int Requests;  // fetches so far
    };
    const TStep Steps[] = {
        {"a photo", &PhotoItem, true, "photo.png", 1},
        {"the same photo again: no fetch", &PhotoItem, true, "photo.png", 1},
        {"a text file without a thumbnail", &TextItem, false, "notes.txt", 2},
        {"a folder", &FolderItem, false, "folder", 3},
        {"a file that is gone", &GoneItem, false, "gone.png", 4},
        {"nothing", nullptr, false, "", 4},
        {"the photo after nothing", &PhotoItem, true, "photo.png", 5},
    };
    for (const TStep &S : Steps) {
        P.SetItem(S.Item);
        ASSERT_TRUE(WaitDone(P)) << S.Name;
        EXPECT_EQ(P.RequestCount(), S.Requests) << S.Name;
        EXPECT_EQ(P.HasPicture(), S.Picture) << S.Name;
        EXPECT_EQ(P.imgPreview->isVisible(), S.Picture) << S.Name;
        EXPECT_EQ(P.lblNoPreview->isVisible(), !S.Picture) << S.Name;
        EXPECT_EQ(P.lblNoPreview->text(), "No preview available") << S.Name;
        EXPECT_EQ(P.lblFilename->text(), S.File) << S.Name;
        EXPECT_EQ(P.lblPath->text(), S.Item ? S.Item->Path() : QString()) << S.Name;
        EXPECT_EQ(P.lblFilename->isVisible(), S.Item != nullptr) << S.Name;
        EXPECT_EQ(P.ShownPath(), S.Item ? S.Item->Filename() : QString()) << S.Name;
    }
}

TEST_F(ItemPreview, FocusRunningOverAThousandItemsKeepsTheWindowResponsive)
{
    // Ten big pictures: each read takes a while, so a backlog would show.
    QStringList Paths;
    for (int i = 0; i < 10; ++i)
        Paths.append(WriteImage(QString("big%1.png").arg(i), QSize(2400, 1800), QColor(20 * i, 0, 0)));
    std::vector<std::unique_ptr<TRenInfo>> Items;
    for (int i = 0; i < 1000; ++i)
        Items.push_back(std::make_unique<TRenInfo>(Paths.at(i % 10), true));

    TfrmItemPreview P;
    P.resize(300, 400);
    P.show();
    QSignalSpy Done(&P, &TfrmItemPreview::PreviewDone);
    const int ReadsBefore = PreviewReadCount();
    const int WindowReadsBefore = PreviewReadsOnWindowThread();
    // A timer of the window: it fires at every turn of the event loop the moves leave.
    int Ticks = 0;
    QTimer Tick;
    QObject::connect(&Tick, &QTimer::timeout, [&Ticks] { ++Ticks; });
    Tick.start(0);
    for (const auto &I : Items) {
        P.SetItem(I.get());
        QCoreApplication::processEvents();
    }
    const int TicksDuringMoves = Ticks;
    ASSERT_TRUE(WaitDone(P));
    Tick.stop();
    EXPECT_GE(TicksDuringMoves, 1000);
    EXPECT_EQ(P.RequestCount(), 1000);
    EXPECT_EQ(PreviewReadsOnWindowThread(), WindowReadsBefore);
    // Requests the focus left were dropped before their read.
    EXPECT_LT(PreviewReadCount() - ReadsBefore, 1000);
    // Only the last item's picture was shown; none of the dropped ones came in late.
    QTest::qWait(50);
    EXPECT_TRUE(P.HasPicture());
    EXPECT_EQ(P.ShownPath(), Items.back()->Filename());
    EXPECT_EQ(Centre(P.imgPreview->Image()), QColor(20 * 9, 0, 0));
    EXPECT_LT(Done.count(), 10);
}
