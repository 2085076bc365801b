// The user's language, which decides the language the front ends speak (the system's error texts
// follow it on their own).
#pragma once

namespace platform {

// True when the user reads Chinese: POSIX: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty begins with "zh" (none set: false); Windows: the user's UI language is Chinese
// (GetUserDefaultUILanguage).
bool UserPrefersChinese();

} // namespace platform
