// The window's exclusion list and time comparison.
#include "settings/run_choices.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "settings/settings.h"
#include "sync/bandwidth_limit.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace brenvale {

// The key names are the Literal constants, so the header's name comments stay true only while
// these strings match them.
const std::string& CompareTimesKey() { return platform::Literal<"比较时间">(); }
const std::string& RepeatKey() { return platform::Literal<"自动同步">(); }
const std::string& RateKey() { return platform::Literal<"限速">(); }

std::string ExclusionListPath() {
    return SettingsDirectory() + platform::kSeparator + platform::Literal<"排除.txt">();
}

ExclusionSetting WindowExclusionSetting() {
    ExclusionSetting setting;
    // Only the list beside the settings file is named here; reading it is left to the run on its
    // own thread, so nothing is read on the UI thread.
    setting.files.push_back({ExclusionListPath(), true});
    return setting;
}

bool ReadCompareTimes() { return ReadSetting(CompareTimesKey()) == "1"; }

std::chrono::minutes ReadRepeatMinutes() {
    const std::optional<std::int64_t> minutes = ReadWholeNumberSetting(RepeatKey());
    // ReadWholeNumberSetting gives nothing for a missing, empty or non-digit value, so those
    // become 0; an overflowing value arrives as the int64 maximum and, like 5000, is cut to 1440.
    return minutes ? std::min(std::chrono::minutes(*minutes), kLongestRepeat) : std::chrono::minutes(0);
}

std::optional<std::int64_t> ReadRateSetting() {
    const std::string value = ReadSetting(RateKey());
    // Empty text is answered with 0 before ParseRate is asked, since ParseRate finds no digits in
    // it and would give nothing.
    return value.empty() ? std::optional<std::int64_t>(0) : ParseRate(value);
}

} // namespace brenvale
