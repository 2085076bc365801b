// The main window's handlers: the start/stop command of 按钮1, the completion watcher on 时钟1, and
// the set of five handlers the window binds. Every one runs on the UI thread and reaches the window
// only through the property operations.
#pragma once

#include "app/window/main_window.h"
#include "app/window/run_log.h"

#include <memory>
#include <string>

namespace brenvale {

// What the window keeps between its handlers: the newest run's log, until the watcher takes it to
// tell the run's end in a box (its failures, or the refusal of its start checks).
struct WindowRuns {
    std::shared_ptr<RunLog> latest_log;
};

// Click of 按钮1: both path boxes must be filled; "开始对比" reads the settings keys and starts a job
// at once, touching no disk: the run makes its start checks on its own thread (the paths, the
// exclusion list "排除.txt", where deletions go: a disk without a trash is asked about with
// NoTrashQuestion, 是 deletes for good this once), and a refusal comes back as its result, which the
// watcher shows in a box. Any other caption stops it. The run is logged in a new log (RunLog) once
// it begins, and asks before it deletes most of the local files.
void OnStartStopClicked(WindowRuns& runs);
// Sets the stop request.
void RequestStop();
// Tick of 时钟1: once the run has ended, the window returns to its idle look; then, once per run, a
// run that ended with failures lists them (FailureBoxText) and offers to open its log. A run that
// ended before it began (its start checks refused it, or a stop came first) showed nothing: only the
// button returns to "开始对比", and a refusal is told in a box (RefusalText).
void OnWatcherTick(WindowRuns& runs);

// The window's handlers: LoadSettings, the start/stop command, both pickers and the watcher.
MainWindowHandlers WindowHandlers();

} // namespace brenvale
