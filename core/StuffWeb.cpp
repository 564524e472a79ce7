/*
 * Builds service addresses and performs GETs whose result is the body text or an empty string.
 * DownloadUrlText chooses the thread and hands the work to DownloadUrlTextHere, which checks the
 * address and then spins a local event loop until the reply finishes. Reply signals and two timers
 * share one Failed flag; once it is set the body is discarded, whatever has arrived.
 */
#include "core/StuffWeb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <memory>

QString WebServiceBase()
{
    QString Base = qEnvironmentVariable(WebServiceEnvVariable);
    if (Base.isEmpty())
        Base = QString::fromLatin1(WebServiceBaseAddress);
    if (!Base.endsWith(QLatin1Char('/')))
        Base += QLatin1Char('/');
    return Base;
}

QUrl WebServiceUrl(const QString &Path, const QString &Query)
{
    QUrl Url(WebServiceBase() + Path);
    Url.setQuery(Query, QUrl::TolerantMode);
    return Url;
}

bool IsAllowedWebUrl(const QUrl &Url)
{
    if (!Url.isValid() || Url.host().isEmpty())
        return false;
    const QString Scheme = Url.scheme().toLower();
    if (Scheme == QLatin1String("https"))
        return true;
    if (Scheme != QLatin1String("http"))
        return false;
    const QString Host = Url.host().toLower();
    if (Host == QLatin1String("localhost"))
        return true;
    // The host is not resolved: apart from localhost only a literal loopback address passes, while
    // any other name gives a null address and is refused.
    const QHostAddress Address(Host);
    return !Address.isNull() && Address.isLoopback();
}

QString DownloadUrlTextHere(const QString &UrlText, int TimeoutMs, qint64 MaxBytes)
{
    const QUrl Url(UrlText, QUrl::StrictMode);
    if (!IsAllowedWebUrl(Url))
        return QString();

    // Declared before Reply so that it is destroyed after it.
    QNetworkAccessManager Manager;
    QNetworkRequest Request(Url);
    // A redirect may not leave the service's origin (nor drop https).
    Request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    Request.setMaximumRedirectsAllowed(3);
    Request.setTransferTimeout(TimeoutMs);
    if (Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        QSslConfiguration Ssl = QSslConfiguration::defaultConfiguration();
        Ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        Request.setSslConfiguration(Ssl);
    }
    Request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Nimbrel"));

    std::unique_ptr<QNetworkReply> Reply(Manager.get(Request));
    QByteArray Body;
    bool Failed = false;
    QEventLoop Loop;
    // Runs on readyRead and once more after the loop, for bytes still unread. Failed is set before
    // abort because abort emits finished at once.
    auto Drain = [&] {
        if (Failed)
            return;
        const QVariant Length = Reply->header(QNetworkRequest::ContentLengthHeader);
        if (Length.isValid() && Length.toLongLong() > MaxBytes) {
            Failed = true;
            Reply->abort();
            return;
        }
        // One byte past the cap is asked for so that an excess shows: with MaxBytes 65536 and
        // 65000 bytes held, at most 537 are read.
        const QByteArray Part = Reply->read(MaxBytes + 1 - Body.size());
        Body += Part;
        if (Body.size() > MaxBytes || Reply->bytesAvailable() > 0) {
            Failed = true;
            Reply->abort();
        }
    };
    QObject::connect(Reply.get(), &QNetworkReply::readyRead, &Loop, Drain);
    QObject::connect(Reply.get(), &QNetworkReply::finished, &Loop, &QEventLoop::quit);
    // The transfer time-out restarts with every byte; this one bounds the whole request.
    QTimer Deadline;
    Deadline.setSingleShot(true);
    QObject::connect(&Deadline, &QTimer::timeout, &Loop, [&] {
        Failed = true;
        Reply->abort();
    });
    Deadline.start(TimeoutMs);
    // A worker thread that is asked to stop (the window closes) gives up at once.
    QTimer Interrupt;
    QObject::connect(&Interrupt, &QTimer::timeout, &Loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested()) {
            Failed = true;
            Reply->abort();
        }
    });
    Interrupt.start(50);
    // A reply that has already finished would not quit a loop started afterwards.
    if (!Reply->isFinished())
        Loop.exec(QEventLoop::ExcludeUserInputEvents);
    Deadline.stop();
    Interrupt.stop();
    if (!Failed)
        Drain();
    // Without an HTTP status this is 0, which the range test refuses.
    const int Status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (Failed || Reply->error() != QNetworkReply::NoError || Status < 200 || Status > 299)
        return QString();
    return QString::fromUtf8(Body);
}

QString DownloadUrlText(const QString &Url, int TimeoutMs, qint64 MaxBytes)
{
    QCoreApplication *App = QCoreApplication::instance();
    if (!App || QThread::currentThread() != App->thread())
        return DownloadUrlTextHere(Url, TimeoutMs, MaxBytes);

    QString Result;
    // Result is captured by reference, so this function must not return before the worker has
    // ended.
    std::unique_ptr<QThread> Worker(QThread::create(
        [&Result, Url, TimeoutMs, MaxBytes] { Result = DownloadUrlTextHere(Url, TimeoutMs, MaxBytes); }));
    QEventLoop Loop;
    QObject::connect(Worker.get(), &QThread::finished, &Loop, &QEventLoop::quit);
    Worker->start();
    if (!Worker->isFinished())
        Loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The finished signal comes just before the thread really ends; waiting makes Result complete
    // and lets the QThread be destroyed.
    Worker->wait();
    return Result;
}
