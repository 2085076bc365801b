// Small text files read whole (a list of patterns the user keeps). Failures follow the error rule of
// platform/errors.h.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The whole file at path, its bytes as they are. False when it cannot be opened or read, or holds
// more than limit bytes; the reason is then the last error.
bool ReadTextFile(const std::string& path, std::string& text, std::size_t limit);

} // namespace platform
