// One run of the engine, from its checks to its end: the local folder held and locked, where
// deletions go, the remote snapshot, the deletion limit, then the three passes in their order. It
// tells its progress and its end to a listener (sync/run_events.h) and every change to the
// request's change observer.
#pragma once

#include "sync/changes.h"
#include "sync/copy_pool.h"
#include "sync/disposal.h"
#include "sync/exclusions.h"
#include "sync/run_events.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <stop_token>
#include <string>
#include <vector>

namespace brenvale {

// Asked before a run deletes or replaces most of the local files (IsLargeDeletion), once the run
// has planned its deletions and before it changes anything. The answer (true: go on) comes through
// the promise, from any thread, whenever the user gives it; a promise dropped unanswered is "no".
// The run waits for it, and a stop while it waits ends the run, nothing changed.
class DeletionQuestion {
  public:
    virtual ~DeletionQuestion() = default;
    // On the run's thread; must not wait for the answer. deletion: where the deleted files go.
    virtual void Ask(const DeletionPlan& plan, const DeletionSetting& deletion,
                     std::promise<bool> answer) = 0;
};

// How a run goes, beyond its two paths.
struct RunOptions {
    std::int32_t transfers = kAdaptiveTransfers; // copies in flight: 1 to kMaxTransfers, or learned
    ChangeObserver* changes = nullptr;           // told every change, if given; outlives the run
    bool plan = false;                           // change nothing: tell what a run would do
    std::int32_t max_delete = -1;  // when 0 or more: refuse a run that would delete more entries
    DeletionSetting deletion;      // where deleted and replaced local entries go
    ExclusionSetting exclusions{}; // what is left alone
    bool compare_times = false;    // files of one size also differ when their times are over 2 s apart
    // When 0 to 100: refuse a run that would delete or replace more than this share of the local files.
    std::int32_t max_delete_percent = -1;
    DeletionQuestion* confirm_deletions =
        nullptr; // asked before a large deletion, if given; outlives the run
};

// What the engine is given: the two directories and how to run. The passes append their
// separators to the two texts in place.
struct RunRequest {
    std::string RemoteDir;
    std::string LocalDir;
    RunOptions Options;
};

// The process's stop request: 1 asks a running run to end its file loops and end as stopped; 0 is
// the normal state. The window's stop button and brenvale-sync's interrupt set it; only a window
// start clears it.
extern std::atomic<std::int32_t> StopFlag;

// Runs the request on the calling thread and returns how it ended; the listener is told the same
// end last. The local folder is held and locked from the moment it exists until the passes are
// done; the lock goes before the end is told. give_up: once asked, the run ends as soon as it can
// and tells the listener nothing more (a newer start has taken over); it still returns (kStopped).
// StopFlag stops it as the window's stop button does: it ends, told, as stopped.
RunResult RunSync(RunRequest& request, RunListener& listener, std::stop_token give_up = {});

} // namespace brenvale
