// The user's language on POSIX systems: the first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty decides, Chinese when it begins with "zh"; the system's reasons follow it.
#include "platform/errors.h"
#include "platform/language.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include <locale.h>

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

// The system's reason for a failure follows the same variables, in UTF-8; a locale that is not
// installed gives the C library's own (English) text.
TEST(LastErrorText, IsInTheLanguageOfTheUsersLocale) {
    const locale_t chinese = newlocale(LC_ALL_MASK, "zh_CN.UTF-8", static_cast<locale_t>(0));
    if (chinese == static_cast<locale_t>(0))
        GTEST_SKIP() << "the zh_CN.UTF-8 locale is not installed";
    freelocale(chinese);
    struct Case {
        const char* lc_all;
        const char* lang;
        int error;
        const char* text;
    } const cases[] = {
        {"zh_CN.UTF-8", nullptr, ENOENT, "没有那个文件或目录"},
        {nullptr, "zh_CN.UTF-8", EACCES, "权限不够"},
        {"C", "zh_CN.UTF-8", ENOENT, "No such file or directory"},
        {"en_US.UTF-8", nullptr, EACCES, "Permission denied"},
        {"xx_YY.UTF-8", nullptr, ENOENT, "No such file or directory"}, // not installed
        {nullptr, nullptr, ENOTEMPTY, "Directory not empty"},
        {"zh_CN.UTF-8", nullptr, ENOTEMPTY, "目录非空"},
    };
    for (const Case& c : cases) {
        const ScopedLocale locale(c.lc_all, nullptr, c.lang);
        errno = c.error;
        EXPECT_EQ(platform::LastErrorText(), c.text)
            << "LC_ALL=" << (c.lc_all ? c.lc_all : "(unset)") << " LANG=" << (c.lang ? c.lang : "(unset)");
        EXPECT_EQ(errno, c.error);
    }
}

} // namespace
