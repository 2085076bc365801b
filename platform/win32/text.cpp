// Text on Windows: the wide command line, and what the ANSI code page of INI files can hold.
#include "platform/text.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/settings_file.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <shellapi.h>

namespace platform {

const char kSeparator = '\\';

std::vector<std::string> CommandLineArguments(int, char**) {
    // main's argv went through the ANSI code page; the wide command line holds every name.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide != nullptr && i < count; ++i)
        arguments.push_back(win32::Narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

bool IniFileCanHold(std::string_view text) {
    const std::wstring wide = win32::Widen(text);
    if (wide.empty())
        return true;
    // No best fit: "É" must not pass for "é", nor an unknown character for "?".
    BOOL used_default = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                           static_cast<int>(wide.size()), nullptr, 0, nullptr, &used_default);
    return length > 0 && !used_default && win32::Narrow(win32::Widen(text)) == text;
}

std::string IniFileBytes(std::string_view text) {
    const std::wstring wide = win32::Widen(text);
    if (wide.empty())
        return {};
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), length,
                            nullptr, nullptr);
    return bytes;
}

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

} // namespace platform
