// What the window's runs leave alone and how they compare files, from beside the settings file:
// the exclusion list "排除.txt" (one pattern a line, UTF-8, "#" comments; the built-in list always
// in force besides) and the key "比较时间" of "Ostrel.ini" ("1": files of one size whose times are
// more than 2 seconds apart differ too), and how often the window repeats its runs (the key
// "自动同步"). The program writes none of them; the run reads the list, on its own thread. Used on the
// UI thread only.
#pragma once

#include "sync/run.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace brenvale {

const std::string& CompareTimesKey();                       // "比较时间"
const std::string& RepeatKey();                             // "自动同步"
const std::string& RateKey();                               // "限速"
inline constexpr std::chrono::minutes kLongestRepeat{1440}; // a day
// SettingsDirectory, the separator and "排除.txt".
std::string ExclusionListPath();

// The window's exclusions: the built-in list, and the patterns of "排除.txt" when it exists, which the
// run reads (and refuses to start over, when it cannot be read or holds a line that is no pattern).
ExclusionSetting WindowExclusionSetting();
// Whether the key "比较时间" is "1".
bool ReadCompareTimes();
// The minutes between the window's runs, from the key "自动同步": a whole number from 1; a larger
// one than a day counts as a day. Missing, empty, 0 or anything but digits: 0, the repeating off.
std::chrono::minutes ReadRepeatMinutes();
// The bytes per second the window's runs may copy, from the key "限速" as ParseRate reads it
// ("500k", "10M"); missing or empty: 0, no limit. Nothing when the value is no rate.
std::optional<std::int64_t> ReadRateSetting();

} // namespace brenvale
