// The sync job: the one job record of the process, the stop request and the worker thread that runs
// it. The texts a run ends with (sync/end_texts.h) and the checks front ends make before a start
// (sync/start_checks.h) come with it.
#pragma once

#include "controls/control_ref.h"
#include "sync/changes.h"
#include "sync/copy_pool.h"
#include "sync/disposal.h"
#include "sync/end_texts.h"
#include "sync/refusals.h"
#include "sync/start_checks.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace brenvale {

struct SyncJob {
    std::string RemoteDir;
    std::string LocalDir;
    ControlRef OverallBar;             // 进度条1
    ControlRef FileBar;                // 进度条2
    ControlRef CountLabel;             // 标签5: the missing-file count, then the overall percentage
    ControlRef FilePercentLabel;       // 标签6
    ControlRef StatusLabel;            // 标签7: status texts and the directory being copied into
    ControlRef FileNameLabel;          // 标签8
    ControlRef CountDisplay;           // optional second place for the count
    std::int32_t Transfers = 1;        // copies in flight at once, 1 to kMaxTransfers
    ChangeObserver* Changes = nullptr; // told every change, if given; outlives the run
    bool Plan = false;                 // change nothing: tell what a run would do
    std::int32_t MaxDelete = -1;       // when 0 or more: refuse a run that would delete more entries
    DeletionSetting Deletion;          // where deleted and replaced local entries go
};

// How a start runs, beyond its paths and controls.
struct RunOptions {
    std::int32_t transfers = kDefaultTransfers;
    ChangeObserver* changes = nullptr;
    bool plan = false;
    std::int32_t max_delete = -1;
    DeletionSetting deletion;
};

// The process's job record, written by StartSyncJob. Each worker runs on its own copy of it, so a
// new start never changes a text a running worker uses.
SyncJob& TheSyncJob();

// 1 asks the running passes to end their file loops; 0 is the normal state.
extern std::atomic<std::int32_t> StopFlag;

// [UI] Clears the stop request, fills the job record and starts one worker thread, without waiting
// for it. A worker still running from an earlier start is told to give up: it ends its work as soon
// as it can, writes nothing more to the display, and the new worker waits for it before its first
// write, so two jobs never run at once. options: how many copies the copy pass keeps in flight,
// who is told each change, whether the run only plans, and the most deletions it may make.
void StartSyncJob(const std::string& remote, const std::string& local, ControlRef overall_bar,
                  ControlRef file_bar, ControlRef count_label, ControlRef file_percent_label,
                  ControlRef status_label, ControlRef file_name_label, ControlRef count_display = kNoControl,
                  const RunOptions& options = {});

// Tells every running worker to give up at its next check, as a newer start would, so that it
// writes nothing more. For the program's end.
void AbandonSyncJobs();

// Waits until no worker thread is left, or the limit passes (false then). For front ends and tests
// that must not tear anything down under a worker; the window's UI thread never calls it during a run.
bool WaitForSyncWorkers(std::chrono::milliseconds limit);

} // namespace brenvale
