// Finding the last separator of a path, trimming it, the folder above it, whether it lies in a
// folder, splitting a path into names and the canonical form of a path: paths are UTF-8, where no byte of a
// multi-byte character is a separator (嘰 and 乗 end in 0x5C in GBK, not in UTF-8).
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

// The three helpers of where a path lies, on one table: a root keeps its separator (a drive's only
// on Windows, where "C:" alone names the drive's current folder), and a folder holds a path by
// whole names, letter case compared as the system compares names.
TEST(PathPlaces, RootsTrailingSeparatorsWholeNamesAndLetterCase) {
    const std::string s(1, platform::kSeparator);
    const bool drives = platform::kSeparator == '\\';
    const bool folds_case = platform::SameEntryName("a", "A");
    struct Trimmed {
        std::string path, trimmed, above;
    } const trims[] = {
        {s, s, ""},
        {s + s, s, ""},
        {s + "a", s + "a", s},
        {s + "a" + s + s, s + "a", s},
        {s + "a" + s + "b", s + "a" + s + "b", s + "a" + s},
        {s + "a" + s + "b" + s, s + "a" + s + "b", s + "a" + s},
        {"a", "a", ""},
        {"", "", ""},
        {"C:" + s, drives ? "C:" + s : "C:", ""},
        {"C:" + s + s, drives ? "C:" + s : "C:", ""},
        {"C:" + s + "x" + s, "C:" + s + "x", "C:" + s},
    };
    for (const Trimmed& c : trims) {
        EXPECT_EQ(platform::WithoutTrailingSeparators(c.path), c.trimmed) << c.path;
        EXPECT_EQ(platform::FolderAbove(c.path), c.above) << c.path;
    }
    struct Appended {
        std::string path, joined;
    } const appends[] = {
        {s, s + "n"},
        {s + "a", s + "a" + s + "n"},
        {s + "a" + s, s + "a" + s + "n"},
        {"C:" + s, "C:" + s + "n"},
        {"a", "a" + s + "n"},
    };
    for (const Appended& c : appends) {
        std::string path = c.path;
        platform::AppendName(path, "n");
        EXPECT_EQ(path, c.joined) << c.path;
    }
    struct Inside {
        std::string path, folder;
        bool inside;
    } const places[] = {
        {s + "usr", s + "usr", true},
        {s + "usr" + s + "bin", s + "usr", true},
        {s + "usr" + s + "bin", s + "usr" + s + s, true},
        {s + "usr" + s + s + "bin" + s, s + s + "usr", true},
        {s + "ab", s + "a", false},
        {s + "usr2" + s + "bin", s + "usr", false},
        {s + "us", s + "usr", false},
        {s + "usr", s + "usr" + s + "bin", false},
        {s + "USR" + s + "bin", s + "usr", folds_case},
        {s + "usr", s, true},
        {s, s, true},
        {"usr", s, false},
        {s + "usr", "usr", false},
        {"C:" + s + "Program Files (x86)", "C:" + s + "Program Files", false},
        {"C:" + s + "x", "C:" + s, true},
        {"c:" + s + "x", "C:" + s, folds_case},
        {s + "usr", "", false},
        {"", s, false},
    };
    for (const Inside& c : places)
        EXPECT_EQ(platform::IsAtOrBelow(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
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
