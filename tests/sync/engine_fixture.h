// A fixture for whole runs: a remote tree, a local tree and an "outside" directory in a scratch
// directory, the main window on the headless toolkit, every display write recorded, and a check
// after each test that the remote tree and the outside directory are exactly as they were.
#pragma once

#include "app/report/end_texts.h"
#include "app/window/main_window.h"
#include "app/window/sync_job.h"
#include "controls/control_properties.h"
#include "controls/headless_toolkit.h"
#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/test_seams.h"
#include "sync/changes.h"
#include "sync/overlap.h"
#include "sync/start_checks.h"
#include "tests/support/scratch.h"
#include "tests/support/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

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

struct RecordedWrite {
    std::string control; // the control's name in the definition, e.g. "标签7"
    std::uint32_t property;
    std::string value; // texts as written, integers in decimal
    std::thread::id thread;
    // "标签7=text"; bars name the property: "进度条1.max=3".
    std::string Line() const {
        const char* part = property == kBarMinimum    ? ".min"
                           : property == kBarMaximum  ? ".max"
                           : property == kBarPosition ? ".pos"
                                                      : "";
        return control + part + "=" + value;
    }
};

// Whether two paths name the same place, however many separators the passes put in between.
inline bool SamePath(const std::string& a, const std::string& b) {
    return platform::SplitPath(a) == platform::SplitPath(b);
}

inline std::mutex g_writes_mutex;
inline std::vector<RecordedWrite> g_writes;
inline const WindowDefinition* g_definition = nullptr;

inline void RecordWrite(ControlRef ref, std::uint32_t property, const PropertyValue& value) {
    const ControlDefinition* control = g_definition->FindControl(ref.control);
    RecordedWrite write{control ? control->name : "?", property,
                        std::holds_alternative<std::string>(value)
                            ? std::get<std::string>(value)
                            : std::to_string(std::get<std::int32_t>(value)),
                        std::this_thread::get_id()};
    std::lock_guard lock(g_writes_mutex);
    g_writes.push_back(std::move(write));
}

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

class EngineTest : public testing::Test {
  protected:
    void SetUp() override {
        definition_ = MainWindowDefinition({});
        g_definition = &definition_;
        {
            std::lock_guard lock(g_writes_mutex);
            g_writes.clear();
        }
        LoadWindow(definition_, toolkit);
        SetPropertyWriteObserver(RecordWrite);
        g_hook_plan = &hooks;
        platform::SetFileOperationHook(RunHook, nullptr);
    }

    void TearDown() override {
        EXPECT_TRUE(WaitForSyncWorkers(std::chrono::seconds(60))) << "a worker is still running";
        platform::SetFileOperationHook(nullptr, nullptr);
        SetPropertyWriteObserver(nullptr);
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

    // As the start command does: the old end text goes first, so it cannot pass for this run's.
    void Start(const std::string& remote_path, const std::string& local_path) {
        using namespace main_window;
        SetPropertyWriteObserver(nullptr); // the fixture's own write is not the job's
        SetControlProperty(MainWindowControl(kStatusLabel), kLabelCaption, "");
        SetPropertyWriteObserver(RecordWrite);
        RunOptions options{transfers, changes, plan, max_delete, deletion, exclusions, compare_times};
        options.max_delete_percent = max_delete_percent;
        options.confirm_deletions = confirm_deletions;
        StartSyncJob(remote_path, local_path, MainWindowControl(kOverallBar), MainWindowControl(kFileBar),
                     MainWindowControl(kCountLabel), MainWindowControl(kFilePercentLabel),
                     MainWindowControl(kStatusLabel), MainWindowControl(kFileNameLabel), options);
    }

    std::string Status() {
        return GetControlText(MainWindowControl(main_window::kStatusLabel), kLabelCaption);
    }

    // Waits, running the UI thread, until the run has ended; returns how. The display shows its
    // end text by then.
    Ending WaitForEnd() {
        const bool ended =
            toolkit.RunUntil([&] { return SyncJobEnded().has_value(); }, std::chrono::seconds(60));
        EXPECT_TRUE(ended) << "the run did not end; status: " << Status();
        EXPECT_TRUE(WaitForSyncWorkers(std::chrono::seconds(60))); // its last write is recorded
        toolkit.RunPending();
        if (!ended)
            return Ending{RunEnd::kRefused, -1, Refusal::kNone, "no end"};
        result = *SyncJobEnded();
        // A run its start checks refused showed nothing: the window tells it in a box.
        EXPECT_EQ(Status(), result.began ? EndText(result) : "") << "the display shows how the run ended";
        return EndingOf(result);
    }

    Ending Sync() {
        Start(remote, local);
        return WaitForEnd();
    }

    static std::vector<RecordedWrite> Writes() {
        std::lock_guard lock(g_writes_mutex);
        return g_writes;
    }
    // The recorded writes as "name=value" lines, without those of the named controls.
    static std::vector<std::string> Lines(const std::vector<std::string>& without = {}) {
        std::vector<std::string> lines;
        for (const RecordedWrite& write : Writes())
            if (std::find(without.begin(), without.end(), write.control) == without.end())
                lines.push_back(write.Line());
        return lines;
    }

    static std::string T(const char* utf8) { return utf8; }

    testing_support::ScratchDir scratch;
    const std::string remote = scratch / "remote";
    const std::string local = scratch / "local";
    const std::string outside = scratch / "outside";
    const std::string sep = std::string(1, platform::kSeparator);
    HeadlessToolkit toolkit;
    HookPlan hooks;
    // Copies in flight: one at a time unless a test asks for more, so that display sequences are
    // exactly those of one copy after another.
    std::int32_t transfers = 1;
    ChangeObserver* changes = nullptr;
    bool plan = false;
    std::int32_t max_delete = -1;
    DeletionSetting deletion; // for good unless a test asks otherwise
    ExclusionSetting exclusions{.built_in =
                                    false}; // none unless a test gives some, not even the built-in ones
    bool compare_times = false;
    std::int32_t max_delete_percent = -1;
    DeletionQuestion* confirm_deletions = nullptr;
    RunResult result; // of the last run waited for

  private:
    WindowDefinition definition_;
    Snapshot remote_before_, outside_before_;
    bool frozen_ = false;
};

} // namespace brenvale::engine_test
