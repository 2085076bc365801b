// brenvale-sync's terminal: the display columns a live line is cut to.
#include "app/console/columns.h"

#include <gtest/gtest.h>

#include <string>

namespace brenvale {
namespace {

TEST(CutToColumns, CountsEastAsianCharactersAsTwoAndNeverSplitsOne) {
    struct Case {
        std::string text;
        std::size_t columns;
        std::string kept;
        std::size_t used;
    } const cases[] = {
        {"abcdef", 4, "abcd", 4},
        {"abc", 10, "abc", 3},
        {"中文abc", 3, "中", 2}, // 文 would take columns 3 and 4
        {"中文abc", 4, "中文", 4},
        {"中文abc", 6, "中文ab", 6},
        {"[##--] 1/2 50%  同步文件.txt", 20, "[##--] 1/2 50%  同步", 20},
        {"éa", 1, "é", 1},                               // U+00E9: one column
        {"\xF0\x9F\x98\x80x", 2, "\xF0\x9F\x98\x80", 2}, // an emoji: two
        {"ab\xE4\xB8", 10, "ab", 2},                     // a character cut short at the end is left out
        {"", 5, "", 0},
        {"中", 1, "", 0},
    };
    for (const Case& c : cases) {
        std::size_t used = 99;
        const std::size_t kept = console::CutToColumns(c.text, c.columns, used);
        EXPECT_EQ(c.text.substr(0, kept), c.kept) << c.text << " in " << c.columns;
        EXPECT_EQ(used, c.used) << c.text << " in " << c.columns;
    }
}

} // namespace
} // namespace brenvale
