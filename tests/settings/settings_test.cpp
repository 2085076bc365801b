// Where the settings file lives, the file itself, and the window's created event that loads it.
#include "settings/settings.h"

#include "app/window/main_window.h"
#include "controls/control_properties.h"
#include "controls/headless_toolkit.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/settings_file.h"
#include "sync/file_ops.h"
#include "tests/settings/settings_place_cases.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>

namespace brenvale {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

std::string T(const char* utf8) { return utf8; }

TEST(DirectoryPart, CutsBeforeTheLastRealSeparator) {
    const std::string s(1, platform::kSeparator);
    const std::string ji = T("嘰"); // GBK 87 5C: its trail byte is a backslash
    struct Case {
        std::string path, directory;
    } const cases[] = {
        {"C:" + s + "tools" + s + "brenvale.exe", "C:" + s + "tools"},
        {"D:" + s + "brenvale.exe", "D:"},
        {s + "brenvale", ""},
        {"C:" + s + "tools" + s + ji, "C:" + s + "tools"},
        {"C:" + s + ji + s + "brenvale.exe", "C:" + s + ji},
        {"no separator", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectoryPart(c.path), c.directory) << c.path;
}

TEST(RunDirectory, IsTheExecutablesDirectory) {
    const std::string directory = RunDirectory();
    const std::string module = platform::ModulePath();
    ASSERT_FALSE(directory.empty());
    EXPECT_NE(directory.back(), platform::kSeparator);
    EXPECT_EQ(module.substr(0, directory.size() + 1), directory + platform::kSeparator);
    EXPECT_TRUE(platform::IsListableDirectory(directory));
    EXPECT_EQ(SettingsFilePath(), directory + platform::kSeparator + "Ostrel.ini");
}

// Run by whoever made the table's folders, as root runs the tests on Linux; the same cases for an
// unprivileged user are in settings_place_posix_test.cpp.
TEST(ChooseSettingsPlace, BesideTheProgramOnlyForAPortableCopy) {
    const PlaceTable table;
    for (const PlaceCase& c : table.cases) {
        const SettingsPlace place =
            ChooseSettingsPlace(c.run_directory, table.user_directory, table.system_folders);
        EXPECT_EQ(place.directory, c.beside_for_owner ? c.run_directory : table.user_directory) << c.what;
        EXPECT_EQ(place.in_user_folder, !c.beside_for_owner) << c.what;
    }
    // With no user's folder to go to, the file stays beside the program wherever it lies.
    const std::string installed = table.dir / "programs/app";
    EXPECT_EQ(ChooseSettingsPlace(installed, "", table.system_folders).directory, installed);
}

// The system's own program folders: a program in one of them, or in a folder below, keeps its
// settings in the user's folder, though the user who runs the tests may write there (root on Linux,
// anyone under Wine); letter case counts only where the system counts it.
TEST(ChooseSettingsPlace, AProgramInTheSystemsProgramFoldersUsesTheUsersFolder) {
    const std::vector<std::string> folders = platform::SystemProgramFolders();
    ASSERT_FALSE(folders.empty());
    const auto inside_one = [&](const std::string& path) {
        return std::any_of(folders.begin(), folders.end(),
                           [&](const std::string& f) { return platform::IsAtOrBelow(path, f); });
    };
    // Windows names its program folders in the environment too (a test that they are the system's
    // folders, not fixed names); Linux sets none of these.
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)", "windir"}) {
        const char* value = std::getenv(variable);
        if (value) {
            EXPECT_TRUE(inside_one(value)) << variable << "=" << value;
        }
    }
    const auto upper = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        return text;
    };
    const std::string user_directory = "user-folder";
    for (const std::string& folder : folders) {
        for (const std::string& run : {folder, folder + platform::kSeparator + "bin",
                                       folder + platform::kSeparator + "no such program",
                                       upper(folder) + platform::kSeparator + "bin"}) {
            if (EntryExists(run + platform::kSeparator + "Ostrel.ini")) {
                std::cerr << run << " holds an Ostrel.ini, which makes it a portable copy: not checked\n";
                continue;
            }
            EXPECT_EQ(ChooseSettingsPlace(run, user_directory, folders).directory, user_directory) << run;
        }
    }
}

class LoadSettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        SetRunDirectoryForTesting(dir.path());
        LoadWindow(MainWindowDefinition({}), toolkit);
        toolkit.TypeText(main_window::kRemoteBox, "typed before");
        toolkit.TypeText(main_window::kLocalBox, "typed before");
    }
    void TearDown() override { SetRunDirectoryForTesting(""); }

    void Load() {
        LoadSettings(MainWindowControl(main_window::kRemoteBox), MainWindowControl(main_window::kLocalBox));
    }
    std::string Box(std::uint32_t box) { return GetControlText(MainWindowControl(box), kEditContent); }

    ScratchDir dir;
    const std::string file = dir / "Ostrel.ini";
    HeadlessToolkit toolkit;
};

TEST_F(LoadSettingsTest, AWritableRunDirectoryKeepsTheFile) {
    EXPECT_EQ(SettingsDirectory(), dir.path());
    EXPECT_EQ(SettingsFilePath(), file);
}

// An installed program cannot write beside itself: the file goes to the user's configuration
// folder, which ctest points into the build tree (XDG_CONFIG_HOME, APPDATA; under Wine the profile
// of the build's own Wine prefix), with the same name and bytes, its folder made with the folders
// above it; the next start reads it back.
TEST(UserSettingsFolder, TakesTheFileWhenTheRunDirectoryCannotBeWritten) {
    const std::string user_directory = platform::UserSettingsDirectory();
    const bool in_wine_prefix = std::getenv("WINEPREFIX") && user_directory.rfind("C:\\users\\", 0) == 0;
    ASSERT_TRUE(user_directory.find("settings-test-config") != std::string::npos || in_wine_prefix)
        << user_directory << " is neither the test's folder nor inside the build's Wine prefix";
    // The folder above the settings folder goes after the test; in a Wine prefix only the settings
    // folder itself.
    const std::string test_root = in_wine_prefix ? user_directory : DirectoryPart(user_directory);
    ScratchDir dir;
    const std::string unwritable = dir / "no such folder";
    SetRunDirectoryForTesting(unwritable);
    EXPECT_EQ(SettingsDirectory(), user_directory);
    EXPECT_EQ(SettingsFilePath(), user_directory + platform::kSeparator + "Ostrel.ini");
    std::filesystem::remove_all(testing_support::Fs(test_root));

    HeadlessToolkit toolkit;
    LoadWindow(MainWindowDefinition({}), toolkit);
    const ControlRef remote = MainWindowControl(main_window::kRemoteBox);
    const ControlRef local = MainWindowControl(main_window::kLocalBox);
    LoadSettings(remote, local);
    EXPECT_EQ(ReadFile(SettingsFilePath()), platform::IniFileBytes("[Ostrel]\r\n远程目录=\r\n本地目录=\r\n"));
    EXPECT_FALSE(testing_support::Exists(unwritable)) << "nothing is made where the program runs";
    WriteSetting(LocalDirectoryKey(), T("D:\\数据"));

    SetRunDirectoryForTesting(unwritable); // the next start decides again and reads the same file
    LoadSettings(remote, local);
    EXPECT_EQ(GetControlText(local, kEditContent), T("D:\\数据"));
    SetRunDirectoryForTesting("");
    std::filesystem::remove_all(testing_support::Fs(test_root));
}

TEST_F(LoadSettingsTest, FirstStartCreatesTheFileAndLeavesTheBoxes) {
    Load();
    EXPECT_EQ(ReadFile(file), platform::IniFileBytes("[Ostrel]\r\n远程目录=\r\n本地目录=\r\n"));
    EXPECT_EQ(Box(main_window::kRemoteBox), "typed before");
}

TEST_F(LoadSettingsTest, FillsBothBoxesFromTheFile) {
    const std::string content = platform::IniFileBytes("[Ostrel]\r\n本地目录=  D:\\数据  \r\n");
    WriteFile(file, content);
    Load();
    EXPECT_EQ(Box(main_window::kRemoteBox), "") << "a missing key empties its box";
    EXPECT_EQ(Box(main_window::kLocalBox), T("D:\\数据"));
    EXPECT_EQ(ReadFile(file), content) << "reading changes nothing";
}

TEST_F(LoadSettingsTest, ADirectoryInTheFilesPlaceReadsAsEmpty) {
    testing_support::MakeDirectories(file);
    Load();
    EXPECT_EQ(Box(main_window::kRemoteBox), "");
    EXPECT_EQ(Box(main_window::kLocalBox), "");
    EXPECT_TRUE(platform::IsListableDirectory(file)) << "still a directory; nothing was created";
}

TEST_F(LoadSettingsTest, WritesKeepEmptyValuesAndLongValuesAreCut) {
    WriteSetting(RemoteDirectoryKey(), std::string(12000, 'p'));
    WriteSetting(LocalDirectoryKey(), "");
    EXPECT_EQ(ReadSetting(RemoteDirectoryKey()), std::string(kSettingValueBuffer - 1, 'p'));
    EXPECT_EQ(ReadSetting(LocalDirectoryKey()), "");
    EXPECT_NE(ReadFile(file)->find(platform::IniFileBytes("本地目录=\r\n")), std::string::npos);
}

TEST_F(LoadSettingsTest, PathsThatBeginOrEndWithBlanksOrQuotesReadBackWhole) {
    for (const std::string path : {" mirror", "D:\\Mirror ", "\tboth\t", "\"quoted\"", "\"half", "plain"}) {
        WriteSetting(LocalDirectoryKey(), path);
        Load();
        EXPECT_EQ(Box(main_window::kLocalBox), path);
    }
}

TEST_F(LoadSettingsTest, WhereDeletionsGoIsReadFromItsOwnKeyWithItsExactBytes) {
    const auto read = [&](const std::string& bytes) {
        WriteFile(file, platform::IniFileBytes("[Ostrel]\r\n本地目录=D:\\数据\r\n" + bytes));
        return ReadDeletionSetting();
    };
    struct Case {
        std::string line;
        DeletionMode mode;
        std::string backup;
        std::int32_t keep_days = -1; // the run folders kept for so many days; -1: all
    } const cases[] = {
        {"", DeletionMode::kTrash, ""},
        {"删除方式=\r\n", DeletionMode::kTrash, ""},
        {"删除方式=回收站\r\n", DeletionMode::kTrash, ""},
        {"删除方式=永久删除\r\n", DeletionMode::kPermanent, ""},
        {"删除方式=E:\\旧文件\r\n", DeletionMode::kBackup, T("E:\\旧文件")},
        {"删除方式=\" 备份 \"\r\n", DeletionMode::kBackup, T(" 备份 ")},
        {"删除方式=回收站 2\r\n", DeletionMode::kBackup, T("回收站 2")},
        {"删除方式=E:\\旧文件\r\n备份保留天数=30\r\n", DeletionMode::kBackup, T("E:\\旧文件"), 30},
        {"删除方式=E:\\旧文件\r\n备份保留天数=0\r\n", DeletionMode::kBackup, T("E:\\旧文件"), 0},
        {"删除方式=E:\\旧文件\r\n备份保留天数=99999999999\r\n", DeletionMode::kBackup, T("E:\\旧文件"),
         kMostBackupKeepDays},
        {"删除方式=E:\\旧文件\r\n备份保留天数=一个月\r\n", DeletionMode::kBackup, T("E:\\旧文件"), -1},
        {"删除方式=E:\\旧文件\r\n备份保留天数=-7\r\n", DeletionMode::kBackup, T("E:\\旧文件"), -1},
        {"删除方式=E:\\旧文件\r\n备份保留天数=\r\n", DeletionMode::kBackup, T("E:\\旧文件"), -1},
    };
    for (const Case& c : cases) {
        const DeletionSetting setting = read(T(c.line.c_str()));
        EXPECT_EQ(setting.mode, c.mode) << c.line;
        EXPECT_EQ(setting.backup_directory, c.backup) << c.line;
        EXPECT_EQ(setting.backup_keep_days, c.keep_days) << c.line;
    }
    // The program itself never writes the key: loading leaves a file without it as it is.
    const std::string without = platform::IniFileBytes("[Ostrel]\r\n远程目录=a\r\n本地目录=b\r\n");
    WriteFile(file, without);
    Load();
    EXPECT_EQ(ReadFile(file), without);
    // A value the user writes reads back whole.
    WriteSetting(DeletionKey(), T(" D:\\备份 "));
    EXPECT_EQ(ReadDeletionSetting().backup_directory, T(" D:\\备份 "));
}

} // namespace
} // namespace brenvale
