// The window's sync job: the one job record of the process, filled by each start, the worker that
// runs it with the window's display as its listener (app/window/window_display.h), and how the
// newest run ended, for the completion watcher.
#pragma once

#include "controls/control_ref.h"
#include "sync/run.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace brenvale {

// The two directories and how to run them, and the controls that show the run.
struct SyncJob : RunRequest {
    ControlRef OverallBar;       // 进度条1
    ControlRef FileBar;          // 进度条2
    ControlRef CountLabel;       // 标签5: the missing-file count, then the overall percentage
    ControlRef FilePercentLabel; // 标签6
    ControlRef StatusLabel;      // 标签7: status texts and the directory being copied into
    ControlRef FileNameLabel;    // 标签8
};

// The process's job record, written by StartSyncJob. Each run goes on a copy of it, so a new start
// never changes a text a running worker uses.
SyncJob& TheSyncJob();

// [UI] Clears the stop request, fills the job record and starts its run on the job's worker,
// without waiting for it. A run still going from an earlier start is told to give up: it ends as
// soon as it can and writes nothing more to the display, and the new run waits for it before its
// first write. options: how many copies the copy pass keeps in flight, who is told each change,
// whether it is a dry run, the most deletions it may make, where deletions go, what it leaves
// alone, the questions it may ask; the run makes its own start checks. record: told the
// run's end before the display shows it (so that what it keeps is complete once the watcher sees
// the end), and kept as long as the run goes; the window's log of the run.
void StartSyncJob(const std::string& remote, const std::string& local, ControlRef overall_bar,
                  ControlRef file_bar, ControlRef count_label, ControlRef file_percent_label,
                  ControlRef status_label, ControlRef file_name_label, const RunOptions& options = {},
                  std::shared_ptr<RunListener> record = nullptr);

// How the newest start's run ended, once its end text is on the display (a run that ended before it
// began shows none); nothing before that, and nothing for a start whose run was given up. For the
// completion watcher.
std::optional<RunResult> SyncJobEnded();

// Tells the running run to give up, as a newer start would, so that it writes nothing more. For
// the program's end.
void AbandonSyncJobs();

// Waits until no run of the job is left, or the limit passes (false then). For front ends and tests
// that must not tear anything down under a run; the window's UI thread never calls it during a run.
bool WaitForSyncWorkers(std::chrono::milliseconds limit);

} // namespace brenvale
