// What a run tells while it goes and how it ended, as values: front ends word them in their own
// texts (the window its labels, brenvale-sync its live line and summary). Every change to the
// local tree is told besides, to the change observer (sync/changes.h).
#pragma once

#include "sync/changes.h"
#include "sync/refusals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brenvale {

enum class RunEnd : std::uint8_t {
    kClean,    // everything done
    kFailures, // the passes ran to their end and some entries could not be synced
    kStopped,  // a stop cut the run short
    kRefused,  // refused before anything changed
};

// What a run changed (in a dry run: would change), counted as the change observer is told it; failed
// as the run's failure ledger counts (sync/failure_ledger.h).
struct ChangeTotals {
    std::int32_t files_copied = 0, files_deleted = 0, folders_created = 0, folders_removed = 0;
    std::int32_t failed = 0, skipped = 0, excluded = 0;
    std::int64_t bytes_copied = 0;
};

// The failures a result lists (of totals.failed in all).
inline constexpr std::size_t kFailuresListed = 10;

struct RunResult {
    RunEnd end = RunEnd::kClean;
    RefusalParts refusal;      // which refusal, with its path and reason, when refused
    std::int32_t failures = 0; // totals.failed, when the run ended with failures
    ChangeTotals totals;
    // The first kFailuresListed entries that failed and stayed so, each as told first (its reason).
    std::vector<Change> first_failures;
    // Whether the run passed its start checks (its paths, its exclusion lists, where its deletions
    // go) and went on, telling OnCalculating; a run refused or stopped before that told nothing
    // else, and changed nothing.
    bool began = false;
    // The full path of the run's own folder in the backup folder, when anything went there.
    std::string backup_folder;
};

// Told on the run's thread, in this order: calculating, once the start checks have passed; the
// copies counted; for each copy its start, its percentages and its end; the run's end (the only
// thing told of a run its start checks refused). A run given up for a newer start tells nothing
// more, not even its end.
class RunListener {
  public:
    virtual ~RunListener() = default;
    // The start checks have passed: the run has begun working out what to change.
    virtual void OnCalculating() {}
    // The count pass found this many files to copy, told whatever the number; the copies follow
    // when it is above 0.
    virtual void OnCopiesCounted(std::int32_t /*files*/) {}
    // A copy starts: the local folder it goes into (as the passes write it, with its separator at
    // the end) and the file's name.
    virtual void OnCopyStarted(const std::string& /*directory*/, const std::string& /*name*/) {}
    // The copy that started last has this much of its file copied, 0 to 100.
    virtual void OnCopyPercent(std::int32_t /*percent*/) {}
    // A copy ended, copied or failed: copies_ended of them so far, in the order they end.
    virtual void OnCopyEnded(std::int32_t /*copies_ended*/) {}
    // The run's last word.
    virtual void OnRunEnded(const RunResult& /*result*/) {}
};

} // namespace brenvale
