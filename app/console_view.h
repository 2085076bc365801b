// What brenvale-sync shows on its terminal: the live status line built from what the window's
// controls show, and one stdout line per status text when there is no live line. The terminal
// toolkit tells the view what the controls show and draws what the view gives it.
#pragma once

#include "app/console_front_end.h"

#include <string>

namespace brenvale {

// Everything the live line is built from.
struct LiveLineState {
    std::string status;       // 标签7: what the job is doing
    std::string file_name;    // 标签8: the file being copied; empty before the first copy
    std::string count_text;   // 标签5: the overall percentage ("42%") or a count
    std::string file_percent; // 标签6: the file's percentage
    int overall_low = 0, overall_high = 100, overall_position = 0; // 进度条1
    std::string transfer; // bytes per second and time left, once the copies move; may be empty
};

// The live line for `state`: the status text until the first copy, then a bar of 20 cells, the
// files done of all, the overall percentage, the file's percentage, the transfer rate and time left
// when known, and the file's name. Not cut to any width: the toolkit does that.
std::string BuildLiveLine(const LiveLineState& state);

class ConsoleView final : public ConsoleFrontEnd {
  public:
    explicit ConsoleView(const ConsoleOptions& options) : options_(options) {}

    // A whole line on stdout or stderr, through the toolkit while there is one (so that it clears
    // the live line first), straight to the stream before and after. [UI]
    void WriteLine(platform::Stream stream, const std::string& text);

    const LiveLineState& state() const { return state_; }
    // The rate and time left shown on the live line. [UI]
    void SetTransfer(const std::string& text);

    // ---- ConsoleFrontEnd
    void Attach(ConsoleSurface* surface) override { surface_ = surface; }
    void ControlText(std::uint32_t control, const std::string& text) override;
    void ControlBar(std::uint32_t control, int low, int high, int position) override;
    std::string LiveLine() override { return BuildLiveLine(state_); }

  private:
    const ConsoleOptions options_;
    ConsoleSurface* surface_ = nullptr;
    LiveLineState state_;
    std::string last_status_line_;
};

} // namespace brenvale
