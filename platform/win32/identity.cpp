// Folder identity and the run lock on Windows: the volume serial number and file index of an open
// handle, and a named mutex made from them.
#include "platform/platform.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace platform {

ReadStatus ReadIdentity(const std::string& path, EntryIdentity& identity) {
    // No access asked: the attributes and the index come with any handle, even of a folder.
    const HANDLE handle = CreateFileW(win32::FileSystemPath(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY
                   ? ReadStatus::kMissing
                   : ReadStatus::kFailed;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool read = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    if (!read)
        return ReadStatus::kFailed;
    identity.volume = information.dwVolumeSerialNumber;
    identity.file =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    identity.folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return ReadStatus::kRead;
}

bool MountsJoinTrees(const std::string&, const std::string&) { return false; }

struct FolderLock::Handle {
    HANDLE mutex = nullptr;
    ~Handle() {
        if (mutex != nullptr) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }
};

FolderLock::FolderLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FolderLock::~FolderLock() = default;

std::unique_ptr<FolderLock> FolderLock::Take(const std::string& folder, Result& result) {
    EntryIdentity identity;
    if (ReadIdentity(folder, identity) != ReadStatus::kRead || !identity.folder) {
        result = Result::kUnavailable;
        return nullptr;
    }
    wchar_t name[64];
    wsprintfW(name, L"Local\\Brenvale-%08lx-%08lx%08lx", static_cast<unsigned long>(identity.volume),
              static_cast<unsigned long>(identity.file >> 32), static_cast<unsigned long>(identity.file));
    auto handle = std::make_unique<Handle>();
    handle->mutex = CreateMutexW(nullptr, FALSE, name);
    if (handle->mutex == nullptr) {
        result = Result::kUnavailable;
        return nullptr;
    }
    // A mutex whose holder ended without giving it back is abandoned: this wait then owns it.
    const DWORD wait = WaitForSingleObject(handle->mutex, 0);
    if (wait == WAIT_TIMEOUT) {
        CloseHandle(handle->mutex);
        handle->mutex = nullptr;
        result = Result::kHeld;
        return nullptr;
    }
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
        CloseHandle(handle->mutex);
        handle->mutex = nullptr;
        result = Result::kUnavailable;
        return nullptr;
    }
    result = Result::kTaken;
    return std::unique_ptr<FolderLock>(new FolderLock(std::move(handle)));
}

} // namespace platform
