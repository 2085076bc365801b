// The window's record of every run: a log file per run in the "日志" folder beside the settings
// file, in brenvale-sync's --log format (a header, the change lines, the summary, the end text), the
// newest kKeptRunLogs of them kept; and the run's first failures for the box that lists them.
#pragma once

#include "platform/append_file.h"
#include "sync/changes.h"
#include "sync/disposal.h"
#include "sync/run.h"
#include "sync/run_events.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace brenvale {

inline constexpr std::int32_t kKeptRunLogs = 30;   // the newest logs kept
inline constexpr std::int32_t kFailuresShown = 10; // failures the window lists

// SettingsDirectory(), the separator, "日志".
std::string RunLogFolder();

// The window's record of one run: its log file and the first failures, for the failure box.
class RunLog final : public ChangeObserver, public RunListener {
  public:
    // Makes a new log file in `folder` (made, with the folders above it, when missing), named by the
    // local time of `start` to the millisecond, "YYYY-MM-DD HH.MM.SS.mmm.log", so that names sort by
    // time; when another run has that name, "YYYY-MM-DD HH.MM.SS.mmm_N.log" with the smallest free N
    // from 2 (never another run's log appended to). Writes the header, then removes the oldest logs
    // beyond kKeptRunLogs, this one always kept: only files whose names are a log's name. A log that
    // cannot be made does not stop the run: path() is empty and problem() says why.
    RunLog(const std::string& folder, const RunRequest& request, std::chrono::system_clock::time_point start);
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Each change's line, written as it comes; a failure (the local side's or an unreadable remote
    // entry) is also kept, the first of each path, unless the path is copied after all.
    void OnChange(const Change& change) override;
    void OnCopiesPlanned(std::int32_t /*files*/, std::int64_t /*bytes*/) override {}
    void OnBytesCopied(std::int64_t /*bytes*/) override {}
    // A line saying the local folder was not locked, with the system's reason.
    void OnNotLocked(const std::string& reason) override;
    // The summary and the end text (a refused run: the end text only); the file is closed.
    void OnRunEnded(const RunResult& result) override;

    // Read on the UI thread once the run has ended (the changes come on the run's thread).
    std::string path() const;    // empty when no log could be made
    std::string problem() const; // why there is no log, or why it is incomplete (a write failed)
    std::vector<Change> first_failures() const;
    std::int32_t failures_told() const; // the paths that failed and stayed so, each once

  private:
    // With mutex_ held: the lines gather in pending_ and go to the file a chunk at a time (a run of
    // many copies would otherwise make a system call per line), the rest at the run's end.
    void Write(const std::string& text);
    void WritePending();
    static constexpr std::size_t kWriteChunk = 64 * 1024;

    const std::string local_;
    const DeletionMode deletion_;
    const bool plan_;
    const std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
    mutable std::mutex mutex_;
    std::unique_ptr<platform::AppendFile> file_;
    std::string path_, problem_;
    std::string pending_;
    std::vector<Change> failures_;                 // each path's first failure, in order
    std::unordered_set<std::string> failed_paths_; // those that did not end right after all
};

// The failure box's text: EndText(result), a blank line, one line per kept failure
// ("PATH（REASON）", the path as the change lines write it), "…" on a line of its own when more paths
// failed than are listed, a blank line, then "是否打开本次同步的日志？" when the log exists, or
// "本次同步的日志无法写入（PROBLEM）。" when it does not.
std::string FailureBoxText(const RunResult& result, const RunLog& log);

} // namespace brenvale
