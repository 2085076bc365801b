// What the window's runs leave alone and how they compare files, from beside the settings file:
// the exclusion list "排除.txt" (one pattern a line, UTF-8, "#" comments; the built-in list always
// in force besides) and the key "比较时间" of "Ostrel.ini" ("1": files of one size whose times are
// more than 2 seconds apart differ too). The program writes neither. Used on the UI thread only.
#pragma once

#include "sync/run.h"

#include <string>

namespace brenvale {

const std::string& CompareTimesKey(); // "比较时间"
// SettingsDirectory, the separator and "排除.txt".
std::string ExclusionListPath();

// The window's exclusions: the built-in list, and the patterns of "排除.txt" when it exists. False
// when the file exists but cannot be read, or holds a line that cannot be used: problem then says
// which, in the window's words, and no run should start.
bool ReadExclusionSetting(ExclusionSetting& setting, std::string& problem);
// Whether the key "比较时间" is "1".
bool ReadCompareTimes();

} // namespace brenvale
