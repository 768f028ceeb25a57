// A small HTTPS server on 127.0.0.1 for the update tests: it answers GET requests from a table of
// paths, and can answer badly on purpose (an error status, a redirect, a body that stops half-way,
// or no TLS handshake at all). It runs on the test's own event loop.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QUrl>

class LoopbackHttpsServer : public QTcpServer {
    Q_OBJECT

  public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray location;     // sent for redirects
        qint64 stallAfter = -1;  // >= 0: send this much of the body, then nothing more

        static Response Ok(QByteArray body) { return {200, std::move(body), {}, -1}; }
        static Response NotFound() { return {404, "no such file", {}, -1}; }
        static Response Redirect(QByteArray to) { return {302, {}, std::move(to), -1}; }
        static Response Stalling(QByteArray body, qint64 after) {
            return {200, std::move(body), {}, after};
        }
    };

    // `silent`: accept connections but never answer (not even the TLS handshake).
    LoopbackHttpsServer(const QByteArray& certificatePem, const QByteArray& keyPem,
                        bool silent = false);
    ~LoopbackHttpsServer() override;

    void Serve(const QString& path, Response response) { routes_[path] = std::move(response); }
    void Remove(const QString& path) { routes_.remove(path); }
    QUrl Url(const QString& path) const;
    int requests() const { return requests_; }

  protected:
    void incomingConnection(qintptr descriptor) override;

  private:
    void Answer(class QSslSocket* socket, const QByteArray& request);

    QSslCertificate certificate_;
    QSslKey key_;
    bool silent_;
    QHash<QString, Response> routes_;
    int requests_ = 0;
};
