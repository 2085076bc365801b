// Log files on Windows: a handle with append access only, so that each write lands whole at the
// end of the file.
#include "platform/append_file.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace platform {

std::unique_ptr<AppendFile> AppendFile::Open(const std::string& path) { return OpenFor(path, false); }

std::unique_ptr<AppendFile> AppendFile::CreateNew(const std::string& path) { return OpenFor(path, true); }

// only_new chooses CREATE_NEW, which fails when the file exists, over OPEN_ALWAYS, which opens it
// or makes it; the handle lets other writers share the file, and each write of theirs also lands
// at its end.
std::unique_ptr<AppendFile> AppendFile::OpenFor(const std::string& path, bool only_new) {
    const HANDLE handle = CreateFileW(win32::FileSystemPath(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      only_new ? CREATE_NEW : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::unique_ptr<AppendFile>(new AppendFile(reinterpret_cast<std::intptr_t>(handle)));
}

AppendFile::~AppendFile() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

bool AppendFile::Write(std::string_view text) {
    const HANDLE handle = reinterpret_cast<HANDLE>(handle_);
    while (!text.empty()) {
        DWORD written = 0;
        // WriteFile takes a DWORD length, so a longer text goes in pieces of at most 1 GiB: 3 GiB
        // takes three writes.
        const DWORD chunk = text.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(text.size());
        // A write that moves no bytes counts as a failure, so the loop cannot spin forever.
        if (!WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0)
            return false;
        // After a short write, the rest is written on the next pass.
        text.remove_prefix(written);
    }
    return true;
}

} // namespace platform
