// Small text files on Windows.
#include "platform/text_file.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace platform {

// Clears text only once the file opens; on a failed read it keeps the bytes read so far, with the
// cause left as the last error.
bool ReadTextFile(const std::string& path, std::string& text, std::size_t limit) {
    const HANDLE handle = CreateFileW(win32::FileSystemPath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    text.clear();
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        DWORD error = ERROR_SUCCESS;
        // The limit is checked before appending: with limit 100, 80 bytes held and 30 more read,
        // it fails even if the file ends there.
        if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr))
            error = GetLastError();
        else if (text.size() + got > limit)
            error = ERROR_FILE_TOO_LARGE;
        // A read of zero bytes without error is the end of the file; the error is set after
        // CloseHandle so the close cannot overwrite it.
        if (error != ERROR_SUCCESS || got == 0) {
            CloseHandle(handle);
            SetLastError(error);
            return error == ERROR_SUCCESS;
        }
        text.append(buffer, got);
    }
}

} // namespace platform
