// What a run is asked to do: the two directories and how to run them, the questions it asks before
// a large deletion and before deleting for good where there is no trash, and the process's stop
// request.
#pragma once

#include "sync/changes.h"
#include "sync/deletion_plan.h"
#include "sync/disposal.h"
#include "sync/exclusions.h"
#include "sync/in_flight.h"
#include "sync/refusals.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>

namespace brenvale {

// The number of copies in flight a run begins with before it knows the link: enough to hide a near
// share's round trips behind one another, few enough not to thrash a local disk (see the README for
// the measurements). Unless the run fixes the number, the copies go on from the number the reading
// of the remote tree learned, and climb while their rate grows with it, up to kMaxTransfers (the
// pool, sync/copy_pool.h; the limit, sync/in_flight.h).
constexpr std::int32_t kDefaultTransfers = kFirstInFlight;
constexpr std::int32_t kMaxTransfers = kMostInFlight;
// RunOptions::transfers when the number is learned, not fixed.
constexpr std::int32_t kAdaptiveTransfers = 0;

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

// Asked when the run was to put its deletions into the system's trash and the local folder's file
// system has none, before the run changes anything. The answer (true: delete for good this run)
// comes through the promise, from any thread; a promise dropped unanswered is "no", and the run
// then refuses with kNoTrash. The run waits for it, and a stop while it waits ends the run, nothing
// changed.
class PermanentDeletionQuestion {
  public:
    virtual ~PermanentDeletionQuestion() = default;
    // On the run's thread; must not wait for the answer. no_trash: the refusal the run would end
    // with, its path and the system's reason.
    virtual void Ask(const RefusalParts& no_trash, std::promise<bool> answer) = 0;
};

// How a run goes, beyond its two paths.
struct RunOptions {
    std::int32_t transfers = kAdaptiveTransfers; // copies in flight: 1 to kMaxTransfers, or learned
    ChangeObserver* changes = nullptr;           // told every change, if given; outlives the run
    bool dry_run = false;                        // change nothing: tell what a run would do
    std::int32_t max_delete = -1;  // when 0 or more: refuse a run that would delete more entries
    DeletionSetting deletion{};    // where deleted and replaced local entries go
    ExclusionSetting exclusions{}; // what is left alone
    bool compare_times = false;    // files of one size also differ when their times are over 2 s apart
    // When 0 to 100: refuse a run that would delete or replace more than this share of the local files.
    std::int32_t max_delete_percent = -1;
    DeletionQuestion* confirm_deletions =
        nullptr; // asked before a large deletion, if given; outlives the run
    // Asked, if given, whether deletions may go for good where there is no trash; outlives the run.
    PermanentDeletionQuestion* confirm_permanent_deletion = nullptr;
    // Each copy's data is on the disk before the copy takes its name. False leaves the writing to the
    // system: quicker, but after a power cut a copy may hold zeros under its name.
    bool durable_copies = true;
    // When the run began, for the name of its folder in a backup folder and the age of the older
    // ones; unset: the moment the run begins.
    std::optional<std::chrono::system_clock::time_point> started{};
    // With a backup folder and a retention: its expired run folders are removed after this run even
    // when it moved nothing aside (a window that repeats its runs asks once a day).
    bool remove_expired_backups = false;
    // Bytes per second of file data for all the copies of the run together (BandwidthLimit); 0: no
    // limit.
    std::int64_t bandwidth_limit = 0;
};

// What the engine is given: the two directories and how to run.
struct RunRequest {
    std::string RemoteDir;
    std::string LocalDir;
    RunOptions Options;
};

// The process's stop request: 1 asks a running run to end its file loops and end as stopped; 0 is
// the normal state. The window's stop button and brenvale-sync's interrupt set it; only a window
// start clears it.
extern std::atomic<std::int32_t> StopFlag;

} // namespace brenvale
