#include "support/TestCrypto.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace testcrypto {
namespace {

// Turns a free function such as EVP_PKEY_free into a unique_ptr deleter, so each handle alias gets
// its own cleanup without a lambda type.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;

void Require(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(what);
    }
}

// BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied into the QByteArray
// while the BIO is still alive.
QByteArray BioBytes(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

// write gets the memory BIO and must return 1, as the PEM_write_bio_* functions do on success; any
// other result throws.
template <class Write>
QByteArray Pem(Write write) {
    Bio bio(BIO_new(BIO_s_mem()));
    Require(bio && write(bio.get()) == 1, "PEM write");
    return BioBytes(bio.get());
}

// The certificate is passed as both issuer and subject in the context because it signs itself.
// X509_add_ext stores a copy, so the local extension is freed afterwards.
void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Require(ext != nullptr && X509_add_ext(cert, ext, -1) == 1, "certificate extension");
    X509_EXTENSION_free(ext);
}

// Returns an empty Key when the PEM does not parse; Sign checks for that before signing.
Key ReadPrivateKey(const QByteArray& pem) {
    Bio bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

}  // namespace

TlsIdentity MakeSelfSignedIdentity() {
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    Require(key != nullptr, "TLS key");
    std::unique_ptr<X509, Deleter<X509_free>> cert(X509_new());
    // Version value 2 means X.509 v3, the version that carries extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from one hour before creation to 24 hours after, 25 hours in all.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equals subject, which makes the certificate self-issued.
    X509_set_issuer_name(cert.get(), name);
    // CA:TRUE lets a client install this certificate as a trusted root and still accept it as the
    // server's leaf.
    AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    // Host-name checks match against the subject alternative names, so both the loopback address
    // and localhost are listed.
    AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    Require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "certificate signature");

    TlsIdentity identity;
    identity.certificatePem = Pem([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()); });
    identity.privateKeyPem = Pem([&](BIO* b) {
        return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return identity;
}

// The private key is written without a cipher or password, so Sign can read it back without a
// passphrase callback.
SigningKey MakeSigningKey() {
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    Require(key != nullptr, "signing key");
    SigningKey pair;
    pair.privateKeyPem = Pem([&](BIO* b) {
        return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    pair.publicKeyPem = Pem([&](BIO* b) { return PEM_write_bio_PUBKEY(b, key.get()); });
    return pair;
}

// Ed25519 signs the whole message in one pass, so EVP_DigestSignInit gets no digest.
// EVP_DigestSign is called twice: first with a null buffer to learn the length (64 bytes for
// Ed25519), then to fill the buffer.
QByteArray Sign(const SigningKey& signingKey, const QByteArray& message) {
    Key key = ReadPrivateKey(signingKey.privateKeyPem);
    std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>> ctx(EVP_MD_CTX_new());
    Require(key && ctx && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1,
            "sign init");
    std::size_t size = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(message.constData());
    Require(EVP_DigestSign(ctx.get(), nullptr, &size, data, message.size()) == 1, "sign size");
    QByteArray signature(static_cast<qsizetype>(size), '\0');
    Require(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                           data, message.size()) == 1,
            "sign");
    return signature;
}

}  // namespace testcrypto
