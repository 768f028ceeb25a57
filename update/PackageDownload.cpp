/*
 * Drives one QNetworkReply to a single outcome. Start refuses non-HTTPS addresses, then builds a
 * request that must have each redirect approved, bypasses the cache and trusts the extra
 * authorities. The metadata handler judges the status and announced length, the read handler
 * streams chunks into the sink, and the finished handler drains the rest and checks completeness.
 * Every ending passes through End, the only place outcome_ leaves kRunning, and one timer measures
 * first the connect wait and then each stall.
 */
#include "update/PackageDownload.h"

#include <QNetworkRequest>
#include <QSslConfiguration>

namespace download {
namespace {

// Only 2xx counts as an answer; 3xx is left to the redirect handler.
constexpr int kHttpOkFirst = 200;
constexpr int kHttpOkLast = 299;
constexpr int kHttpRedirectFirst = 300;
constexpr int kHttpRedirectLast = 399;

}  // namespace

bool IsHttps(const QUrl& url) {
    return url.isValid() &&
           url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

PackageDownload::PackageDownload(QNetworkAccessManager& network, QUrl url, QIODevice& sink,
                                 Limits limits, QList<QSslCertificate> extraCa, QObject* parent)
    : QObject(parent),
      network_(network),
      url_(std::move(url)),
      sink_(sink),
      limits_(limits),
      extraCa_(std::move(extraCa)) {
    // Fired in either phase, the timer ends the download with kTimedOut.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PackageDownload::OnTimeout);
}

PackageDownload::~PackageDownload() {
    // Disconnecting before the abort keeps the reply's finished signal from reaching an object
    // being destroyed.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void PackageDownload::Start() {
    if (!IsHttps(url_)) {
        // Reported from the event loop, like every other ending.
        QTimer::singleShot(0, this, [this] { End(Outcome::kNotHttps); });
        return;
    }
    QNetworkRequest request(url_);
    // With this policy Qt waits for redirectAllowed on every hop, and OnRedirected gives it only
    // for HTTPS targets.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(limits_.maxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // The system authorities are kept and extraCa is added to them.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(extraCa_);
    request.setSslConfiguration(tls);

    reply_ = network_.get(request);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &PackageDownload::OnMetaData);
    connect(reply_, &QNetworkReply::readyRead, this, &PackageDownload::OnReadyRead);
    connect(reply_, &QNetworkReply::redirected, this, &PackageDownload::OnRedirected);
    connect(reply_, &QNetworkReply::finished, this, &PackageDownload::OnFinished);
    // The connect wait runs until OnMetaData sees a 2xx status.
    timer_.start(limits_.connectTimeout);
}

void PackageDownload::Cancel() {
    End(Outcome::kCancelled);
}

void PackageDownload::OnRedirected(const QUrl& url) {
    if (!IsHttps(url)) {
        // Not from inside the reply's own signal: the reply is aborted once it has returned.
        QTimer::singleShot(0, this, [this] { End(Outcome::kNotHttps); });
        return;
    }
    // Emitted on the reply, it lets Qt follow this hop.
    emit reply_->redirectAllowed();
}

void PackageDownload::OnMetaData() {
    if (outcome_ != Outcome::kRunning) {
        return;
    }
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A redirect's metadata leaves answered_ false and the connect timer running.
    if (status >= kHttpRedirectFirst && status <= kHttpRedirectLast) {
        return;  // the redirect handling decides
    }
    if (status < kHttpOkFirst || status > kHttpOkLast) {
        End(Outcome::kHttpError);
        return;
    }
    // answered_ gates OnReadyRead, so bytes of redirect or error bodies never reach the sink.
    answered_ = true;
    timer_.start(limits_.stallTimeout);
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    // A missing Content-Length gives -1, meaning unknown. An announced length above maxBytes ends
    // the download before any body arrives.
    total_ = length.isValid() ? length.toLongLong() : -1;
    if (total_ > limits_.maxBytes) {
        End(Outcome::kTooLarge);
        return;
    }
    emit Progress(received_, total_);
}

void PackageDownload::OnReadyRead() {
    if (outcome_ != Outcome::kRunning || !answered_) {
        return;
    }
    timer_.start(limits_.stallTimeout);
    const QByteArray chunk = reply_->readAll();
    // The size is counted before writing, so at maxBytes minus 10 a 64 KiB chunk ends with
    // kTooLarge unwritten.
    received_ += chunk.size();
    if (received_ > limits_.maxBytes) {
        End(Outcome::kTooLarge);
        return;
    }
    if (sink_.write(chunk) != chunk.size()) {
        End(Outcome::kWriteFailed);
        return;
    }
    emit Progress(received_, total_);
}

void PackageDownload::OnFinished() {
    if (outcome_ != Outcome::kRunning) {
        return;
    }
    if (reply_->error() != QNetworkReply::NoError) {
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // With a status code the server did answer; status 0 means connection, TLS or name
        // resolution failed.
        End(status != 0 ? Outcome::kHttpError : Outcome::kNetworkError);
        return;
    }
    // The last bytes may still be buffered when finished arrives.
    OnReadyRead();  // whatever is still buffered
    if (outcome_ != Outcome::kRunning) {
        return;
    }
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!answered_ || status < kHttpOkFirst || status > kHttpOkLast) {
        End(Outcome::kHttpError);
        return;
    }
    // A body shorter than announced is a broken transfer.
    End(total_ >= 0 && received_ != total_ ? Outcome::kNetworkError : Outcome::kDone);
}

void PackageDownload::OnTimeout() {
    End(Outcome::kTimedOut);
}

// Runs once; later calls (a second timeout, Cancel after the end) do nothing.
void PackageDownload::End(Outcome outcome) {
    if (outcome_ != Outcome::kRunning) {
        return;
    }
    outcome_ = outcome;
    timer_.stop();
    if (reply_) {
        reply_->disconnect(this);
        // A finished reply needs no abort; any other ending closes the connection.
        if (outcome != Outcome::kDone) {
            reply_->abort();
        }
        // deleteLater, since End can run inside one of the reply's own signals.
        reply_->deleteLater();
        reply_.clear();
    }
    emit Finished();
}

}  // namespace download
