// The running process: its program's own path, its current directory and its id.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The running program's own full path (GetModuleFileNameW; /proc/self/exe).
std::string ModulePath();
// Makes the directory the process's current directory (SetCurrentDirectoryW; chdir).
bool SetCurrentDir(const std::string& directory);

std::uint32_t CurrentProcessId();

} // namespace platform
