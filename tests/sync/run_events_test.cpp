// A run heard as a front end hears it, with no window: the typed events in their order, the result
// with its totals, a refusal as parts, a run given up before it begins, and the worker that gives
// up a run for a newer one, whose earlier run then tells nothing more.
#include "sync/run.h"
#include "sync/sync_worker.h"
#include "tests/support/hold.h"
#include "tests/support/scratch.h"
#include "tests/support/tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brenvale {
namespace {

using testing::ElementsAre;
using testing_support::BuildTree;
using testing_support::TakeSnapshot;

// Every event as a line, from whatever thread tells it.
class RecordingListener final : public RunListener {
  public:
    void OnCalculating() override { Add("calculating"); }
    void OnCopiesCounted(std::int32_t files) override { Add("counted " + std::to_string(files)); }
    void OnCopyStarted(const std::string& directory, const std::string& name) override {
        Add("started " + name);
        std::lock_guard lock(mutex_);
        directories_.push_back(directory);
    }
    void OnCopyPercent(std::int32_t percent) override {
        if (percent == 100)
            Add("100%"); // the steps between depend on the copy's chunks
    }
    void OnCopyEnded(std::int32_t copies_ended) override { Add("ended " + std::to_string(copies_ended)); }
    void OnRunEnded(const RunResult& result) override {
        Add("end " + std::to_string(static_cast<int>(result.end)));
        std::lock_guard lock(mutex_);
        result_ = result;
    }

    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> directories() const {
        std::lock_guard lock(mutex_);
        return directories_;
    }

  private:
    void Add(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> events_, directories_;
    RunResult result_;
};

const std::string kEndClean = "end " + std::to_string(static_cast<int>(RunEnd::kClean));

TEST(RunEvents, ACopyingRunTellsEachStepInOrderAndEndsWithItsTotals) {
    testing_support::ScratchDir scratch;
    const std::string remote = scratch / "remote", local = scratch / "local";
    BuildTree(remote, {{"a", "aa"}, {"b", "bbb"}, {"sub/c", "c"}});
    BuildTree(local, {{"b", "old size, replaced"}, {"gone", "x"}});
    RecordingListener listener;
    RunRequest request{remote, local, RunOptions{1, nullptr, false, -1, {}}};
    const RunResult result = RunSync(request, listener);

    // b of another size was deleted first, so three are missing; subfolders first, then the files
    // of the top; each copy runs to 100% before it ends.
    EXPECT_THAT(listener.events(),
                ElementsAre("calculating", "counted 3", "started c", "100%", "ended 1", "started a", "100%",
                            "ended 2", "started b", "100%", "ended 3", kEndClean));
    ASSERT_EQ(listener.directories().size(), 3u);
    EXPECT_EQ(listener.directories()[0].rfind(local, 0), 0u) << "the local folder copied into";
    EXPECT_NE(listener.directories()[0], listener.directories()[1]);
    EXPECT_EQ(result.end, RunEnd::kClean);
    EXPECT_EQ(result.failures, 0);
    EXPECT_EQ(result.totals.files_copied, 3);
    EXPECT_EQ(result.totals.bytes_copied, 6);
    EXPECT_EQ(result.totals.files_deleted, 2) << "gone, and b of another size";
    EXPECT_EQ(result.totals.folders_created, 1);
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

// A refusal of the start checks is told as the end alone; one found once the run has begun (its
// remote folder cannot be read) comes after "calculating".
TEST(RunEvents, ARefusedRunTellsItsRefusalAsPartsAndNothingElse) {
    testing_support::ScratchDir scratch;
    BuildTree(scratch / "remote", {{"sub/a", "a"}});
    const std::string end = "end " + std::to_string(static_cast<int>(RunEnd::kRefused));
    struct Case {
        std::string remote, local;
        Refusal kind;
        bool began;
    } const cases[] = {
        {scratch / "remote", scratch / "remote" + "/sub", Refusal::kOverlap, false},
        {scratch / "no remote", scratch / "local", Refusal::kRemoteUnreadable, true},
    };
    for (const Case& c : cases) {
        RecordingListener listener;
        RunRequest request{c.remote, c.local, {}};
        const RunResult result = RunSync(request, listener);
        EXPECT_EQ(result.end, RunEnd::kRefused);
        EXPECT_EQ(result.refusal.kind, c.kind);
        EXPECT_EQ(result.began, c.began);
        if (c.began) {
            EXPECT_THAT(listener.events(), ElementsAre("calculating", end));
        } else {
            EXPECT_THAT(listener.events(), ElementsAre(end));
        }
    }
}

TEST(RunEvents, ARunGivenUpBeforeItBeginsTellsNothingAndChangesNothing) {
    testing_support::ScratchDir scratch;
    BuildTree(scratch / "remote", {{"a", "a"}});
    RecordingListener listener;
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
    hold.held = true;
    platform::SetFileOperationHook(testing_support::HoldWorkers, &hold);
    const auto first = std::make_shared<RecordingListener>();
    const auto second = std::make_shared<RecordingListener>();
    {
        SyncWorker worker;
        ASSERT_TRUE(worker.Start(RunRequest{remote, local, RunOptions{8, nullptr, false, -1, {}}}, first));
        ASSERT_TRUE(worker.Start(RunRequest{remote, local, RunOptions{8, nullptr, false, -1, {}}}, second));
        EXPECT_FALSE(worker.WaitForEnd(std::chrono::milliseconds(50))) << "both wait in the hold";
        hold.held = false;
        EXPECT_TRUE(worker.WaitForEnd(std::chrono::minutes(1)));
    }
    platform::SetFileOperationHook(nullptr, nullptr);
    for (const std::string& event : first->events())
        EXPECT_NE(event.rfind("end ", 0), 0u) << "the run given up told its end";
    ASSERT_FALSE(second->events().empty());
    EXPECT_EQ(second->events().back(), kEndClean);
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

} // namespace
} // namespace brenvale
