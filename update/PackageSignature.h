// The release signature: "UpdatePackage.zip.sig" beside the package holds the 64-byte Ed25519
// signature of the package's bytes, made with the release private key
// (tools/make-update-package.sh). The program carries the release public key; a PEM public key can
// replace it (self-hosting, tests).
#pragma once

#include <QByteArray>
#include <QString>

namespace signature {

inline constexpr qsizetype kSignatureSize = 64;  // Ed25519
inline constexpr qint64 kMaxSignatureFileSize = 4096;

// The release public key built into the program, PEM.
QByteArray ReleasePublicKey();

// True when `signatureBytes` is a valid Ed25519 signature of the whole file at `packagePath`
// under `publicKeyPem`. Anything unreadable or malformed is simply not valid.
bool VerifyFile(const QString& packagePath, const QByteArray& signatureBytes,
                const QByteArray& publicKeyPem);

}  // namespace signature
