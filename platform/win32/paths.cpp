// Path resolution on Windows: the literal form of FileSystemPath for the lexical part (every name
// kept as typed), the final path of the longest existing prefix for links, and case-insensitive
// name comparison.
#include "platform/paths.h"
#include "platform/entries.h"
#include "platform/file_system.h"
#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/test_seams.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <vector>

namespace platform {
namespace {

using win32::FileSystemPath;
using win32::Narrow;
using win32::Widen;

// The absolute form of a path, "." and ".." resolved, without the \\?\ prefix.
std::string FullPath(const std::string& path) {
    std::wstring full = FileSystemPath(path);
    if (full.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return "\\\\" + Narrow(std::wstring_view(full).substr(8));
    if (full.rfind(L"\\\\?\\", 0) == 0)
        return Narrow(std::wstring_view(full).substr(4));
    return Narrow(full);
}

// The path the system resolves an existing entry to, links followed; empty when it cannot.
std::string FinalPath(const std::string& existing) {
    const HANDLE handle = CreateFileW(FileSystemPath(existing).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    std::vector<wchar_t> final_path(MAX_PATH);
    DWORD length = GetFinalPathNameByHandleW(handle, final_path.data(), MAX_PATH, FILE_NAME_NORMALIZED);
    if (length >= final_path.size()) {
        final_path.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, final_path.data(), length + 1, FILE_NAME_NORMALIZED);
    }
    CloseHandle(handle);
    if (length == 0 || length >= final_path.size())
        return {};
    const std::wstring_view resolved(final_path.data(), length);
    if (resolved.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return "\\\\" + Narrow(resolved.substr(8));
    if (resolved.rfind(L"\\\\?\\", 0) == 0)
        return Narrow(resolved.substr(4));
    return Narrow(resolved);
}

} // namespace

std::string CanonicalPath(const std::string& path) {
    if (path.empty())
        return {};
    const std::string full = FullPath(path);
    if (full.empty())
        return {};
    // Find the longest prefix that exists; what follows it is kept as written.
    std::string prefix = full;
    std::string rest;
    for (;;) {
        prefix = WithoutTrailingSeparators(std::move(prefix));
        if (GetFileAttributesW(FileSystemPath(prefix).c_str()) != INVALID_FILE_ATTRIBUTES) {
            std::string resolved = FinalPath(prefix);
            // The resolved name must name the same entry: Wine's final path drops a trailing
            // space or dot of the last name, which would be another entry.
            EntryIdentity of_prefix, of_resolved;
            if (!resolved.empty() && (ReadIdentity(prefix, of_prefix) != ReadStatus::kRead ||
                                      ReadIdentity(resolved, of_resolved) != ReadStatus::kRead ||
                                      !of_prefix.SameEntry(of_resolved)))
                resolved.clear();
            std::string found = resolved.empty() ? prefix : resolved;
            // A drive's root keeps its separator ("C:\\"): the rest's own would make two.
            if (!found.empty() && found.back() == kSeparator && !rest.empty())
                rest.erase(0, 1);
            return found + rest;
        }
        const std::size_t separator = FindLastSeparator(prefix);
        // Nothing shorter to try: a drive's root ("C:\\") that cannot be read is its own answer.
        if (separator == std::string::npos || separator < 2 || separator + 1 >= prefix.size())
            return full;
        rest = prefix.substr(separator) + rest;
        prefix.resize(separator + 1);
    }
}

int CompareEntryNames(std::string_view a, std::string_view b) {
    const std::wstring wide_a = Widen(a), wide_b = Widen(b);
    // The file system's own rule: ordinal, with letter case ignored.
    return CompareStringOrdinal(wide_a.c_str(), static_cast<int>(wide_a.size()), wide_b.c_str(),
                                static_cast<int>(wide_b.size()), TRUE) -
           CSTR_EQUAL;
}

bool SameEntryName(std::string_view a, std::string_view b) { return CompareEntryNames(a, b) == 0; }

// Windows takes names that differ only in letter case for one entry (but in a folder marked case
// sensitive, which a mirror's folders are not).
bool HeldFolder::FoldsCase() const { return true; }

std::string FoldedName(std::string_view name) {
    std::wstring wide = Widen(name);
    if (!wide.empty())
        CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size())); // the system's own upper case
    return Narrow(wide);
}

// The same upper case CompareEntryNames compares by.
void AppendNameKey(std::string& key, std::string_view name) { key += FoldedName(name); }

bool IsListableDirectory(const std::string& directory) {
    if (HookRefuses(FileOperation::kListDirectory, directory))
        return false;
    std::wstring pattern = FileSystemPath(directory);
    if (pattern.empty() || pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        return true;
    }
    // A drive's empty root lists nothing at all, not even "." and "..", yet exists.
    return GetLastError() == ERROR_FILE_NOT_FOUND;
}

} // namespace platform
