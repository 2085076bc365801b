// Entries reached by their own name relative to an open folder handle (NtCreateFile with a
// RootDirectory): the name is taken exactly as given, with no Win32 path parsing (no trimming of
// spaces or dots, no device names), and a link is opened as itself, never followed. Every failure
// leaves a Win32 error as the last error. Only platform/win32 includes this.
#pragma once

#include "platform/entries.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace platform::win32 {

// The name of an entry as the system takes it; false (ERROR_INVALID_NAME) for "", ".", ".." and any
// name holding a separator, a stream's colon or a NUL, which would name something else.
bool EntryName(const std::string& name, std::wstring& wide);

// Opens or creates name inside folder: FILE_OPEN_REPARSE_POINT and synchronous I/O are always
// added to options. INVALID_HANDLE_VALUE on failure.
HANDLE OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
                    ULONG options);

// Opens the existing entry name inside folder without FILE_OPEN_REPARSE_POINT, so that a reparse
// point that holds its own data (deduplicated, cloud or compressed files) gives that data through
// the system's filters. A link there would be followed: the caller opens the entry as itself first
// and keeps this handle only when it is of that same entry.
HANDLE OpenRelativeThroughFilters(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG options);

// Whether a failed relative open found nothing of that name (not a failure to look).
bool IsNameNotFound(DWORD error);

// The attributes and reparse tag of an open entry.
bool QueryAttributeTag(HANDLE handle, DWORD& attributes, DWORD& tag);

// The kind and flags as the program reports them (see DescribeEntry), size (0 for a folder) and
// modification time of an open entry.
bool QueryEntry(HANDLE handle, FoundEntry& entry);

// Whether a name has the form of a short (8.3) name, which the system also opens an entry by: at
// most 8 characters, a dot and 3, none a space or a character short names never hold. Only such a
// name can reach an entry of another name.
bool CouldBeShortName(std::wstring_view name);

// What a name reaches in an open folder, by the listing's own names: the entry of that name
// (letter case aside), nothing, or only another entry whose short name it is.
enum class NameMatch { kOwn, kNone, kShortNameOfAnother, kFailed };
// One query of the folder with the name as its pattern; the entry, when found, as a listing gives
// it. kNone and kShortNameOfAnother leave ERROR_FILE_NOT_FOUND as the last error. The name must
// hold no wildcard ('*', '?', '<', '>', '"'), as no short name does.
NameMatch MatchName(HANDLE folder, const std::wstring& name, FoundEntry* entry);
// False, with ERROR_FILE_NOT_FOUND or the query's failure as the last error, when the name reaches
// an entry of its own name in folder only through its short name, or nothing by its own name at all.
bool ReachesOwnEntry(HANDLE folder, const std::wstring& name);

// A time as the system keeps it (100 ns since 1601-01-01 UTC) in nanoseconds since 1970-01-01 UTC;
// 0, a time never set, stays 0 (not known), and so does a negative one, which is no time.
std::int64_t UnixNanoseconds(std::int64_t system_time);
inline std::int64_t UnixNanoseconds(const FILETIME& time) {
    return UnixNanoseconds(static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                                     time.dwLowDateTime));
}

// The times, attributes and size of an open entry, in one call.
bool QueryDetails(HANDLE handle, FILE_BASIC_INFO& basic, std::int64_t& size);

// Every entry of an open folder but "." and "..", complete, from its first entry on (one caller at
// a time per handle). An empty drive root lists nothing.
bool ListFolder(HANDLE folder, std::vector<FoundEntry>& entries);

// Sets the attributes of an open entry (FILE_WRITE_ATTRIBUTES), its times unchanged; those that
// cannot be set are left out.
bool SetAttributes(HANDLE entry, DWORD attributes);

// Renames the open entry to name inside folder, replacing what is there when replace is true, a
// read-only entry too (POSIX semantics where the file system has them, so an entry open elsewhere
// is replaced as well).
bool RenameInto(HANDLE entry, HANDLE folder, const std::wstring& name, bool replace);

// Deletes the open entry (opened with DELETE, and FILE_WRITE_ATTRIBUTES where it may be read-only),
// attributes being its own: POSIX semantics where the file system has them, so the name goes at
// once; a read-only entry goes too, its attribute put back should the deletion fail.
bool DeleteOpened(HANDLE entry, DWORD attributes);

// The reparse data of an open entry, as FSCTL_GET_REPARSE_POINT gives it.
bool ReadReparseData(HANDLE entry, std::vector<unsigned char>& data);

// Where the link name in folder points (OpenDirectory::ReadLinkTarget); an entry that is no
// reparse point, or one that holds its own data, is read as no link.
ReadStatus ReadLinkTargetIn(HANDLE folder, const std::string& name, LinkTarget& target);

} // namespace platform::win32
