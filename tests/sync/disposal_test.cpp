// Where a run's deletions go: for good, into the desktop's trash, or into a backup folder that keeps
// their paths. The local tree ends the same in every mode; only where the old entries are differs.
// A deletion that could not go where it was asked never becomes one for good.
#include "sync/disposal.h"
#include "tests/sync/engine_fixture.h"

#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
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

// What went, as the snapshot of a backup folder shows it: under the run's own folder.
Snapshot InRunFolder(const Snapshot& went, const std::string& run_folder) {
    const std::string name = run_folder.substr(platform::FindLastSeparator(run_folder) + 1);
    Snapshot inside{{name, "dir"}};
    for (const auto& [path, content] : went)
        inside.emplace(name + "/" + path, content);
    return inside;
}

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
        EXPECT_EQ(TakeSnapshot(backup), InRunFolder(kWent, result.backup_folder));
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

// A moment in local time, as the run's clock gives it.
std::chrono::system_clock::time_point LocalMoment(int year, int month, int day, int hour, int minute,
                                                  int second = 0) {
    std::tm moment{};
    moment.tm_year = year - 1900;
    moment.tm_mon = month - 1;
    moment.tm_mday = day;
    moment.tm_hour = hour;
    moment.tm_min = minute;
    moment.tm_sec = second;
    return *platform::MomentOfLocalTime(moment);
}

// Each run that takes anything away puts it in a folder of its own named by its start, a second run
// within the same second in " (2)", so that each folder holds what its run took away, as it was. A
// run that takes nothing makes none.
TEST_F(DisposalTest, EachRunTakesItsEntriesIntoAFolderOfItsOwn) {
    deletion = {DeletionMode::kBackup, backup};
    Build({{"a", "second"}, {"b", "b"}}, {{"a", "first"}, {"b", "b"}, {"gone/f", "f"}});
    started = LocalMoment(2026, 12, 3, 9, 5, 7);
    EXPECT_EQ(Sync(), Clean());
    const std::string run_folder = platform::CanonicalPath(backup) + sep + "2026-12-03 090507";
    EXPECT_EQ(result.backup_folder, run_folder);

    BuildTree(remote, {{"a", "third"}});
    Freeze();
    EXPECT_EQ(Sync(), Clean()) << "the same second again";
    EXPECT_EQ(result.backup_folder, run_folder + " (2)");
    started = LocalMoment(2026, 12, 4, 18, 0);
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(result.backup_folder, "") << "nothing to take away";
    EXPECT_EQ(TakeSnapshot(backup), (Snapshot{{"2026-12-03 090507", "dir"},
                                              {"2026-12-03 090507/a", "file:first"},
                                              {"2026-12-03 090507/gone", "dir"},
                                              {"2026-12-03 090507/gone/f", "file:f"},
                                              {"2026-12-03 090507 (2)", "dir"},
                                              {"2026-12-03 090507 (2)/a", "file:second"}}));
}

// Within one run a path is taken away at most once, whatever it was replaced by or held, so no name
// in a run's folder ever needs a number: a file that makes way for a folder, a folder that makes way
// for a file, and a folder whose files go one by one.
TEST_F(DisposalTest, ARunTakesAPathAwayAtMostOnce) {
    deletion = {DeletionMode::kBackup, backup};
    Build({{"x/inside", "new"}, {"y", "now a file"}, {"z/keep", "k"}},
          {{"x", "was a file"}, {"y/old", "o"}, {"y/deeper/d", "d"}, {"z/keep", "k"}, {"z/extra", "e"}});
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(backup), InRunFolder(Snapshot{{"x", "file:was a file"},
                                                         {"y", "dir"},
                                                         {"y/old", "file:o"},
                                                         {"y/deeper", "dir"},
                                                         {"y/deeper/d", "file:d"},
                                                         {"z", "dir"},
                                                         {"z/extra", "file:e"}},
                                                result.backup_folder));
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

// The retention removes the run folders older than the days it keeps, whole, through the held
// backup folder, and only those: the newest run's folder stays whatever its age, and whatever else
// the user keeps there (another name, a date that does not exist, a file named like a run) is
// never touched.
TEST_F(DisposalTest, TheRetentionRemovesOnlyRunFoldersOlderThanItKeeps) {
    const TreeSpec backup_before = {{"2026-10-01 080000/old", "1"},
                                    {"2026-11-10 080000 (2)/.hidden/h", "2"},
                                    {"2026-11-30 080000/kept", "3"},
                                    {"2026-12-13 235959/newest", "4"},
                                    {"notes/2026-01-01 000000/mine", "5"},
                                    {"2026-02-30 000000/not a date", "6"},
                                    {"2026-09-01 000000.txt", "7"},
                                    {"2026-09-02 000000 (02)/not a number", "8"},
                                    {"2026-09-03 000000", "a file, not a run"}};
    const std::vector<std::string> users_own = {"notes", "2026-02-30 000000", "2026-09-01 000000.txt",
                                                "2026-09-02 000000 (02)", "2026-09-03 000000"};
    struct Case {
        const char* name;
        std::int32_t keep_days;
        bool takes_something;
        bool asked = false;
        std::vector<std::string> stays; // of the run folders above, besides the user's own
    } const cases[] = {
        {"keep all",
         -1,
         true,
         false,
         {"2026-10-01 080000", "2026-11-10 080000 (2)", "2026-11-30 080000", "2026-12-13 235959"}},
        {"30 days, after a run that took something",
         30,
         true,
         false,
         {"2026-11-30 080000", "2026-12-13 235959"}},
        {"30 days, a run that took nothing",
         30,
         false,
         false,
         {"2026-10-01 080000", "2026-11-10 080000 (2)", "2026-11-30 080000", "2026-12-13 235959"}},
        {"0 days, asked by the front end: the newest stays", 0, false, true, {"2026-12-13 235959"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(backup);
        std::filesystem::remove_all(local);
        BuildTree(backup, backup_before);
        deletion = {DeletionMode::kBackup, backup, c.keep_days};
        remove_expired_backups = c.asked;
        started = LocalMoment(2026, 12, 14, 12, 0);
        Build({{"a", "a"}}, c.takes_something ? TreeSpec{{"a", "old"}} : TreeSpec{{"a", "a"}});
        EXPECT_EQ(Sync(), Clean());
        std::vector<std::string> expected = c.stays;
        expected.insert(expected.end(), users_own.begin(), users_own.end());
        if (c.takes_something)
            expected.push_back("2026-12-14 120000");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(testing_support::Names(backup), expected);
        const Snapshot after = TakeSnapshot(backup);
        EXPECT_EQ(after.at("notes/2026-01-01 000000/mine"), "file:5");
        EXPECT_EQ(after.at("2026-09-03 000000"), "file:a file, not a run");
    }
}

// An expired run folder that cannot be removed is a failure of the run, told with its full path
// and the system's reason; the rest of the retention goes on.
TEST_F(DisposalTest, ARunFolderThatCannotBeRemovedIsAFailure) {
    BuildTree(backup, {{"2026-10-01 080000/stuck", "s"}, {"2026-10-02 080000/f", "f"}});
    deletion = {DeletionMode::kBackup, backup, 7};
    started = LocalMoment(2026, 12, 14, 12, 0);
    hooks.on_operation = [](FileOperation operation, const std::string& path) {
        return operation == FileOperation::kDeleteFile && path.find("stuck") != std::string::npos;
    };
    Build({{"a", "a"}}, {{"a", "old"}});
    EXPECT_EQ(Sync(), Failures(1));
    const std::string stuck = platform::CanonicalPath(backup) + sep + "2026-10-01 080000" + sep + "stuck";
    ASSERT_EQ(result.first_failures.size(), 1u);
    EXPECT_EQ(result.first_failures[0].path, stuck);
    EXPECT_FALSE(result.first_failures[0].reason.empty());
    EXPECT_EQ(testing_support::Names(backup),
              (std::vector<std::string>{"2026-10-01 080000", "2026-12-14 120000"}));
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

TEST_F(DisposalTest, ABackupFolderInsideTheLocalFolderIsLeftAlone) {
    deletion = {DeletionMode::kBackup, local + sep + "old" + sep + "bk"};
    Build(kRemote, {{"extra", "x"}, {"old/bk/earlier", "e"}, {"old/other", "o"}, {"keep", "k"}});
    EXPECT_EQ(Sync(), Clean());
    const Snapshot after = TakeSnapshot(local);
    EXPECT_EQ(after.count("old/other"), 0u) << "the rest of its folder went";
    EXPECT_EQ(after.at("old/bk/earlier"), "file:e");
    const std::string run =
        "old/bk/" + result.backup_folder.substr(platform::FindLastSeparator(result.backup_folder) + 1);
    EXPECT_EQ(after.at(run + "/extra"), "file:x");
    EXPECT_EQ(after.at(run + "/old/other"), "file:o");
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
