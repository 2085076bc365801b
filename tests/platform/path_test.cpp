// Finding the last separator of a path, splitting a path into names and the canonical form of a
// path: paths are UTF-8, where no byte of a multi-byte character is a separator (嘰 and 乗 end in
// 0x5C in GBK, not in UTF-8).
#include "platform/paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FindLastSeparator, FindsTheLastSeparatorOnly) {
    const std::string s(1, platform::kSeparator);
    const std::string ji = "嘰", cheng = "乗";
    struct Case {
        std::string path;
        std::size_t expected;
    } const cases[] = {
        {"", std::string::npos},
        {"name", std::string::npos},
        {"a" + s + "b", 1},
        {"a" + s + s + s + "b", 3},
        {"a" + s, 1},
        {"dir" + s + ji, 3},
        {"dir" + s + ji + ji, 3},
        {"dir" + s + cheng + s + "x", 4 + cheng.size()},
        {ji, std::string::npos},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::FindLastSeparator(c.path), c.expected) << c.path;
}

TEST(SplitPath, TakesRunsOfSeparatorsAsOne) {
    const std::string s(1, platform::kSeparator);
    EXPECT_THAT(platform::SplitPath(s + s + "数据" + s + s + s + "乗 嘰" + s),
                testing::ElementsAre("数据", "乗 嘰"));
    EXPECT_THAT(platform::SplitPath(""), testing::IsEmpty());
}

// The top of the tree ("\\", the current drive's root on Windows; "/") and a missing name below it:
// the answer comes back, whether the root can be read or not, with one separator after the root.
TEST(CanonicalPath, TheRootAndANameBelowItComeBack) {
    const std::string separator(1, platform::kSeparator);
    const std::string root = platform::CanonicalPath(separator);
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root.back(), platform::kSeparator) << root;
    EXPECT_LE(root.size(), 3u) << root; // "/" or "C:\\"
    EXPECT_EQ(platform::CanonicalPath(separator + "brenvale-no-such-name"), root + "brenvale-no-such-name");
}

} // namespace
