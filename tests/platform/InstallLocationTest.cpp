#include "platform/InstallLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using install_location::IsSystemInstall;

TEST(InstallLocation, SystemFoldersByPath) {
    struct Case {
        const char* executable;
        bool system;
    };
    const Case cases[] = {
        {"/usr/bin/MFCVANTORIX", true},
        {"/usr/local/bin/MFCVANTORIX",
         true},  // an administrator's install: not the user's to write
        {"/opt/vantorix/MFCVANTORIX", true},
        {"/bin/MFCVANTORIX", true},
        {"/home/ana/vantorix/MFCVANTORIX", false},
        {"/usrlocal/MFCVANTORIX", false},  // a folder whose name merely starts like one
        {"/home/ana/usr/bin/MFCVANTORIX", false},
        {"/home/ana/../../usr/bin/MFCVANTORIX", true},  // dot-dot resolved before judging
        {"/tmp/../opt/x/MFCVANTORIX", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSystemInstall(c.executable), c.system) << c.executable;
    }
}

// Links are followed: what matters is the folder that really holds the file that would be
// replaced.
class InstallLocationLinks : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("vantorix-install-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "system/bin");
        fs::create_directories(root_ / "home/build");
        std::ofstream(root_ / "system/bin/MFCVANTORIX") << "x";
        std::ofstream(root_ / "home/build/MFCVANTORIX") << "x";
        systemFolders_ = {root_ / "system"};
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    std::vector<fs::path> systemFolders_;
};

TEST_F(InstallLocationLinks, LinkJudgedByItsTarget) {
    // A user's shortcut to the packaged program: still the package manager's file.
    fs::create_symlink(root_ / "system/bin/MFCVANTORIX", root_ / "home/link-to-system");
    EXPECT_TRUE(IsSystemInstall(root_ / "home/link-to-system", systemFolders_));
    // A developer's link from a system folder to a build: the build is the user's own.
    fs::create_symlink(root_ / "home/build/MFCVANTORIX", root_ / "system/bin/dev-link");
    EXPECT_FALSE(IsSystemInstall(root_ / "system/bin/dev-link", systemFolders_));
    EXPECT_FALSE(IsSystemInstall(root_ / "home/build/MFCVANTORIX", systemFolders_));
}

TEST_F(InstallLocationLinks, SystemFolderThatIsItselfALink) {
    // As /bin -> usr/bin on a merged system.
    fs::create_directory_symlink(root_ / "system/bin", root_ / "bin-link");
    const std::vector<fs::path> folders = {root_ / "bin-link"};
    EXPECT_TRUE(IsSystemInstall(root_ / "system/bin/MFCVANTORIX", folders));
    EXPECT_TRUE(IsSystemInstall(root_ / "bin-link/MFCVANTORIX", folders));
}

TEST(InstallLocation, RunningExecutableIsThisProgramsFile) {
    const fs::path self = install_location::RunningExecutable();
    EXPECT_TRUE(self.is_absolute()) << self;
    EXPECT_TRUE(fs::is_regular_file(self)) << self;
    EXPECT_EQ(self.filename(), "test_platform");
}

}  // namespace
