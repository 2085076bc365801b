// The user's language on Windows (the language of the user's interface), and the process's
// environment as tests set it.
#include "platform/language.h"
#include "platform/test_seams.h"
#include "platform/win32/wide.h"

#include <cstdlib>

#include <windows.h>

namespace platform {

bool UserPrefersChinese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE; }

void SetEnvironmentForTesting(const std::string& name, const std::string& value) {
    _wputenv_s(win32::Widen(name).c_str(), win32::Widen(value).c_str());
}

} // namespace platform
