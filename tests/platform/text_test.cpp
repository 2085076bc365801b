// Texts are UTF-8 inside the program; INI files keep the system's ANSI code page, which is GBK on a
// Chinese Windows system (the Wine runs set BRENVALE_TEST_CODE_PAGE=936, so a Wine that fell back
// to another code page fails here instead of passing on unconverted text) and UTF-8 on Linux.
#include "platform/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string Bytes(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

bool IniFilesAreGbk() { return platform::IniFileBytes("开") != "开"; }

TEST(IniFileBytes, AreTheCodePagesBytes) {
    if (const char* expected = std::getenv("BRENVALE_TEST_CODE_PAGE")) {
        ASSERT_EQ(std::string(expected), "936");
        ASSERT_TRUE(IniFilesAreGbk()) << "Wine did not take the Chinese code page";
    }
    struct Case {
        const char* utf8;
        std::string gbk;
    } const cases[] = {
        {"开始对比", Bytes({0xBF, 0xAA, 0xCA, 0xBC, 0xB6, 0xD4, 0xB1, 0xC8})},
        {"远程目录=D:\\嘰",
         Bytes({0xD4, 0xB6, 0xB3, 0xCC, 0xC4, 0xBF, 0xC2, 0xBC, '=', 'D', ':', '\\', 0x87, 0x5C})},
        {"Ostrel.ini", "Ostrel.ini"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::IniFileBytes(c.utf8), IniFilesAreGbk() ? c.gbk : std::string(c.utf8)) << c.utf8;
}

TEST(IniFileCanHold, OnlyWhatTheCodePageHoldsExactly) {
    struct Case {
        const char* text;
        bool in_gbk;
    } const cases[] = {
        {"D:\\数据\\乗 嘰", true}, {"C:\\plain", true}, {"", true},
        {"D:\\😀", false},          {"D:\\한국", false}, {"D:\\CAFÉ", false}, // É has only a look-alike
        {"D:\\âbc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::IniFileCanHold(c.text), IniFilesAreGbk() ? c.in_gbk : true) << c.text;
}

} // namespace
