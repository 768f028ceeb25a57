/*
 * Tests AutostartEntry, which writes or removes a desktop autostart entry for a given executable
 * under the XDG configuration folder. The fixture points XDG_CONFIG_HOME and HOME into a fresh
 * temporary folder in SetUp and restores both in TearDown, so each test starts with no
 * configuration folder on disk. Tests switch the entry on and off with Apply, check Exists,
 * FilePath and Directory, and read the written lines back. They also arrange broken folders to
 * check that a failure returns false, names the failing path with a reason and leaves the disk
 * unchanged.
 */
#include "platform/AutostartEntry.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {

// Points XDG_CONFIG_HOME (and HOME) into a fresh temporary folder for one test.
class AutostartEntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // If the temporary folder could not be made, this stops the test before the environment is
        // changed.
        ASSERT_TRUE(root_.isValid());
        // Saved before being overwritten, so TearDown can put both back for later tests in the
        // same process.
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        savedHome_ = qgetenv("HOME");
        qputenv("XDG_CONFIG_HOME", ConfigHome().toUtf8());
        // HOME points at a subfolder that is never created here; only the fallback test relies on
        // it.
        qputenv("HOME", (root_.path() + QStringLiteral("/home")).toUtf8());
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", savedConfigHome_);
        qputenv("HOME", savedHome_);
    }

    // The fixture never creates this folder; AutostartEntry must create it when it writes.
    QString ConfigHome() const { return root_.path() + QStringLiteral("/config"); }
    // The file name the entry is expected to use; FilePath must equal this path.
    QString EntryPath() const { return ConfigHome() + QStringLiteral("/autostart/RUVero.desktop"); }
    QByteArray ReadEntry() const {
        QFile file(EntryPath());
        // A missing or unreadable file reads as an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A trailing newline leaves an empty last element, so the tests check only the front line and
    // otherwise use contains.
    QList<QByteArray> EntryLines() const { return ReadEntry().split('\n'); }

    QTemporaryDir root_;
    QByteArray savedConfigHome_;
    QByteArray savedHome_;
};

// Apply(true) creates the missing configuration and autostart folders as well as the file.
// Apply(false) removes the file, and it succeeds again when nothing is left to remove.
TEST_F(AutostartEntryTest, SwitchOnCreatesFolderAndEntryAndSwitchOffRemovesIt) {
    const AutostartEntry entry(QStringLiteral("/opt/vantorix/MFCVANTORIX"));
    ASSERT_FALSE(QDir(ConfigHome()).exists());
    EXPECT_EQ(entry.FilePath(), EntryPath());
    EXPECT_FALSE(entry.Exists());

    EXPECT_TRUE(entry.Apply(true));
    EXPECT_TRUE(entry.Exists());
    EXPECT_TRUE(QFile::exists(EntryPath()));

    EXPECT_TRUE(entry.Apply(false));
    EXPECT_FALSE(entry.Exists());
    // Switching off again with nothing to remove is not a failure.
    EXPECT_TRUE(entry.Apply(false));
    EXPECT_FALSE(QFile::exists(EntryPath()));
}

// An entry already on disk is not rewritten, even when its Exec points elsewhere, and Apply(true)
// still reports success.
TEST_F(AutostartEntryTest, SwitchOnLeavesAnExistingEntryUntouched) {
    ASSERT_TRUE(QDir().mkpath(ConfigHome() + QStringLiteral("/autostart")));
    {
        QFile file(EntryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nExec=/somewhere/else\n");
    }
    const AutostartEntry entry(QStringLiteral("/opt/vantorix/MFCVANTORIX"));
    EXPECT_TRUE(entry.Exists());
    EXPECT_TRUE(entry.Apply(true));
    EXPECT_EQ(ReadEntry(), QByteArray("[Desktop Entry]\nExec=/somewhere/else\n"));
}

// Each executable must come out as a double-quoted Exec value plus a Path line naming its folder.
// In Exec, dollar, double quote, backquote and backslash get a backslash that is itself doubled in
// the file, and percent is doubled. Path only doubles backslashes. For example, /opt/a$b gives
// Exec="/opt/a\\$b/..." and Path=/opt/a$b.
TEST_F(AutostartEntryTest, EntryStartsTheExecutableQuotedFromItsOwnFolder) {
    struct Case {
        const char* executable;
        const char* exec;  // the Exec line as written to the file
        const char* path;  // the Path line
    };
    const Case cases[] = {
        {"/opt/My Apps/MFCVANTORIX", R"(Exec="/opt/My Apps/MFCVANTORIX")", "Path=/opt/My Apps"},
        {"/opt/a$b/MFCVANTORIX", R"(Exec="/opt/a\\$b/MFCVANTORIX")", "Path=/opt/a$b"},
        {R"(/opt/say "hi"/MFCVANTORIX)", R"(Exec="/opt/say \\"hi\\"/MFCVANTORIX")",
         R"(Path=/opt/say "hi")"},
        {R"(/opt/back\slash/MFCVANTORIX)", R"(Exec="/opt/back\\\\slash/MFCVANTORIX")",
         R"(Path=/opt/back\\slash)"},
        {"/opt/100%/MFCVANTORIX", R"(Exec="/opt/100%%/MFCVANTORIX")", "Path=/opt/100%"},
        {"/opt/`tick`/MFCVANTORIX", R"(Exec="/opt/\\`tick\\`/MFCVANTORIX")", "Path=/opt/`tick`"},
        {"/opt/数据/MFCVANTORIX", R"(Exec="/opt/数据/MFCVANTORIX")", "Path=/opt/数据"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        const AutostartEntry entry(QString::fromUtf8(c.executable));
        // Removes the previous case's entry first; otherwise Apply(true) would keep that old file
        // untouched.
        ASSERT_TRUE(entry.Apply(false));
        ASSERT_TRUE(entry.Apply(true));
        const QList<QByteArray> lines = EntryLines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.front(), "[Desktop Entry]");
        EXPECT_TRUE(lines.contains("Type=Application"));
        EXPECT_TRUE(lines.contains("Name=RUVero"));
        EXPECT_TRUE(lines.contains(QByteArray(c.exec))) << ReadEntry().toStdString();
        EXPECT_TRUE(lines.contains(QByteArray(c.path))) << ReadEntry().toStdString();
    }
}

// Directory falls back to HOME/.config/autostart both when XDG_CONFIG_HOME is unset and when it
// holds a relative path.
TEST_F(AutostartEntryTest, DefaultsToConfigUnderHomeWhenVariableUnsetOrRelative) {
    const QString expected = root_.path() + QStringLiteral("/home/.config/autostart");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(AutostartEntry::Directory(), expected);
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(AutostartEntry::Directory(), expected);

    const AutostartEntry entry(QStringLiteral("/opt/vantorix/MFCVANTORIX"));
    // Create also makes the missing folders under the fallback location.
    EXPECT_TRUE(entry.Create());
    EXPECT_TRUE(QFile::exists(expected + QStringLiteral("/RUVero.desktop")));
}

// With a plain file where the configuration folder should be, Exists, Create and Apply(true) all
// fail. Apply(false) still succeeds because there is no entry to remove.
TEST_F(AutostartEntryTest, UnusableConfigFolderFailsCleanly) {
    // The configuration "folder" is a plain file: nothing can be created beneath it.
    {
        QFile blocker(ConfigHome());
        // Opening for writing leaves an empty file at ConfigHome.
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const AutostartEntry entry(QStringLiteral("/opt/vantorix/MFCVANTORIX"));
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.Create());
    EXPECT_FALSE(entry.Apply(true));
    EXPECT_TRUE(entry.Apply(false));
    EXPECT_FALSE(entry.Exists());
}

// Each case breaks the disk in a different way. The failure message must start with the path that
// could not be made, removed or written, then ": ", then a nonempty reason.
TEST_F(AutostartEntryTest, AFailureNamesThePathAndTheReason) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool on;
        QString failedPath;
        bool needsNonRoot;  // permissions do not stop the superuser
    };
    const QString folder = ConfigHome() + QStringLiteral("/autostart");
    // The cases fail at making the autostart folder, at removing an entry that is a non-empty
    // folder, and at writing the file into a read-only folder.
    const Case cases[] = {
        {"config folder is a file",
         [&] {
             QFile blocker(ConfigHome());
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         true, folder, false},
        {"entry is a folder with something in it",
         [&] { ASSERT_TRUE(QDir().mkpath(EntryPath() + QStringLiteral("/inside"))); }, false,
         EntryPath(), false},
        {"autostart folder is read-only",
         [&] {
             ASSERT_TRUE(QDir().mkpath(folder));
             ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
         },
         true, EntryPath(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The superuser is not stopped by permission bits, so the read-only case is skipped under
        // root.
        if (c.needsNonRoot && ::geteuid() == 0) {
            continue;
        }
        // Clears what the previous case left behind: a folder tree or a blocking file at
        // ConfigHome.
        QDir(ConfigHome()).removeRecursively();
        QFile::remove(ConfigHome());
        c.arrange();
        const AutostartEntry entry(QStringLiteral("/opt/vantorix/MFCVANTORIX"));
        const bool before = entry.Exists();
        QString failure;
        EXPECT_FALSE(entry.Apply(c.on, &failure));
        EXPECT_TRUE(failure.startsWith(c.failedPath + QStringLiteral(": ")))
            << failure.toStdString();
        // The extra 2 counts the ": " between the path and the reason.
        EXPECT_GT(failure.size(), c.failedPath.size() + 2) << "the reason follows the path";
        EXPECT_EQ(entry.Exists(), before) << "nothing changed on disk";
        // Restores write permission, so the next case's cleanup and the temporary folder's removal
        // can delete the folder.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

}  // namespace
