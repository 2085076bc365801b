// Directory search, tree reading and file-system changes on Windows: thin calls to the wide Win32
// functions, every path in its \\?\ form so that no length limits it; a tree is read through
// folder handles, each entry relative to its folder's.
#include "platform/file_system.h"
#include "platform/entries.h"
#include "platform/last_error.h"
#include "platform/paths.h"
#include "platform/test_seams.h"
#include "platform/tree_reading.h"
#include "platform/win32/held_folder.h"
#include "platform/win32/nt_files.h"
#include "platform/win32/reparse.h"
#include "platform/win32/wide.h"

#include <mutex>
#include <vector>

#include <windows.h>

namespace platform {
namespace {

std::int64_t Size(DWORD high, DWORD low) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

using win32::FileSystemPath;

// The reparse tag of the entry a path names, the link itself; kTagNotKnown when it cannot be read.
DWORD TagAt(const std::wstring& path) {
    const KeepLastError keep;
    const HANDLE entry = CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD attributes = 0, tag = win32::kTagNotKnown;
    if (entry != INVALID_HANDLE_VALUE) {
        win32::QueryAttributeTag(entry, attributes, tag);
        CloseHandle(entry);
    }
    return tag;
}

// The entry's kind and flags as the program reports them, the tag read from path where the caller
// has none.
void Describe(DWORD attributes, DWORD tag, const std::wstring& path, FoundEntry& entry) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && tag == win32::kTagNotKnown)
        tag = TagAt(path);
    win32::DescribeEntry(attributes, tag, entry);
}

std::string ChildPath(const std::string& directory, const std::string& name) {
    if (directory.empty() || FindLastSeparator(directory) == directory.size() - 1)
        return directory + name;
    return directory + '\\' + name;
}

// The search that lists every entry of a directory: the wildcard is the last name alone, so no
// name inside the directory's path is taken as a pattern.
std::wstring ListingPattern(const std::string& directory) {
    std::wstring pattern = FileSystemPath(directory.empty() ? "." : directory);
    if (pattern.empty() || pattern.back() != L'\\')
        pattern += L'\\';
    return pattern + L'*';
}

bool IsMissingError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

} // namespace

struct DirectorySearch::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring directory; // with a separator at its end
};

namespace {

// A search gives the tag of a reparse point with its attributes.
FoundEntry MakeEntry(const WIN32_FIND_DATAW& data, const std::wstring& directory) {
    FoundEntry entry;
    entry.name = win32::Narrow(data.cFileName);
    Describe(data.dwFileAttributes, data.dwReserved0, directory + data.cFileName, entry);
    entry.size = Size(data.nFileSizeHigh, data.nFileSizeLow);
    entry.modified = win32::UnixNanoseconds(data.ftLastWriteTime);
    return entry;
}

} // namespace

DirectorySearch::DirectorySearch() = default;
DirectorySearch::~DirectorySearch() { Close(); }

bool DirectorySearch::Start(const std::string& directory, FoundEntry& first) {
    Close();
    if (HookRefuses(FileOperation::kListDirectory, directory))
        return false;
    WIN32_FIND_DATAW data;
    std::wstring pattern = ListingPattern(directory);
    const HANDLE handle = FindFirstFileW(pattern.c_str(), &data);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    state_ = std::make_unique<State>();
    state_->handle = handle;
    pattern.pop_back(); // the directory, its separator kept
    state_->directory = std::move(pattern);
    first = MakeEntry(data, state_->directory);
    return true;
}

bool DirectorySearch::Next(FoundEntry& next) {
    if (!state_)
        return false;
    WIN32_FIND_DATAW data;
    if (!FindNextFileW(state_->handle, &data))
        return false;
    next = MakeEntry(data, state_->directory);
    return true;
}

void DirectorySearch::Close() {
    if (state_)
        FindClose(state_->handle);
    state_.reset();
}

bool DirectorySearch::IsOpen() const { return state_ != nullptr; }

bool LookUpEntry(const std::string& path, FoundEntry& entry) {
    // As a search would, find nothing for a path that ends with a separator.
    if (path.empty() || FindLastSeparator(path) == path.size() - 1) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    const std::wstring wide = FileSystemPath(path);
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
        return false;
    const std::size_t separator = FindLastSeparator(path);
    entry.name = separator == std::string::npos ? path : path.substr(separator + 1);
    Describe(data.dwFileAttributes, win32::kTagNotKnown, wide, entry);
    entry.size = Size(data.nFileSizeHigh, data.nFileSizeLow);
    entry.modified = win32::UnixNanoseconds(data.ftLastWriteTime);
    entry.complete = true;
    return true;
}

// A real folder handle: every read is relative to it, so a share that drops gives a network error,
// never "path not found" for a path looked up again.
OpenDirectory::Handle::~Handle() {
    if (folder != INVALID_HANDLE_VALUE) {
        const KeepLastError keep;
        CloseHandle(folder);
    }
}

namespace {

constexpr ACCESS_MASK kListAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// Whether an opened folder is one and no link (a link opened as itself is a folder too); when not,
// it is closed, the reason the last error.
bool IsPlainFolder(HANDLE folder, ReadStatus& status) {
    DWORD attributes = 0, tag = 0;
    status = ReadStatus::kFailed;
    if (win32::QueryAttributeTag(folder, attributes, tag)) {
        if (win32::IsLink(attributes, tag))
            SetLastError(ERROR_CANT_ACCESS_FILE);
        else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            SetLastError(ERROR_DIRECTORY);
        else
            status = ReadStatus::kRead;
    }
    if (status == ReadStatus::kRead)
        return true;
    const KeepLastError keep;
    CloseHandle(folder);
    return false;
}

// An entry of the folder opened as itself for its attributes; INVALID_HANDLE_VALUE with status set.
HANDLE OpenEntry(HANDLE folder, const std::string& name, ReadStatus& status) {
    std::wstring wide;
    status = ReadStatus::kFailed;
    if (!win32::EntryName(name, wide))
        return INVALID_HANDLE_VALUE;
    const HANDLE entry = win32::OpenRelative(folder, wide, FILE_READ_ATTRIBUTES, FILE_OPEN, 0);
    if (entry == INVALID_HANDLE_VALUE) {
        if (win32::IsNameNotFound(GetLastError()))
            status = ReadStatus::kMissing;
        return entry;
    }
    status = ReadStatus::kRead;
    return entry;
}

void CloseKeepingError(HANDLE handle) {
    const KeepLastError keep;
    CloseHandle(handle);
}

} // namespace

OpenDirectory::OpenDirectory(std::string path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

OpenDirectory::~OpenDirectory() = default;

std::string OpenDirectory::ChildPath(const std::string& name) const {
    return platform::ChildPath(path_, name);
}

std::unique_ptr<OpenDirectory> OpenDirectory::Open(const std::string& path, ReadStatus& status) {
    const HANDLE folder = CreateFileW(FileSystemPath(path.empty() ? "." : path).c_str(), kListAccess,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        status = IsMissingError(GetLastError()) ? ReadStatus::kMissing : ReadStatus::kFailed;
        return nullptr;
    }
    if (!IsPlainFolder(folder, status))
        return nullptr;
    auto handle = std::make_unique<Handle>();
    handle->folder = folder;
    return std::unique_ptr<OpenDirectory>(new OpenDirectory(path, std::move(handle)));
}

std::unique_ptr<OpenDirectory> OpenDirectory::OpenChild(const std::string& name, ReadStatus& status) const {
    std::wstring wide;
    status = ReadStatus::kFailed;
    if (!win32::EntryName(name, wide))
        return nullptr;
    const HANDLE folder = win32::OpenRelative(handle_->folder, wide, kListAccess, FILE_OPEN,
                                              FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT);
    if (folder == INVALID_HANDLE_VALUE) {
        if (win32::IsNameNotFound(GetLastError()))
            status = ReadStatus::kMissing;
        return nullptr;
    }
    if (!IsPlainFolder(folder, status))
        return nullptr;
    auto handle = std::make_unique<Handle>();
    handle->folder = folder;
    return std::unique_ptr<OpenDirectory>(new OpenDirectory(ChildPath(name), std::move(handle)));
}

ReadStatus OpenDirectory::ReadEntries(std::vector<FoundEntry>& entries) const {
    if (HookRefuses(FileOperation::kListDirectory, path_))
        return ReadStatus::kFailed;
    const std::lock_guard lock(handle_->listing);
    return win32::ListFolder(handle_->folder, entries) ? ReadStatus::kRead : ReadStatus::kFailed;
}

ReadStatus OpenDirectory::StillLists(const std::string& name) const {
    std::vector<FoundEntry> entries;
    if (ReadEntries(entries) != ReadStatus::kRead)
        return ReadStatus::kFailed;
    for (const FoundEntry& entry : entries)
        if (SameEntryName(entry.name, name))
            return ReadStatus::kRead;
    return ReadStatus::kMissing;
}

ReadStatus OpenDirectory::ReadDetails(FoundEntry& entry) const {
    if (HookRefuses(FileOperation::kReadDetails, ChildPath(entry.name)))
        return ReadStatus::kFailed;
    ReadStatus status;
    const HANDLE found = OpenEntry(handle_->folder, entry.name, status);
    if (found == INVALID_HANDLE_VALUE)
        return status;
    const bool read = win32::QueryEntry(found, entry);
    CloseKeepingError(found);
    return read ? ReadStatus::kRead : ReadStatus::kFailed;
}

ReadStatus OpenDirectory::ReadLinkTarget(const std::string& name, LinkTarget& target) const {
    if (HookRefuses(FileOperation::kReadDetails, ChildPath(name)))
        return ReadStatus::kFailed;
    return win32::ReadLinkTargetIn(handle_->folder, name, target);
}

bool CreateOneDirectory(const std::string& path) {
    return !HookRefuses(FileOperation::kCreateDirectory, path) &&
           CreateDirectoryW(FileSystemPath(path).c_str(), nullptr) != FALSE;
}

bool DeleteOneFile(const std::string& path) {
    return !HookRefuses(FileOperation::kDeleteFile, path) &&
           DeleteFileW(FileSystemPath(path).c_str()) != FALSE;
}

bool RemoveEmptyDirectory(const std::string& path) {
    return !HookRefuses(FileOperation::kRemoveDirectory, path) &&
           RemoveDirectoryW(FileSystemPath(path).c_str()) != FALSE;
}

} // namespace platform
