// The main window's handlers: the start/stop command of 按钮1, the completion watcher on 时钟1, and
// the set of five handlers the window binds. Every one runs on the UI thread and reaches the window
// only through the property operations.
#pragma once

#include "app/window/main_window.h"
#include "app/window/repeat_schedule.h"
#include "app/window/run_log.h"

#include <memory>
#include <string>

namespace brenvale {

// What the window keeps between its handlers: the newest run's log, until the watcher takes it to
// tell the run's end in a box (its failures, or the refusal of its start checks); when the next run
// starts by itself; and whether a box of the watcher is open, so that a run ending meanwhile waits
// for it to close before its own box opens.
struct WindowRuns {
    std::shared_ptr<RunLog> latest_log;
    RepeatSchedule repeat;
    bool end_seen = true;      // the watcher has taken the newest run's end
    std::string last_end_text; // the newest end text a run showed, before the next run's time
    bool box_open = false;
    // The local day ("2026-12-14") of the last run that was asked to remove the backup folder's
    // expired run folders: the first run of each day asks, so a window whose runs move nothing
    // aside still keeps its retention.
    std::string expiry_day;
};

// The created event: LoadSettings, then, when the window repeats its runs ("自动同步") and both
// boxes are filled, a run starts as a press of 开始对比 would, once the window is shown.
void OnWindowCreated(const std::shared_ptr<WindowRuns>& runs);

// Click of 按钮1: both path boxes must be filled; "开始对比" reads the settings keys and starts a job
// at once, touching no disk: the run makes its start checks on its own thread (the paths, the
// exclusion list "排除.txt", where deletions go: a disk without a trash is asked about with
// NoTrashQuestion, 是 deletes for good this once), and a refusal comes back as its result, which the
// watcher shows in a box. Any other caption stops it. The run is logged in a new log (RunLog) once
// it begins, and asks before it deletes most of the local files. A stop also pauses the repeating
// runs until the next start.
void OnStartStopClicked(WindowRuns& runs);
// Sets the stop request.
void RequestStop();
// Tick of 时钟1: once the run has ended, the window returns to its idle look; then, once per run, a
// run that ended with failures lists them (FailureBoxText) and offers to open its log. A run that
// ended before it began (its start checks refused it, or a stop came first) showed nothing: only the
// button returns to "开始对比", and a refusal is told in a box (RefusalText). When the window repeats
// its runs, the status label adds the next run's time to the end text ("下次同步 14:30"), and the
// watcher starts that run once it is due, with the boxes' paths; never while a run goes, and with
// an empty box not at all (no message: nobody pressed anything).
void OnWatcherTick(WindowRuns& runs);

// The window's handlers: the created event, the start/stop command, both pickers and the watcher,
// sharing runs (tests give it a clock of their own).
MainWindowHandlers WindowHandlers(std::shared_ptr<WindowRuns> runs = std::make_shared<WindowRuns>());

} // namespace brenvale
