// Where a run's deletions go: for good, into the desktop's trash, or into a backup folder that keeps
// their paths. The local tree ends the same in every mode; only where the old entries are differs.
// A deletion that could not go where it was asked never becomes one for good.
#include "sync/disposal.h"
#include "tests/sync/engine_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace brenvale::engine_test {
namespace {

using platform::FileOperation;

// Something of every kind to delete: a file of another size, files and folders the remote lacks,
// and a removed folder that keeps a dot entry (so only what it holds besides goes).
const TreeSpec kRemote = {{"a", "new"}, {"keep", "k"}, {"sub/s", "s"}};
const TreeSpec kLocal = {{"a", "old one"},     {"keep", "k"},         {"extra", "x"},   {"gone/f", "f"},
                         {"gone/deep/g", "g"}, {"dotted/.keep", "."}, {"dotted/d", "d"}};
const Snapshot kLocalAfter = {{"a", "file:new"},   {"keep", "file:k"}, {"sub", "dir"},
                              {"sub/s", "file:s"}, {"dotted", "dir"},  {"dotted/.keep", "file:."}};
// What went, under its path relative to the local folder.
const Snapshot kWent = {{"a", "file:old one"}, {"extra", "file:x"},   {"gone", "dir"},
                        {"gone/f", "file:f"},  {"gone/deep", "dir"},  {"gone/deep/g", "file:g"},
                        {"dotted", "dir"},     {"dotted/d", "file:d"}};

bool OnLinux() { return platform::kSeparator == '/'; }

class DisposalTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The desktop's trash on the trees' own file system, inside the scratch folder (Wine's shell
        // keeps its own, set where the test runs).
        platform::SetEnvironmentForTesting("XDG_DATA_HOME", data_home);
    }
    void TearDown() override {
        EngineTest::TearDown();
        platform::SetEnvironmentForTesting("XDG_DATA_HOME", data_home + "-unused");
    }

    // The trash's files, and each record's Path as written.
    Snapshot Trashed() { return TakeSnapshot(data_home + sep + "Trash" + sep + "files"); }
    std::vector<std::string> RecordedPaths() {
        std::vector<std::string> paths;
        const Snapshot info = TakeSnapshot(data_home + sep + "Trash" + sep + "info");
        for (const auto& [name, content] : info) {
            std::istringstream lines(content.substr(5)); // "file:"
            std::string line;
            std::getline(lines, line);
            EXPECT_EQ(line, "[Trash Info]") << name;
            std::getline(lines, line);
            paths.push_back(line);
            std::getline(lines, line);
            EXPECT_EQ(line.rfind("DeletionDate=", 0), 0u) << name;
            EXPECT_EQ(line.size(), std::string("DeletionDate=2026-12-13T08:00:00").size()) << name;
        }
        return paths;
    }

    const std::string data_home = scratch / "data";
    const std::string backup = scratch / "backup";
};

struct ModeCase {
    const char* name;
    DeletionMode mode;
};

class EachMode : public DisposalTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(EachMode, TheLocalTreeEndsTheSameAndWhatWentIsWhereTheModeSays) {
    deletion = {GetParam().mode, GetParam().mode == DeletionMode::kBackup ? backup : std::string()};
    Build(kRemote, kLocal);
    const Snapshot before = TakeSnapshot(local);
    RecordingObserver planned, done;
    changes = &planned;
    dry_run = true;
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local), before) << "a plan changes nothing";
    changes = &done;
    dry_run = false;
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local), kLocalAfter);
    EXPECT_EQ(planned.lines(), done.lines()) << "a plan tells what the run does";

    switch (GetParam().mode) {
    case DeletionMode::kPermanent:
        EXPECT_TRUE(TakeSnapshot(data_home).empty()) << "nothing goes to a trash";
        break;
    case DeletionMode::kBackup:
        EXPECT_EQ(TakeSnapshot(backup), kWent);
        break;
    case DeletionMode::kTrash:
        if (!OnLinux())
            break; // the Recycle Bin under Wine is checked by the platform's own test
        // Whole folders go as one entry; a file of a folder that stays goes alone.
        EXPECT_EQ(Trashed(), (Snapshot{{"a", "file:old one"},
                                       {"extra", "file:x"},
                                       {"gone", "dir"},
                                       {"gone/f", "file:f"},
                                       {"gone/deep", "dir"},
                                       {"gone/deep/g", "file:g"},
                                       {"d", "file:d"}}));
        std::vector<std::string> paths = RecordedPaths();
        std::sort(paths.begin(), paths.end());
        const std::string root = platform::CanonicalPath(local);
        EXPECT_EQ(paths, (std::vector<std::string>{"Path=" + root + "/a", "Path=" + root + "/dotted/d",
                                                   "Path=" + root + "/extra", "Path=" + root + "/gone"}));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, EachMode,
                         testing::Values(ModeCase{"Permanent", DeletionMode::kPermanent},
                                         ModeCase{"Trash", DeletionMode::kTrash},
                                         ModeCase{"Backup", DeletionMode::kBackup}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// A deletion that could not be moved where it was asked stays where it is, and counts.
class EachMovingMode : public DisposalTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(EachMovingMode, AnEntryThatCannotGoWhereAskedStays) {
    deletion = {GetParam().mode, GetParam().mode == DeletionMode::kBackup ? backup : std::string()};
    Build(kRemote, {{"extra", "x"}, {"gone/f", "f"}, {"keep", "k"}});
    hooks.on_operation = [](FileOperation operation, const std::string&) {
        return operation == FileOperation::kMoveEntry;
    };
    EXPECT_EQ(Sync(), Failures(2)) << "the file and the folder";
    const Snapshot after = TakeSnapshot(local);
    EXPECT_EQ(after.at("extra"), "file:x");
    EXPECT_EQ(after.at("gone/f"), "file:f");
}

INSTANTIATE_TEST_SUITE_P(Modes, EachMovingMode,
                         testing::Values(ModeCase{"Trash", DeletionMode::kTrash},
                                         ModeCase{"Backup", DeletionMode::kBackup}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

TEST_F(DisposalTest, AnOlderBackupIsMovedAsideAndAnEntryInTheWayOfAFolderToo) {
    deletion = {DeletionMode::kBackup, backup};
    Build(kRemote, {{"extra", "new x"}, {"gone/f", "f"}, {"keep", "k"}});
    BuildTree(backup, {{"extra", "old x"}, {"extra.~1~", "older x"}, {"gone", "a file where a folder goes"}});
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(backup), (Snapshot{{"extra", "file:new x"},
                                              {"extra.~1~", "file:older x"},
                                              {"extra.~2~", "file:old x"},
                                              {"gone", "dir"},
                                              {"gone/f", "file:f"},
                                              {"gone.~1~", "file:a file where a folder goes"}}));
}

TEST_F(DisposalTest, ABackupFolderInsideTheLocalFolderIsLeftAlone) {
    deletion = {DeletionMode::kBackup, local + sep + "old" + sep + "bk"};
    Build(kRemote, {{"extra", "x"}, {"old/bk/earlier", "e"}, {"old/other", "o"}, {"keep", "k"}});
    EXPECT_EQ(Sync(), Clean());
    const Snapshot after = TakeSnapshot(local);
    EXPECT_EQ(after.count("old/other"), 0u) << "the rest of its folder went";
    EXPECT_EQ(after.at("old/bk/earlier"), "file:e");
    EXPECT_EQ(after.at("old/bk/extra"), "file:x");
    EXPECT_EQ(after.at("old/bk/old/other"), "file:o");
    EXPECT_EQ(Sync(), Clean()) << "a second run leaves it too";
}

TEST_F(DisposalTest, TheHomeTrashInsideTheLocalFolderIsLeftAlone) {
    if (!OnLinux())
        GTEST_SKIP() << "the desktop's trash folder is a Linux one";
    platform::SetEnvironmentForTesting("XDG_DATA_HOME", local + sep + "share");
    deletion = {DeletionMode::kTrash, {}};
    Build(kRemote, {{"extra", "x"}, {"share/other", "o"}, {"keep", "k"}});
    EXPECT_EQ(Sync(), Clean());
    const Snapshot after = TakeSnapshot(local);
    EXPECT_EQ(after.count("share/other"), 0u);
    EXPECT_EQ(after.at("share/Trash/files/extra"), "file:x");
    EXPECT_EQ(after.at("share/Trash/files/other"), "file:o");
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local), after) << "a second run moves nothing of the trash into itself";
}

TEST_F(DisposalTest, TrashFoldersAtTheTopOfEitherTreeAreNeitherCopiedNorDeleted) {
    Build({{".Trash-1000/r", "r"},
           {"$RECYCLE.BIN/S-1/x", "x"},
           {"System Volume Information/y", "y"},
           {"lost+found/z", "z"},
           {"deeper/lost+found/w", "w"},
           {"f", "f"}},
          {{".Trash-0/files/t", "t"},
           {".Trash/0/u", "u"},
           {"$Recycle.Bin/q", "q"},
           {"RECYCLER/p", "p"},
           {"lost+found/l", "l"}});
    // An unreadable system folder on the remote side is not even read.
    hooks.on_operation = [](FileOperation, const std::string& path) {
        return path.find("System Volume Information") != std::string::npos;
    };
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local), (Snapshot{{".Trash-0", "dir"},
                                             {".Trash-0/files", "dir"},
                                             {".Trash-0/files/t", "file:t"},
                                             {".Trash", "dir"},
                                             {".Trash/0", "dir"},
                                             {".Trash/0/u", "file:u"},
                                             {"$Recycle.Bin", "dir"},
                                             {"$Recycle.Bin/q", "file:q"},
                                             {"RECYCLER", "dir"},
                                             {"RECYCLER/p", "file:p"},
                                             {"lost+found", "dir"},
                                             {"lost+found/l", "file:l"},
                                             {"deeper", "dir"},
                                             {"deeper/lost+found", "dir"},
                                             {"deeper/lost+found/w", "file:w"},
                                             {"f", "file:f"}}));
}

TEST_F(DisposalTest, AFileSystemWithoutATrashRefusesTheRunBeforeAnythingChanges) {
    deletion = {DeletionMode::kTrash, {}};
    Build(kRemote, kLocal);
    const Snapshot before = TakeSnapshot(local);
    hooks.on_operation = [](FileOperation operation, const std::string&) {
        return operation == FileOperation::kFindTrash;
    };
    EXPECT_EQ(Sync(), Refused(Refusal::kNoTrash, platform::CanonicalPath(local)));
    EXPECT_TRUE(HasReason(result.refusal)) << testing::PrintToString(result.refusal);
    EXPECT_FALSE(result.began);
    EXPECT_EQ(TakeSnapshot(local), before);
}

enum class Place { kInsideTheRemoteFolder, kTheLocalFolder, kAboveTheLocalFolder, kNowhere };

class UnusableBackup : public DisposalTest, public testing::WithParamInterface<Place> {};

TEST_P(UnusableBackup, IsRefusedBeforeAnythingChanges) {
    Build(kRemote, kLocal);
    const Snapshot before = TakeSnapshot(local);
    const std::string directories[] = {remote + sep + "bk", local, scratch.path(), ""};
    deletion = {DeletionMode::kBackup, directories[static_cast<int>(GetParam())]};
    EXPECT_EQ(Sync(), Refused(Refusal::kBackupUnusable, deletion.backup_directory));
    EXPECT_TRUE(HasReason(result.refusal)) << testing::PrintToString(result.refusal);
    EXPECT_FALSE(result.began);
    EXPECT_EQ(TakeSnapshot(local), before);
}

INSTANTIATE_TEST_SUITE_P(Places, UnusableBackup,
                         testing::Values(Place::kInsideTheRemoteFolder, Place::kTheLocalFolder,
                                         Place::kAboveTheLocalFolder, Place::kNowhere));

TEST_F(DisposalTest, ABackupFolderOnAnotherFileSystemIsRefused) {
    const std::string other = "/dev/shm";
    platform::EntryIdentity here, there;
    if (!OnLinux() || platform::ReadIdentity(other, there) != platform::ReadStatus::kRead ||
        platform::ReadIdentity(scratch.path(), here) != platform::ReadStatus::kRead ||
        here.volume == there.volume)
        GTEST_SKIP() << "no second file system to try";
    Build(kRemote, kLocal);
    deletion = {DeletionMode::kBackup, other + "/brenvale-backup-test"};
    EXPECT_EQ(Sync().refusal, Refusal::kBackupUnusable);
    platform::ReadStatus status;
    if (auto made = platform::HeldFolder::Open(other, true, status))
        made->RemoveFolder("brenvale-backup-test");
}

} // namespace
} // namespace brenvale::engine_test
