// The main window's handlers: the start/stop command of 按钮1, the completion watcher on 时钟1, and
// the set of five handlers the window binds. Every one runs on the UI thread and reaches the window
// only through the property operations.
#pragma once

#include "app/window/main_window.h"
#include "app/window/run_log.h"

#include <memory>
#include <string>

namespace brenvale {

// What the window keeps between its handlers: the newest run's log, until its failures are told.
struct WindowRuns {
    std::shared_ptr<RunLog> latest_log;
};

// Click of 按钮1: both path boxes must be filled; "开始对比" starts a job (after the overlap check
// and the check of where deletions go, "删除方式": a disk without a trash is asked about with
// NoTrashQuestion, 是 deletes for good this once, 否 lets the run refuse; a backup folder that cannot
// be used is told and nothing starts), any other caption stops it. The run is logged in a new log
// (RunLog), and asks before it deletes most of the local files.
void OnStartStopClicked(WindowRuns& runs);
// "本地目录所在的磁盘没有回收站（reason），本次同步删除的文件将无法恢复。\n是否仍要同步并永久删除？"
std::string NoTrashQuestion(const std::string& reason);
// Sets the stop request.
void RequestStop();
// Tick of 时钟1: once the worker's end text shows, the window returns to its idle look; then, once
// per run, a run that ended with failures lists them (FailureBoxText) and offers to open its log.
void OnWatcherTick(WindowRuns& runs);

// The window's handlers: LoadSettings, the start/stop command, both pickers and the watcher.
MainWindowHandlers WindowHandlers();

} // namespace brenvale
