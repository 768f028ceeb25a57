// Keys and certificates the update tests make for themselves: a self-signed TLS certificate for
// the loopback server and an Ed25519 key pair to sign packages with.
#pragma once

#include <QByteArray>

namespace testcrypto {

struct TlsIdentity {
    QByteArray certificatePem;  // self-signed, for 127.0.0.1 and localhost; also its own CA
    QByteArray privateKeyPem;
};
TlsIdentity MakeSelfSignedIdentity();

struct SigningKey {
    QByteArray privateKeyPem;
    QByteArray publicKeyPem;
};
SigningKey MakeSigningKey();
QByteArray Sign(const SigningKey& key, const QByteArray& message);

}  // namespace testcrypto
