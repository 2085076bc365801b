// What brenvale-sync shows of a run on its terminal.
#include "app/console/console_view.h"

#include "app/console/sync_texts.h"
#include "app/report/end_texts.h"
#include "app/report/number_text.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace brenvale {

namespace {

// "70,000": digits in groups of three, as a count is easiest read.
std::string GroupedDigits(std::int32_t n) {
    // Worked example: 70000 gives "70000"; at starts at 5, a comma goes in at 2 to make "70,000",
    // and the loop stops at 2. For -1234, first is 1 so the sign never starts a group, and the
    // result is "-1,234".
    std::string digits = std::to_string(n);
    const std::size_t first = n < 0 ? 1 : 0;
    for (std::size_t at = digits.size(); at > first + 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

} // namespace

std::string BuildLiveLine(const LiveLineState& state, bool chinese) {
    // This covers both the time before the copies are planned (0 of 0) and the time before
    // OnCopyStarted has named a file.
    if (state.file_name.empty() || state.files_total <= 0)
        return state.status; // before the first copy
    constexpr int kWidth = 20;
    // More copies than were planned (a local file that would not go) fill the bar, and no more.
    const std::int32_t done = std::clamp(state.files_done, 0, state.files_total);
    // The product is taken in 64 bits so that done * 20 cannot overflow. For example, 12,345 of
    // 62,096 gives 246,900 / 62,096, which truncates to 3 cells.
    const auto filled = static_cast<std::size_t>(std::int64_t{done} * kWidth / state.files_total);
    // Before the first OnCopyPercent the string is empty, so the line shows "0%".
    const std::string& file_percent = state.file_percent.empty() ? "0%" : state.file_percent;
    // The count shows files_done unclamped, so "62,100/62,096" can appear while the bar and the
    // percentage use the clamped value.
    return "[" + std::string(filled, '#') + std::string(kWidth - filled, '-') + "] " + FilesLabel(chinese) +
           " " + GroupedDigits(state.files_done) + "/" + GroupedDigits(state.files_total) + " " +
           OverallPercentText(done, state.files_total) + " · " + ThisFileLabel(chinese) + " " + file_percent +
           "  " + (state.transfer.empty() ? "" : state.transfer + "  ") + state.file_name;
}

void ConsoleView::OnCalculating() {
    // Every member here takes mutex_, because the run's thread writes state_ while the main thread
    // reads it.
    std::lock_guard lock(mutex_);
    SetStatus(CalculatingText());
}

void ConsoleView::OnCopyStarted(const std::string& directory, const std::string& name) {
    std::lock_guard lock(mutex_);
    // The folder being copied into becomes the status, and it may queue a stdout line.
    SetStatus(directory);
    state_.file_name = name;
}

void ConsoleView::OnCopyPercent(std::int32_t percent) {
    std::lock_guard lock(mutex_);
    state_.file_percent = IntToText(percent) + "%";
}

void ConsoleView::OnRunEnded(const RunResult& result) {
    std::lock_guard lock(mutex_);
    // The result is stored under the lock before notify_all, so WaitForEnd's predicate sees it on
    // waking.
    result_ = result;
    ended_.notify_all();
}

void ConsoleView::SetStatus(const std::string& text) {
    // Without a live line each status text is one stdout line, once.
    if (!options_.live && !options_.quiet && !options_.verbose && !text.empty() && text != state_.status)
        status_lines_.push_back(text);
    state_.status = text;
}

bool ConsoleView::WaitForEnd(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The predicate also catches a result stored before the wait began. The call returns false on
    // timeout.
    return ended_.wait_for(lock, limit, [this] { return result_.has_value(); });
}

std::optional<RunResult> ConsoleView::result() const {
    std::lock_guard lock(mutex_);
    return result_;
}

std::vector<std::string> ConsoleView::TakeStatusLines() {
    std::lock_guard lock(mutex_);
    // The exchange empties the queue, so each line is handed out once.
    return std::exchange(status_lines_, {});
}

void ConsoleView::SetTransfer(const std::string& text) {
    std::lock_guard lock(mutex_);
    state_.transfer = text;
}

void ConsoleView::SetFileCounts(std::int32_t done, std::int32_t total) {
    std::lock_guard lock(mutex_);
    state_.files_done = done;
    state_.files_total = total;
}

LiveLineState ConsoleView::state() const {
    std::lock_guard lock(mutex_);
    // A copy is returned, so the caller builds the live line without holding the lock.
    return state_;
}

} // namespace brenvale
