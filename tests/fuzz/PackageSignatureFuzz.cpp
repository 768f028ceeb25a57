// Fuzz target: a downloaded package and its signature file as any bytes, through the signature
// check. The input's first byte gives the signature file's length (0 to 127, so both the right
// length and wrong ones are met), the bytes after it the signature, the rest the package. No
// signature may hold under the release key, whose private half nobody here has.
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdlib>

#include "fuzz/MemoryFile.h"
#include "update/PackageSignature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile& file = *new MemoryFile("package-signature");  // lives until the end
    static const QByteArray releaseKey = signature::ReleasePublicKey();
    if (size == 0) {
        return 0;
    }
    constexpr std::size_t kLengthRange = 2 * signature::kSignatureSize;
    const std::size_t length = std::min<std::size_t>(data[0] % kLengthRange, size - 1);
    const QByteArray signatureBytes(reinterpret_cast<const char*>(data) + 1,
                                    static_cast<qsizetype>(length));
    file.Write(std::span(data + 1 + length, size - 1 - length));
    if (signature::VerifyFile(QFile::decodeName(file.Path().c_str()), signatureBytes, releaseKey)) {
        std::abort();
    }
    return 0;
}
