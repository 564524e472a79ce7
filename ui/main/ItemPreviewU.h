#pragma once

// The side panel's "Preview" page: the focused item's name and folder as
// links and a picture of the file. The picture comes from the freedesktop
// thumbnail cache when it holds a current one (read only, never written),
// else from Qt's image readers, scaled while reading. Both run on a worker
// thread so a slow file system or a huge image never holds up the window;
// a picture that arrives after the focus moved on is dropped.

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>

class QLabel;
class QThreadPool;
class TRenInfo;

// The freedesktop cache's thumbnail of the file at Path (absolute), scaled to
// fit Size: only a PNG whose Thumb::URI is the file's URI and whose
// Thumb::MTime is the file's modification time counts. Null otherwise.
QImage CachedThumbnail(const QString &Path, const QSize &Size);
// The file's picture read by Qt, scaled to fit Size while reading; null when
// no reader takes it, it is not a regular file, or it is too big to decode.
QImage ReadScaledImage(const QString &Path, const QSize &Size);
// The cache first, then the image itself. Safe on any thread.
QImage LoadPreviewImage(const QString &Path, const QSize &Size);
// Calls of LoadPreviewImage so far, and those of them made on the window thread.
int PreviewReadCount();
int PreviewReadsOnWindowThread();

// Draws a picture scaled to fit, aspect kept, smoothly.
class TPreviewImage : public QWidget
{
public:
    explicit TPreviewImage(QWidget *Parent);
    void SetImage(const QImage &Image);
    const QImage &Image() const { return FImage; }

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QImage FImage;
};

class TfrmItemPreview : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmItemPreview(QWidget *Parent = nullptr);
    ~TfrmItemPreview() override;

    // The item to show, or none. The same file as shown is not fetched again.
    void SetItem(TRenInfo *Item);
    // The full path shown; empty when none.
    const QString &ShownPath() const { return FPath; }
    bool HasPicture() const;
    // Fetches started so far (one per change of the file shown).
    int RequestCount() const { return FRequests; }
    // True while a fetch for the file shown has not answered yet.
    bool Loading() const { return FLoading; }

    QWidget *pnlTop = nullptr;
    QLabel *lblFilename = nullptr;
    QLabel *lblPath = nullptr;
    QLabel *lblNoPreview = nullptr;
    QWidget *pnlClient = nullptr;
    TPreviewImage *imgPreview = nullptr;

signals:
    // A fetch for the file shown answered (with or without a picture).
    void PreviewDone(bool HasPicture);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void ShowPicture(const QImage &Image);
    QSize WantedSize() const;

    QString FPath;
    QString FFolder;
    bool FLoading = false;
    int FRequests = 0;
    std::shared_ptr<std::atomic<quint64>> FSerial;
    std::unique_ptr<QThreadPool> FPool;
};
