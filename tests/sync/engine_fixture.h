// A fixture for whole runs of the engine alone: a remote tree, a local tree and an "outside"
// directory in a scratch directory, each run started on a SyncWorker as a front end starts it, its
// typed events recorded in order with the result it ends with, and a check after each test that the
// remote tree and the outside directory are exactly as they were.
#pragma once

#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/test_seams.h"
#include "sync/changes.h"
#include "sync/overlap.h"
#include "sync/run.h"
#include "sync/start_checks.h"
#include "sync/sync_worker.h"
#include "tests/support/scratch.h"
#include "tests/support/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace brenvale {

// A refusal in a failed expectation: its kind, path, reason and numbers.
inline void PrintTo(const RefusalParts& refusal, std::ostream* out) {
    *out << "refusal " << static_cast<int>(refusal.kind) << " \"" << refusal.path << "\" reason \""
         << refusal.reason << "\" why " << static_cast<int>(refusal.why) << " (" << refusal.planned << ", "
         << refusal.limit << ", " << refusal.local_files << ")";
}

} // namespace brenvale

namespace brenvale::engine_test {

using testing_support::BuildTree;
using testing_support::Snapshot;
using testing_support::TakeSnapshot;
using testing_support::TreeSpec;

// How a run ended, as the tests compare it: its end, its failures, and its refusal's kind and path.
struct Ending {
    RunEnd end = RunEnd::kClean;
    std::int32_t failures = 0;
    Refusal refusal = Refusal::kNone;
    std::string path;
    bool operator==(const Ending&) const = default;
};
inline Ending EndingOf(const RunResult& result) {
    return {result.end, result.failures, result.refusal.kind, result.refusal.path};
}
inline Ending Clean() { return {}; }
inline Ending Failures(std::int32_t count) { return {RunEnd::kFailures, count, Refusal::kNone, {}}; }
inline Ending Stopped() { return {RunEnd::kStopped, 0, Refusal::kNone, {}}; }
inline Ending Refused(Refusal kind, std::string path = {}) {
    return {RunEnd::kRefused, 0, kind, std::move(path)};
}
inline void PrintTo(const Ending& ending, std::ostream* out) {
    static const char* const kEnds[] = {"clean", "failures", "stopped", "refused"};
    *out << kEnds[static_cast<int>(ending.end)];
    if (ending.end == RunEnd::kFailures)
        *out << " " << ending.failures;
    if (ending.end == RunEnd::kRefused)
        *out << " kind " << static_cast<int>(ending.refusal) << " " << ending.path;
}

// Whether two paths name the same place, however many separators the passes put in between.
inline bool SamePath(const std::string& a, const std::string& b) {
    return platform::SplitPath(a) == platform::SplitPath(b);
}

// Whether a refusal says why: the system's words or one of the program's reasons.
inline bool HasReason(const RefusalParts& refusal) {
    return !refusal.reason.empty() || refusal.why != ProgramReason::kNone;
}

// Every event a run tells, as a line, in order, and the result it ends with:
//   "calculating", "copies counted 3", "copy started sub/ b.txt" (the folder relative to the local
//   folder, "./" for the local folder itself), "copy percent 45", "copy ended 2", "run ended".
// Told on the run's thread, read on the test's.
class RecordingListener final : public RunListener {
  public:
    // local: the local folder as the run was given it.
    explicit RecordingListener(const std::string& local) : local_(platform::SplitPath(local)) {}

    void OnCalculating() override { Add("calculating"); }
    void OnCopiesCounted(std::int32_t files) override { Add("copies counted " + std::to_string(files)); }
    void OnCopyStarted(const std::string& directory, const std::string& name) override {
        Add("copy started " + Relative(directory) + " " + name);
        std::lock_guard lock(mutex_);
        directories_.push_back(directory);
    }
    void OnCopyPercent(std::int32_t percent) override { Add("copy percent " + std::to_string(percent)); }
    void OnCopyEnded(std::int32_t copies_ended) override {
        Add("copy ended " + std::to_string(copies_ended));
    }
    void OnRunEnded(const RunResult& result) override {
        std::lock_guard lock(mutex_);
        events_.push_back("run ended");
        result_ = result;
        ended_.notify_all();
    }

    // Waits until the run has told its end, or the limit passes (false then).
    bool WaitForEnd(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, limit, [this] { return result_.has_value(); });
    }
    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // The copies' folders exactly as the passes told them.
    std::vector<std::string> directories() const {
        std::lock_guard lock(mutex_);
        return directories_;
    }
    std::optional<RunResult> result() const {
        std::lock_guard lock(mutex_);
        return result_;
    }

  private:
    void Add(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    // "./", "sub/" or "sub/deeper/" below the local folder; anything else as told.
    std::string Relative(const std::string& directory) const {
        const std::vector<std::string> parts = platform::SplitPath(directory);
        if (parts.size() < local_.size() || !std::equal(local_.begin(), local_.end(), parts.begin()))
            return directory;
        std::string relative;
        for (std::size_t i = local_.size(); i < parts.size(); ++i)
            relative += parts[i] + "/";
        return relative.empty() ? "./" : relative;
    }

    const std::vector<std::string> local_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<std::string> events_, directories_;
    std::optional<RunResult> result_;
};

// Every change a run tells, as "kind path" lines, and its failures' reasons and byte counts.
class RecordingObserver final : public ChangeObserver {
  public:
    void OnChange(const Change& change) override {
        static const char* const kNames[] = {"deleted",  "removed", "created",    "copied",
                                             "replaced", "failed",  "unreadable", "skipped"};
        std::lock_guard lock(mutex_);
        lines_.push_back(std::string(kNames[static_cast<int>(change.kind)]) + " " + change.path);
        if (change.kind == ChangeKind::kFailed)
            reasons_.push_back(change.reason);
        if (change.kind == ChangeKind::kCopiedNew || change.kind == ChangeKind::kCopiedReplacing)
            copied_bytes_ += change.bytes;
    }
    void OnCopiesPlanned(std::int32_t files, std::int64_t bytes) override {
        std::lock_guard lock(mutex_);
        planned_files_ = files;
        planned_bytes_ = bytes;
    }
    void OnBytesCopied(std::int64_t bytes) override {
        std::lock_guard lock(mutex_);
        moved_bytes_ += bytes;
    }
    void OnCopiesEnded(std::int32_t files) override {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(files, ended_files_ + 1) << "each copy's end is told, in turn";
        ended_files_ = files;
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> reasons() const {
        std::lock_guard lock(mutex_);
        return reasons_;
    }
    std::int64_t copied_bytes() const { return copied_bytes_; }
    std::int64_t moved_bytes() const { return moved_bytes_; }
    std::int64_t planned_bytes() const { return planned_bytes_; }
    std::int32_t planned_files() const { return planned_files_; }
    std::int32_t ended_files() const { return ended_files_; }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_, reasons_;
    std::int64_t copied_bytes_ = 0, moved_bytes_ = 0, planned_bytes_ = -1;
    std::int32_t planned_files_ = -1, ended_files_ = 0;
};

// What a file-operation hook in a test does; set per test.
struct HookPlan {
    std::function<bool(platform::FileOperation, const std::string&)> on_operation;
};
inline HookPlan* g_hook_plan = nullptr;

// The remote tree is read by several threads at once: a test's hook runs on one at a time.
inline std::mutex g_hook_mutex;

inline bool RunHook(platform::FileOperation operation, const std::string& path, void*) {
    std::lock_guard lock(g_hook_mutex);
    return g_hook_plan && g_hook_plan->on_operation && g_hook_plan->on_operation(operation, path);
}

// What every whole-run fixture shares, whoever starts the runs: the three trees in a scratch
// directory, the hook, the options a test sets, and the checks after the test. A fixture built on
// it waits for its runs in its TearDown before it calls this one.
class TreesFixture : public testing::Test {
  protected:
    void SetUp() override {
        g_hook_plan = &hooks;
        platform::SetFileOperationHook(RunHook, nullptr);
    }

    void TearDown() override {
        platform::SetFileOperationHook(nullptr, nullptr);
        g_hook_plan = nullptr;
        if (frozen_) {
            EXPECT_EQ(TakeSnapshot(remote), remote_before_) << "the remote tree changed";
            EXPECT_EQ(TakeSnapshot(outside), outside_before_) << "something outside the local tree changed";
        }
    }

    // Builds the trees (the outside directory always exists) and notes what must not change.
    void Build(const TreeSpec& remote_spec, const TreeSpec& local_spec = {},
               const TreeSpec& outside_spec = {}) {
        BuildTree(remote, remote_spec);
        if (!local_spec.empty())
            BuildTree(local, local_spec);
        BuildTree(outside, outside_spec);
        Freeze();
    }
    void Freeze() {
        remote_before_ = TakeSnapshot(remote);
        outside_before_ = TakeSnapshot(outside);
        frozen_ = true;
    }

    // The options the test set, for the next start.
    RunOptions Options() const {
        return RunOptions{.transfers = transfers,
                          .changes = changes,
                          .dry_run = dry_run,
                          .max_delete = max_delete,
                          .deletion = deletion,
                          .exclusions = exclusions,
                          .compare_times = compare_times,
                          .max_delete_percent = max_delete_percent,
                          .confirm_deletions = confirm_deletions,
                          .durable_copies = durable_copies,
                          .started = started,
                          .remove_expired_backups = remove_expired_backups,
                          .bandwidth_limit = bandwidth_limit};
    }

    static std::string T(const char* utf8) { return utf8; }

    testing_support::ScratchDir scratch;
    const std::string remote = scratch / "remote";
    const std::string local = scratch / "local";
    const std::string outside = scratch / "outside";
    const std::string sep = std::string(1, platform::kSeparator);
    HookPlan hooks;
    // Copies in flight: one at a time unless a test asks for more, so that event sequences are
    // exactly those of one copy after another.
    std::int32_t transfers = 1;
    ChangeObserver* changes = nullptr;
    bool dry_run = false;
    std::int32_t max_delete = -1;
    DeletionSetting deletion; // for good unless a test asks otherwise
    ExclusionSetting exclusions{.built_in =
                                    false}; // none unless a test gives some, not even the built-in ones
    bool compare_times = false;
    std::int32_t max_delete_percent = -1;
    DeletionQuestion* confirm_deletions = nullptr;
    bool durable_copies = true;
    std::optional<std::chrono::system_clock::time_point> started; // the run's clock: now unless set
    bool remove_expired_backups = false;
    std::int64_t bandwidth_limit = 0;
    RunResult result; // of the last run waited for

  private:
    Snapshot remote_before_, outside_before_;
    bool frozen_ = false;
};

// Runs the engine as a front end does, on a worker of the test's own, and hears it through a
// RecordingListener.
class EngineTest : public TreesFixture {
  protected:
    void TearDown() override {
        EXPECT_TRUE(worker_.WaitForEnd(std::chrono::seconds(60))) << "a run is still going";
        TreesFixture::TearDown();
    }

    // As a front end starts a run: the stop asked for an earlier one goes first.
    void Start(const std::string& remote_path, const std::string& local_path) {
        StopFlag.store(0);
        listener_ = std::make_shared<RecordingListener>(local_path);
        ASSERT_TRUE(worker_.Start(RunRequest{remote_path, local_path, Options()}, listener_));
    }

    // Waits, at most a minute, until the run has told its end and its thread is done; returns how
    // it ended. Every run that began tells "calculating" first, and every run its end once, last;
    // one its start checks refused tells nothing else.
    Ending WaitForEnd() {
        const bool ended = listener_ && listener_->WaitForEnd(std::chrono::seconds(60));
        EXPECT_TRUE(ended) << "the run did not end; events: " << testing::PrintToString(Events());
        EXPECT_TRUE(worker_.WaitForEnd(std::chrono::seconds(60)));
        if (!ended)
            return Ending{RunEnd::kRefused, -1, Refusal::kNone, "no end"};
        result = *listener_->result();
        const std::vector<std::string> events = Events();
        EXPECT_EQ(events.front(), result.began ? "calculating" : "run ended");
        EXPECT_EQ(std::count(events.begin(), events.end(), "run ended"), 1);
        EXPECT_EQ(events.back(), "run ended");
        return EndingOf(result);
    }

    Ending Sync() {
        Start(remote, local);
        return WaitForEnd();
    }

    // The events of the last run started, without those that begin with one of `without` (e.g.
    // "copy percent").
    std::vector<std::string> Events(const std::vector<std::string>& without = {}) const {
        std::vector<std::string> events;
        if (!listener_)
            return events;
        for (const std::string& event : listener_->events())
            if (std::none_of(without.begin(), without.end(),
                             [&](const std::string& kind) { return event.rfind(kind, 0) == 0; }))
                events.push_back(event);
        return events;
    }

  private:
    SyncWorker worker_;
    std::shared_ptr<RecordingListener> listener_;
};

} // namespace brenvale::engine_test
