// The window's exclusion list and time comparison.
#include "settings/run_choices.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "settings/settings.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace brenvale {

const std::string& CompareTimesKey() { return platform::Literal<"比较时间">(); }
const std::string& RepeatKey() { return platform::Literal<"自动同步">(); }

std::string ExclusionListPath() {
    return SettingsDirectory() + platform::kSeparator + platform::Literal<"排除.txt">();
}

ExclusionSetting WindowExclusionSetting() {
    ExclusionSetting setting;
    setting.files.push_back({ExclusionListPath(), true});
    return setting;
}

bool ReadCompareTimes() { return ReadSetting(CompareTimesKey()) == "1"; }

std::chrono::minutes ReadRepeatMinutes() {
    const std::string value = ReadSetting(RepeatKey());
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
        return std::chrono::minutes(0);
    std::int64_t minutes = 0;
    if (std::from_chars(value.data(), value.data() + value.size(), minutes).ec ==
        std::errc::result_out_of_range)
        return kLongestRepeat;
    return std::min(std::chrono::minutes(minutes), kLongestRepeat);
}

} // namespace brenvale
