// The number of files the process may hold open: Windows limits handles only by memory (about
// sixteen million per process), far beyond what a run holds.
#include "platform/process.h"

namespace platform {

std::size_t OpenFileBudget() { return std::size_t{1} << 20; }

} // namespace platform
