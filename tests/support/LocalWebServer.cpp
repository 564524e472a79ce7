/*
 * Answers HTTP requests from socket signals. The constructor wires the connection handling, Start
 * opens the port and points the environment variable at it, and replies then go out whenever the
 * event loop runs.
 */
#include "LocalWebServer.h"

#include <QHostAddress>
#include <QTcpSocket>

TLocalWebServer::TLocalWebServer()
{
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
        while (QTcpSocket *Socket = FServer.nextPendingConnection()) {
            QObject::connect(Socket, &QTcpSocket::readyRead, Socket, [this, Socket] {
                // A request may arrive in pieces, so the bytes so far stay on the socket until the
                // blank line ends the headers.
                const QByteArray Buffer = Socket->property("buf").toByteArray() + Socket->readAll();
                Socket->setProperty("buf", Buffer);
                if (!Buffer.contains("\r\n\r\n"))
                    return;
                const QList<QByteArray> Line = Buffer.left(Buffer.indexOf("\r\n")).split(' ');
                // "GET /a?b=1 HTTP/1.1" gives "/a?b=1"; a line without a space gives an empty
                // target.
                const QUrl Target = QUrl::fromEncoded(Line.value(1));
                Requests.append(Target);
                const TAnswer A = Handler ? Handler(Target) : TAnswer {};
                QByteArray Reply = "HTTP/1.1 " + QByteArray::number(A.Status) + " X\r\nContent-Type: text/plain\r\n"
                    + "Content-Length: " + QByteArray::number(A.Body.size()) + "\r\nConnection: close\r\n\r\n" + A.Body;
                Socket->write(Reply);
                // Pending reply bytes are still sent before the socket closes.
                Socket->disconnectFromHost();
            });
            QObject::connect(Socket, &QTcpSocket::disconnected, Socket, &QObject::deleteLater);
        }
    });
}

TLocalWebServer::~TLocalWebServer()
{
    FServer.close();
    if (FHadEnv)
        qputenv("NIMBREL_SERVICE_URL", FOldEnv);
    else
        qunsetenv("NIMBREL_SERVICE_URL");
}

bool TLocalWebServer::Start()
{
    // Port 0 lets the system pick a free port, so BaseUrl is only usable after this call.
    if (!FServer.listen(QHostAddress::LocalHost, 0))
        return false;
    FHadEnv = qEnvironmentVariableIsSet("NIMBREL_SERVICE_URL");
    FOldEnv = qgetenv("NIMBREL_SERVICE_URL");
    qputenv("NIMBREL_SERVICE_URL", BaseUrl().toUtf8());
    return true;
}

QString TLocalWebServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(FServer.serverPort());
}
