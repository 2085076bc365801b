// Moving entries between held folders, and the desktop's trash on Linux: each entry moved by one
// rename, never over another, with a record a file manager can restore it from.
#include "platform/entries.h"
#include "platform/errors.h"
#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/test_seams.h"
#include "platform/trash.h"

#include "tests/support/hold.h"
#include "tests/support/scratch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing::ElementsAre;
using testing_support::Exists;
using testing_support::Hold;
using testing_support::MakeDirectories;
using testing_support::Names;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// Returning true makes the seam refuse the operation, and only kMoveEntry is refused, so any other
// operation the code under test reports still goes ahead.
bool RefuseMoves(platform::FileOperation operation, const std::string&, void*) {
    return operation == platform::FileOperation::kMoveEntry;
}

TEST(MoveEntryTo, MovesFilesFoldersAndLinksButNeverOverAnother) {
    ScratchDir scratch;
    MakeDirectories(scratch / "from/folder/inner");
    WriteFile(scratch / "from/folder/inner/f", "f");
    WriteFile(scratch / "from/file", "data");
    MakeDirectories(scratch / "to");
    WriteFile(scratch / "from/taken", "mine");
    WriteFile(scratch / "to/taken", "theirs");
    // The link is moved as a link, not followed: the listing of to/ below shows "link" and nothing
    // from the root.
    ASSERT_EQ(symlink("/", (scratch / "from/link").c_str()), 0);
    const auto from = Hold(scratch / "from"), to = Hold(scratch / "to");
    ASSERT_TRUE(from && to);

    EXPECT_TRUE(from->MoveEntryTo("file", *to, "file"));
    EXPECT_TRUE(from->MoveEntryTo("folder", *to, "renamed"));
    EXPECT_TRUE(from->MoveEntryTo("link", *to, "link"));
    // Both folders hold "taken", so the move fails with EEXIST instead of replacing the target,
    // and both files keep their contents.
    EXPECT_FALSE(from->MoveEntryTo("taken", *to, "taken"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(platform::LastErrorIsAlreadyExists());
    // Neither ".." nor a name with a separator is accepted, so a move stays between the two held
    // folders' own entries.
    EXPECT_FALSE(from->MoveEntryTo("..", *to, "up"));
    EXPECT_FALSE(from->MoveEntryTo("file", *to, "a/b")) << "never a name with a separator";

    EXPECT_THAT(Names(scratch / "from"), ElementsAre("taken"));
    EXPECT_THAT(Names(scratch / "to"), ElementsAre("file", "link", "renamed", "taken"));
    EXPECT_EQ(ReadFile(scratch / "to/renamed/inner/f"), "f");
    EXPECT_EQ(ReadFile(scratch / "to/taken"), "theirs");
    EXPECT_EQ(ReadFile(scratch / "from/taken"), "mine");

    // With the seam refusing, even a free target name fails and the source stays put. The hook is
    // cleared at once so that the rest of the run sees no refusal.
    platform::SetFileOperationHook(RefuseMoves, nullptr);
    EXPECT_FALSE(from->MoveEntryTo("taken", *to, "other"));
    platform::SetFileOperationHook(nullptr, nullptr);
    EXPECT_EQ(ReadFile(scratch / "from/taken"), "mine");
}

class TrashTest : public testing::Test {
  protected:
    void SetUp() override {
        // XDG_DATA_HOME is set before Trash::For is called, so the trash this fixture uses is
        // data/Trash inside the scratch folder.
        platform::SetEnvironmentForTesting("XDG_DATA_HOME", data);
        MakeDirectories(local);
        held = Hold(local);
        ASSERT_TRUE(held);
        std::string reason;
        trash = platform::Trash::For(*held, reason);
        ASSERT_TRUE(trash) << reason;
    }
    void TearDown() override {
        platform::SetFileOperationHook(nullptr, nullptr);
        platform::SetEnvironmentForTesting("XDG_DATA_HOME", data + "-unused");
    }
    std::string Record(const std::string& name) {
        // "(none)" marks a missing record, so a test can compare it with a single string.
        return ReadFile(data + "/Trash/info/" + name + ".trashinfo").value_or("(none)");
    }
    // The record's Path line.
    std::string RecordedPath(const std::string& name) {
        const std::string record = Record(name);
        const std::size_t at = record.find("Path=");
        // "Path=" is 5 characters long. For "[Trash Info]\nPath=/l/x\n", at is 13, the value
        // starts at 18 and has length 22 - 13 - 5 = 4. If there is no closing newline, npos still
        // takes the rest. If there is no Path= line, the whole record is returned so that a
        // failure shows it.
        return at == std::string::npos ? record : record.substr(at + 5, record.find('\n', at) - at - 5);
    }

    // Members are built in declaration order, so scratch exists before data and local are derived
    // from its path.
    ScratchDir scratch;
    const std::string data = scratch / "data";
    const std::string local = scratch / "local";
    std::shared_ptr<platform::HeldFolder> held;
    std::unique_ptr<platform::Trash> trash;
};

TEST_F(TrashTest, IsMadeAtTheFirstEntryAndKnownToTheRunFromThen) {
    // Finding the trash creates nothing. The folder, with mode 0700, appears only at the first
    // Put.
    EXPECT_FALSE(Exists(data + "/Trash")) << "finding the trash makes nothing";
    EXPECT_FALSE(trash->Location());
    WriteFile(local + "/x", "x");
    ASSERT_TRUE(trash->Put(*held, "x", local + "/x"));
    platform::EntryIdentity made;
    // The folder that Put created must be the same entry the trash reports as its Location.
    ASSERT_EQ(platform::ReadIdentity(data + "/Trash", made), platform::ReadStatus::kRead);
    ASSERT_TRUE(trash->Location());
    EXPECT_TRUE(trash->Location()->SameEntry(made));
    struct stat status;
    ASSERT_EQ(stat((data + "/Trash").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(TrashTest, EachEntryGetsARecordAndANameOfItsOwn) {
    MakeDirectories(local + "/a");
    WriteFile(local + "/x", "first");
    WriteFile(local + "/a/x", "second");
    WriteFile(local + "/y", "y");
    WriteFile(local + "/z", "z");
    // A space, a percent sign, a two-byte UTF-8 character and '#' must each be percent-escaped in
    // the recorded Path.
    const std::string odd = "a b%c\xE5\x90\x8D#";
    WriteFile(local + "/" + odd, "odd");
    // Taken already: a record without its file, and a file without its record.
    MakeDirectories(data + "/Trash/info");
    MakeDirectories(data + "/Trash/files");
    WriteFile(data + "/Trash/info/y.trashinfo", "someone else's");
    WriteFile(data + "/Trash/files/z", "someone else's");
    const auto a = Hold(local + "/a");
    ASSERT_TRUE(trash->Put(*held, "x", local + "/x"));
    // This entry has the same name as the first x but comes from another folder, so it is stored
    // as x.2.
    ASSERT_TRUE(trash->Put(*a, "x", local + "/a/x"));
    ASSERT_TRUE(trash->Put(*held, "y", local + "/y"));
    // Here z is free in info/ but taken in files/, so the record made for z is given up and the
    // entry is stored as z.2.
    ASSERT_TRUE(trash->Put(*held, "z", local + "/z"));
    ASSERT_TRUE(trash->Put(*held, odd, local + "/" + odd));

    EXPECT_THAT(Names(local), ElementsAre("a"));
    EXPECT_EQ(ReadFile(data + "/Trash/files/x"), "first");
    EXPECT_EQ(ReadFile(data + "/Trash/files/x.2"), "second");
    EXPECT_EQ(ReadFile(data + "/Trash/files/y.2"), "y");
    EXPECT_EQ(ReadFile(data + "/Trash/files/z"), "someone else's");
    EXPECT_EQ(ReadFile(data + "/Trash/files/z.2"), "z");
    EXPECT_EQ(Record("y"), "someone else's");
    EXPECT_EQ(Record("z"), "(none)") << "a record given up leaves nothing behind";
    EXPECT_EQ(RecordedPath("x"), local + "/x");
    EXPECT_EQ(RecordedPath("x.2"), local + "/a/x");
    EXPECT_EQ(RecordedPath(odd), local + "/a%20b%25c%E5%90%8D%23");
    EXPECT_EQ(Record("x").rfind("[Trash Info]\nPath=", 0), 0u);
    // Only the start of the year is checked, because the time of the run varies.
    EXPECT_NE(Record("x").find("\nDeletionDate=20"), std::string::npos);
}

TEST_F(TrashTest, AFolderGoesWholeAndItsSizeIsNoted) {
    MakeDirectories(local + "/big folder/inner");
    // The folder's noted size must be at least the 10000 bytes of its one file; the folders
    // themselves may add more.
    WriteFile(local + "/big folder/inner/f", std::string(10000, 'f'));
    ASSERT_TRUE(trash->Put(*held, "big folder", local + "/big folder"));
    EXPECT_EQ(ReadFile(data + "/Trash/files/big folder/inner/f"), std::string(10000, 'f'));
    const std::string sizes = ReadFile(data + "/Trash/directorysizes").value_or("");
    unsigned long long size = 0, when = 0;
    char name[64] = {};
    // Each line of directorysizes holds a size, a time and an escaped name. %63s stops at
    // whitespace, so the space must be escaped for the whole name to be read.
    ASSERT_EQ(std::sscanf(sizes.c_str(), "%llu %llu %63s", &size, &when, name), 3) << sizes;
    EXPECT_GE(size, 10000u);
    EXPECT_GT(when, 0u);
    EXPECT_STREQ(name, "big%20folder");
}

TEST_F(TrashTest, AnEntryTheSeamRefusesStaysAndLeavesNoRecord) {
    WriteFile(local + "/x", "x");
    platform::SetFileOperationHook(RefuseMoves, nullptr);
    // The move is refused before any record is made, so neither files/ nor info/ gains anything.
    EXPECT_FALSE(trash->Put(*held, "x", local + "/x"));
    EXPECT_EQ(ReadFile(local + "/x"), "x");
    EXPECT_EQ(Record("x"), "(none)");
}

} // namespace
