// Folders held open on Windows: a handle of the folder, and every entry reached from it by its own
// name (NtCreateFile relative to the handle), never following a link.
#include "platform/win32/held_folder.h"
#include "platform/entries.h"
#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/last_error.h"
#include "platform/test_seams.h"
#include "platform/tree_reading.h"
#include "platform/win32/nt_files.h"
#include "platform/win32/reparse.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

using win32::EntryName;
using win32::OpenRelative;

// Enough to list the folder, and to make, delete and rename entries in it.
constexpr ACCESS_MASK kChangeAccess = FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY |
                                      FILE_TRAVERSE | FILE_DELETE_CHILD | SYNCHRONIZE | FILE_READ_ATTRIBUTES;
// Where the changes are refused: the questions still work, and each change fails with the
// system's own reason.
constexpr ACCESS_MASK kReadAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE | FILE_READ_ATTRIBUTES;

// The changes are refused here, not the folder: read-only access still answers questions.
bool ChangesRefused(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT; }

std::shared_ptr<HeldFolder> Hold(std::string path, HANDLE folder) {
    auto handle = std::make_unique<HeldFolder::Handle>();
    handle->folder = folder;
    return std::make_shared<HeldFolder>(std::move(path), std::move(handle));
}

// Keeps a folder that was opened only when it is one, and no link: a link opened as itself is a
// folder object too.
std::shared_ptr<HeldFolder> HoldFolder(std::string path, HANDLE folder, ReadStatus& status) {
    std::shared_ptr<HeldFolder> held = Hold(std::move(path), folder);
    DWORD attributes = 0, tag = 0;
    status = ReadStatus::kFailed;
    if (!win32::QueryAttributeTag(folder, attributes, tag))
        return nullptr;
    if (win32::IsLink(attributes, tag)) {
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return nullptr;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetLastError(ERROR_DIRECTORY);
        return nullptr;
    }
    status = ReadStatus::kRead;
    return held;
}

// An entry of the folder opened for deletion, as itself, only by its own name; its attributes and
// tag with it. Where its attributes may be changed, a read-only entry can go too.
HANDLE OpenForDeletion(HANDLE folder, const std::wstring& name, DWORD& attributes, DWORD& tag) {
    if (!win32::ReachesOwnEntry(folder, name))
        return INVALID_HANDLE_VALUE;
    HANDLE entry =
        OpenRelative(folder, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_OPEN, 0);
    if (entry == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        entry = OpenRelative(folder, name, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, 0);
    if (entry != INVALID_HANDLE_VALUE && !win32::QueryAttributeTag(entry, attributes, tag)) {
        const KeepLastError keep;
        CloseHandle(entry);
        return INVALID_HANDLE_VALUE;
    }
    return entry;
}

// Deletes the entry open as entry and closes it; the deletion's error stays the last error.
bool DeleteAndClose(HANDLE entry, DWORD attributes) {
    const bool deleted = win32::DeleteOpened(entry, attributes);
    const KeepLastError keep;
    CloseHandle(entry);
    return deleted;
}

bool Refuse(HANDLE entry, DWORD error) {
    CloseHandle(entry);
    SetLastError(error);
    return false;
}

} // namespace

HeldFolder::Handle::~Handle() {
    if (folder != INVALID_HANDLE_VALUE) {
        const KeepLastError keep;
        CloseHandle(folder);
    }
}

HeldFolder::HeldFolder(std::string path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

HeldFolder::~HeldFolder() = default;

std::shared_ptr<HeldFolder> HeldFolder::Open(const std::string& path, bool follow_last, ReadStatus& status) {
    if (HookRefuses(FileOperation::kOpenFolder, path)) {
        status = ReadStatus::kFailed;
        return nullptr;
    }
    const std::wstring wide = win32::FileSystemPath(path.empty() ? "." : path);
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_last ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE folder = CreateFileW(wide.c_str(), kChangeAccess, share, nullptr, OPEN_EXISTING, flags, nullptr);
    if (folder == INVALID_HANDLE_VALUE && ChangesRefused(GetLastError()))
        folder = CreateFileW(wide.c_str(), kReadAccess, share, nullptr, OPEN_EXISTING, flags, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadStatus::kMissing
                                                                                : ReadStatus::kFailed;
        return nullptr;
    }
    return HoldFolder(path, folder, status);
}

std::shared_ptr<HeldFolder> HeldFolder::OpenChild(const std::string& name, ReadStatus& status) const {
    std::wstring wide;
    status = ReadStatus::kFailed;
    if (RefusedAt(FileOperation::kOpenFolder, name) || !EntryName(name, wide))
        return nullptr;
    if (!win32::ReachesOwnEntry(handle_->folder, wide)) {
        if (win32::IsNameNotFound(GetLastError()))
            status = ReadStatus::kMissing;
        return nullptr;
    }
    const ULONG options = FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT;
    HANDLE child = OpenRelative(handle_->folder, wide, kChangeAccess, FILE_OPEN, options);
    if (child == INVALID_HANDLE_VALUE && ChangesRefused(GetLastError()))
        child = OpenRelative(handle_->folder, wide, kReadAccess, FILE_OPEN, options);
    if (child == INVALID_HANDLE_VALUE) {
        if (win32::IsNameNotFound(GetLastError()))
            status = ReadStatus::kMissing;
        return nullptr;
    }
    return HoldFolder(ChildPath(name), child, status);
}

ReadStatus HeldFolder::Identity(EntryIdentity& identity) const {
    return win32::IdentityOfHandle(handle_->folder, identity);
}

bool HeldFolder::List(std::vector<FoundEntry>& entries) const {
    if (HookRefuses(FileOperation::kListDirectory, path_))
        return false;
    const std::lock_guard lock(handle_->listing);
    return win32::ListFolder(handle_->folder, entries);
}

bool HeldFolder::LookUp(const std::string& name, FoundEntry& entry) const {
    std::wstring wide;
    if (!EntryName(name, wide))
        return false;
    FoundEntry looked_up;
    // One query of the folder answers with the entry's own name, attributes, tag and size. A name
    // that a pattern would take for wildcards is no short name: it can only open its own entry.
    if (wide.find_first_of(L"*?<>\"") == std::wstring::npos) {
        if (win32::MatchName(handle_->folder, wide, &looked_up) != win32::NameMatch::kOwn)
            return false;
    } else {
        const HANDLE found = OpenRelative(handle_->folder, wide, FILE_READ_ATTRIBUTES, FILE_OPEN, 0);
        if (found == INVALID_HANDLE_VALUE)
            return false;
        const bool read = win32::QueryEntry(found, looked_up);
        const KeepLastError keep;
        CloseHandle(found);
        if (!read)
            return false;
    }
    looked_up.name = name;
    looked_up.complete = true;
    entry = std::move(looked_up);
    return true;
}

ReadStatus HeldFolder::ReadLinkTarget(const std::string& name, LinkTarget& target) const {
    std::wstring wide;
    target = LinkTarget{};
    if (RefusedAt(FileOperation::kReadDetails, name) || !EntryName(name, wide))
        return ReadStatus::kFailed;
    if (!win32::ReachesOwnEntry(handle_->folder, wide))
        return win32::IsNameNotFound(GetLastError()) ? ReadStatus::kMissing : ReadStatus::kFailed;
    return win32::ReadLinkTargetIn(handle_->folder, name, target);
}

bool HeldFolder::CreateFolder(const std::string& name) const {
    std::wstring wide;
    if (RefusedAt(FileOperation::kCreateDirectory, name) || !EntryName(name, wide))
        return false;
    const HANDLE made =
        OpenRelative(handle_->folder, wide, FILE_LIST_DIRECTORY, FILE_CREATE, FILE_DIRECTORY_FILE);
    if (made == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(made);
    return true;
}

bool HeldFolder::DeleteEntry(const std::string& name) const {
    std::wstring wide;
    if (RefusedAt(FileOperation::kDeleteFile, name) || !EntryName(name, wide))
        return false;
    DWORD attributes = 0, tag = 0;
    const HANDLE entry = OpenForDeletion(handle_->folder, wide, attributes, tag);
    if (entry == INVALID_HANDLE_VALUE)
        return false;
    // A link to a folder is a folder object too; it goes, a real folder never does.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !win32::IsLink(attributes, tag))
        return Refuse(entry, ERROR_ACCESS_DENIED); // as DeleteFileW answers for a folder
    return DeleteAndClose(entry, attributes);
}

bool HeldFolder::RemoveFolder(const std::string& name) const {
    std::wstring wide;
    if (RefusedAt(FileOperation::kRemoveDirectory, name) || !EntryName(name, wide))
        return false;
    DWORD attributes = 0, tag = 0;
    const HANDLE entry = OpenForDeletion(handle_->folder, wide, attributes, tag);
    if (entry == INVALID_HANDLE_VALUE)
        return false;
    // A link goes as a link; a folder that is not empty stays (the system refuses).
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && !win32::IsLink(attributes, tag))
        return Refuse(entry, ERROR_DIRECTORY); // as RemoveDirectoryW answers for a file
    return DeleteAndClose(entry, attributes);
}

bool HeldFolder::MoveEntryTo(const std::string& name, const HeldFolder& target,
                             const std::string& target_name) const {
    std::wstring wide, wide_target;
    if (RefusedAt(FileOperation::kMoveEntry, name) || !EntryName(name, wide) ||
        !EntryName(target_name, wide_target) || !win32::ReachesOwnEntry(handle_->folder, wide))
        return false;
    // Opened as itself, so a link or junction moves as a link; a folder moves with all it holds.
    const HANDLE entry = OpenRelative(handle_->folder, wide, DELETE, FILE_OPEN, 0);
    if (entry == INVALID_HANDLE_VALUE)
        return false;
    // Never replacing: an entry of that name there fails it (ERROR_ALREADY_EXISTS), as does another
    // volume (ERROR_NOT_SAME_DEVICE).
    const bool moved = win32::RenameInto(entry, target.handle_->folder, wide_target, false);
    const KeepLastError keep;
    CloseHandle(entry);
    return moved;
}

namespace {

// Windows flushes each copy on its own before its rename (FlushFileBuffers; a whole volume can be
// flushed only by an administrator), so a written copy is already in place.
class PlacedCopy final : public WrittenCopy {
  public:
    std::uint64_t Volume() const override { return 0; }
    bool Flush() override { return true; }
    bool Place() override { return true; }
};

} // namespace

std::unique_ptr<WrittenCopy> HeldFolder::WriteCopy(const OpenDirectory& source_folder,
                                                   const std::string& source_name, const std::string& name,
                                                   const std::string& temporary, CopyProgressRoutine routine,
                                                   void* data, const CopyOptions& options) const {
    // The copy opens the source as itself and asks the open entry what it is (its attributes, which
    // it carries, and its reparse tag), so the listing's kind would spare nothing.
    if (HookIsSet() && HookRefuses(FileOperation::kCopy, source_folder.ChildPath(source_name)))
        return nullptr;
    std::wstring wide_source, wide_name, wide_temporary;
    if (!EntryName(source_name, wide_source) || !EntryName(name, wide_name) ||
        !EntryName(temporary, wide_temporary) ||
        !win32::CopyIntoFolder(source_folder.handle().folder, wide_source, handle_->folder, wide_name,
                               wide_temporary, ChildPath(name), routine, data, options.durable,
                               options.chunk_bytes))
        return nullptr;
    return std::make_unique<PlacedCopy>();
}

} // namespace platform
