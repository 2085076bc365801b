// The user's language on POSIX systems: the first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty decides, Chinese when it begins with "zh".
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

const char* const kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the three variables for one case (null: unset) and puts back what was there.
class ScopedLocale {
  public:
    ScopedLocale(const char* lc_all, const char* lc_messages, const char* lang) {
        const char* const values[] = {lc_all, lc_messages, lang};
        for (int i = 0; i < 3; ++i) {
            const char* old = std::getenv(kVariables[i]);
            saved_[i] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
            Set(kVariables[i], values[i]);
        }
    }
    ~ScopedLocale() {
        for (int i = 0; i < 3; ++i)
            Set(kVariables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }

  private:
    static void Set(const char* name, const char* value) {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> saved_[3];
};

TEST(UserPrefersChinese, FollowsTheFirstLocaleVariableSet) {
    struct Case {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        bool chinese;
    } const cases[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, "zh_CN.UTF-8", true},
        {nullptr, nullptr, "zh_TW.UTF-8", true},
        {nullptr, nullptr, "zh", true},
        {nullptr, nullptr, "en_US.UTF-8", false},
        {nullptr, nullptr, "C.UTF-8", false},
        {nullptr, nullptr, "", false},
        {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", true},
        {nullptr, "en_GB.UTF-8", "zh_CN.UTF-8", false},
        {nullptr, "", "zh_CN.UTF-8", true},         // empty: the next one decides
        {"C", "zh_CN.UTF-8", "zh_CN.UTF-8", false}, // LC_ALL overrides both
        {"zh_SG.UTF-8", "en_US.UTF-8", "en_US.UTF-8", true},
        {"", "", "zh_HK.UTF-8", true},
        {"", "", "", false},
        {nullptr, nullptr, "ZH_cn", false}, // locale names are case-sensitive
        {nullptr, nullptr, "fr_FR.UTF-8", false},
    };
    for (const Case& c : cases) {
        const ScopedLocale locale(c.lc_all, c.lc_messages, c.lang);
        EXPECT_EQ(platform::UserPrefersChinese(), c.chinese)
            << "LC_ALL=" << (c.lc_all ? c.lc_all : "(unset)")
            << " LC_MESSAGES=" << (c.lc_messages ? c.lc_messages : "(unset)")
            << " LANG=" << (c.lang ? c.lang : "(unset)");
    }
}

} // namespace
