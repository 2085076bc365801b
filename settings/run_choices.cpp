// The window's exclusion list and time comparison.
#include "settings/run_choices.h"

#include "platform/errors.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "settings/settings.h"
#include "sync/exclusions.h"

#include <vector>

namespace brenvale {
namespace {

constexpr std::size_t kMostListBytes = 1 << 20; // a list of patterns, not a data file

} // namespace

const std::string& CompareTimesKey() { return platform::Literal<"比较时间">(); }

std::string ExclusionListPath() {
    return SettingsDirectory() + platform::kSeparator + platform::Literal<"排除.txt">();
}

bool ReadExclusionSetting(ExclusionSetting& setting, std::string& problem) {
    setting = {};
    const std::string path = ExclusionListPath();
    platform::EntryIdentity identity;
    if (platform::ReadIdentity(path, identity) == platform::ReadStatus::kMissing)
        return true;
    std::string text;
    if (!platform::ReadTextFile(path, text, kMostListBytes)) {
        problem = platform::Literal<"无法读取排除列表：">() + path + "（" + platform::LastErrorText() + "）";
        return false;
    }
    if (const std::vector<std::size_t> refused = Exclusions(false).AddLines(text); !refused.empty()) {
        problem = platform::Literal<"排除列表的模式无法使用：">() + path + platform::Literal<" 第 ">() +
                  std::to_string(refused.front()) + platform::Literal<" 行 “">() +
                  ListLine(text, refused.front()) + platform::Literal<"”（空的、只有 /，或以 ! 开头）">();
        return false;
    }
    setting.lists.push_back(std::move(text));
    return true;
}

bool ReadCompareTimes() { return ReadSetting(CompareTimesKey()) == "1"; }

} // namespace brenvale
