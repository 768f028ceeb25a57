// One HTTPS download of an update file, asynchronous so the window keeps painting. It writes the
// body into a device as it arrives and reports its progress; it ends on its own when the server
// does not answer in time, when the transfer stalls, when the body grows beyond its limit, or when
// it would leave HTTPS (plain HTTP addresses and redirects to anything but HTTPS are refused).
#pragma once

#include <QIODevice>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>
#include <chrono>

namespace download {

struct Limits {
    std::chrono::milliseconds connectTimeout{15000};  // until the server's answer begins
    std::chrono::milliseconds stallTimeout{20000};    // without a byte, once it has begun
    qint64 maxBytes = qint64{128} << 20;
    int maxRedirects = 5;
};

enum class Outcome {
    kRunning,
    kDone,
    kCancelled,     // by the user
    kNotHttps,      // the address or a redirect leaves HTTPS
    kHttpError,     // an answer other than 2xx (404 and the like)
    kNetworkError,  // connection, TLS, name resolution
    kTimedOut,      // no answer in time, or the transfer stalled
    kTooLarge,
    kWriteFailed,
};

class PackageDownload : public QObject {
    Q_OBJECT

  public:
    // `sink` is open for writing and outlives the download; `extraCa` are trusted besides the
    // system's authorities.
    PackageDownload(QNetworkAccessManager& network, QUrl url, QIODevice& sink, Limits limits,
                    QList<QSslCertificate> extraCa, QObject* parent = nullptr);
    ~PackageDownload() override;

    void Start();
    void Cancel();
    Outcome outcome() const { return outcome_; }
    qint64 received() const { return received_; }

  signals:
    void Progress(qint64 received, qint64 total);
    void Finished();

  private:
    void OnMetaData();
    void OnReadyRead();
    void OnRedirected(const QUrl& url);
    void OnFinished();
    void OnTimeout();
    void End(Outcome outcome);

    QNetworkAccessManager& network_;
    QUrl url_;
    QIODevice& sink_;
    Limits limits_;
    QList<QSslCertificate> extraCa_;
    QPointer<QNetworkReply> reply_;
    QTimer timer_;
    qint64 received_ = 0;
    qint64 total_ = -1;
    bool answered_ = false;
    Outcome outcome_ = Outcome::kRunning;
};

// True for an https URL with a host.
bool IsHttps(const QUrl& url);

}  // namespace download
