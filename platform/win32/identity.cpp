// Folder identity and the run lock on Windows: the volume serial number and file index of an open
// handle, and a named mutex made from those of the folder held.
#include "platform/identity.h"
#include "platform/entries.h"
#include "platform/held_folder.h"
#include "platform/last_error.h"
#include "platform/test_seams.h"
#include "platform/win32/held_folder.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <sddl.h>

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
    const ReadStatus read = win32::IdentityOfHandle(handle, identity);
    CloseHandle(handle);
    return read;
}

ReadStatus win32::IdentityOfHandle(HANDLE handle, EntryIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information))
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

namespace {

// Any user may open the mutex to wait on and release it, so that runs of different users (or of a
// service) on one folder see each other.
HANDLE CreateLockMutex(const wchar_t* name) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;WD)", SDDL_REVISION_1, &descriptor, nullptr))
        attributes.lpSecurityDescriptor = descriptor;
    // Only the rights a lock needs: asking for all would fail on another user's mutex.
    const HANDLE mutex = CreateMutexExW(&attributes, name, 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
    const KeepLastError keep;
    LocalFree(descriptor);
    return mutex;
}

} // namespace

std::unique_ptr<FolderLock> FolderLock::Take(const HeldFolder& folder, Result& result) {
    // The identity of the folder held, not of whatever its path names now.
    EntryIdentity identity;
    if (HookRefuses(FileOperation::kLockFolder, folder.Path()) ||
        folder.Identity(identity) != ReadStatus::kRead) {
        result = Result::kUnavailable;
        return nullptr;
    }
    wchar_t name[64];
    const auto make_name = [&](const wchar_t* space) {
        wsprintfW(name, L"%ls\\Brenvale-%08lx-%08lx%08lx", space, static_cast<unsigned long>(identity.volume),
                  static_cast<unsigned long>(identity.file >> 32), static_cast<unsigned long>(identity.file));
    };
    make_name(L"Global");
    auto handle = std::make_unique<Handle>();
    handle->mutex = CreateLockMutex(name);
    // A process the system keeps out of the global namespace (a sandbox) locks within its session.
    if (handle->mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
        make_name(L"Local");
        handle->mutex = CreateLockMutex(name);
    }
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
        const KeepLastError keep;
        CloseHandle(handle->mutex);
        handle->mutex = nullptr;
        result = Result::kUnavailable;
        return nullptr;
    }
    result = Result::kTaken;
    return std::unique_ptr<FolderLock>(new FolderLock(std::move(handle)));
}

} // namespace platform
