// What brenvale-sync tells about a run beyond its display: one line per change (for --verbose and
// the log), the bytes copied as they move, and the summary at the end. The log's header and lines
// are also those of the window's run logs (app/run_log.h).
#pragma once

#include "platform/append_file.h"
#include "sync/changes.h"
#include "sync/disposal.h"
#include "sync/exclusions.h"
#include "sync/run_events.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenvale {

// A path or reason as a line can hold it: every byte that is not part of valid UTF-8, every control
// character (U+0000 to U+001F, U+007F to U+009F) and "\" itself become "\xHH", so that a line is
// one line and can be read back exactly.
std::string EscapedText(std::string_view text);

// The line for a change: a fixed tag, a space and the path relative to LOCAL ("/" between names and
// after a folder's name), escaped; for a failure then a tab and the reason. Tags: deleted (trashed,
// backed-up where deletions go to the trash or a backup folder), removed, created, copied, replaced,
// failed, skipped.
std::string ChangeLine(const Change& change, bool chinese, DeletionMode deletion = DeletionMode::kPermanent);
// The reason a failure's line gives: the system's words the change carries, or the program's own
// when it carries none or names one (a name collision: "与 FIRST 同名：本地文件系统不区分大小写").
std::string FailureReason(const Change& change, bool chinese);
// The line that says the local folder could not be locked: "not locked: LOCAL: REASON".
std::string NotLockedLine(const std::string& local, const std::string& reason);

// A moment as local time, written by strftime's format.
std::string LocalTimeText(std::chrono::system_clock::time_point when, const char* format);
// What the first line of a run's log names: the program, when the run was started, whether it only
// plans, and the two folders.
struct LogHeading {
    std::string program;
    std::chrono::system_clock::time_point start;
    bool dry_run = false;
    std::string remote, local;
};
// The first lines of a log: "# PROGRAM VERSION YYYY-MM-DD HH:MM:SS[ --dry-run] REMOTE -> LOCAL", then
// "# exclude PATTERN" for each pattern the run has in force, each ending with "\n".
std::string LogHeader(const LogHeading& heading, const Exclusions& in_force);

// The summary's lines, in Chinese or English: what was (or, in a dry run, would be) copied, deleted,
// made and removed, the failures, the skipped and the excluded entries, the time and the throughput.
// deletion: where the deleted files went; backup_folder: the run's own folder in the backup folder,
// named on a line of its own when anything went there.
std::vector<std::string> SummaryLines(const ChangeTotals& totals, DeletionMode deletion,
                                      const std::string& backup_folder, double seconds, bool dry_run,
                                      bool chinese);

// "1.5 MiB", "12 B": a size with a binary unit.
std::string SizeText(double bytes);

class SyncReport final : public ChangeObserver {
  public:
    // keep_lines: the change lines are kept for TakeLines. log: where the header (once the run
    // begins, with heading) and each line are appended, or null.
    SyncReport(bool keep_lines, platform::AppendFile* log, bool chinese,
               DeletionMode deletion = DeletionMode::kPermanent, LogHeading heading = {})
        : keep_lines_(keep_lines), log_(log), chinese_(chinese), deletion_(deletion),
          heading_(std::move(heading)) {}

    // The log's header, with the patterns the run has in force.
    void OnRunBegins(const Exclusions& in_force, DeletionMode deletion) override;
    void OnChange(const Change& change) override;
    void OnCopiesPlanned(std::int32_t files, std::int64_t bytes) override;
    void OnBytesCopied(std::int64_t bytes) override;
    void OnCopiesEnded(std::int32_t files) override;
    void OnNotLocked(const std::string& reason) override;

    // The change lines since the last call, in the order of the changes.
    std::vector<std::string> TakeLines();
    // Bytes moved by the copies so far, and the bytes planned (-1 before the copies begin).
    std::int64_t bytes_moved() const { return bytes_moved_.load(std::memory_order_relaxed); }
    std::int64_t planned_bytes() const { return planned_bytes_.load(std::memory_order_relaxed); }
    // Files the copy pass is to copy (0 before it begins) and the copies ended so far.
    std::int32_t copies_planned() const { return copies_planned_.load(std::memory_order_relaxed); }
    std::int32_t copies_ended() const { return copies_ended_.load(std::memory_order_relaxed); }
    bool log_failed() const { return log_failed_; }
    // The reason the local folder could not be locked, once, when it could not; empty otherwise.
    std::string TakeNotLocked();

  private:
    const bool keep_lines_;
    platform::AppendFile* const log_;
    const bool chinese_;
    DeletionMode deletion_; // told again when the run begins, before any change
    const LogHeading heading_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    bool log_failed_ = false;
    std::string not_locked_;
    std::atomic<std::int64_t> bytes_moved_{0};
    std::atomic<std::int64_t> planned_bytes_{-1};
    std::atomic<std::int32_t> copies_planned_{0};
    std::atomic<std::int32_t> copies_ended_{0};
};

} // namespace brenvale
