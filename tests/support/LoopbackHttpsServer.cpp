/*
 * Serves canned HTTPS responses on a loopback port for tests. Each accepted connection gets a
 * server-side TLS socket that collects the request until the blank line ending its headers. Answer
 * then looks the path up in routes_ and writes a status line, a length, an optional Location
 * header and the body. A silent server keeps plain TCP sockets that never start TLS, and a
 * stalling response writes only part of its body and leaves the socket open.
 */
#include "support/LoopbackHttpsServer.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace {

// Gives the usual phrase for the statuses the Response helpers use; any other code, such as 500,
// goes out as "500 Status".
QByteArray ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

}  // namespace

LoopbackHttpsServer::LoopbackHttpsServer(const QByteArray& certificatePem, const QByteArray& keyPem,
                                         bool silent)
    : certificate_(certificatePem, QSsl::Pem), key_(keyPem, QSsl::Ec), silent_(silent) {
    // Port 0 lets the system pick a free port, which Url reads back through serverPort.
    listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    close();
}

QUrl LoopbackHttpsServer::Url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path));
}

void LoopbackHttpsServer::incomingConnection(qintptr descriptor) {
    if (silent_) {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        return;  // held open, never answered
    }
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(certificate_);
    socket->setPrivateKey(key_);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, request] {
        request->append(socket->readAll());
        if (request->contains("\r\n\r\n")) {
            // This drops the socket's connections to this server, so a later readyRead cannot
            // answer the same socket twice; the deleteLater connection has the socket as its
            // receiver and stays.
            socket->disconnect(this);
            Answer(socket, *request);
        }
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
}

void LoopbackHttpsServer::Answer(QSslSocket* socket, const QByteArray& request) {
    ++requests_;
    // The path is the second space-separated field of the request line: "GET /pkg.bin HTTP/1.1"
    // gives "/pkg.bin". A line with no space gives an empty path, which is served only if a route
    // was added under the empty string.
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = line.size() >= 2 ? QString::fromLatin1(line[1]) : QString();
    const auto found = routes_.constFind(path);
    const Response response = found != routes_.constEnd() ? *found : Response::NotFound();

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      ReasonPhrase(response.status) + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (!response.location.isEmpty()) {
        head += "Location: " + response.location + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (response.stallAfter >= 0) {
        socket->write(response.body.left(response.stallAfter));
        return;  // the rest never comes; the connection stays open
    }
    socket->write(response.body);
    socket->disconnectFromHost();
}
