// The user's language as the program runs: the test run names the language it started the program
// in (BRENVALE_TEST_UI_LANGUAGE: "zh" or "en"), so a system that does not pass it on fails here.
#include "platform/language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(UserPrefersChinese, MatchesTheLanguageTheRunWasStartedIn) {
    const char* expected = std::getenv("BRENVALE_TEST_UI_LANGUAGE");
    if (expected == nullptr)
        GTEST_SKIP() << "BRENVALE_TEST_UI_LANGUAGE not set";
    ASSERT_TRUE(std::string(expected) == "zh" || std::string(expected) == "en") << expected;
    EXPECT_EQ(platform::UserPrefersChinese(), std::string(expected) == "zh");
}

} // namespace
