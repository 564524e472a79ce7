#pragma once

// A tiny HTTP server on 127.0.0.1 for the web-request tests. It answers
// each GET with what Handler returns and records the request targets. It
// serves from the thread that created it, so the code under test must wait
// with an event loop (as the web requests do).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <functional>

class TLocalWebServer
{
public:
    struct TAnswer
    {
        int Status = 200;
        QByteArray Body;
    };
    using THandler = std::function<TAnswer(const QUrl &Target)>;

    TLocalWebServer();
    ~TLocalWebServer();

    // Also sets NIMBREL_SERVICE_URL to this server while it lives.
    bool Start();
    QString BaseUrl() const;  // "http://127.0.0.1:PORT/"

    THandler Handler;  // unset: 200 and an empty body
    QList<QUrl> Requests;  // path and query of every request, in order

private:
    QTcpServer FServer;
    QByteArray FOldEnv;
    bool FHadEnv = false;
};
