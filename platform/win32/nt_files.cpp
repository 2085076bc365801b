// Entries reached relative to an open folder through the native calls, which take a name as it is:
// the Win32 calls would trim "a." to "a" and open "CON" as the console.
#include "platform/win32/nt_files.h"

#include "platform/last_error.h"
#include "platform/win32/reparse.h"
#include "platform/win32/wide.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include <winternl.h>

// Declared by the driver kit only.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apc_routine,
                                               PVOID apc_context, PIO_STATUS_BLOCK io, PVOID buffer,
                                               ULONG length, FILE_INFORMATION_CLASS information_class,
                                               BOOLEAN return_single_entry, PUNICODE_STRING file_name,
                                               BOOLEAN restart_scan);

namespace platform::win32 {
namespace {

constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
constexpr NTSTATUS kNoSuchFile = static_cast<NTSTATUS>(0xC000000F);
constexpr NTSTATUS kNotImplemented = static_cast<NTSTATUS>(0xC0000002);
constexpr NTSTATUS kInvalidInfoClass = static_cast<NTSTATUS>(0xC0000003);
constexpr NTSTATUS kInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS kNotSupported = static_cast<NTSTATUS>(0xC00000BB);

constexpr auto kFullDirectoryInformation = static_cast<FILE_INFORMATION_CLASS>(2);
constexpr auto kRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
constexpr auto kDispositionInformation = static_cast<FILE_INFORMATION_CLASS>(13);
constexpr auto kNetworkOpenInformation = static_cast<FILE_INFORMATION_CLASS>(34);
constexpr auto kDispositionInformationEx = static_cast<FILE_INFORMATION_CLASS>(64);
constexpr auto kRenameInformationEx = static_cast<FILE_INFORMATION_CLASS>(65);

constexpr ULONG kDispositionDelete = 0x1;          // FILE_DISPOSITION_FLAG_DELETE
constexpr ULONG kDispositionPosixSemantics = 0x2;  // FILE_DISPOSITION_FLAG_POSIX_SEMANTICS
constexpr ULONG kDispositionIgnoreReadOnly = 0x10; // FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE
constexpr ULONG kRenameReplaceIfExists = 0x1;      // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr ULONG kRenamePosixSemantics = 0x2;       // FILE_RENAME_FLAG_POSIX_SEMANTICS
constexpr ULONG kRenameIgnoreReadOnly = 0x40;      // FILE_RENAME_FLAG_IGNORE_READONLY_ATTRIBUTE
constexpr DWORD kSettableAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kGetReparsePoint = 0x000900A8;  // FSCTL_GET_REPARSE_POINT
constexpr DWORD kReparseBufferSize = 16 * 1024; // MAXIMUM_REPARSE_DATA_BUFFER_SIZE
constexpr ULONG kListingBufferSize = 64 * 1024; // many entries per round trip to a share

bool Succeeded(NTSTATUS status) {
    if (status >= 0)
        return true;
    SetLastError(RtlNtStatusToDosError(status));
    return false;
}

// An information class or flag this system or file system does not know (older systems, FAT,
// shares, Wine): the older form is asked instead.
bool NotSupported(NTSTATUS status) {
    return status == kNotImplemented || status == kInvalidInfoClass || status == kInvalidParameter ||
           status == kNotSupported;
}

// FILE_FULL_DIR_INFORMATION, as the listing lays it out.
struct FullDirectoryEntry {
    ULONG next_entry_offset;
    ULONG file_index;
    LARGE_INTEGER creation_time, last_access_time, last_write_time, change_time;
    LARGE_INTEGER end_of_file, allocation_size;
    ULONG file_attributes;
    ULONG file_name_length;
    ULONG ea_size;
    WCHAR file_name[1];
};

// FILE_RENAME_INFORMATION, followed by the name; FILE_RENAME_INFORMATION_EX has flags in place of
// replace_if_exists.
struct RenameInformation {
    union {
        BOOLEAN replace_if_exists;
        ULONG flags;
    };
    HANDLE root_directory;
    ULONG file_name_length;
    WCHAR file_name[1];
};

// The reparse tag of the entry name in folder, opened as itself; kTagNotKnown when it cannot be read.
DWORD TagOf(HANDLE folder, std::wstring_view name) {
    const KeepLastError keep;
    const HANDLE entry = OpenRelative(folder, std::wstring(name), FILE_READ_ATTRIBUTES, FILE_OPEN, 0);
    if (entry == INVALID_HANDLE_VALUE)
        return kTagNotKnown;
    DWORD attributes = 0, tag = kTagNotKnown;
    QueryAttributeTag(entry, attributes, tag);
    CloseHandle(entry);
    return tag;
}

// An entry as a listing of folder gives it. The tag comes with the listing, in place of the size
// of the extended attributes; a file system that leaves it out is asked for it.
FoundEntry ListedEntry(HANDLE folder, const FullDirectoryEntry& record, std::wstring_view name) {
    FoundEntry entry;
    entry.name = Narrow(name);
    DWORD tag = (record.file_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? record.ea_size : 0;
    if ((record.file_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && tag == kTagNotKnown)
        tag = TagOf(folder, name);
    DescribeEntry(record.file_attributes, tag, entry);
    entry.size = (record.file_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : record.end_of_file.QuadPart;
    entry.modified = UnixNanoseconds(record.last_write_time.QuadPart);
    return entry;
}

// Calls visit for each record of a query of folder, pattern (null: every entry) taken from the
// start; false when the query fails. An empty drive root lists nothing.
template <typename Visit>
bool QueryFolder(HANDLE folder, PUNICODE_STRING pattern, ULONG buffer_size, Visit visit) {
    std::vector<ULONGLONG> buffer(buffer_size / sizeof(ULONGLONG)); // aligned for the records
    for (bool first = true;; first = false) {
        IO_STATUS_BLOCK io{};
        const NTSTATUS status =
            NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &io, buffer.data(), buffer_size,
                                 kFullDirectoryInformation, FALSE, pattern, first ? TRUE : FALSE);
        if (status == kNoMoreFiles || (first && status == kNoSuchFile))
            return true;
        if (!Succeeded(status))
            return false; // a listing cut short says nothing about the entries after it
        if (io.Information == 0)
            return true;
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        for (std::size_t offset = 0;;) {
            const auto* record = reinterpret_cast<const FullDirectoryEntry*>(bytes + offset);
            visit(*record, std::wstring_view(record->file_name, record->file_name_length / sizeof(wchar_t)));
            if (record->next_entry_offset == 0)
                break;
            offset += record->next_entry_offset;
        }
    }
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// Marks the open entry for deletion: POSIX semantics where the file system has them.
bool SetDeletion(HANDLE entry, ULONG extra_flags) {
    IO_STATUS_BLOCK io{};
    ULONG flags = kDispositionDelete | kDispositionPosixSemantics | extra_flags;
    const NTSTATUS status = NtSetInformationFile(entry, &io, &flags, sizeof flags, kDispositionInformationEx);
    if (!NotSupported(status))
        return Succeeded(status);
    if (extra_flags != 0)
        return SetDeletion(entry, 0);
    BOOLEAN remove = TRUE;
    return Succeeded(NtSetInformationFile(entry, &io, &remove, sizeof remove, kDispositionInformation));
}

bool Rename(HANDLE entry, HANDLE folder, const std::wstring& name, FILE_INFORMATION_CLASS kind, ULONG flags,
            NTSTATUS& status) {
    // The native call: SetFileInformationByHandle may take the name for a path of its own.
    const std::size_t name_bytes = name.size() * sizeof(wchar_t);
    std::vector<ULONGLONG> buffer((offsetof(RenameInformation, file_name) + name_bytes) / sizeof(ULONGLONG) +
                                  1);
    auto* information = reinterpret_cast<RenameInformation*>(buffer.data());
    if (kind == kRenameInformationEx)
        information->flags = flags;
    else
        information->replace_if_exists = flags != 0 ? TRUE : FALSE;
    information->root_directory = folder;
    information->file_name_length = static_cast<ULONG>(name_bytes);
    std::memcpy(information->file_name, name.data(), name_bytes);
    IO_STATUS_BLOCK io{};
    status = NtSetInformationFile(entry, &io, information,
                                  static_cast<ULONG>(buffer.size() * sizeof(ULONGLONG)), kind);
    return Succeeded(status);
}

// The attributes of the entry name in folder, open for changing them; INVALID_HANDLE_VALUE when it
// cannot be opened so.
HANDLE OpenAttributes(HANDLE folder, const std::wstring& name, DWORD& attributes) {
    const HANDLE entry =
        OpenRelative(folder, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_OPEN, 0);
    DWORD tag = 0;
    if (entry != INVALID_HANDLE_VALUE && !QueryAttributeTag(entry, attributes, tag)) {
        CloseHandle(entry);
        return INVALID_HANDLE_VALUE;
    }
    return entry;
}

} // namespace

bool EntryName(const std::string& name, std::wstring& wide) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("\\/:\0", 4)) != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    wide = Widen(name);
    return true;
}

namespace {

HANDLE OpenByName(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
                  ULONG options) {
    if (name.size() * sizeof(wchar_t) > 0xFFFE) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING object_name;
    object_name.Buffer = const_cast<PWSTR>(name.c_str());
    object_name.Length = object_name.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    const NTSTATUS status =
        NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
                     options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    return Succeeded(status) ? handle : INVALID_HANDLE_VALUE;
}

} // namespace

HANDLE OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
                    ULONG options) {
    return OpenByName(folder, name, access, disposition, options | FILE_OPEN_REPARSE_POINT);
}

HANDLE OpenRelativeThroughFilters(HANDLE folder, const std::wstring& name, ACCESS_MASK access,
                                  ULONG options) {
    return OpenByName(folder, name, access, FILE_OPEN, options);
}

// Relative to a held folder, "path not found" cannot mean the name is missing: that folder is open,
// so it is a failure (a share gone, a folder deleted) that says nothing about the name.
bool IsNameNotFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND; }

bool QueryAttributeTag(HANDLE handle, DWORD& attributes, DWORD& tag) {
    FILE_ATTRIBUTE_TAG_INFO information{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &information, sizeof information))
        return false;
    attributes = information.FileAttributes;
    tag = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? information.ReparseTag : 0;
    return true;
}

bool QueryEntry(HANDLE handle, FoundEntry& entry) {
    FILE_NETWORK_OPEN_INFORMATION information{};
    IO_STATUS_BLOCK io{};
    if (!Succeeded(
            NtQueryInformationFile(handle, &io, &information, sizeof information, kNetworkOpenInformation)))
        return false;
    DWORD attributes = information.FileAttributes, tag = 0;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !QueryAttributeTag(handle, attributes, tag))
        return false;
    DescribeEntry(information.FileAttributes, tag, entry);
    entry.size =
        (information.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : information.EndOfFile.QuadPart;
    entry.modified = UnixNanoseconds(information.LastWriteTime.QuadPart);
    entry.complete = true;
    return true;
}

std::int64_t UnixNanoseconds(std::int64_t system_time) {
    constexpr std::int64_t kFrom1601To1970 = 116444736000000000; // in units of 100 ns
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 100;
    if (system_time <= 0)
        return 0; // never set, or no time at all
    const std::int64_t since_1970 = system_time - kFrom1601To1970;
    // Beyond the year 2262 (a damaged time) nanoseconds no longer fit: the latest that does.
    return std::clamp(since_1970, -kLimit, kLimit) * 100;
}

bool CouldBeShortName(std::wstring_view name) {
    if (name.empty() || name.size() > 12 ||
        name.find_first_of(L" \"*+,/:;<=>?[\\]|") != std::wstring_view::npos)
        return false;
    const std::size_t dot = name.find(L'.');
    if (dot == std::wstring_view::npos)
        return name.size() <= 8;
    return dot >= 1 && dot <= 8 && name.size() - dot - 1 >= 1 && name.size() - dot - 1 <= 3 &&
           name.find(L'.', dot + 1) == std::wstring_view::npos;
}

NameMatch MatchName(HANDLE folder, const std::wstring& name, FoundEntry* entry) {
    // A handle of its own: a folder handle keeps the first pattern it is queried with, and the held
    // one lists everything.
    const HANDLE search = OpenRelative(folder, L"", FILE_LIST_DIRECTORY, FILE_OPEN, FILE_DIRECTORY_FILE);
    if (search == INVALID_HANDLE_VALUE)
        return NameMatch::kFailed;
    UNICODE_STRING pattern;
    pattern.Buffer = const_cast<PWSTR>(name.c_str());
    pattern.Length = pattern.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    bool any = false, exact = false, own = false;
    // The pattern reaches long and short names alike; only a long one that is the name answers, the
    // one of exactly that letter case first (a folder may tell letter case apart).
    const bool queried =
        QueryFolder(search, &pattern, 4096, [&](const FullDirectoryEntry& record, std::wstring_view found) {
            any = true;
            if (exact || !SameName(found, name))
                return;
            exact = found == name;
            own = true;
            if (entry != nullptr)
                *entry = ListedEntry(folder, record, found);
        });
    {
        const KeepLastError keep;
        CloseHandle(search);
    }
    if (!queried)
        return NameMatch::kFailed;
    if (own)
        return NameMatch::kOwn;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return any ? NameMatch::kShortNameOfAnother : NameMatch::kNone;
}

bool ReachesOwnEntry(HANDLE folder, const std::wstring& name) {
    return !CouldBeShortName(name) || MatchName(folder, name, nullptr) == NameMatch::kOwn;
}

bool QueryDetails(HANDLE handle, FILE_BASIC_INFO& basic, std::int64_t& size) {
    FILE_NETWORK_OPEN_INFORMATION information{};
    IO_STATUS_BLOCK io{};
    if (!Succeeded(
            NtQueryInformationFile(handle, &io, &information, sizeof information, kNetworkOpenInformation)))
        return false;
    basic.CreationTime = information.CreationTime;
    basic.LastAccessTime = information.LastAccessTime;
    basic.LastWriteTime = information.LastWriteTime;
    basic.ChangeTime = information.ChangeTime;
    basic.FileAttributes = information.FileAttributes;
    size = information.EndOfFile.QuadPart;
    return true;
}

bool ListFolder(HANDLE folder, std::vector<FoundEntry>& entries) {
    std::vector<FoundEntry> found;
    const bool listed = QueryFolder(folder, nullptr, kListingBufferSize,
                                    [&](const FullDirectoryEntry& record, std::wstring_view name) {
                                        if (name != L"." && name != L"..")
                                            found.push_back(ListedEntry(folder, record, name));
                                    });
    if (!listed)
        return false;
    entries.reserve(entries.size() + found.size());
    for (FoundEntry& entry : found)
        entries.push_back(std::move(entry));
    return true;
}

bool SetAttributes(HANDLE entry, DWORD attributes) {
    FILE_BASIC_INFO basic{}; // times of 0 stay as they are
    basic.FileAttributes = attributes & kSettableAttributes;
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL; // 0 would change nothing
    return SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

bool RenameInto(HANDLE entry, HANDLE folder, const std::wstring& name, bool replace) {
    NTSTATUS status = 0;
    if (replace && (Rename(entry, folder, name, kRenameInformationEx,
                           kRenameReplaceIfExists | kRenamePosixSemantics | kRenameIgnoreReadOnly, status) ||
                    !NotSupported(status)))
        return status >= 0;
    if (!replace)
        return Rename(entry, folder, name, kRenameInformation, 0, status);
    // The older rename refuses to replace a read-only entry: its attribute goes first, and comes back
    // should the rename fail. The entry is not held open meanwhile, which would refuse the rename.
    DWORD attributes = 0;
    HANDLE existing = OpenAttributes(folder, name, attributes);
    const bool read_only = existing != INVALID_HANDLE_VALUE && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (existing != INVALID_HANDLE_VALUE) {
        const bool cleared = !read_only || SetAttributes(existing, attributes & ~FILE_ATTRIBUTE_READONLY);
        CloseHandle(existing);
        if (!cleared)
            return false;
    }
    if (Rename(entry, folder, name, kRenameInformation, 1, status))
        return true;
    if (read_only) {
        const KeepLastError keep;
        existing = OpenAttributes(folder, name, attributes);
        if (existing != INVALID_HANDLE_VALUE) {
            SetAttributes(existing, attributes | FILE_ATTRIBUTE_READONLY);
            CloseHandle(existing);
        }
    }
    return false;
}

bool DeleteOpened(HANDLE entry, DWORD attributes) {
    if (SetDeletion(entry, kDispositionIgnoreReadOnly))
        return true;
    // Where the flag is not known, a read-only entry is refused: its attribute goes first.
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0 || GetLastError() != ERROR_ACCESS_DENIED ||
        !SetAttributes(entry, attributes & ~FILE_ATTRIBUTE_READONLY))
        return false;
    if (SetDeletion(entry, 0))
        return true;
    const KeepLastError keep;
    SetAttributes(entry, attributes);
    return false;
}

bool ReadReparseData(HANDLE entry, std::vector<unsigned char>& data) {
    data.resize(kReparseBufferSize);
    DWORD length = 0;
    if (!DeviceIoControl(entry, kGetReparsePoint, nullptr, 0, data.data(), static_cast<DWORD>(data.size()),
                         &length, nullptr))
        return false;
    data.resize(length);
    return true;
}

ReadStatus ReadLinkTargetIn(HANDLE folder, const std::string& name, LinkTarget& target) {
    target = LinkTarget{};
    std::wstring wide;
    if (!EntryName(name, wide))
        return ReadStatus::kFailed;
    const HANDLE entry = OpenRelative(folder, wide, FILE_READ_ATTRIBUTES, FILE_OPEN, 0);
    if (entry == INVALID_HANDLE_VALUE)
        return IsNameNotFound(GetLastError()) ? ReadStatus::kMissing : ReadStatus::kFailed;
    std::vector<unsigned char> data;
    const bool read = ReadReparseData(entry, data);
    {
        const KeepLastError keep;
        CloseHandle(entry);
    }
    if (!read)
        return GetLastError() == ERROR_NOT_A_REPARSE_POINT ? ReadStatus::kRead : ReadStatus::kFailed;
    if (ParseLinkTarget(data.data(), data.size(), target))
        return ReadStatus::kRead;
    SetLastError(ERROR_INVALID_REPARSE_DATA);
    return ReadStatus::kFailed;
}

} // namespace platform::win32
