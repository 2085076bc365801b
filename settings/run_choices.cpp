// The window's exclusion list and time comparison.
#include "settings/run_choices.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "settings/settings.h"

namespace brenvale {

const std::string& CompareTimesKey() { return platform::Literal<"比较时间">(); }

std::string ExclusionListPath() {
    return SettingsDirectory() + platform::kSeparator + platform::Literal<"排除.txt">();
}

ExclusionSetting WindowExclusionSetting() {
    ExclusionSetting setting;
    setting.files.push_back({ExclusionListPath(), true});
    return setting;
}

bool ReadCompareTimes() { return ReadSetting(CompareTimesKey()) == "1"; }

} // namespace brenvale
