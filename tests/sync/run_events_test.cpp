// A run heard as a front end hears it, with no window: the typed events in their order, the result
// with its totals, a refusal as parts, a run given up before it begins, and the worker that gives
// up a run for a newer one, whose earlier run then tells nothing more.
#include "sync/run.h"
#include "sync/sync_worker.h"
#include "tests/support/hold.h"
#include "tests/support/scratch.h"
#include "tests/support/tree.h"
#include "tests/sync/engine_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brenvale {
namespace {

using engine_test::RecordingListener;
using testing::ElementsAre;
using testing_support::BuildTree;
using testing_support::TakeSnapshot;

// The events without the percentages between 0 and 100, which depend on the copy's chunks.
std::vector<std::string> Steps(const RecordingListener& listener) {
    std::vector<std::string> steps;
    for (const std::string& event : listener.events())
        if (event.rfind("copy percent ", 0) != 0 || event == "copy percent 100")
            steps.push_back(event);
    return steps;
}

TEST(RunEvents, ACopyingRunTellsEachStepInOrderAndEndsWithItsTotals) {
    testing_support::ScratchDir scratch;
    const std::string remote = scratch / "remote", local = scratch / "local";
    BuildTree(remote, {{"a", "aa"}, {"b", "bbb"}, {"sub/c", "c"}});
    BuildTree(local, {{"b", "old size, replaced"}, {"gone", "x"}});
    RecordingListener listener(local);
    RunRequest request{remote, local, RunOptions{.transfers = 1}};
    const RunResult result = RunSync(request, listener);

    // b of another size was deleted first, so three are missing; subfolders first, then the files
    // of the top; each copy runs to 100% before it ends.
    EXPECT_THAT(Steps(listener),
                ElementsAre("calculating", "copies counted 3", "copy started sub/ c", "copy percent 100",
                            "copy ended 1", "copy started ./ a", "copy percent 100", "copy ended 2",
                            "copy started ./ b", "copy percent 100", "copy ended 3", "run ended"));
    ASSERT_EQ(listener.directories().size(), 3u);
    EXPECT_EQ(listener.directories()[0].rfind(local, 0), 0u) << "the folder as the passes wrote it";
    EXPECT_EQ(result.end, RunEnd::kClean);
    EXPECT_EQ(result.failures, 0);
    EXPECT_EQ(result.totals.files_copied, 3);
    EXPECT_EQ(result.totals.bytes_copied, 6);
    EXPECT_EQ(result.totals.files_deleted, 2) << "gone, and b of another size";
    EXPECT_EQ(result.totals.folders_created, 1);
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
    EXPECT_EQ(request.RemoteDir, remote) << "the request's paths stay as given";
    EXPECT_EQ(request.LocalDir, local);
}

// A refusal of the start checks is told as the end alone; one found once the run has begun (its
// remote folder cannot be read) comes after "calculating".
TEST(RunEvents, ARefusedRunTellsItsRefusalAsPartsAndNothingElse) {
    testing_support::ScratchDir scratch;
    BuildTree(scratch / "remote", {{"sub/a", "a"}});
    struct Case {
        std::string remote, local;
        Refusal kind;
        bool began; // refused by the start checks, or once it had begun
    } const cases[] = {
        {scratch / "remote", scratch / "remote" + "/sub", Refusal::kOverlap, false},
        {scratch / "no remote", scratch / "local", Refusal::kRemoteUnreadable, true},
    };
    for (const Case& c : cases) {
        RecordingListener listener(c.local);
        RunRequest request{c.remote, c.local, {}};
        const RunResult result = RunSync(request, listener);
        EXPECT_EQ(result.end, RunEnd::kRefused);
        EXPECT_EQ(result.refusal.kind, c.kind);
        EXPECT_EQ(result.began, c.began);
        if (c.began) {
            EXPECT_THAT(listener.events(), ElementsAre("calculating", "run ended"));
        } else {
            EXPECT_THAT(listener.events(), ElementsAre("run ended"));
        }
        EXPECT_EQ(listener.result()->end, RunEnd::kRefused) << "the end told is the one returned";
    }
}

TEST(RunEvents, ARunGivenUpBeforeItBeginsTellsNothingAndChangesNothing) {
    testing_support::ScratchDir scratch;
    BuildTree(scratch / "remote", {{"a", "a"}});
    RecordingListener listener(scratch / "local");
    std::stop_source give_up;
    give_up.request_stop();
    RunRequest request{scratch / "remote", scratch / "local", {}};
    EXPECT_EQ(RunSync(request, listener, give_up.get_token()).end, RunEnd::kStopped);
    EXPECT_TRUE(listener.events().empty());
    EXPECT_FALSE(testing_support::Exists(scratch / "local"));
}

TEST(SyncWorker, ANewerStartGivesUpTheRunningOneWhichTellsNothingMore) {
    testing_support::ScratchDir scratch;
    const std::string remote = scratch / "remote", local = scratch / "local";
    BuildTree(remote, {{"1", "one"}, {"2", "two"}, {"sub/3", "three"}});
    testing_support::WorkerHold hold;
    hold.Hold();
    platform::SetFileOperationHook(testing_support::HoldWorkers, &hold);
    const auto first = std::make_shared<RecordingListener>(local);
    const auto second = std::make_shared<RecordingListener>(local);
    {
        SyncWorker worker;
        ASSERT_TRUE(worker.Start(RunRequest{remote, local, RunOptions{.transfers = 8}}, first));
        ASSERT_TRUE(worker.Start(RunRequest{remote, local, RunOptions{.transfers = 8}}, second));
        EXPECT_FALSE(worker.WaitForEnd(std::chrono::milliseconds(50))) << "both wait in the hold";
        hold.Release();
        EXPECT_TRUE(worker.WaitForEnd(std::chrono::minutes(1)));
    }
    platform::SetFileOperationHook(nullptr, nullptr);
    EXPECT_THAT(first->events(), testing::Not(testing::Contains("run ended")))
        << "the run given up told its end";
    ASSERT_FALSE(second->events().empty());
    EXPECT_EQ(second->events().back(), "run ended");
    EXPECT_EQ(second->result()->end, RunEnd::kClean);
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

} // namespace
} // namespace brenvale
