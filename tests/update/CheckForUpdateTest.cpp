// The whole update check against a loopback HTTPS server with packages built here, signed with a
// key made here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "UpdateFixtures.h"
#include "support/LoopbackHttpsServer.h"
#include "support/TestCrypto.h"
#include "update/CFileAutoUpdate.h"
#include "update/UpdateText.h"

using namespace fixtures;
using namespace std::chrono_literals;
using Reply = LoopbackHttpsServer::Response;

namespace {

// Runs CFileAutoUpdate::CheckForUpdate end to end against a loopback HTTPS server. Each test gets
// a temporary program folder with a probe executable named MFCVANTORIX, a server that the settings
// trust through extraCa, and the public half of a signing key shared by the whole suite. A test
// publishes a zip, usually with a signature over its bytes, at fixed paths, and changes settings
// or recorder answers. It then calls Check and compares the recorded warnings, questions,
// downloads and launched scripts, and the folder's tree, which shows what the check left on disk.
const QString kPackagePath = QStringLiteral("/DriverDownload/UpdatePackage.zip");
// The signature is looked for at the package path plus ".sig", the same rule SignatureUrl follows
// in the settings test below.
const QString kSignaturePath = kPackagePath + QStringLiteral(".sig");

// Lists every entry below the folder, hidden ones included, as relative paths. Folders appear as
// entries of their own, so a scratch folder shows as "_UpdateTemp" plus its contents. The list is
// sorted, so the comparison does not depend on the order of the directory walk.
QStringList Tree(const QString& folder) {
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        names << QDir(folder).relativeFilePath(it.next());
    }
    names.sort();
    return names;
}

// A rejected signature is expected to add its line below the unreadable-package line in one
// warning, joined by a newline.
QString StructureWithSignatureLine() {
    return updatetext::PackageUnreadable() + "\n" + updatetext::SignatureRejected();
}

struct UpdateCheckTest : ::testing::Test {
    // Static inline members hold one TLS identity and one signing key for all tests in the suite;
    // SetUpTestSuite fills them before the first test.
    static inline testcrypto::TlsIdentity tls;
    static inline testcrypto::SigningKey key;
    QTemporaryDir root;
    QString folder;  // the program's folder
    std::unique_ptr<LoopbackHttpsServer> server;
    RecordingUi ui;
    RecordingLauncher launcher;
    UpdateSettings settings;

    static void SetUpTestSuite() {
        tls = testcrypto::MakeSelfSignedIdentity();
        key = testcrypto::MakeSigningKey();
    }

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath("program");
        ASSERT_TRUE(QDir().mkdir(folder));
        InstallOwn(kProbeSame);
        server = std::make_unique<LoopbackHttpsServer>(tls.certificatePem, tls.privateKeyPem);
        ASSERT_TRUE(server->isListening());
        // The executable path points at the copied probe. The process id is this test's own, which
        // the restart script is expected to embed (see the pid check below).
        settings.executablePath = folder + "/MFCVANTORIX";
        settings.processId = ::getpid();
        settings.packageUrl = server->Url(kPackagePath);
        settings.extraCa = QSslCertificate::fromData(tls.certificatePem, QSsl::Pem);
        settings.publicKeyPem = key.publicKeyPem;
        // Short limits keep the stall and no-answer cases to about a second each.
        settings.downloadLimits.connectTimeout = 3s;
        settings.downloadLimits.stallTimeout = 1s;
    }

    void InstallOwn(const char* probe) {
        // QFile::copy does not overwrite an existing file, so the old copy is removed first.
        QFile::remove(folder + "/MFCVANTORIX");
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(probe), folder + "/MFCVANTORIX"));
    }

    // Serves a package of these entries and, unless told otherwise, its signature.
    void Publish(const std::vector<ZipEntry>& entries, bool signIt = true) {
        // MakeZip returns the archive's bytes, and an empty result means it could not be built.
        // The signature below is made over exactly these bytes.
        const QByteArray package = MakeZip(root.filePath("built.zip"), entries);
        ASSERT_FALSE(package.isEmpty());
        server->Serve(kPackagePath, Reply::Ok(package));
        if (signIt) {
            server->Serve(kSignaturePath, Reply::Ok(testcrypto::Sign(key, package)));
        }
    }

    CFileAutoUpdate::Result Check() {
        // A new updater is made on each call, so it reads the settings as they are now and reports
        // into the same recorders.
        CFileAutoUpdate update(settings, ui, launcher);
        return update.CheckForUpdate();
    }
};

}  // namespace

// Every way the check ends with a message and leaves the program's folder as it was.
TEST_F(UpdateCheckTest, EachRefusalShowsItsMessageAndLeavesNothingBehind) {
    using Setup = std::function<void(UpdateCheckTest&)>;
    // The entries are captured by value, so each Setup keeps its own copy after the list it came
    // from is gone.
    const auto publish = [](std::vector<ZipEntry> entries) -> Setup {
        return [entries](UpdateCheckTest& t) { t.Publish(entries); };
    };
    const QString upToDate = updatetext::UpToDate(version::FromParts({1, 0, 0, 2}));
    const QString structure = updatetext::PackageUnreadable();
    const QString download = updatetext::DownloadFailed();
    struct Case {
        const char* what;
        Setup setup;
        QString message;
        // By default the case must leave the program's folder exactly as SetUp made it, holding
        // only the executable.
        QStringList tree = {"MFCVANTORIX"};  // the program's folder afterwards
    };
    const std::vector<Case> cases = {
        {"equal version", publish({Executable(kProbeSame)}), upToDate},
        {"older version", publish({Executable(kProbeOld)}), upToDate},
        {"major part 0x8000", publish({Executable(kProbeNegative)}), upToDate},
        {"package without a version note", publish({Executable(kProbePlain)}), structure},
        // Only the executable is taken out of the scratch folder again; the rest stays there.
        {"no executable",
         publish({{"readme.txt", "hello"}}),
         structure,
         {"MFCVANTORIX", "_UpdateTemp", "_UpdateTemp/readme.txt"}},
        {"executable in a sub-folder",
         publish({Executable(kProbeNew, "bin/MFCVANTORIX")}),
         structure,
         {"MFCVANTORIX", "_UpdateTemp", "_UpdateTemp/bin", "_UpdateTemp/bin/MFCVANTORIX"}},
        {"zip-slip", publish({Executable(kProbeNew), {"../escaped", "x"}}), structure},
        {"symlink entry", publish({Executable(kProbeNew), {"link", "/etc", S_IFLNK | 0777}}),
         structure},
        {"zip bomb", publish({Executable(kProbeNew), {"zeros", QByteArray(8 << 20, '\0')}}),
         structure},
        {"not a zip",
         [](UpdateCheckTest& t) {
             // The junk is signed with the right key, so only the archive check can fail; the
             // expected message therefore has no signature line.
             const QByteArray junk = "this is no archive";
             t.server->Serve(kPackagePath, Reply::Ok(junk));
             t.server->Serve(kSignaturePath, Reply::Ok(testcrypto::Sign(key, junk)));
         },
         structure},
        {"wrong signature",
         [](UpdateCheckTest& t) {
             t.Publish({Executable(kProbeNew)}, false);
             // The signature comes from the right key but covers other bytes, so it does not match
             // the published package.
             t.server->Serve(kSignaturePath, Reply::Ok(testcrypto::Sign(key, "another package")));
         },
         StructureWithSignatureLine()},
        {"signature by another key",
         [](UpdateCheckTest& t) {
             t.Publish({Executable(kProbeNew)});
             // The public key is swapped after a correct signature is served; pristine puts the
             // original key back before the next case.
             t.settings.publicKeyPem = testcrypto::MakeSigningKey().publicKeyPem;
         },
         StructureWithSignatureLine()},
        {"missing signature", [](UpdateCheckTest& t) { t.Publish({Executable(kProbeNew)}, false); },
         StructureWithSignatureLine()},
        {"package not found (404)", [](UpdateCheckTest&) {}, download},
        {"server stalls",
         [](UpdateCheckTest& t) {
             // The reply is expected to run into the one-second stall limit from SetUp, which the
             // check reports as a failed download.
             t.server->Serve(kPackagePath, Reply::Stalling(QByteArray(4096, 'x'), 100));
         },
         download},
        {"plain HTTP address",
         [](UpdateCheckTest& t) {
             t.Publish({Executable(kProbeNew)});
             // Asking for plain HTTP from an HTTPS-only server must end as a failed download, even
             // though a valid package is served.
             t.settings.packageUrl.setScheme("http");
         },
         download},
        {"redirect to plain HTTP",
         [](UpdateCheckTest& t) {
             QUrl to = t.server->Url("/elsewhere.zip");
             to.setScheme("http");
             t.server->Serve(kPackagePath, Reply::Redirect(to.toEncoded()));
         },
         download},
        {"package above the size limit",
         [](UpdateCheckTest& t) {
             t.Publish({Executable(kProbeNew)});
             // A 1000-byte limit lies below the size of any package built here, so the download is
             // cut off.
             t.settings.downloadLimits.maxBytes = 1000;
         },
         download},
        {"redirect within HTTPS is followed",
         [](UpdateCheckTest& t) {
             const QString moved = QStringLiteral("/mirror/UpdatePackage.zip");
             const QByteArray package =
                 MakeZip(t.root.filePath("built.zip"), {Executable(kProbeSame)});
             t.server->Serve(moved, Reply::Ok(package));
             t.server->Serve(moved + ".sig", Reply::Ok(testcrypto::Sign(key, package)));
             // Both the package and the signature redirect within HTTPS to a mirror that serves
             // kProbeSame. The up-to-date message proves the redirects were followed to the end.
             t.server->Serve(kPackagePath, Reply::Redirect(t.server->Url(moved).toEncoded()));
             t.server->Serve(kSignaturePath,
                             Reply::Redirect(t.server->Url(moved + ".sig").toEncoded()));
         },
         upToDate},
    };
    // Every case starts from this copy, so a case that edits settings does not affect the cases
    // after it.
    const UpdateSettings pristine = settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings = pristine;
        ui = RecordingUi();
        // Nothing is served when a case begins, which is what the 404 case relies on.
        server->Remove(kPackagePath);
        server->Remove(kSignaturePath);
        c.setup(*this);
        EXPECT_EQ(Check(), CFileAutoUpdate::Result::kStopped);
        EXPECT_EQ(ui.warnings, QStringList{c.message});
        EXPECT_TRUE(ui.questions.isEmpty());
        EXPECT_TRUE(launcher.scripts.isEmpty());
        EXPECT_EQ(Tree(folder), c.tree);
        // Some cases leave a scratch folder behind.
        // SecondFileKeepsTheScratchFolderUntilItIsRemoved shows that such a leftover changes the
        // next check's outcome, so it is removed here.
        QDir(folder + "/_UpdateTemp").removeRecursively();
    }
}

TEST_F(UpdateCheckTest, ConnectionThatNeverAnswersTimesOut) {
    LoopbackHttpsServer silent(tls.certificatePem, tls.privateKeyPem, true);
    settings.packageUrl = silent.Url(kPackagePath);
    // The silent server accepts no answer, so only the 500 ms connect limit can end the check.
    settings.downloadLimits.connectTimeout = 500ms;
    EXPECT_EQ(Check(), CFileAutoUpdate::Result::kStopped);
    EXPECT_EQ(ui.warnings, QStringList{updatetext::DownloadFailed()});
    EXPECT_EQ(Tree(folder), QStringList{"MFCVANTORIX"});
}

TEST_F(UpdateCheckTest, NewerPackageAskedAndAcceptedHandsOverToTheScript) {
    Publish({Executable(kProbeNew), {"lib/data.txt", "new data"}});
    EXPECT_EQ(Check(), CFileAutoUpdate::Result::kRestarting);
    EXPECT_TRUE(ui.warnings.isEmpty());
    EXPECT_EQ(ui.questions, QStringList{QStringLiteral("发现新版本，是否更新？\n\n"
                                                       "当前版本：1.0.0.2\n最新版本：1.0.0.3")});
    EXPECT_TRUE(ui.ended);
    EXPECT_EQ(launcher.scripts, QStringList{folder + "/restart.sh"});
    // On acceptance the package sits beside the program, is unpacked into _UpdateTemp, and
    // restart.sh is written; the program file itself stays the old probe.
    EXPECT_EQ(Tree(folder), QStringList({"MFCVANTORIX", "UpdatePackage.zip", "_UpdateTemp",
                                         "_UpdateTemp/MFCVANTORIX", "_UpdateTemp/lib",
                                         "_UpdateTemp/lib/data.txt", "restart.sh"}));
    EXPECT_EQ(ReadAll(folder + "/_UpdateTemp/MFCVANTORIX"),
              ReadAll(QString::fromLocal8Bit(kProbeNew)));
    // The expected mode is read, write and execute for the owner only; the User flags name the
    // same bits for the current user.
    EXPECT_EQ(QFile::permissions(folder + "/restart.sh"), QFile::ReadOwner | QFile::WriteOwner |
                                                              QFile::ExeOwner | QFile::ReadUser |
                                                              QFile::WriteUser | QFile::ExeUser);
    const QByteArray script = ReadAll(folder + "/restart.sh");
    EXPECT_TRUE(script.contains("pid=" + QByteArray::number(::getpid()) + "\n"));
    EXPECT_EQ(ReadAll(folder + "/MFCVANTORIX"), ReadAll(QString::fromLocal8Bit(kProbeSame)))
        << "the program itself is replaced only by the script";
}

TEST_F(UpdateCheckTest, DeclinedOrCancelledLeavesNothingAndSaysNothing) {
    Publish({Executable(kProbeNew)});
    ui.answer = false;
    EXPECT_EQ(Check(), CFileAutoUpdate::Result::kStopped);
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.warnings.isEmpty());
    EXPECT_EQ(Tree(folder), QStringList{"MFCVANTORIX"});

    ui = RecordingUi();
    // Cancelling the download is expected to end the check before any question is asked, and with
    // no message.
    ui.cancelDownloads = true;
    EXPECT_EQ(Check(), CFileAutoUpdate::Result::kStopped);
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_TRUE(ui.warnings.isEmpty());
    EXPECT_EQ(Tree(folder), QStringList{"MFCVANTORIX"});
}

TEST_F(UpdateCheckTest, OwnVersionMissingStopsBeforeDownloadingAndEmptyNoteCountsAsZero) {
    Publish({Executable(kProbeNew)});
    // A probe with no version note stops the check before any request reaches the server.
    InstallOwn(kProbePlain);
    EXPECT_EQ(Check(), CFileAutoUpdate::Result::kStopped);
    EXPECT_EQ(ui.warnings, QStringList{QStringLiteral("获取本地版本失败！")});
    EXPECT_EQ(server->requests(), 0);

    ui = RecordingUi();
    ui.answer = false;
    InstallOwn(kProbeNoDescriptor);
    Check();
    EXPECT_EQ(ui.questions, QStringList{QStringLiteral("发现新版本，是否更新？\n\n"
                                                       "当前版本：0.0.0.0\n最新版本：1.0.0.3")});
}

TEST_F(UpdateCheckTest, SecondFileKeepsTheScratchFolderUntilItIsRemoved) {
    Publish({Executable(kProbeSame), {"readme.txt", "hello"}});
    Check();
    EXPECT_EQ(ui.warnings, QStringList{updatetext::UpToDate(version::FromParts({1, 0, 0, 2}))});
    // The up-to-date check leaves the extra file in _UpdateTemp. The next check then fails to
    // unpack as unreadable, until the folder is removed.
    EXPECT_EQ(Tree(folder), QStringList({"MFCVANTORIX", "_UpdateTemp", "_UpdateTemp/readme.txt"}));

    ui = RecordingUi();
    Check();
    EXPECT_EQ(ui.warnings, QStringList{updatetext::PackageUnreadable()});

    ASSERT_TRUE(QDir(folder + "/_UpdateTemp").removeRecursively());
    ui = RecordingUi();
    Check();
    EXPECT_EQ(ui.warnings, QStringList{updatetext::UpToDate(version::FromParts({1, 0, 0, 2}))});
}

TEST_F(UpdateCheckTest, ScriptThatCannotStartKeepsTheProgramRunningAndThePackage) {
    Publish({Executable(kProbeNew)});
    launcher.succeed = false;
    EXPECT_EQ(Check(), CFileAutoUpdate::Result::kStopped);
    EXPECT_EQ(ui.warnings, QStringList{updatetext::ScriptFailed()});
    EXPECT_FALSE(ui.ended);
    // When the script fails to start, the downloaded package stays beside the program, and the
    // program is not asked to end.
    EXPECT_EQ(Tree(folder), QStringList({"MFCVANTORIX", "UpdatePackage.zip"}));
}

TEST_F(UpdateCheckTest, PackageThatCannotMoveBesideTheProgramIsFetchedIntoTheCurrentFolder) {
    Publish({Executable(kProbeNew)});
    // A non-empty folder in the package's place makes the rename fail, so the check downloads the
    // package and signature a second time into the current folder.
    ASSERT_TRUE(QDir().mkpath(folder + "/UpdatePackage.zip/occupied"));  // the rename fails
    QTemporaryDir current;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    const CFileAutoUpdate::Result result = Check();
    // The working folder is restored before any expectation, so later tests do not run inside a
    // temporary folder.
    QDir::setCurrent(before);
    EXPECT_EQ(result, CFileAutoUpdate::Result::kRestarting);
    EXPECT_EQ(ui.downloads, 4) << "package and signature, twice";
    EXPECT_TRUE(QFile::exists(current.filePath("UpdatePackage.zip")));
    EXPECT_TRUE(ReadAll(folder + "/restart.sh")
                    .contains(restart::ShellQuoted(current.filePath("UpdatePackage.zip"))));
}

TEST_F(UpdateCheckTest, SecondDownloadThatFailsKeepsTheFirstPackage) {
    Publish({Executable(kProbeNew)});
    ASSERT_TRUE(QDir().mkpath(folder + "/UpdatePackage.zip/occupied"));  // the rename fails
    ui.afterDownload = [this](int downloads) {
        // afterDownload gets the running count of downloads, so 2 means the first package and its
        // signature have arrived.
        if (downloads == 2) {  // package and signature arrived once; the server loses them
            server->Remove(kPackagePath);
            server->Remove(kSignaturePath);
        }
    };
    QTemporaryDir current;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    const CFileAutoUpdate::Result result = Check();
    QDir::setCurrent(before);
    EXPECT_EQ(result, CFileAutoUpdate::Result::kStopped);
    EXPECT_EQ(ui.warnings, QStringList{QStringLiteral("下载更新包失败！")});
    // The first package is expected to remain beside the program under the name with a leading
    // underscore.
    EXPECT_TRUE(QFile::exists(folder + "/_UpdatePackage.zip")) << "the first package stays";
    EXPECT_TRUE(QDir(current.path()).isEmpty());
    EXPECT_TRUE(launcher.scripts.isEmpty());
}

TEST_F(UpdateCheckTest, FolderThatCannotTakeTheScriptIsRefusedBeforeDownloading) {
    // Root bypasses folder permissions, so the read-only folder below would not block the script.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write into any folder";
    }
    Publish({Executable(kProbeNew)});
    // With read and execute only, no file can be created in the folder. Write access is given back
    // right after the check so the temporary folder can be cleaned up.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    Check();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ui.warnings, QStringList{updatetext::ScriptFailed()});
    // A folder that cannot take the script is refused before any request is made.
    EXPECT_EQ(server->requests(), 0);
}

TEST_F(UpdateCheckTest, ProgramInASystemFolderIsLeftToThePackageManager) {
    Publish({Executable(kProbeNew)});
    struct Case {
        QString systemFolder;
        bool managed;
    };
    const Case cases[] = {
        {root.path(), true},                  // the program's folder lies inside it
        {folder, true},                       // the folder itself
        {root.filePath("prog"), false},       // only a prefix of the folder's name
        {root.filePath("elsewhere"), false},  // beside it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemFolder.toStdString());
        ui = RecordingUi();
        ui.answer = false;
        const int requestsBefore = server->requests();
        // encodeName gives the path in the platform's file name encoding, which the settings hold
        // as std::string.
        settings.systemFolders = {QFile::encodeName(c.systemFolder).toStdString()};
        EXPECT_EQ(Check(), CFileAutoUpdate::Result::kStopped);
        if (c.managed) {
            EXPECT_EQ(ui.warnings, QStringList{updatetext::PackageManaged()});
            // A managed program is refused before any request, so the request count does not
            // change.
            EXPECT_EQ(server->requests(), requestsBefore);
            EXPECT_TRUE(ui.questions.isEmpty());
        } else {
            EXPECT_TRUE(ui.warnings.isEmpty());
            EXPECT_EQ(ui.questions.size(), 1) << "the check goes on to ask as usual";
        }
        EXPECT_EQ(Tree(folder), QStringList{"MFCVANTORIX"});
    }
}

TEST(UpdateSettingsTest, EnvironmentReplacesAddressAuthorityAndKey) {
    QTemporaryDir dir;
    const auto tlsId = testcrypto::MakeSelfSignedIdentity();
    const auto signing = testcrypto::MakeSigningKey();
    ASSERT_TRUE(WriteAll(dir.filePath("ca.pem"), tlsId.certificatePem));
    ASSERT_TRUE(WriteAll(dir.filePath("key.pem"), signing.publicKeyPem));
    qputenv("VANTORIX_UPDATE_URL", "https://127.0.0.1:8443/x/UpdatePackage.zip");
    qputenv("VANTORIX_UPDATE_CA", QFile::encodeName(dir.filePath("ca.pem")));
    qputenv("VANTORIX_UPDATE_KEY", QFile::encodeName(dir.filePath("key.pem")));
    const UpdateSettings s = UpdateSettings::FromEnvironment();
    EXPECT_EQ(s.packageUrl, QUrl("https://127.0.0.1:8443/x/UpdatePackage.zip"));
    EXPECT_EQ(s.SignatureUrl(), QUrl("https://127.0.0.1:8443/x/UpdatePackage.zip.sig"));
    ASSERT_EQ(s.extraCa.size(), 1);
    EXPECT_EQ(s.extraCa.front().toPem(), QSslCertificate(tlsId.certificatePem).toPem());
    EXPECT_EQ(s.publicKeyPem, signing.publicKeyPem);

    // A key file that is named but cannot be read leaves the key empty.
    qputenv("VANTORIX_UPDATE_KEY", QFile::encodeName(dir.filePath("missing.pem")));
    EXPECT_TRUE(UpdateSettings::FromEnvironment().publicKeyPem.isEmpty())
        << "a named key that cannot be read never falls back to the release key";
    // The variables are unset, so later tests and the final defaults check see no override.
    qunsetenv("VANTORIX_UPDATE_URL");
    qunsetenv("VANTORIX_UPDATE_CA");
    qunsetenv("VANTORIX_UPDATE_KEY");
    const UpdateSettings defaults = UpdateSettings::FromEnvironment();
    EXPECT_EQ(defaults.packageUrl.scheme(), "https");
    EXPECT_EQ(defaults.packageUrl.path(), "/DriverDownload/UpdatePackage.zip");
    EXPECT_TRUE(defaults.extraCa.isEmpty());
}
