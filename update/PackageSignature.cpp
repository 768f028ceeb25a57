/*
 * Checks a detached Ed25519 signature over a whole file with OpenSSL. The PEM key is parsed into
 * an EVP_PKEY, and any key type other than Ed25519 is refused. The file is mapped and checked in
 * one EVP_DigestVerify call. Every failure returns false, and the unique_ptr deleters free each
 * OpenSSL object on every return.
 */
#include "update/PackageSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QFile>
#include <memory>

namespace signature {
namespace {

// The release key pair's public half; the private half never leaves the release machine.
constexpr char kReleasePublicKey[] =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEA5MjL9yUFFERy/f3GmtXFGlnp0Bp2e7/PVnf8Fb+T5Q8=\n"
    "-----END PUBLIC KEY-----\n";

// Deleters let each early return free what was allocated.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

std::unique_ptr<EVP_PKEY, KeyFree> ReadEd25519Key(const QByteArray& pem) {
    std::unique_ptr<BIO, BioFree> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    if (!bio) {
        return nullptr;
    }
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A PEM holding an RSA or EC key is refused, so a replacement key must be Ed25519 too.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        return nullptr;
    }
    return key;
}

}  // namespace

QByteArray ReleasePublicKey() {
    return QByteArray(kReleasePublicKey);
}

bool VerifyFile(const QString& packagePath, const QByteArray& signatureBytes,
                const QByteArray& publicKeyPem) {
    // A wrong length is refused before any key or file work.
    if (signatureBytes.size() != kSignatureSize) {
        return false;
    }
    const auto key = ReadEd25519Key(publicKeyPem);
    QFile package(packagePath);
    if (!key || !package.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Ed25519 verifies the message in one piece; mapped, not copied.
    const qint64 size = package.size();
    static const uchar kEmpty = 0;
    // A zero-length file cannot be mapped, so it is passed as a valid pointer with size 0 and
    // verified like any other.
    const uchar* bytes = size > 0 ? package.map(0, size) : &kEmpty;
    if (bytes == nullptr) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, hence the null md and the one-shot EVP_DigestVerify
    // instead of update and final calls.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(ctx.get(),
                            reinterpret_cast<const unsigned char*>(signatureBytes.constData()),
                            static_cast<std::size_t>(signatureBytes.size()), bytes,
                            static_cast<std::size_t>(size)) == 1;
}

}  // namespace signature
