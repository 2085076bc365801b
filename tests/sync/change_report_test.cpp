// What a run tells its observer, on both systems: every change as it happens, each failure with the
// system's reason, and in a plan exactly the changes a run then makes, with nothing changed; a limit
// on deletions that refuses a run before it changes anything.
#include "platform/file_system.h"
#include "sync/changes.h"
#include "sync/file_ops.h"
#include "tests/sync/engine_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace brenvale::engine_test {
namespace {

using platform::FileOperation;
using testing::ElementsAre;
using testing::UnorderedElementsAreArray;

// A remote tree and a local one with something of every kind to do: files to delete (another size,
// no remote namesake, a leftover temporary), folders to remove (one that keeps a dot entry, so only
// what it holds besides goes), a file where the remote has a folder, folders to make, files to copy
// anew and over others.
const TreeSpec kRemote = {
    {"same", "same"}, {"other size", "remote"}, {"new file", "n"},   {"empty", ""},
    {"keep/a", "a"},  {"keep/deep/b", "bb"},    {"was file/c", "c"}, {"made/inner/d", "ddd"},
};
const TreeSpec kLocal = {
    {"same", "same"},
    {"other size", "local, longer"},
    {"extra", "x"},
    {"keep/a", "a"},
    {"keep/stale", "s"},
    {"gone/1", "1"},
    {"gone/sub/2", "2"},
    {"kept/.git/config", "c"},
    {"kept/junk", "j"},
    {"was file", "a file"},
    {std::string(kTemporaryFilePrefix) + "1-1.partial", "half"},
};

class PlanTest : public EngineTest, public testing::WithParamInterface<std::int32_t> {};

TEST_P(PlanTest, APlanChangesNothingAndTellsExactlyWhatTheRunThenDoes) {
    Build(kRemote, kLocal);
    const Snapshot before = TakeSnapshot(local);
    RecordingObserver planned;
    changes = &planned;
    dry_run = true;
    const Ending plan_end = Sync();
    const ChangeTotals plan_totals = result.totals;
    EXPECT_EQ(TakeSnapshot(local), before) << "a plan changes nothing, and leaves no temporary file";

    RecordingObserver done;
    changes = &done;
    dry_run = false;
    transfers = GetParam();
    EXPECT_EQ(Sync(), plan_end);
    EXPECT_EQ(plan_end, Clean());
    EXPECT_EQ(result.totals.files_copied, plan_totals.files_copied) << "the plan counts what the run does";
    EXPECT_EQ(result.totals.bytes_copied, plan_totals.bytes_copied);
    EXPECT_EQ(result.totals.files_deleted, plan_totals.files_deleted);
    EXPECT_EQ(result.totals.folders_created, plan_totals.folders_created);
    EXPECT_EQ(result.totals.folders_removed, plan_totals.folders_removed);
    EXPECT_GT(result.totals.files_deleted, 0);
    Snapshot expected = TakeSnapshot(remote);
    expected["kept"] = "dir";
    expected["kept/.git"] = "dir";
    expected["kept/.git/config"] = "file:c";
    EXPECT_EQ(TakeSnapshot(local), expected);

    EXPECT_THAT(done.lines(), UnorderedElementsAreArray(planned.lines()));
    EXPECT_THAT(planned.lines(), UnorderedElementsAreArray(std::vector<std::string>{
                                     "deleted other size",
                                     "deleted extra",
                                     "deleted " + std::string(kTemporaryFilePrefix) + "1-1.partial",
                                     "deleted keep/stale",
                                     "deleted was file",
                                     "deleted gone/1",
                                     "deleted gone/sub/2",
                                     "removed gone/sub",
                                     "removed gone",
                                     "deleted kept/junk",
                                     "created was file",
                                     "created keep/deep",
                                     "created made",
                                     "created made/inner",
                                     "copied new file",
                                     "copied empty",
                                     "copied other size",
                                     "copied keep/deep/b",
                                     "copied was file/c",
                                     "copied made/inner/d",
                                 }));
    EXPECT_EQ(done.planned_files(), 6);
    EXPECT_EQ(done.ended_files(), 6);
    EXPECT_EQ(planned.ended_files(), 6);
    EXPECT_EQ(done.planned_bytes(), 1 + 6 + 2 + 1 + 3);
    EXPECT_EQ(done.copied_bytes(), done.planned_bytes());
    EXPECT_EQ(done.moved_bytes(), done.planned_bytes()) << "every byte is told as it moves";
}

INSTANTIATE_TEST_SUITE_P(OneAndEightCopies, PlanTest, testing::Values(1, 8));

TEST_F(EngineTest, APlanIntoAMissingFolderMakesNothing) {
    Build({{"a", "a"}, {"sub/b", "b"}});
    RecordingObserver planned;
    changes = &planned;
    dry_run = true;
    const std::string missing = local + sep + "new";
    testing_support::BuildTree(local, {{"other/", ""}});
    Start(remote, missing);
    EXPECT_EQ(WaitForEnd(), Clean());
    EXPECT_FALSE(platform::IsListableDirectory(missing + sep));
    EXPECT_THAT(planned.lines(), ElementsAre("created .", "created sub", "copied sub/b", "copied a"));
}

TEST_F(EngineTest, ALimitOnDeletionsRefusesARunThatWouldPassItBeforeAnyChange) {
    // Four deletions: two files, and a folder with one file in it.
    Build({{"new", "n"}}, {{"x", "x"}, {"y", "y"}, {"old/z", "z"}});
    const Snapshot before = TakeSnapshot(local);
    RecordingObserver told;
    changes = &told;
    max_delete = 3;
    EXPECT_EQ(Sync(), Refused(Refusal::kTooManyDeletions, local));
    EXPECT_EQ(result.refusal.planned, 4);
    EXPECT_EQ(result.refusal.limit, 3);
    EXPECT_EQ(TakeSnapshot(local), before);
    EXPECT_TRUE(told.lines().empty()) << testing::PrintToString(told.lines());

    max_delete = 4; // at the limit: the run goes ahead
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
    const std::vector<std::string> lines = told.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.rfind("deleted ", 0) == 0 || line.rfind("removed ", 0) == 0;
                            }),
              4);
}

TEST_F(EngineTest, EachFailureIsToldWithTheSystemsReason) {
    Build({{"refused", "new"}, {"folder/f", "f"}},
          {{"refused", "old!"}, {"stuck", "s"}, {"folder", "a file"}});
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        return (operation == FileOperation::kDeleteFile && !SamePath(path, local + sep + "folder")) ||
               (operation == FileOperation::kReplace && SamePath(path, local + sep + "refused"));
    };
    RecordingObserver told;
    changes = &told;
    // "refused" cannot be deleted nor replaced, "stuck" cannot be deleted; "folder" (a file) goes,
    // and the remote folder of its name is made.
    EXPECT_EQ(Sync(), Failures(2));
    EXPECT_THAT(told.lines(), testing::IsSupersetOf({"failed refused", "failed stuck", "deleted folder",
                                                     "created folder", "copied folder/f"}));
    const std::vector<std::string> lines = told.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "failed refused"), 2) << "its deletion and its copy";
    const std::vector<std::string> reasons = told.reasons();
    ASSERT_EQ(reasons.size(), 3u);
    for (const std::string& reason : reasons) {
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(reason, reasons.front()) << "each was refused the same way";
    }
}

// One whole run whose failures the run's ledger counts: the operations refused (by the path below
// the local or the remote folder they act on), the failures listed at the end, in their order.
struct LedgerCase {
    const char* name;
    TreeSpec remote, local;
    std::vector<std::pair<FileOperation, std::string>> refused;
    std::vector<std::string> listed;
};

void PrintTo(const LedgerCase& c, std::ostream* out) { *out << c.name; }

class FailureLedgerTest : public EngineTest, public testing::WithParamInterface<LedgerCase> {};

TEST_P(FailureLedgerTest, CountsEachEntryThatStayedUnsyncedOnce) {
    const LedgerCase& c = GetParam();
    Build(c.remote, c.local);
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        for (auto [refused, below] : c.refused) {
            std::replace(below.begin(), below.end(), '/', platform::kSeparator);
            if (operation == refused &&
                (SamePath(path, local + sep + below) || SamePath(path, remote + sep + below)))
                return true;
        }
        return false;
    };
    RecordingObserver told;
    changes = &told;
    const auto count = static_cast<std::int32_t>(c.listed.size());
    EXPECT_EQ(Sync(), count == 0 ? Clean() : Failures(count)) << testing::PrintToString(told.lines());
    EXPECT_EQ(result.totals.failed, count) << "the summary counts what the end text counts";
    std::vector<std::string> listed;
    for (const Change& failure : result.first_failures)
        listed.push_back(failure.path);
    EXPECT_THAT(listed, UnorderedElementsAreArray(c.listed)) << "and lists exactly those";
}

// "new" is missing locally, so the copy pass runs and tries every file that differs again.
const LedgerCase kLedgerCases[] = {
    {"AFileThatCanBeNeitherDeletedNorReplacedFailsOnce",
     {{"refused", "new"}, {"new", "n"}},
     {{"refused", "old!"}},
     {{FileOperation::kDeleteFile, "refused"}, {FileOperation::kReplace, "refused"}},
     {"refused"}},
    {"AFailedDeletionThatTheCopyThenReplacedIsNone",
     {{"changed", "new"}, {"new", "n"}},
     {{"changed", "old!"}, {"extra", "x"}},
     {{FileOperation::kDeleteFile, "changed"}, {FileOperation::kDeleteFile, "extra"}},
     {"extra"}},
    {"AFailedDeletionNoCopyTriedAgainStays",
     {{"changed", "new"}},
     {{"changed", "old!"}},
     {{FileOperation::kDeleteFile, "changed"}},
     {"changed"}},
    {"AnUnreadableRemoteFolderCounts",
     {{"a", "a"}, {"sub/b", "b"}},
     {},
     {{FileOperation::kListDirectory, "sub"}},
     {"sub/"}},
    // The local file stays where the remote folder would be made: the folder is the same entry.
    {"AFileInTheWayOfAFolderIsOneEntryAndEachFileThatCannotArriveAnother",
     {{"d/f", "f"}, {"d/g", "g"}},
     {{"d", "a file"}},
     {{FileOperation::kDeleteFile, "d"}},
     {"d", "d/f", "d/g"}},
    {"AnEntryThatFailsThreeWaysIsOne",
     {{"sub/b", "b"}},
     {{"sub", "a file"}},
     {{FileOperation::kDeleteFile, "sub"}, {FileOperation::kListDirectory, "sub"}},
     {"sub"}},
    {"WhatAFolderRemovalLeftIsCountedPerEntry",
     {{"a", "a"}},
     {{"gone/x", "x"}, {"gone/y", "y"}, {"gone/sub/z", "z"}},
     {{FileOperation::kDeleteFile, "gone/x"}, {FileOperation::kDeleteFile, "gone/sub/z"}},
     {"gone/x", "gone/sub/z"}},
};

INSTANTIATE_TEST_SUITE_P(Runs, FailureLedgerTest, testing::ValuesIn(kLedgerCases),
                         [](const testing::TestParamInfo<LedgerCase>& info) { return info.param.name; });

// Where the local file system takes names equal but for letter case for one entry (Windows), a
// local file named in other letters' case than its remote namesake is the entry that namesake's
// copy replaces: its failed deletion comes right when the copy lands, and is the same failure when
// the copy fails too.
TEST_F(EngineTest, ALocalNameInOtherLettersCaseIsTheEntryItsNamesakesCopyReplaces) {
    // "new" is missing locally, so the copy pass runs.
    Build({{"a.txt", "new"}, {"sub/b.txt", "new"}, {"new", "n"}}, {{"A.TXT", "old!"}, {"sub/B.TXT", "old!"}});
    platform::ReadStatus status;
    const auto held = platform::HeldFolder::Open(local, true, status);
    ASSERT_TRUE(held);
    if (!held->FoldsCase())
        GTEST_SKIP() << "the local file system tells letters' case apart";
    // Neither local file can be deleted; "a.txt" then lands over its namesake, "sub/b.txt" cannot.
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        return (operation == FileOperation::kDeleteFile &&
                (SamePath(path, local + sep + "A.TXT") ||
                 SamePath(path, local + sep + "sub" + sep + "B.TXT"))) ||
               (operation == FileOperation::kCopy && SamePath(path, remote + sep + "sub" + sep + "b.txt"));
    };
    EXPECT_EQ(Sync(), Failures(1));
    ASSERT_EQ(result.first_failures.size(), 1u);
    EXPECT_EQ(result.first_failures[0].path, "sub/B.TXT") << "as its deletion told it first";
    EXPECT_EQ(testing_support::ReadFile(local + sep + "a.txt"), "new");
}

} // namespace
} // namespace brenvale::engine_test
