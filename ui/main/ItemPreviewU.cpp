/*
 * Finds a picture for one file and shows it in a panel, with the reading done on worker threads.
 * SetItem raises a shared serial number and queues a job that calls LoadPreviewImage, which tries
 * CachedThumbnail and then ReadScaledImage. The result travels back as a queued call to the window
 * thread, where ShowPicture swaps between the picture and the no-preview label. A job compares its
 * own serial with the shared one before and after reading and once more on arrival, so an answer
 * for an earlier item changes nothing.
 */
#include "ui/main/ItemPreviewU.h"

#include "core/RenInfo.h"
#include "core/lang.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>
#include <sys/stat.h>

namespace {

// Atomic because LoadPreviewImage raises the counters from pool threads while another thread may
// be reading them.
std::atomic<int> GReads {0};
std::atomic<int> GReadsOnWindowThread {0};

// A thumbnail larger than this is no thumbnail.
constexpr qint64 MaxThumbnailBytes = 32 * 1024 * 1024;

// Falls back to the English words when the lookup gives an empty string, so a label is not left
// blank.
QString Text(const char *English)
{
    const QString E = QString::fromUtf8(English);
    const QString T = TLang::TranslateText(E);
    return T.isEmpty() ? E : T;
}

// stat, not QFileInfo: a FIFO or a device must never be opened for reading
// (it would block or never end).
bool IsRegularFile(const QString &Path, qint64 *Size = nullptr, qint64 *MTime = nullptr)
{
    struct stat St
    {
    };
    // stat follows links, so a link to a regular file passes. On failure Size and MTime are left
    // untouched.
    if (::stat(QFile::encodeName(Path).constData(), &St) != 0 || !S_ISREG(St.st_mode))
        return false;
    if (Size)
        *Size = qint64(St.st_size);
    // Whole seconds, since CachedThumbnail compares this with the integer stored in the thumbnail.
    if (MTime)
        *MTime = qint64(St.st_mtim.tv_sec);
    return true;
}

// A relative XDG_CACHE_HOME counts as unset, otherwise the cache would depend on the current
// directory.
QString CacheHome()
{
    const QString Env = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!Env.isEmpty() && QDir::isAbsolutePath(Env))
        return Env;
    return QDir::homePath() + QStringLiteral("/.cache");
}

// A zlib stream of a text chunk. Only small ones are unpacked: the output
// cannot grow past about a thousand times the input.
QByteArray Inflate(const QByteArray &Stream)
{
    if (Stream.isEmpty() || Stream.size() > 4096)
        return QByteArray();
    // qUncompress wants the expected output size as four big-endian bytes in front of the zlib
    // data. Setting the third byte to 0x10 gives 0x00001000 = 4096.
    QByteArray Sized(4, '\0');
    Sized[2] = char(0x10);  // a first guess of 4 KiB; qUncompress grows it when needed
    return qUncompress(Sized + Stream);
}

// The tEXt, zTXt and iTXt entries before the picture data of a PNG. Qt's reader
// cannot give them: it splits keys at their first ':' ("Thumb::URI").
QHash<QString, QString> PngTexts(const QString &Path)
{
    // Texts gathered before a broken or cut-off chunk are still returned; a file with the wrong
    // signature gives an empty hash.
    QHash<QString, QString> Texts;
    QFile F(Path);
    if (!F.open(QIODevice::ReadOnly) || F.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return Texts;
    // Thumbnails keep their texts small; a bound keeps a strange file from being read whole.
    qint64 Budget = 256 * 1024;
    // A chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte checksum, which
    // is where the 12 extra bytes below come from.
    while (Budget > 0) {
        const QByteArray Head = F.read(8);
        if (Head.size() != 8)
            break;
        const quint32 Length = (quint32(uchar(Head[0])) << 24) | (quint32(uchar(Head[1])) << 16)
            | (quint32(uchar(Head[2])) << 8) | quint32(uchar(Head[3]));
        const QByteArray Type = Head.mid(4, 4);
        // The length is checked before the read, so a bogus one cannot make F.read ask for
        // gigabytes.
        if (Type == "IDAT" || Type == "IEND" || Length > quint32(Budget))
            break;
        Budget -= qint64(Length) + 12;
        if (Type != "tEXt" && Type != "zTXt" && Type != "iTXt") {
            // Jumps over the data and its checksum; skipped chunks use up budget as well.
            if (!F.seek(F.pos() + qint64(Length) + 4))
                break;
            continue;
        }
        const QByteArray Data = F.read(Length);
        F.read(4);  // CRC
        if (Data.size() != qsizetype(Length))
            break;
        const qsizetype Zero = Data.indexOf('\0');
        // No terminator (-1) or an empty keyword (0) leaves nothing to file the text under.
        if (Zero <= 0)
            continue;
        const QString Key = QString::fromLatin1(Data.left(Zero));
        if (Type == "tEXt") {
            Texts.insert(Key, QString::fromLatin1(Data.mid(Zero + 1)));
        } else if (Type == "zTXt") {
            // Keyword, compression method, compressed text.
            if (Data.size() > Zero + 2)
                Texts.insert(Key, QString::fromLatin1(Inflate(Data.mid(Zero + 2))));
        } else if (Data.size() >= Zero + 3) {
            // iTXt: keyword, compression flag and method, language, translated keyword, text.
            const bool Compressed = Data.at(Zero + 1) != 0;
            // The flag is at Zero + 1 and the method at Zero + 2, so the language begins at Zero +
            // 3. With the keyword "Title" Zero is 5 and the search starts at 8.
            const qsizetype Lang = Data.indexOf('\0', Zero + 3);
            const qsizetype Translated = Lang < 0 ? -1 : Data.indexOf('\0', Lang + 1);
            if (Translated >= 0) {
                const QByteArray Raw = Data.mid(Translated + 1);
                Texts.insert(Key, QString::fromUtf8(Compressed ? Inflate(Raw) : Raw));
            }
        }
    }
    return Texts;
}

// Shrinks but does not enlarge: 1000x500 for a 200x200 box gives 200x100, while 50x50 comes back
// as it is.
QImage Fit(QImage Image, const QSize &Size)
{
    if (Image.isNull() || !Size.isValid())
        return Image;
    if (Image.width() > Size.width() || Image.height() > Size.height())
        Image = Image.scaled(Size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return Image;
}

}  // namespace

// The thumbnail's name is computed, not searched for, and then tried in one size folder after
// another. A missing, oversized, stale or undecodable candidate just moves the loop on to the next
// folder.
QImage CachedThumbnail(const QString &Path, const QSize &Size)
{
    qint64 MTime = 0;
    if (!IsRegularFile(Path, nullptr, &MTime))
        return QImage();
    // The same bytes are hashed for the name and compared with Thumb::URI, so any difference in
    // encoding makes the lookup miss.
    const QByteArray Uri = QUrl::fromLocalFile(QFileInfo(Path).absoluteFilePath()).toEncoded();
    const QString Name
        = QString::fromLatin1(QCryptographicHash::hash(Uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
    // The smallest cached size that fills the panel first, then the larger, then the smaller ones.
    struct TFolder
    {
        const char *Name;
        int Side;
    };
    static const TFolder Folders[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};
    const int Want = qMax(Size.width(), Size.height());
    QList<const TFolder *> Order;
    // For Want = 200 this pass gives large, x-large and xx-large, and the next one adds normal.
    // For Want = 600 the order is xx-large, x-large, large, normal.
    for (const TFolder &F : Folders)
        if (F.Side >= Want)
            Order.append(&F);
    for (int i = int(std::size(Folders)) - 1; i >= 0; --i)
        if (Folders[i].Side < Want)
            Order.append(&Folders[i]);
    const QString Base = CacheHome() + QStringLiteral("/thumbnails/");
    for (const TFolder *F : Order) {
        const QString Thumb = Base + QString::fromLatin1(F->Name) + QLatin1Char('/') + Name;
        qint64 Bytes = 0;
        if (!IsRegularFile(Thumb, &Bytes) || Bytes > MaxThumbnailBytes)
            continue;
        const QHash<QString, QString> Texts = PngTexts(Thumb);
        // A thumbnail without this text yields an empty string, which differs from Uri, so it is
        // refused.
        if (Texts.value(QStringLiteral("Thumb::URI")).toUtf8() != Uri)
            continue;
        // Ok tells a missing or non-numeric time from a real 0.
        bool Ok = false;
        const qint64 ThumbTime = Texts.value(QStringLiteral("Thumb::MTime")).trimmed().toLongLong(&Ok);
        if (!Ok || ThumbTime != MTime)
            continue;
        QImageReader Reader(Thumb, "png");
        QImage Image = Reader.read();
        if (!Image.isNull())
            return Fit(Image, Size);
    }
    return QImage();
}

QImage ReadScaledImage(const QString &Path, const QSize &Size)
{
    if (!IsRegularFile(Path))
        return QImage();
    QImageReader Reader(Path);
    // The turn asked for by the file's metadata is applied after scaling, so the sides may swap. A
    // 4000x1000 picture for a 600x300 box is read at 600x150, turned to 150x600, and the final Fit
    // brings it to 75x300.
    Reader.setAutoTransform(true);
    if (!Reader.canRead())
        return QImage();
    const QSize Full = Reader.size();
    // If the reader cannot tell the size beforehand, no scaling is requested and Fit does all the
    // work.
    if (Full.isValid() && Size.isValid() && (Full.width() > Size.width() || Full.height() > Size.height()))
        Reader.setScaledSize(Full.scaled(Size, Qt::KeepAspectRatio));
    // Readers that cannot scale while reading give the full picture; the
    // allocation limit of QImageReader keeps a huge one from being decoded.
    return Fit(Reader.read(), Size);
}

QImage LoadPreviewImage(const QString &Path, const QSize &Size)
{
    // Counted before the lookup, so calls that find no picture count too.
    ++GReads;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++GReadsOnWindowThread;
    QImage Image = CachedThumbnail(Path, Size);
    if (Image.isNull())
        Image = ReadScaledImage(Path, Size);
    return Image;
}

int PreviewReadCount()
{
    return GReads.load();
}

int PreviewReadsOnWindowThread()
{
    return GReadsOnWindowThread.load();
}

TPreviewImage::TPreviewImage(QWidget *Parent)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("imgPreview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(32, 32);
}

// A null image is allowed and makes paintEvent draw nothing.
void TPreviewImage::SetImage(const QImage &Image)
{
    FImage = Image;
    update();
}

void TPreviewImage::paintEvent(QPaintEvent *)
{
    if (FImage.isNull())
        return;
    QPainter P(this);
    P.setRenderHint(QPainter::SmoothPixmapTransform);
    P.setRenderHint(QPainter::Antialiasing);
    // An 800x400 picture in a 200x300 widget becomes 200x100.
    QSize S = FImage.size();
    // Never drawn larger than it is; shrunk to fit.
    if (S.width() > width() || S.height() > height())
        S.scale(size(), Qt::KeepAspectRatio);
    // Centred across but kept at the top edge: a picture 50 wide in a widget 200 wide starts at x
    // = 75.
    const QRect Target(QPoint((width() - S.width()) / 2, 0), S);
    P.drawImage(Target, FImage);
}

TfrmItemPreview::TfrmItemPreview(QWidget *Parent)
    : QWidget(Parent)
    , FSerial(std::make_shared<std::atomic<quint64>>(0))
    , FPool(std::make_unique<QThreadPool>())
{
    setObjectName(QStringLiteral("frmItemPreview"));
    // Two workers: one read stuck on a slow file system does not hold up the next item.
    FPool->setMaxThreadCount(2);
    auto *V = new QVBoxLayout(this);
    V->setContentsMargins(0, 0, 0, 0);
    V->setSpacing(0);
    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *T = new QVBoxLayout(pnlTop);
    T->setContentsMargins(8, 4, 8, 8);
    T->setSpacing(2);
    auto Link = [this](const QString &Name) {
        auto *L = new QLabel(pnlTop);
        L->setObjectName(Name);
        // Plain text keeps a file name that looks like HTML from being rendered as such.
        L->setTextFormat(Qt::PlainText);
        L->setWordWrap(true);
        L->setCursor(Qt::PointingHandCursor);
        // QLabel has no clicked signal, so eventFilter watches for the mouse release instead.
        L->installEventFilter(this);
        return L;
    };
    lblFilename = Link(QStringLiteral("lblFilename"));
    lblPath = Link(QStringLiteral("lblPath"));
    lblNoPreview = Link(QStringLiteral("lblNoPreview"));
    lblNoPreview->setText(Text("No preview available"));
    T->addWidget(lblFilename);
    T->addWidget(lblPath);
    T->addWidget(lblNoPreview);
    V->addWidget(pnlTop);
    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    auto *C = new QVBoxLayout(pnlClient);
    C->setContentsMargins(8, 0, 8, 8);
    imgPreview = new TPreviewImage(pnlClient);
    imgPreview->hide();
    C->addWidget(imgPreview);
    V->addWidget(pnlClient, 1);
    lblFilename->hide();
    lblPath->hide();
}

TfrmItemPreview::~TfrmItemPreview()
{
    // Queued reads are dropped; one running is waited for, so no worker
    // outlives the panel (its answer to the gone panel is discarded by Qt).
    FSerial->store(~quint64(0));
    // The store above comes first, so a read that finishes later finds its serial outdated. Real
    // serials count up from 1 and do not reach that value.
    FPool->clear();
    FPool->waitForDone();
}

bool TfrmItemPreview::HasPicture() const
{
    // isHidden reports whether the picture itself was hidden, so the answer does not depend on the
    // window being on screen.
    return !imgPreview->Image().isNull() && !imgPreview->isHidden();
}

QSize TfrmItemPreview::WantedSize() const
{
    // 16 and 8 are the margins of pnlClient's layout: 8 left and 8 right, 0 above and 8 below.
    QSize S = pnlClient->contentsRect().size() - QSize(16, 8);
    // expandedTo raises each side by itself, so 90x400 becomes 128x400. A panel not yet laid out
    // still asks for a usable picture.
    if (S.width() < 128 || S.height() < 128)
        S = S.expandedTo(QSize(128, 128));
    return S.boundedTo(QSize(1024, 1024));
}

void TfrmItemPreview::SetItem(TRenInfo *Item)
{
    const QString Path = Item ? Item->Filename() : QString();
    if (Item && Path == FPath)
        return;
    // Raised for a null Item too, so a read still running for the former file cannot bring its
    // picture back.
    const quint64 Serial = ++*FSerial;
    // Drops jobs that have not started; a running one goes on and is rejected by its serial.
    FPool->clear();
    FPath = Path;
    if (!Item) {
        FFolder.clear();
        FLoading = false;
        lblFilename->clear();
        lblPath->clear();
        lblFilename->hide();
        lblPath->hide();
        ShowPicture(QImage());
        return;
    }
    // No pointer to Item is kept. The worker and the click handling use the copied strings, so the
    // item may be deleted afterwards.
    FFolder = Item->Path();
    QFont Underlined = lblFilename->font();
    Underlined.setUnderline(true);
    lblFilename->setFont(Underlined);
    lblPath->setFont(Underlined);
    lblFilename->setText(QFileInfo(Path).fileName());
    lblPath->setText(FFolder);
    lblFilename->show();
    lblPath->show();
    // The old picture goes at once; the new one comes from a worker.
    imgPreview->SetImage(QImage());
    imgPreview->hide();
    lblNoPreview->hide();
    FLoading = true;
    ++FRequests;
    // Measured here because widgets must not be queried from a worker.
    const QSize Size = WantedSize();
    // The job holds its own reference to the counter, so it can check it without touching the
    // panel.
    const std::shared_ptr<std::atomic<quint64>> Current = FSerial;
    QPointer<TfrmItemPreview> Self(this);
    FPool->start([Self, Current, Serial, Path, Size] {
        // An item passed over while its job was waiting costs no read.
        if (Current->load() != Serial)
            return;
        QImage Image = LoadPreviewImage(Path, Size);
        if (Current->load() != Serial)
            return;
        // Self is only read on the window thread, inside the queued call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [Self, Current, Serial, Image] {
                // SetItem may have run between the posting and the arrival of this call, hence the
                // third check.
                if (!Self || Current->load() != Serial)
                    return;
                Self->FLoading = false;
                Self->ShowPicture(Image);
                emit Self->PreviewDone(!Image.isNull());
            },
            Qt::QueuedConnection);
    });
}

// Picture and label exclude each other here; SetItem hides both while it waits for an answer.
void TfrmItemPreview::ShowPicture(const QImage &Image)
{
    imgPreview->SetImage(Image);
    imgPreview->setVisible(!Image.isNull());
    lblNoPreview->setVisible(Image.isNull());
}

// With no item FPath is empty and clicks do nothing. The no-preview text opens the folder, as the
// path does. The event is passed on, so the labels still get it.
bool TfrmItemPreview::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonRelease && !FPath.isEmpty()) {
        if (Watched == lblFilename)
            QDesktopServices::openUrl(QUrl::fromLocalFile(FPath));
        else if (Watched == lblPath || Watched == lblNoPreview)
            QDesktopServices::openUrl(QUrl::fromLocalFile(FFolder));
    }
    return QWidget::eventFilter(Watched, Event);
}

// The other two labels hold a file name and a folder, which are not translated.
void TfrmItemPreview::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange)
        lblNoPreview->setText(Text("No preview available"));
    QWidget::changeEvent(Event);
}
