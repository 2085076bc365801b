// The Win32 edges of the program's texts: inside, every text is UTF-8; the wide Win32 functions
// take and give UTF-16. Names the file system holds that are not valid UTF-16 (an unpaired
// surrogate) pass through as the generalised UTF-8 of that surrogate, so every name round-trips.
// Only platform/win32 and ui/win32 include this.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

// UTF-8 to UTF-16. A byte that does not begin a valid sequence becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
// UTF-16 to UTF-8.
std::string Narrow(std::wstring_view utf16);

// A path as the wide file functions take it without a length limit and without reinterpreting a
// name: an absolute path (a drive path, or \\server\share\...) in the \\?\ (or \\?\UNC\) form,
// '/' taken as a separator, runs of separators made one and "." and ".." resolved (".." never
// leaves the drive's root or the share), since that form is taken literally; a relative path is
// made absolute against the current directory (of its drive, for "D:name") first. Names keep their
// trailing spaces and dots, and CON or aux.c stay names. A path already in the \\?\ or \\.\ form
// is taken as it is. Empty for an empty path.
std::wstring FileSystemPath(const std::string& path);

} // namespace platform::win32
