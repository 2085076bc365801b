// The window's run logs: making one per run under a name no other run has, writing it as the run
// goes, and keeping only the newest.
#include "app/window/run_log.h"

#include "app/report/end_texts.h"
#include "app/report/sync_report.h"
#include "platform/entries.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "settings/settings.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace brenvale {
namespace {

// The moment part of a log's name, '0' standing for any digit.
constexpr std::string_view kMomentForm = "0000-00-00 00.00.00.000";
constexpr std::string_view kLogExtension = ".log";
// Runs that may start within one millisecond before the name is given up as taken.
constexpr int kMostNamesPerMoment = 1000;

// Where a log's name places it among the others: its moment, then its number within the moment
// (1 for none).
struct LogOrder {
    std::string moment;
    long number = 1;
    auto operator<=>(const LogOrder&) const = default;
};

// The order of a name that is a log's name ("MOMENT.log" or "MOMENT_N.log", N from 2 written
// without leading zeros); nothing for any other name, which the program never removes.
std::optional<LogOrder> LogNameOrder(std::string_view name) {
    if (name.size() < kMomentForm.size() + kLogExtension.size() ||
        name.substr(name.size() - kLogExtension.size()) != kLogExtension)
        return std::nullopt;
    for (std::size_t i = 0; i < kMomentForm.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (kMomentForm[i] == '0' ? !digit : name[i] != kMomentForm[i])
            return std::nullopt;
    }
    LogOrder order{std::string(name.substr(0, kMomentForm.size()))};
    std::string_view number =
        name.substr(kMomentForm.size(), name.size() - kMomentForm.size() - kLogExtension.size());
    if (number.empty())
        return order;
    if (number.size() < 2 || number.size() > 5 || number[0] != '_' || number[1] == '0' ||
        number.substr(1).find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    order.number = std::stol(std::string(number.substr(1)));
    return order.number >= 2 ? std::optional(order) : std::nullopt;
}

// Removes the oldest logs in the folder beyond kKeptRunLogs, never `own`; a log that cannot be
// removed stays (the next run tries again).
void RemoveOldLogs(const std::string& folder, const std::string& own) {
    std::vector<std::pair<LogOrder, std::string>> logs;
    platform::DirectorySearch search;
    platform::FoundEntry entry;
    for (bool found = search.Start(folder, entry); found; found = search.Next(entry))
        if (entry.kind == platform::EntryKind::kFile && entry.name != own)
            if (std::optional<LogOrder> order = LogNameOrder(entry.name))
                logs.emplace_back(std::move(*order), entry.name);
    search.Close();
    if (logs.size() < static_cast<std::size_t>(kKeptRunLogs))
        return;
    const auto oldest_end = logs.end() - (kKeptRunLogs - 1);
    std::nth_element(logs.begin(), oldest_end, logs.end());
    for (auto log = logs.begin(); log != oldest_end; ++log)
        platform::DeleteOneFile(folder + platform::kSeparator + log->second);
}

} // namespace

std::string RunLogFolder() { return SettingsDirectory() + platform::kSeparator + "日志"; }

RunLog::RunLog(std::string folder, const RunRequest& request, std::chrono::system_clock::time_point start)
    : folder_(std::move(folder)), heading_{"brenvale", start, request.Options.dry_run, request.RemoteDir,
                                           request.LocalDir},
      deletion_(request.Options.deletion.mode) {}

void RunLog::OnRunBegins(const Exclusions& in_force, DeletionMode deletion) {
    MakeDirectoryWithParents(folder_);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(heading_.start.time_since_epoch()).count() %
        1000;
    std::string moment = LocalTimeText(heading_.start, "%Y-%m-%d %H.%M.%S.");
    moment += std::to_string(1000 + milliseconds).substr(1);
    std::unique_ptr<platform::AppendFile> file;
    std::string name;
    for (int number = 1; number <= kMostNamesPerMoment && !file; ++number) {
        name = moment + (number == 1 ? "" : "_" + std::to_string(number)) + std::string(kLogExtension);
        file = platform::AppendFile::CreateNew(folder_ + platform::kSeparator + name);
        if (!file && !platform::LastErrorIsAlreadyExists())
            break;
    }
    std::lock_guard lock(mutex_);
    deletion_ = deletion;
    if (!file) {
        problem_ = platform::LastErrorText();
        return;
    }
    file_ = std::move(file);
    path_ = folder_ + platform::kSeparator + name;
    Write(LogHeader(heading_, in_force));
    WritePending(); // the header is there from the start
    RemoveOldLogs(folder_, name);
}

void RunLog::Write(const std::string& text) {
    pending_ += text;
    if (pending_.size() >= kWriteChunk)
        WritePending();
}

void RunLog::WritePending() {
    if (file_ && !pending_.empty() && !file_->Write(pending_) && problem_.empty())
        problem_ = platform::LastErrorText();
    pending_.clear();
}

void RunLog::OnChange(const Change& change) {
    std::lock_guard lock(mutex_);
    Write(ChangeLine(change, true, deletion_) + "\n");
}

void RunLog::OnNotLocked(const std::string& reason) {
    const std::string line = NotLockedLine(heading_.local, reason) + "\n";
    std::lock_guard lock(mutex_);
    Write(line);
}

void RunLog::OnRunEnded(const RunResult& result) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
    std::lock_guard lock(mutex_);
    if (!file_)
        return; // never made, or could not be
    std::string text;
    if (result.end != RunEnd::kRefused) {
        for (const std::string& line :
             SummaryLines(result.totals, deletion_, result.backup_folder, seconds, heading_.dry_run, true))
            text += line + "\n";
    }
    text += EndText(result) + "\n";
    Write(text);
    WritePending();
    file_.reset(); // closed, so that nothing holds it while the window waits for the next run
}

std::string RunLog::path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

std::string RunLog::problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

std::string FailureBoxText(const RunResult& result, const RunLog& log) {
    std::string text = EndText(result) + "\n\n";
    for (const Change& failure : result.first_failures)
        text += EscapedText(failure.path) + "（" + EscapedText(FailureReason(failure, true)) + "）\n";
    if (result.totals.failed > static_cast<std::int32_t>(result.first_failures.size()))
        text += "…\n";
    if (!result.first_failures.empty())
        text += "\n";
    const std::string path = log.path();
    return text +
           (path.empty() ? "本次同步的日志无法写入（" + log.problem() + "）。" : "是否打开本次同步的日志？");
}

} // namespace brenvale
