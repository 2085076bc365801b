// The file-system operations on both systems: listings and loop forms, existence, directory
// creation and tree removal through a held folder, and copies that land whole or not at all.
#include "sync/file_ops.h"

#include "platform/paths.h"
#include "tests/support/hold.h"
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

// The separator as a one-character string, so a directory handed to ListEntries can end with it as
// the listing calls here require.
const std::string kSep(1, platform::kSeparator);

// Every name a loop of the given form yields: first call with the directory, then continuing calls.
std::vector<std::string> RunLoop(const std::string& directory, Listing first, Listing next) {
    // One handle carries the search from the first call to every continuing call, which passes an
    // empty directory; an empty name ends the loop.
    SearchHandle handle;
    std::vector<std::string> names;
    for (std::string name = ListEntries(directory, first, handle); !name.empty();
         name = ListEntries("", next, handle))
        names.push_back(name);
    // Running a loop to its end must also close the search, so a later first call starts from
    // nothing.
    EXPECT_FALSE(handle.open) << "an exhausted loop leaves no search open";
    return names;
}

// The tree name of folder removed as a run removes one, through the folder held.
bool RemoveTree(const std::string& folder, const std::string& name) {
    // Hold gives null when the folder cannot be held; the && then returns false without calling
    // RemoveDirectoryTree on a null parent.
    const std::shared_ptr<platform::HeldFolder> parent = testing_support::Hold(folder);
    EntryRemover remover;
    return parent && RemoveDirectoryTree(*parent, RelativePlace(), name, {}, remover);
}

// The file source of dir copied as a run copies one, into dir's folder as copy, or into a
// folder below it (into).
bool Copy(const ScratchDir& dir, const std::string& source, const std::string& copy,
          const std::string& into = {}) {
    // An empty into holds dir itself; otherwise the folder below it is held, and copy is named
    // relative to that held folder.
    const std::shared_ptr<platform::HeldFolder> folder =
        testing_support::Hold(into.empty() ? dir.path() : dir / into);
    // The temporary name is the copy's name plus ".partial"; the failure tests check that no such
    // entry is left behind.
    return folder && testing_support::CopyInto(*folder, dir / source, copy, copy + ".partial");
}

// A folder listing takes real folders and links flagged folder_link, whatever their hidden flag;
// every other kind, including a link without the flag, belongs to the other listing.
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
        // Each entry must land in exactly one of the two listings, so the second check is the
        // negation of the first.
        EXPECT_EQ(EntryMatches(entry, Listing::kNonFolders), !c.folder_listing) << c.what;
    }
}

// Two folders and three files, one folder and one file named with a leading dot, so both listing
// kinds see hidden names.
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
    // Declared after dir, so dir is already made when its path is read here; moving this member
    // above dir would read an unbuilt scratch folder.
    std::string directory = dir.path() + kSep;
};

// Only the first two names have a fixed place; the rest go into a set because listing order is not
// the same on every system.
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

// Three separators in a row behave as one, both for a listing and for an existence check.
TEST_F(ListingTest, SeparatorRunsMeanOneSeparator) {
    const std::string runs = dir.path() + kSep + kSep + kSep;
    EXPECT_THAT(RunLoop(runs, Listing::kNonFolders, Listing::kNonFolders),
                UnorderedElementsAre(".dotfile", "a.txt", "no extension"));
    EXPECT_TRUE(EntryExists(dir.path() + kSep + kSep + kSep + "no extension"));
}

// A missing directory opens no search, and a continuing call with no search open just yields an
// empty name.
TEST_F(ListingTest, MissingDirectoryYieldsNothingAndLeavesNoSearch) {
    SearchHandle handle;
    EXPECT_EQ(ListEntries(dir / "missing" + kSep, Listing::kFolders, handle), "");
    EXPECT_FALSE(handle.open);
    EXPECT_EQ(ListEntries("", Listing::kFolders, handle), "");
    // A file is not a directory that can be listed.
    EXPECT_EQ(ListEntries(dir / "a.txt" + kSep, Listing::kNonFolders, handle), "");
    EXPECT_FALSE(handle.open);
}

// Starting a listing of another directory while one is open drops the open one: after "." from the
// first directory comes the other directory's only file, then the end.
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

TEST(EntryExists, FindsFilesAndDirectories) {
    ScratchDir dir;
    MakeDirectories(dir / "sub");
    WriteFile(dir / "file", "x");
    EXPECT_TRUE(EntryExists(dir / "sub"));
    EXPECT_TRUE(EntryExists(dir / "file"));
    EXPECT_FALSE(EntryExists(dir / "missing"));
    EXPECT_FALSE(EntryExists(dir / "missing/file"));
}

// A trailing separator is accepted, an existing directory is refused with its contents kept, and a
// missing parent is never created.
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

// Names starting with a dot survive, and so do the directories that hold them: tree/x/y goes
// whole, while c keeps .keep and so b, a and tree stay, and the call reports false.
TEST(RemoveDirectoryTree, KeepsDotEntriesAndTheDirectoriesAboveThem) {
    ScratchDir dir;
    MakeDirectories(dir / "tree/a/b/c");
    MakeDirectories(dir / "tree/x/y");
    MakeDirectories(dir / "tree/.git/objects");
    WriteFile(dir / "tree/a/b/c/.keep", "keep");
    for (const char* file : {"tree/one", "tree/a/two", "tree/a/b/three", "tree/a/b/c/four", "tree/x/y/five"})
        WriteFile(dir / file, "gone");
    WriteFile(dir / "tree/.git/objects/blob", "kept under a dot directory");

    // False because the tree could not be removed whole, though everything removable went.
    EXPECT_FALSE(RemoveTree(dir.path(), "tree"));
    EXPECT_THAT(Names(dir / "tree"), ElementsAre(".git", "a"));
    EXPECT_THAT(Names(dir / "tree/a"), ElementsAre("b"));
    EXPECT_THAT(Names(dir / "tree/a/b"), ElementsAre("c"));
    EXPECT_THAT(Names(dir / "tree/a/b/c"), ElementsAre(".keep"));
    EXPECT_EQ(ReadFile(dir / "tree/.git/objects/blob"), "kept under a dot directory");
}

// The destination's old bytes are replaced, the source is left as it was, and no ".partial" entry
// remains beside them.
TEST(Copy, ReplacesAnExistingFile) {
    ScratchDir dir;
    WriteFile(dir / "source", "new content");
    WriteFile(dir / "destination", "old");
    EXPECT_TRUE(Copy(dir, "source", "destination"));
    EXPECT_EQ(ReadFile(dir / "destination"), "new content");
    EXPECT_EQ(ReadFile(dir / "source"), "new content");
    EXPECT_THAT(Names(dir.path()), ElementsAre("destination", "source"));
}

// A missing source and a directory in the destination's place both fail before anything lands; the
// directory stays empty, so no temporary file was made inside it.
TEST(Copy, FailedCopiesLeaveTheDestinationAndNoTemporaryFile) {
    ScratchDir dir;
    WriteFile(dir / "destination", "old");
    WriteFile(dir / "source", "new");
    MakeDirectories(dir / "a directory");

    EXPECT_FALSE(Copy(dir, "vanished", "destination"));
    EXPECT_FALSE(Copy(dir, "source", "a directory"));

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

    // The copy keeps the source's name but is held through the subfolder, so both names must pass
    // the path joins unsplit.
    EXPECT_TRUE(Copy(dir, name, name, "乗 目录"));
    EXPECT_EQ(ReadFile(testing_support::Join(sub, name)), "0123456789");
    EXPECT_THAT(RunLoop(sub + kSep, Listing::kNonFolders, Listing::kNonFolders),
                UnorderedElementsAre(name, other));

    // Removing the subfolder takes its two files with it, leaving only the top-level file.
    EXPECT_TRUE(RemoveTree(dir.path(), "乗 目录"));
    EXPECT_FALSE(EntryExists(sub));
    EXPECT_THAT(RunLoop(dir.path() + kSep, Listing::kNonFolders, Listing::kNonFolders), ElementsAre(name));
}

} // namespace
} // namespace brenvale
