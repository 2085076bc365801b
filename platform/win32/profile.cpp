// INI files, the module path, the current directory and where settings may be kept on Windows.
// An INI file keeps the system's ANSI code page: the wide profile functions convert at the file.
#include "platform/process.h"
#include "platform/settings_file.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace platform {

using win32::Narrow;
using win32::Widen;

std::string ReadIniValue(const std::string& section, const std::string& key, const std::string& file,
                         std::size_t buffer_size) {
    if (buffer_size == 0)
        return {};
    std::vector<wchar_t> buffer(buffer_size, L'\0');
    const DWORD length =
        GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), L"", buffer.data(),
                                 static_cast<DWORD>(buffer.size()), Widen(file).c_str());
    return Narrow(std::wstring_view(buffer.data(), length));
}

bool WriteIniValue(const std::string& section, const std::string& key, const std::string& value,
                   const std::string& file) {
    return WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(value).c_str(),
                                      Widen(file).c_str()) != FALSE;
}

std::string ModulePath() {
    // Longer than MAX_PATH where long paths are enabled: grow until the whole path fits.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            return Narrow(std::wstring_view(path.data(), length));
        path.resize(path.size() * 2);
    }
}

bool SetCurrentDir(const std::string& directory) {
    return SetCurrentDirectoryW(Widen(directory).c_str()) != FALSE;
}

bool CanCreateFilesIn(const std::string& directory) {
    if (directory.empty())
        return false;
    // The access rules of a folder are only told by trying: a file of a name no other run uses,
    // which the system deletes when it is closed.
    const std::string probe = directory + "\\.brenvale-write-test-" + std::to_string(GetCurrentProcessId()) +
                              "-" + std::to_string(GetTickCount64());
    const HANDLE file =
        CreateFileW(win32::FileSystemPath(probe).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

namespace {

// A known folder's path; empty when the system names none (FOLDERID_ProgramFilesX86 on a system
// without 32-bit support, for one).
std::string KnownFolder(const KNOWNFOLDERID& id) {
    PWSTR folder = nullptr;
    std::string path;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &folder)) && folder)
        path = Narrow(folder);
    CoTaskMemFree(folder);
    return path;
}

std::string EnvironmentValue(const wchar_t* name) {
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed <= 1)
        return {};
    std::vector<wchar_t> value(needed);
    const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
    return length > 0 && length < needed ? Narrow(std::wstring_view(value.data(), length)) : std::string();
}

} // namespace

std::string UserSettingsDirectory() {
    // %APPDATA% names the roaming folder in every session; where it is set otherwise (a test, a
    // launcher that moves a program's data), that is the folder meant.
    std::string base = EnvironmentValue(L"APPDATA");
    if (base.empty())
        base = KnownFolder(FOLDERID_RoamingAppData);
    while (base.size() > 3 && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    return base.empty() ? std::string() : base + "\\Brenvale";
}

std::vector<std::string> SystemProgramFolders() {
    std::vector<std::string> folders;
    for (const KNOWNFOLDERID* id : {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_Windows})
        if (std::string folder = KnownFolder(*id); !folder.empty())
            folders.push_back(std::move(folder));
    return folders;
}

} // namespace platform
