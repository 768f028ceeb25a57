// Where the self-update looks and what it trusts. The program's own values come from
// FromEnvironment; tests and mirrors change them:
//   VANTORIX_UPDATE_URL  replaces the whole package address,
//   VANTORIX_UPDATE_CA   names a PEM file of a certificate authority to trust as well,
//   VANTORIX_UPDATE_KEY  names a PEM Ed25519 public key that replaces the release key.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <vector>

#include "platform/InstallLocation.h"

#include "update/PackageDownload.h"
#include "update/PackageUnpacker.h"

struct UpdateSettings {
    QString executablePath;  // the running program, whose folder is updated
    // Folders whose programs the package manager updates; the check never writes into them.
    std::vector<std::filesystem::path> systemFolders{install_location::SystemFolders().begin(),
                                                     install_location::SystemFolders().end()};
    qint64 processId = 0;  // the process the restart script waits for
    QUrl packageUrl;       // the signature is at the same address plus ".sig"
    QList<QSslCertificate> extraCa;
    QByteArray publicKeyPem;
    download::Limits downloadLimits;
    unpack::Limits unpackLimits;

    static UpdateSettings FromEnvironment();
    // The package address's signature address.
    QUrl SignatureUrl() const;
};
