// The file-system operations on both systems: listings and loop forms, sizes, existence,
// directory creation and removal, and copies that land whole or not at all.
#include "sync/file_ops.h"

#include "platform/paths.h"
#include "platform/process.h"
#include "tests/support/scratch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace brenvale {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing_support::Exists;
using testing_support::MakeDirectories;
using testing_support::MakeSizedFile;
using testing_support::Names;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

const std::string kSep(1, platform::kSeparator);

// Every name a loop of the given form yields: first call with the directory, then continuing calls.
std::vector<std::string> RunLoop(const std::string& directory, Listing first, Listing next) {
    SearchHandle handle;
    std::vector<std::string> names;
    for (std::string name = ListEntries(directory, first, handle); !name.empty();
         name = ListEntries("", next, handle))
        names.push_back(name);
    EXPECT_FALSE(handle.open) << "an exhausted loop leaves no search open";
    return names;
}

TEST(EntryMatches, SplitsFoldersFromEveryOtherEntry) {
    struct Case {
        const char* what;
        EntryKind kind;
        bool hidden, folder_link, folder_listing;
    } const cases[] = {
        {"file", EntryKind::kFile, false, false, false},
        {"hidden file", EntryKind::kFile, true, false, false},
        {"special entry", EntryKind::kSpecial, false, false, false},
        {"link to a file, every POSIX link", EntryKind::kLink, false, false, false},
        {"folder", EntryKind::kFolder, false, false, true},
        {"hidden folder", EntryKind::kFolder, true, false, true},
        {"link Windows keeps as a folder", EntryKind::kLink, false, true, true},
        {"hidden link Windows keeps as a folder", EntryKind::kLink, true, true, true},
    };
    for (const Case& c : cases) {
        platform::FoundEntry entry;
        entry.kind = c.kind;
        entry.hidden = c.hidden;
        entry.folder_link = c.folder_link;
        EXPECT_EQ(EntryMatches(entry, Listing::kFolders), c.folder_listing) << c.what;
        EXPECT_EQ(EntryMatches(entry, Listing::kNonFolders), !c.folder_listing) << c.what;
    }
}

class ListingTest : public testing::Test {
  protected:
    void SetUp() override {
        MakeDirectories(dir / "sub");
        MakeDirectories(dir / ".hidden dir");
        WriteFile(dir / "a.txt", "a");
        WriteFile(dir / "no extension", "bb");
        WriteFile(dir / ".dotfile", "ccc");
    }
    ScratchDir dir;
    std::string directory = dir.path() + kSep;
};

TEST_F(ListingTest, DirectoryLoopYieldsDotEntriesAndEveryDirectoryOnly) {
    const auto names = RunLoop(directory, Listing::kFolders, Listing::kFolders);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], ".");
    EXPECT_EQ(names[1], "..");
    EXPECT_THAT(std::set<std::string>(names.begin() + 2, names.end()),
                testing::ElementsAre(".hidden dir", "sub"));
}

TEST_F(ListingTest, FileLoopsYieldFiles) {
    EXPECT_THAT(RunLoop(directory, Listing::kNonFolders, Listing::kNonFolders),
                UnorderedElementsAre(".dotfile", "a.txt", "no extension"));
}

TEST_F(ListingTest, SeparatorRunsMeanOneSeparator) {
    const std::string runs = dir.path() + kSep + kSep + kSep;
    EXPECT_THAT(RunLoop(runs, Listing::kNonFolders, Listing::kNonFolders),
                UnorderedElementsAre(".dotfile", "a.txt", "no extension"));
    EXPECT_EQ(QueryFileSize(dir.path() + kSep + kSep + kSep + "no extension"), 2);
}

TEST_F(ListingTest, MissingDirectoryYieldsNothingAndLeavesNoSearch) {
    SearchHandle handle;
    EXPECT_EQ(ListEntries(dir / "missing" + kSep, Listing::kFolders, handle), "");
    EXPECT_FALSE(handle.open);
    EXPECT_EQ(ListEntries("", Listing::kFolders, handle), "");
    // A file is not a directory that can be listed.
    EXPECT_EQ(ListEntries(dir / "a.txt" + kSep, Listing::kNonFolders, handle), "");
    EXPECT_FALSE(handle.open);
}

TEST_F(ListingTest, NewListingClosesTheSearchInHand) {
    ScratchDir other;
    WriteFile(other / "only here", "");
    SearchHandle handle;
    EXPECT_EQ(ListEntries(directory, Listing::kFolders, handle), ".");
    EXPECT_TRUE(handle.open);
    EXPECT_EQ(ListEntries(other.path() + kSep, Listing::kNonFolders, handle), "only here");
    EXPECT_EQ(ListEntries("", Listing::kNonFolders, handle), "");
    EXPECT_FALSE(handle.open);
}

TEST(QueryFileSize, GivesWholeSizesAndMinusOneOnlyForMissingEntries) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::int64_t size;
    } const cases[] = {
        {"empty", 0},
        {"small", 10},
        {"four GiB and five", (std::int64_t{1} << 32) + 5},
        {"two to the 32 minus one", (std::int64_t{1} << 32) - 1},
        {"three GiB", std::int64_t{3} << 30},
    };
    for (const Case& c : cases) {
        MakeSizedFile(dir / c.name, c.size); // sparse: costs no disk
        EXPECT_EQ(QueryFileSize(dir / c.name), c.size) << c.name;
    }
    EXPECT_EQ(QueryFileSize(dir / "missing"), -1);
    MakeDirectories(dir / "sub");
    EXPECT_EQ(QueryFileSize(dir / "sub"), 0);
}

TEST(EntryExists, FindsFilesAndDirectories) {
    ScratchDir dir;
    MakeDirectories(dir / "sub");
    WriteFile(dir / "file", "x");
    EXPECT_TRUE(EntryExists(dir / "sub"));
    EXPECT_TRUE(EntryExists(dir / "file"));
    EXPECT_FALSE(EntryExists(dir / "missing"));
    EXPECT_FALSE(EntryExists(dir / "missing/file"));
}

TEST(MakeDirectory, CreatesOneLevelOnly) {
    ScratchDir dir;
    EXPECT_TRUE(MakeDirectory(dir / "new"));
    EXPECT_TRUE(EntryExists(dir / "new"));
    EXPECT_TRUE(MakeDirectory(dir / "with separator" + kSep));
    EXPECT_TRUE(EntryExists(dir / "with separator"));

    WriteFile(dir / "new/kept", "x");
    EXPECT_FALSE(MakeDirectory(dir / "new"));
    EXPECT_EQ(ReadFile(dir / "new/kept"), "x");

    EXPECT_FALSE(MakeDirectory(dir / "missing/child"));
    EXPECT_FALSE(Exists(dir / "missing"));
}

TEST(RemoveFile, DeletesFilesButNotDirectories) {
    ScratchDir dir;
    WriteFile(dir / "file", "x");
    MakeDirectories(dir / "sub");
    EXPECT_TRUE(RemoveFile(dir / "file"));
    EXPECT_FALSE(Exists(dir / "file"));
    EXPECT_FALSE(RemoveFile(dir / "sub"));
    EXPECT_TRUE(Exists(dir / "sub"));
    EXPECT_FALSE(RemoveFile(dir / "missing"));
}

TEST(IsRootOrBareDrive, RefusesRootsAndBareDrives) {
    const std::string s = kSep;
    struct Case {
        std::string path;
        bool refused;
    } const cases[] = {
        {"D:", true},      {"D:" + s, true},        {"d:" + s + s, true}, {s, true},
        {s + s + s, true}, {"D:" + s + "x", false}, {"x", false},         {s + "home", false},
        {"D:x", false},    {"." + s + "a", false},  {"ab:", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRootOrBareDrive(c.path), c.refused) << c.path;
}

TEST(RemoveDirectoryTree, RefusesEmptyPaths) { EXPECT_FALSE(RemoveDirectoryTree("")); }

TEST(RemoveDirectoryTree, SpacesAtTheStartBelongToTheName) {
    // " mirror" is a folder of its own: its sibling without the space is never the one removed.
    ScratchDir dir;
    MakeDirectories(dir / " mirror/old/b");
    WriteFile(dir / " mirror/old/b/deep", "1");
    MakeDirectories(dir / "mirror/old");
    WriteFile(dir / "mirror/old/precious", "keep");
    const std::string before = platform::CanonicalPath(".");
    ASSERT_TRUE(platform::SetCurrentDir(dir.path()));
    const bool removed = RemoveDirectoryTree(" mirror" + kSep + "old");
    ASSERT_TRUE(platform::SetCurrentDir(before));
    EXPECT_TRUE(removed);
    EXPECT_THAT(Names(dir / " mirror"), IsEmpty());
    EXPECT_EQ(ReadFile(dir / "mirror/old/precious"), "keep");
    EXPECT_FALSE(RemoveDirectoryTree("   ")) << "a name of spaces that is not there";
}

TEST(RemoveDirectoryTree, KeepsDotEntriesAndTheDirectoriesAboveThem) {
    ScratchDir dir;
    MakeDirectories(dir / "tree/a/b/c");
    MakeDirectories(dir / "tree/x/y");
    MakeDirectories(dir / "tree/.git/objects");
    WriteFile(dir / "tree/a/b/c/.keep", "keep");
    for (const char* file : {"tree/one", "tree/a/two", "tree/a/b/three", "tree/a/b/c/four", "tree/x/y/five"})
        WriteFile(dir / file, "gone");
    WriteFile(dir / "tree/.git/objects/blob", "kept under a dot directory");

    EXPECT_FALSE(RemoveDirectoryTree(dir / "tree"));
    EXPECT_THAT(Names(dir / "tree"), ElementsAre(".git", "a"));
    EXPECT_THAT(Names(dir / "tree/a"), ElementsAre("b"));
    EXPECT_THAT(Names(dir / "tree/a/b"), ElementsAre("c"));
    EXPECT_THAT(Names(dir / "tree/a/b/c"), ElementsAre(".keep"));
    EXPECT_EQ(ReadFile(dir / "tree/.git/objects/blob"), "kept under a dot directory");
}

TEST(CopyFileWithProgress, ReplacesAnExistingFile) {
    ScratchDir dir;
    WriteFile(dir / "source", "new content");
    WriteFile(dir / "destination", "old");
    EXPECT_TRUE(CopyFileWithProgress(dir / "source", dir / "destination", nullptr, nullptr));
    EXPECT_EQ(ReadFile(dir / "destination"), "new content");
    EXPECT_EQ(ReadFile(dir / "source"), "new content");
    EXPECT_THAT(Names(dir.path()), ElementsAre("destination", "source"));
}

TEST(CopyFileWithProgress, FailedCopiesLeaveTheDestinationAndNoTemporaryFile) {
    ScratchDir dir;
    WriteFile(dir / "destination", "old");
    WriteFile(dir / "source", "new");
    MakeDirectories(dir / "a directory");

    EXPECT_FALSE(CopyFileWithProgress(dir / "vanished", dir / "destination", nullptr, nullptr));
    EXPECT_FALSE(CopyFileWithProgress(dir / "source", dir / "a directory", nullptr, nullptr));
    EXPECT_FALSE(CopyFileWithProgress(dir / "source", dir / "missing/destination", nullptr, nullptr));

    EXPECT_EQ(ReadFile(dir / "destination"), "old");
    EXPECT_THAT(Names(dir / "a directory"), IsEmpty()); // no temporary file left anywhere
    EXPECT_THAT(Names(dir.path()), ElementsAre("a directory", "destination", "source"));
}

TEST(FileOps, NamesInTheCodePageWork) {
    // In GBK the second byte of 嘰 (87 5C) and 乗 (81 5C) is a backslash; it must never split a path.
    ScratchDir dir;
    const std::string sub = dir / std::string("乗 目录");
    const std::string name = std::string("嘰");
    const std::string other = std::string("数据 备份.txt");
    ASSERT_TRUE(MakeDirectory(sub));
    WriteFile(dir / name, "0123456789");
    WriteFile(testing_support::Join(sub, other), "abc");

    EXPECT_EQ(QueryFileSize(dir / name), 10);
    EXPECT_TRUE(CopyFileWithProgress(dir / name, testing_support::Join(sub, name), nullptr, nullptr));
    EXPECT_EQ(ReadFile(testing_support::Join(sub, name)), "0123456789");
    EXPECT_THAT(RunLoop(sub + kSep, Listing::kNonFolders, Listing::kNonFolders),
                UnorderedElementsAre(name, other));

    EXPECT_TRUE(RemoveDirectoryTree(sub));
    EXPECT_FALSE(EntryExists(sub));
    EXPECT_THAT(RunLoop(dir.path() + kSep, Listing::kNonFolders, Listing::kNonFolders), ElementsAre(name));
}

} // namespace
} // namespace brenvale
