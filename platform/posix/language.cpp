// The user's language on POSIX systems, from the locale variables in the order the C library
// reads them for messages, and the process's environment as tests set it.
#include "platform/language.h"
#include "platform/test_seams.h"

#include <cstdlib>
#include <cstring>

namespace platform {

bool UserPrefersChinese() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return std::strncmp(value, "zh", 2) == 0;
    }
    return false;
}

void SetEnvironmentForTesting(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

} // namespace platform
