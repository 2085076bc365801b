// The Recycle Bin through the shell: which drives have one, the paths the shell is given, and
// entries put there from a held folder. Under Wine the Recycle Bin is the freedesktop trash of
// XDG_DATA_HOME (cmake/run-under-wine.sh keeps it inside the build's Wine prefix), where the tests
// also look for what went there.
#include "platform/entries.h"
#include "platform/errors.h"
#include "platform/held_folder.h"
#include "platform/paths.h"
#include "platform/test_seams.h"
#include "platform/trash.h"
#include "platform/win32/trash.h"
#include "platform/win32/wide.h"

#include "tests/support/hold.h"
#include "tests/support/scratch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing_support::MakeDirectories;
using testing_support::Names;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

using testing_support::Hold;

// The folder Wine keeps its Recycle Bin in ($XDG_DATA_HOME/Trash) as a Windows path; empty when
// the test does not run under Wine.
std::string WineTrashFolder() {
    using DosFileName = WCHAR*(CDECL*)(const char*);
    const auto dos_file_name = reinterpret_cast<DosFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    char unix_path[4096];
    const DWORD length = GetEnvironmentVariableA("XDG_DATA_HOME", unix_path, sizeof unix_path);
    if (dos_file_name == nullptr || length == 0 || length >= sizeof unix_path)
        return {};
    WCHAR* dos = dos_file_name((std::string(unix_path) + "/Trash").c_str());
    if (dos == nullptr)
        return {};
    const std::string path = platform::win32::Narrow(dos);
    HeapFree(GetProcessHeap(), 0, dos);
    return path;
}

// What the freedesktop trash holds for an entry that came from folder_path\name: its name in
// files\, found by the record in info\ whose Path ends with the folder's last name and the entry's.
std::optional<std::string> TrashedName(const std::string& trash, const std::string& folder_path,
                                       const std::string& name) {
    // The record's path is escaped as a URL is; the test's names need it only for spaces.
    std::string ending = "/" + folder_path.substr(platform::FindLastSeparator(folder_path) + 1) + "/" + name;
    for (std::size_t at = 0; (at = ending.find(' ', at)) != std::string::npos;)
        ending.replace(at, 1, "%20");
    for (const std::string& record : Names(trash + "\\info")) {
        const std::optional<std::string> text = ReadFile(trash + "\\info\\" + record);
        const std::size_t at = text ? text->find("Path=") : std::string::npos;
        if (at == std::string::npos || !record.ends_with(".trashinfo"))
            continue;
        const std::string path = text->substr(at + 5, text->find('\n', at) - at - 5);
        if (path.ends_with(ending))
            return record.substr(0, record.size() - 10);
    }
    return std::nullopt;
}

// Removes what a test put into Wine's trash, so that runs do not pile up there.
void ForgetTrashed(const std::string& trash, const std::string& trashed) {
    std::error_code ignored;
    std::filesystem::remove_all(testing_support::Fs(trash + "\\files\\" + trashed), ignored);
    std::filesystem::remove(testing_support::Fs(trash + "\\info\\" + trashed + ".trashinfo"), ignored);
}

std::int64_t ItemsInRecycleBin(const std::string& folder) {
    SHQUERYRBINFO info{};
    info.cbSize = sizeof info;
    const std::wstring root = platform::win32::Widen(folder.substr(0, 3)); // "C:\"
    return SUCCEEDED(SHQueryRecycleBinW(root.c_str(), &info)) ? info.i64NumItems : -1;
}

// The test seam refusing every move, noting the paths it was asked with.
bool RefuseMoves(platform::FileOperation operation, const std::string& path, void* asked) {
    if (operation != platform::FileOperation::kMoveEntry)
        return false;
    static_cast<std::vector<std::string>*>(asked)->push_back(path);
    return true;
}

TEST(RecycleBin, OnlyAFixedDriveHasOne) {
    const struct Case {
        UINT type;
        bool has_one;
    } cases[] = {
        {DRIVE_FIXED, true},    {DRIVE_REMOTE, false},  {DRIVE_REMOVABLE, false},   {DRIVE_CDROM, false},
        {DRIVE_RAMDISK, false}, {DRIVE_UNKNOWN, false}, {DRIVE_NO_ROOT_DIR, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::win32::DriveHasRecycleBin(c.type), c.has_one) << "drive type " << c.type;
}

TEST(RecycleBin, TheShellIsGivenOnlyPathsItReadsAsThemselves) {
    const struct Case {
        const wchar_t* path;
        const wchar_t* shell_path; // without \\?\ (or \\?\UNC\)
        bool reaches_it;
    } cases[] = {
        {L"\\\\?\\C:\\data\\file.txt", L"C:\\data\\file.txt", true},
        {L"\\\\?\\C:\\file", L"C:\\file", true},
        {L"\\\\?\\UNC\\server\\share\\data\\file", L"\\\\server\\share\\data\\file", true},
        {L"C:\\data\\.hidden", L"C:\\data\\.hidden", true},
        {L"C:\\data\\a..b", L"C:\\data\\a..b", true},
        {L"C:\\data\\ leading space", L"C:\\data\\ leading space", true},
        {L"C:\\data\\console", L"C:\\data\\console", true},
        {L"C:\\data\\COM10", L"C:\\data\\COM10", true},
        {L"C:\\data\\trailing dot.", L"C:\\data\\trailing dot.", false},
        {L"C:\\data\\trailing space ", L"C:\\data\\trailing space ", false},
        {L"C:\\folder.\\file", L"C:\\folder.\\file", false},
        {L"C:\\data\\CON", L"C:\\data\\CON", false},
        {L"C:\\data\\aux.c", L"C:\\data\\aux.c", false},
        {L"C:\\data\\nul .txt", L"C:\\data\\nul .txt", false},
        {L"C:\\data\\com1.log", L"C:\\data\\com1.log", false},
        {L"C:\\data\\LPT\u00B9", L"C:\\data\\LPT\u00B9", false},
        {L"C:\\prn\\file", L"C:\\prn\\file", false},
        {L"C:\\data\\a*", L"C:\\data\\a*", false},
        {L"C:\\data\\a?b", L"C:\\data\\a?b", false},
        {L"\\\\?\\UNC\\server\\share\\nul", L"\\\\server\\share\\nul", false},
        {L"\\\\?\\UNC\\server", L"\\\\server", false},
        {L"data\\file", L"data\\file", false},
    };
    for (const Case& c : cases) {
        const std::string what = platform::win32::Narrow(c.path);
        const std::wstring shell_path = platform::win32::ShellPath(c.path);
        EXPECT_EQ(shell_path, c.shell_path) << what;
        EXPECT_EQ(platform::win32::ShellReachesPath(shell_path), c.reaches_it) << what;
    }
}

TEST(RecycleBin, IsThereForAFolderOnAFixedDrive) {
    ScratchDir local;
    const auto folder = Hold(local.path());
    ASSERT_TRUE(folder);
    std::string reason = "stale";
    const std::unique_ptr<platform::Trash> trash = platform::Trash::For(*folder, reason);
    ASSERT_TRUE(trash) << reason;
    EXPECT_FALSE(trash->Location()) << "the Recycle Bin is no folder a local tree holds";
}

TEST(RecycleBin, TakesAFileAndAFolderWithWhatItHolds) {
    ScratchDir local;
    MakeDirectories(local / "trashed folder/inner");
    WriteFile(local / "trashed file", "file data");
    WriteFile(local / "trashed folder/inner/deep", "deep data");
    WriteFile(local / "kept", "kept data");
    const auto folder = Hold(local.path());
    ASSERT_TRUE(folder);
    std::string reason;
    const std::unique_ptr<platform::Trash> trash = platform::Trash::For(*folder, reason);
    ASSERT_TRUE(trash) << reason;
    const std::int64_t items_before = ItemsInRecycleBin(local.path());

    const struct Case {
        const char* name;
        const char* file;
        const char* data;
    } cases[] = {
        {"trashed file", "", "file data"},
        {"trashed folder", "\\inner\\deep", "deep data"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(trash->Put(*folder, c.name, local / c.name))
            << c.name << ": " << platform::LastErrorText();
    EXPECT_THAT(Names(local.path()), ElementsAre("kept"));
    EXPECT_EQ(ReadFile(local / "kept"), "kept data");
    EXPECT_GE(ItemsInRecycleBin(local.path()), items_before + 2) << "the Recycle Bin counts them";

    // Wine's Recycle Bin is a freedesktop trash: each entry is in its files\ folder, as it was.
    const std::string wine_trash = WineTrashFolder();
    if (wine_trash.empty())
        return; // Windows: the Recycle Bin's own folders are the shell's business
    for (const Case& c : cases) {
        const std::optional<std::string> trashed = TrashedName(wine_trash, local.path(), c.name);
        ASSERT_TRUE(trashed) << c.name << ": no record in " << wine_trash;
        EXPECT_EQ(ReadFile(wine_trash + "\\files\\" + *trashed + c.file), c.data) << c.name;
        ForgetTrashed(wine_trash, *trashed);
    }
}

// The path a handle has now, as GetFinalPathNameByHandleW gives it.
std::wstring FinalPath(HANDLE handle) {
    std::wstring buffer(32768, L'\0');
    buffer.resize(
        GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS));
    return buffer;
}

TEST(RecycleBin, TakesAnEntryOfTheFolderHeldAfterTheFolderIsRenamed) {
    ScratchDir local;
    MakeDirectories(local / "before");
    WriteFile(local / "before/file", "held folder's");
    const auto folder = Hold(local / "before");
    ASSERT_TRUE(folder);
    std::string reason;
    const std::unique_ptr<platform::Trash> trash = platform::Trash::For(*folder, reason);
    ASSERT_TRUE(trash) << reason;
    // A handle of the test's own, to learn whether the system's paths of handles follow a rename.
    const HANDLE probe = CreateFileW(platform::win32::FileSystemPath(local / "before").c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(probe, INVALID_HANDLE_VALUE) << GetLastError();
    // The folder held moves away and another takes its name, with an entry of the same name.
    ASSERT_TRUE(MoveFileW(platform::win32::FileSystemPath(local / "before").c_str(),
                          platform::win32::FileSystemPath(local / "after").c_str()))
        << GetLastError();
    MakeDirectories(local / "before");
    WriteFile(local / "before/file", "another folder's");
    const bool paths_follow = FinalPath(probe).ends_with(L"\\after");
    CloseHandle(probe);

    const bool put = trash->Put(*folder, "file", local / "before/file");
    const std::string error = platform::LastErrorText();
    EXPECT_EQ(ReadFile(local / "before/file"), "another folder's") << "never the other folder's entry";
    if (!paths_follow) {
        // Wine gives a handle the path it was opened by: the entry stays where it is.
        EXPECT_FALSE(put);
        EXPECT_THAT(Names(local / "after"), ElementsAre("file"));
        GTEST_SKIP() << "this system's path of a handle does not follow a rename (Wine): the entry is "
                        "refused, not taken";
    }
    EXPECT_TRUE(put) << error;
    EXPECT_THAT(Names(local / "after"), testing::IsEmpty());
    if (const std::string wine_trash = WineTrashFolder(); !wine_trash.empty())
        if (const std::optional<std::string> trashed = TrashedName(wine_trash, local / "after", "file"))
            ForgetTrashed(wine_trash, *trashed);
}

TEST(RecycleBin, LeavesAnEntryItCannotTake) {
    ScratchDir local;
    // Nested so that the entry's path is longer than the shell takes (MAX_PATH).
    const std::string level(60, 'x');
    const std::string deep = local / (level + "/" + level + "/" + level + "/" + level);
    MakeDirectories(deep);
    WriteFile(deep + "\\too deep", "deep data");
    WriteFile(local / "file", "file data");
    const auto folder = Hold(local.path());
    const auto deep_folder = Hold(deep);
    ASSERT_TRUE(folder && deep_folder);
    // Names the shell would read as other entries; made where the system lets them be made.
    const bool odd_names = folder->CreateFolder("trailing dot.") && folder->CreateFolder("CON");
    std::string reason;
    const std::unique_ptr<platform::Trash> trash = platform::Trash::For(*folder, reason);
    ASSERT_TRUE(trash) << reason;
    // Wine 8 gives no handle a path longer than MAX_PATH, and says so with ERROR_MORE_DATA.
    const HANDLE deep_handle = CreateFileW(platform::win32::FileSystemPath(deep).c_str(), 0,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(deep_handle, INVALID_HANDLE_VALUE) << GetLastError();
    const DWORD too_long = FinalPath(deep_handle).empty() ? ERROR_MORE_DATA : ERROR_FILENAME_EXCED_RANGE;
    CloseHandle(deep_handle);

    const struct Case {
        const char* what;
        const platform::HeldFolder* folder;
        const char* name;
        bool seam_refuses;
        DWORD error;
    } cases[] = {
        {"a path too long for the shell", deep_folder.get(), "too deep", false, too_long},
        {"a name not there", folder.get(), "missing", false, ERROR_FILE_NOT_FOUND},
        {"an entry the seam refuses", folder.get(), "file", true, ERROR_ACCESS_DENIED},
        {"a name the shell would trim", folder.get(), "trailing dot.", false, ERROR_INVALID_NAME},
        {"a device's name", folder.get(), "CON", false, ERROR_INVALID_NAME},
    };
    const std::vector<std::string> before = Names(local.path());
    for (const Case& c : cases) {
        if (!odd_names && c.error == ERROR_INVALID_NAME) {
            ADD_FAILURE() << c.what << ": the test could not make the entry";
            continue;
        }
        std::vector<std::string> asked;
        if (c.seam_refuses)
            platform::SetFileOperationHook(RefuseMoves, &asked);
        const bool put = trash->Put(*c.folder, c.name, c.folder->ChildPath(c.name));
        const std::uint32_t error = platform::LastErrorCode();
        platform::SetFileOperationHook(nullptr, nullptr);
        EXPECT_FALSE(put) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        if (c.seam_refuses) {
            EXPECT_THAT(asked, ElementsAre(local / "file")) << c.what << ": asked with the entry's path";
        }
    }
    EXPECT_EQ(Names(local.path()), before);
    EXPECT_EQ(ReadFile(local / "file"), "file data");
    platform::FoundEntry entry;
    EXPECT_TRUE(deep_folder->LookUp("too deep", entry)) << platform::LastErrorText();
}

} // namespace
