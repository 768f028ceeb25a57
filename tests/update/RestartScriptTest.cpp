// The restart script, run for real by /bin/sh in a folder whose path holds blanks, quotes, '$' and
// backquotes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "UpdateFixtures.h"
#include "platform/RestartScript.h"

// Passed to posix_spawnp so that the sleeper starts with this process's environment.
extern char** environ;

using namespace fixtures;

namespace {

// Every test folder is named with this text. It holds what /bin/sh would otherwise split or
// expand: blanks, both quote kinds, $HOME, backquotes, ';' and $(...).
const QString kAwkwardName = QStringLiteral("my app 'single' \"double\" $HOME `id` ; $(id) end");

// Returns the permission and special bits (mask 07777) of the path itself, since lstat does not
// follow a link. A missing path gives 0, so a mode check on it fails instead of crashing.
unsigned ModeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A process for the script to wait for.
pid_t StartSleeper() {
    pid_t pid = 0;
    const char* argv[] = {"sleep", "60", nullptr};
    // Returns -1 when the spawn fails; callers assert a positive id.
    return posix_spawnp(&pid, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ) == 0
               ? pid
               : -1;
}

// Polls done() every 20 ms. It returns false once more than ms milliseconds have passed without
// done() being true, and true as soon as it is.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

struct RestartScriptTest : ::testing::Test {
    QTemporaryDir root;
    QString folder;
    restart::RestartPlan plan;

    // Builds the folder with the old program, a user file and a package, plus a staging tree
    // _UpdateTemp holding the new program and lib/data.txt. The plan points at all of these. The
    // environment variable makes the new program write its working folder to root/started when it
    // runs.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath(kAwkwardName);
        const QString staged = folder + "/_UpdateTemp";
        ASSERT_TRUE(QDir().mkpath(staged + "/lib"));
        ASSERT_TRUE(WriteAll(folder + "/MFCVANTORIX", "old program"));
        ASSERT_TRUE(WriteAll(folder + "/settings.txt", "the user's own file"));
        ASSERT_TRUE(WriteAll(folder + "/UpdatePackage.zip", "the package"));
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(kProbeNew), staged + "/MFCVANTORIX"));
        ASSERT_TRUE(WriteAll(staged + "/lib/data.txt", "new data"));
        plan.folder = folder;
        plan.program = folder + "/MFCVANTORIX";
        plan.staged = staged;
        plan.package = folder + "/UpdatePackage.zip";
        plan.script = folder + "/restart.sh";
        qputenv("VANTORIX_PROBE_STARTED", QFile::encodeName(root.filePath("started")));
    }
    void TearDown() override { qunsetenv("VANTORIX_PROBE_STARTED"); }

    // Both must hold: the new program has written its marker and the script file is gone.
    bool Finished() const {
        return QFile::exists(root.filePath("started")) && !QFile::exists(plan.script);
    }
    // The staged files must have replaced the old ones with execute bits kept, and the user's file
    // must be untouched. The package, script and staging folder must be removed. The marker must
    // hold the folder plus a newline, which is what the probe writes from getcwd.
    void ExpectReplacedAndStarted() {
        EXPECT_EQ(ReadAll(folder + "/MFCVANTORIX"), ReadAll(QString::fromLocal8Bit(kProbeNew)));
        EXPECT_EQ(ModeOf(folder + "/MFCVANTORIX") & 0111, 0111u) << "still executable";
        EXPECT_EQ(ReadAll(folder + "/lib/data.txt"), "new data");
        EXPECT_EQ(ReadAll(folder + "/settings.txt"), "the user's own file");
        EXPECT_FALSE(QFile::exists(plan.package));
        EXPECT_FALSE(QFile::exists(plan.script));
        EXPECT_FALSE(QFile::exists(plan.staged));
        EXPECT_EQ(ReadAll(root.filePath("started")), QFile::encodeName(folder) + '\n')
            << "the new program runs in its own folder";
    }
};

}  // namespace

// Each text is quoted and handed to printf '%s' through sh -c. The output must equal its UTF-8
// bytes exactly, including the empty string, a newline, backslashes and non-ASCII characters.
TEST(ShellQuotingTest, EveryCharacterReachesTheShellUnchanged) {
    for (const QString& text :
         {QStringLiteral("plain"), QStringLiteral(""), kAwkwardName, QStringLiteral("it's"),
          QStringLiteral("'''"), QStringLiteral("new\nline"), QStringLiteral("\\ back \\\\ slash"),
          QStringLiteral("中文 路径")}) {
        SCOPED_TRACE(text.toStdString());
        QProcess sh;
        sh.start("/bin/sh",
                 {"-c", QString::fromLocal8Bit("printf '%s' " + restart::ShellQuoted(text))});
        ASSERT_TRUE(sh.waitForFinished(5000));
        EXPECT_EQ(sh.readAllStandardOutput(), text.toUtf8());
    }
}

TEST_F(RestartScriptTest, WaitsForTheProgramThenReplacesStartsAndCleansUp) {
    const pid_t sleeper = StartSleeper();
    ASSERT_GT(sleeper, 0);
    plan.pid = sleeper;
    // The id is paired with its start time, so the script can tell this process apart from another
    // that later holds the same id. The next test checks that case.
    plan.pidStarted = restart::ProcessStartTime(sleeper);
    ASSERT_FALSE(plan.pidStarted.isEmpty());

    ASSERT_TRUE(restart::WriteScript(plan));
    // The script must be readable, writable and executable by its owner only.
    EXPECT_EQ(ModeOf(plan.script), 0700u);
    restart::ShellScriptLauncher launcher;
    ASSERT_TRUE(launcher.Launch(plan.script, plan.folder));

    // After 500 ms the sleeper is still alive, so the old program must be in place and nothing may
    // have been started.
    QThread::msleep(500);
    EXPECT_EQ(ReadAll(folder + "/MFCVANTORIX"), "old program") << "nothing before the program ends";
    EXPECT_FALSE(QFile::exists(root.filePath("started")));

    ::kill(sleeper, SIGTERM);
    ::waitpid(sleeper, nullptr, 0);
    // Once the sleeper is killed and reaped, the script has up to 10 seconds to finish.
    ASSERT_TRUE(WaitFor([&] { return Finished(); }, 10000));
    ExpectReplacedAndStarted();
}

TEST_F(RestartScriptTest, AnotherProcessThatGotTheIdIsNotWaitedFor) {
    plan.pid = ::getpid();  // alive, but not the process that wrote the script
    // This start time does not match the live process's, so the script must treat the id as
    // belonging to another process and go ahead without waiting.
    plan.pidStarted = QStringLiteral("1");
    ASSERT_TRUE(restart::WriteScript(plan));
    restart::ShellScriptLauncher launcher;
    ASSERT_TRUE(launcher.Launch(plan.script, plan.folder));
    ASSERT_TRUE(WaitFor([&] { return Finished(); }, 10000));
    ExpectReplacedAndStarted();
}

TEST_F(RestartScriptTest, ScriptIsNotWrittenThroughALink) {
    const QString target = root.filePath("elsewhere");
    ASSERT_TRUE(WriteAll(target, "keep me"));
    // A symbolic link placed at the script's path must make WriteScript fail, and the link's
    // target must keep its contents.
    ASSERT_TRUE(QFile::link(target, plan.script));
    EXPECT_FALSE(restart::WriteScript(plan));
    EXPECT_EQ(ReadAll(target), "keep me");
}
