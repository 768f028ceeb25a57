/*
 * Fills the settings from the process and its environment: the executable path, the process id,
 * the package address, extra authorities and the verification key. An unset or empty variable
 * keeps the built-in value.
 */
#include "update/UpdateSettings.h"

#include <QCoreApplication>
#include <QFile>

#include "update/PackageSignature.h"
#include "update/UpdatePlaces.h"

namespace {

constexpr char kUrlVariable[] = "VANTORIX_UPDATE_URL";
constexpr char kCaVariable[] = "VANTORIX_UPDATE_CA";
constexpr char kKeyVariable[] = "VANTORIX_UPDATE_KEY";
constexpr qint64 kMaxPemSize = 1 << 20;

// The file's contents, or nothing when it cannot be read or is implausibly large.
QByteArray ReadSmallFile(const QString& path) {
    QFile file(path);
    // Past 1 MiB the result is empty, which yields no certificates or an unusable key.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPemSize) {
        return {};
    }
    return file.readAll();
}

}  // namespace

UpdateSettings UpdateSettings::FromEnvironment() {
    UpdateSettings s;
    const std::filesystem::path running = install_location::RunningExecutable();
    // Qt's own path is used when the platform reports none.
    s.executablePath = running.empty() ? QCoreApplication::applicationFilePath()
                                       : QFile::decodeName(running.c_str());
    s.processId = QCoreApplication::applicationPid();
    const QString url = qEnvironmentVariable(kUrlVariable);
    // The default is the server and the package path joined directly.
    s.packageUrl = url.isEmpty() ? QUrl(QString::fromLatin1(updateplaces::kDefaultServer) +
                                        QString::fromLatin1(updateplaces::kPackagePath))
                                 : QUrl(url);
    if (const QString ca = qEnvironmentVariable(kCaVariable); !ca.isEmpty()) {
        s.extraCa = QSslCertificate::fromData(ReadSmallFile(ca), QSsl::Pem);
    }
    const QString key = qEnvironmentVariable(kKeyVariable);
    // A named key that cannot be read verifies nothing; it never falls back to the release key.
    s.publicKeyPem = key.isEmpty() ? signature::ReleasePublicKey() : ReadSmallFile(key);
    return s;
}

QUrl UpdateSettings::SignatureUrl() const {
    QUrl url = packageUrl;
    url.setPath(url.path() + QString::fromLatin1(updateplaces::kSignatureSuffix));
    return url;
}
