// Text on POSIX systems: names and arguments are bytes, UTF-8 where they are text at all, and pass
// through as they are.
#include "platform/text.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/settings_file.h"

#include <unistd.h>

namespace platform {

const char kSeparator = '/';

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool IniFileCanHold(std::string_view) { return true; }

std::string IniFileBytes(std::string_view text) { return std::string(text); }

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

} // namespace platform
