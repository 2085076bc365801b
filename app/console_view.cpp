// What brenvale-sync shows on its terminal.
#include "app/console_view.h"

#include "app/main_window.h"
#include "sync/sync_job.h"

#include <algorithm>

namespace brenvale {

std::string BuildLiveLine(const LiveLineState& state) {
    if (state.file_name.empty())
        return state.status; // before the first copy
    constexpr int kWidth = 20;
    const int span = state.overall_high - state.overall_low;
    const int filled =
        span > 0 ? std::clamp((state.overall_position - state.overall_low) * kWidth / span, 0, kWidth)
                 : kWidth;
    const std::string& overall = state.count_text;
    const std::string percent = !overall.empty() && overall.back() == '%' ? overall : "0%";
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(kWidth - filled), '-') + "] " +
           std::to_string(state.overall_position) + "/" + std::to_string(state.overall_high) + " " + percent +
           "  " + state.file_percent + "  " + (state.transfer.empty() ? "" : state.transfer + "  ") +
           state.file_name;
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
    case kCountLabel:
        state_.count_text = text;
        break;
    case kFilePercentLabel:
        state_.file_percent = text;
        break;
    default:
        break;
    }
}

void ConsoleView::ControlBar(std::uint32_t control, int low, int high, int position) {
    if (control != main_window::kOverallBar)
        return;
    state_.overall_low = low;
    state_.overall_high = high;
    state_.overall_position = position;
}

} // namespace brenvale
