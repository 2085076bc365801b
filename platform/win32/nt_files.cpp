// Entries reached relative to an open folder through the native calls, which take a name as it is:
// the Win32 calls would trim "a." to "a" and open "CON" as the console.
#include "platform/win32/nt_files.h"

#include "platform/win32/wide.h"

#include <cstddef>
#include <cstring>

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

constexpr ULONG kDispositionDelete = 0x1;         // FILE_DISPOSITION_FLAG_DELETE
constexpr ULONG kDispositionPosixSemantics = 0x2; // FILE_DISPOSITION_FLAG_POSIX_SEMANTICS
constexpr DWORD kGetReparsePoint = 0x000900A8;    // FSCTL_GET_REPARSE_POINT
constexpr DWORD kReparseBufferSize = 16 * 1024;   // MAXIMUM_REPARSE_DATA_BUFFER_SIZE
constexpr ULONG kListingBufferSize = 64 * 1024;   // many entries per round trip to a share

bool Succeeded(NTSTATUS status) {
    if (status >= 0)
        return true;
    SetLastError(RtlNtStatusToDosError(status));
    return false;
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

// FILE_RENAME_INFORMATION, followed by the name.
struct RenameInformation {
    BOOLEAN replace_if_exists;
    HANDLE root_directory;
    ULONG file_name_length;
    WCHAR file_name[1];
};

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

HANDLE OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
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
                     options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    return Succeeded(status) ? handle : INVALID_HANDLE_VALUE;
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

bool IsNameSurrogate(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(tag);
}

bool QueryEntry(HANDLE handle, FoundEntry& entry) {
    FILE_NETWORK_OPEN_INFORMATION information{};
    IO_STATUS_BLOCK io{};
    if (!Succeeded(
            NtQueryInformationFile(handle, &io, &information, sizeof information, kNetworkOpenInformation)))
        return false;
    entry.attributes = information.FileAttributes;
    entry.size =
        (information.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : information.EndOfFile.QuadPart;
    entry.complete = true;
    return true;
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
    std::vector<ULONGLONG> buffer(kListingBufferSize / sizeof(ULONGLONG)); // aligned for the records
    std::vector<FoundEntry> found;
    for (bool first = true;; first = false) {
        IO_STATUS_BLOCK io{};
        const NTSTATUS status =
            NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &io, buffer.data(), kListingBufferSize,
                                 kFullDirectoryInformation, FALSE, nullptr, first ? TRUE : FALSE);
        // An empty drive root has not even "." and "..".
        if (status == kNoMoreFiles || (first && status == kNoSuchFile))
            break;
        if (!Succeeded(status))
            return false; // a listing cut short says nothing about the entries after it
        if (io.Information == 0)
            break;
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        for (std::size_t offset = 0;;) {
            const auto* record = reinterpret_cast<const FullDirectoryEntry*>(bytes + offset);
            const std::wstring_view name(record->file_name, record->file_name_length / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                FoundEntry entry;
                entry.name = Narrow(name);
                entry.attributes = record->file_attributes;
                entry.size = (record->file_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                 ? 0
                                 : record->end_of_file.QuadPart;
                found.push_back(std::move(entry));
            }
            if (record->next_entry_offset == 0)
                break;
            offset += record->next_entry_offset;
        }
    }
    entries.reserve(entries.size() + found.size());
    for (FoundEntry& entry : found)
        entries.push_back(std::move(entry));
    return true;
}

bool RenameInto(HANDLE entry, HANDLE folder, const std::wstring& name, bool replace) {
    // The native call: SetFileInformationByHandle may take the name for a path of its own.
    const std::size_t name_bytes = name.size() * sizeof(wchar_t);
    std::vector<ULONGLONG> buffer((offsetof(RenameInformation, file_name) + name_bytes) / sizeof(ULONGLONG) +
                                  1);
    auto* information = reinterpret_cast<RenameInformation*>(buffer.data());
    information->replace_if_exists = replace ? TRUE : FALSE;
    information->root_directory = folder;
    information->file_name_length = static_cast<ULONG>(name_bytes);
    std::memcpy(information->file_name, name.data(), name_bytes);
    IO_STATUS_BLOCK io{};
    return Succeeded(NtSetInformationFile(
        entry, &io, information, static_cast<ULONG>(buffer.size() * sizeof(ULONGLONG)), kRenameInformation));
}

bool DeleteOpened(HANDLE entry) {
    IO_STATUS_BLOCK io{};
    ULONG flags = kDispositionDelete | kDispositionPosixSemantics;
    const NTSTATUS status = NtSetInformationFile(entry, &io, &flags, sizeof flags, kDispositionInformationEx);
    // Older systems, some file systems and Wine know only the plain disposition.
    if (status != kNotImplemented && status != kInvalidInfoClass && status != kInvalidParameter &&
        status != kNotSupported)
        return Succeeded(status);
    BOOLEAN remove = TRUE;
    return Succeeded(NtSetInformationFile(entry, &io, &remove, sizeof remove, kDispositionInformation));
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

} // namespace platform::win32
