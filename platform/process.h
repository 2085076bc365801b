// The running process: its program's own path, its current directory, its id, and how many files
// it may hold open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The running program's own full path (GetModuleFileNameW; /proc/self/exe).
std::string ModulePath();
// Makes the directory the process's current directory (SetCurrentDirectoryW; chdir).
bool SetCurrentDir(const std::string& directory);

std::uint32_t CurrentProcessId();

// How many files the process may hold open at once, its limit raised first as far as the system
// lets it (POSIX: the soft limit up to the hard one; Windows, whose handles have no such limit: a
// large number). A run holds each written copy open until a batch of them is flushed.
std::size_t OpenFileBudget();

} // namespace platform
