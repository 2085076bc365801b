// Entries reached by their own name relative to an open folder handle (NtCreateFile with a
// RootDirectory): the name is taken exactly as given, with no Win32 path parsing (no trimming of
// spaces or dots, no device names), and a link is opened as itself, never followed. Every failure
// leaves a Win32 error as the last error. Only platform/win32 includes this.
#pragma once

#include "platform/platform.h"

#include <string>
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

// Whether a failed relative open found nothing of that name (not a failure to look).
bool IsNameNotFound(DWORD error);

// The attributes and reparse tag of an open entry.
bool QueryAttributeTag(HANDLE handle, DWORD& attributes, DWORD& tag);
// A link of any kind (symbolic link, junction, ...): a reparse point whose tag names another place.
bool IsNameSurrogate(DWORD attributes, DWORD tag);

// The attributes and size (0 for a folder) of an open entry.
bool QueryEntry(HANDLE handle, FoundEntry& entry);

// The times, attributes and size of an open entry, in one call.
bool QueryDetails(HANDLE handle, FILE_BASIC_INFO& basic, std::int64_t& size);

// Every entry of an open folder but "." and "..", complete, from its first entry on (one caller at
// a time per handle). An empty drive root lists nothing.
bool ListFolder(HANDLE folder, std::vector<FoundEntry>& entries);

// Renames the open entry to name inside folder, replacing what is there when replace is true.
bool RenameInto(HANDLE entry, HANDLE folder, const std::wstring& name, bool replace);

// Deletes the open entry (opened with DELETE): POSIX semantics where the file system has them, so
// the name goes at once; a read-only file stays refused.
bool DeleteOpened(HANDLE entry);

// The reparse data of an open entry, as FSCTL_GET_REPARSE_POINT gives it.
bool ReadReparseData(HANDLE entry, std::vector<unsigned char>& data);

} // namespace platform::win32
