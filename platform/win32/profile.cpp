// INI files, the module path and the current directory on Windows. An INI file keeps the system's
// ANSI code page: the wide profile functions convert at the file.
#include "platform/platform.h"
#include "platform/win32/wide.h"

#include <windows.h>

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

} // namespace platform
