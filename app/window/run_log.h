// The window's record of every run: a log file per run in the "日志" folder beside the settings
// file, in brenvale-sync's --log format (a header, the change lines, the summary, the end text), the
// newest kKeptRunLogs of them kept; and the text of the box that lists a run's failures.
#pragma once

#include "app/report/sync_report.h"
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
#include <vector>

namespace brenvale {

inline constexpr std::int32_t kKeptRunLogs = 30; // the newest logs kept

// SettingsDirectory(), the separator, "日志".
std::string RunLogFolder();

// The window's record of one run: its log file, made on the run's thread once the run has passed
// its start checks (a run they refuse leaves no log).
class RunLog final : public ChangeObserver, public RunListener {
  public:
    // Keeps what the log will say; touches no disk (made on the UI thread, which never waits).
    RunLog(std::string folder, const RunRequest& request, std::chrono::system_clock::time_point start);
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Makes a new log file in the folder (made, with the folders above it, when missing), named by
    // the local time of the start to the millisecond, "YYYY-MM-DD HH.MM.SS.mmm.log", so that names
    // sort by time; when another run has that name, "YYYY-MM-DD HH.MM.SS.mmm_N.log" with the
    // smallest free N from 2 (never another run's log appended to). Writes the header with the
    // patterns in force, then removes the oldest logs beyond kKeptRunLogs, this one always kept:
    // only files whose names are a log's name. A log that cannot be made does not stop the run:
    // path() is empty and problem() says why.
    void OnRunBegins(const Exclusions& in_force, DeletionMode deletion) override;
    // Each change's line, written as it comes.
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

  private:
    // With mutex_ held: the lines gather in pending_ and go to the file a chunk at a time (a run of
    // many copies would otherwise make a system call per line), the rest at the run's end.
    void Write(const std::string& text);
    void WritePending();
    static constexpr std::size_t kWriteChunk = 64 * 1024;

    const std::string folder_;
    const LogHeading heading_;
    DeletionMode deletion_; // as the run begins: for good where the user chose it for want of a trash
    const std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
    mutable std::mutex mutex_;
    std::unique_ptr<platform::AppendFile> file_;
    std::string path_, problem_;
    std::string pending_;
};

// The failure box's text: EndText(result), a blank line, one line per failure the result lists
// ("PATH（REASON）", the path as the change lines write it), "…" on a line of its own when more paths
// failed than it lists, a blank line, then "是否打开本次同步的日志？" when the log exists, or
// "本次同步的日志无法写入（PROBLEM）。" when it does not.
std::string FailureBoxText(const RunResult& result, const RunLog& log);

} // namespace brenvale
