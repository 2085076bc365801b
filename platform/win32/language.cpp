// The user's language on Windows: the language of the user's interface.
#include "platform/platform.h"

#include <windows.h>

namespace platform {

bool UserPrefersChinese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE; }

} // namespace platform
