// What brenvale-sync shows on its terminal.
#include "app/console_view.h"

#include "app/main_window.h"
#include "app/sync_texts.h"
#include "sync/number_text.h"
#include "sync/sync_job.h"

#include <algorithm>
#include <cstdint>

namespace brenvale {

namespace {

// "70,000": digits in groups of three, as a count is easiest read.
std::string GroupedDigits(std::int32_t n) {
    std::string digits = std::to_string(n);
    const std::size_t first = n < 0 ? 1 : 0;
    for (std::size_t at = digits.size(); at > first + 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

} // namespace

std::string BuildLiveLine(const LiveLineState& state, bool chinese) {
    if (state.file_name.empty() || state.files_total <= 0)
        return state.status; // before the first copy
    constexpr int kWidth = 20;
    // More copies than were planned (a local file that would not go) fill the bar, and no more.
    const std::int32_t done = std::clamp(state.files_done, 0, state.files_total);
    const auto filled = static_cast<std::size_t>(std::int64_t{done} * kWidth / state.files_total);
    const std::string& file_percent = state.file_percent.empty() ? "0%" : state.file_percent;
    return "[" + std::string(filled, '#') + std::string(kWidth - filled, '-') + "] " + FilesLabel(chinese) +
           " " + GroupedDigits(state.files_done) + "/" + GroupedDigits(state.files_total) + " " +
           OverallPercentText(done, state.files_total) + " · " + ThisFileLabel(chinese) + " " + file_percent +
           "  " + (state.transfer.empty() ? "" : state.transfer + "  ") + state.file_name;
}

void ConsoleView::SetFileCounts(std::int32_t done, std::int32_t total) {
    if (done == state_.files_done && total == state_.files_total)
        return;
    state_.files_done = done;
    state_.files_total = total;
    if (surface_ != nullptr)
        surface_->LiveLineChanged();
}

void ConsoleView::SetTransfer(const std::string& text) {
    if (text == state_.transfer)
        return;
    state_.transfer = text;
    if (surface_ != nullptr)
        surface_->LiveLineChanged();
}

void ConsoleView::WriteLine(platform::Stream stream, const std::string& text) {
    if (surface_ != nullptr)
        surface_->WriteLine(stream, text);
    else
        platform::WriteText(stream, text + "\n");
}

void ConsoleView::ControlText(std::uint32_t control, const std::string& text) {
    using namespace main_window;
    switch (control) {
    case kStatusLabel:
        state_.status = text;
        // Without a live line each status text is one stdout line, once; the end text is main's
        // to print, as the run's last line.
        if (!options_.live && !options_.quiet && !options_.verbose && !text.empty() &&
            text != last_status_line_ && !IsEndText(text)) {
            last_status_line_ = text;
            WriteLine(platform::Stream::kOut, text);
        }
        break;
    case kFileNameLabel:
        state_.file_name = text;
        break;
    case kFilePercentLabel:
        state_.file_percent = text;
        break;
    default:
        break;
    }
}

void ConsoleView::ControlBar(std::uint32_t, int, int, int) {
    // The bars' range is the window's: the live line counts files by the engine's numbers instead.
}

} // namespace brenvale
