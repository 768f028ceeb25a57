// The release tool's package and signature are what the program accepts.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "UpdateFixtures.h"
#include "support/TestCrypto.h"
#include "update/CFileAutoUpdate.h"
#include "update/PackageSignature.h"
#include "update/PackageUnpacker.h"

using namespace fixtures;

// Runs the real release script, then checks its output with the same signature check and unpacker
// the program uses. The key file's name holds a blank, so the script has to receive that path
// intact.
TEST(ReleaseToolTest, MakesASignedPackageTheProgramAccepts) {
    QTemporaryDir dir;
    const auto key = testcrypto::MakeSigningKey();
    ASSERT_TRUE(WriteAll(dir.filePath("release key.pem"), key.privateKeyPem));
    ASSERT_TRUE(WriteAll(dir.filePath("notes.txt"), "what is new"));

    QProcess tool;
    tool.start("bash", {VANTORIX_SOURCE_DIR "/tools/make-update-package.sh",
                        dir.filePath("release key.pem"), dir.filePath("out"),
                        QString::fromLocal8Bit(kProbeNew), dir.filePath("notes.txt")});
    // The script gets up to 60 seconds. On a nonzero exit, its standard error is printed with the
    // failure so the cause shows up in the test log.
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const QString package = dir.filePath("out/UpdatePackage.zip");
    const QByteArray signatureBytes = ReadAll(package + ".sig");
    EXPECT_TRUE(signature::VerifyFile(package, signatureBytes, key.publicKeyPem));
    // A second, freshly made key must reject the same signature, so acceptance depends on the
    // matching key and not on any well-formed signature.
    EXPECT_FALSE(
        signature::VerifyFile(package, signatureBytes, testcrypto::MakeSigningKey().publicKeyPem));
    EXPECT_FALSE(signature::VerifyFile(package, signatureBytes, signature::ReleasePublicKey()))
        << "a test key is not the release key";

    ASSERT_TRUE(QDir().mkdir(dir.filePath("unpacked")));
    ASSERT_EQ(unpack::UnpackChecked(package, dir.filePath("unpacked"), {}), unpack::Refusal::kNone);
    EXPECT_EQ(CFileAutoUpdate::GetFileVersion(dir.filePath("unpacked/MFCVANTORIX")),
              version::FromParts({1, 0, 0, 3}));
    EXPECT_EQ(ReadAll(dir.filePath("unpacked/notes.txt")), "what is new");
}
