// How the Recycle Bin is reached through the shell, which takes paths and parses them as the Win32
// path functions do. Only platform/win32 and its tests include this.
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

namespace platform::win32 {

// Whether a drive of that type (GetDriveTypeW) keeps a Recycle Bin: only a fixed one does; on a
// network, removable or unknown drive the shell deletes for good.
bool DriveHasRecycleBin(UINT drive_type);

// A path as the shell takes it: without the \\?\ prefix (\\?\UNC\ becomes \\).
std::wstring ShellPath(const std::wstring& path);

// Whether the shell, given the path (in its own form: "C:\..." or "\\server\share\..."), reaches
// the entry it names: false when a name on the way would be trimmed (a trailing space or dot), is
// a device (CON, aux.c, COM1) or a pattern, any of which would reach something else.
bool ShellReachesPath(std::wstring_view path);

} // namespace platform::win32
