// What brenvale-sync shows on its terminal: the live status line, built from what the window's
// controls show and from the engine's count of files, and one stdout line per status text when
// there is no live line. The terminal toolkit tells the view what the controls show and draws what
// the view gives it.
#pragma once

#include "app/console_front_end.h"

#include <cstdint>
#include <string>

namespace brenvale {

// Everything the live line is built from.
struct LiveLineState {
    std::string status;       // 标签7: what the job is doing
    std::string file_name;    // 标签8: the file being copied; empty before the first copy
    std::string file_percent; // 标签6: the file's percentage
    // The copies ended and planned, as the engine counts them: the overall bar's range is the
    // window's (up to 32767), too small for a large tree. 0 of 0 before the copies are planned.
    std::int32_t files_done = 0, files_total = 0;
    std::string transfer; // bytes per second and time left, once the copies move; may be empty
};

// The live line for `state`, its labels in Chinese or English: the status text until the copies
// are planned and the first has started, then a bar of 20 cells, the files done of all with their
// percentage, the file's percentage, the transfer rate and time left when known, and the file's
// name ("[####----] files 12,345/62,096 20% · this file 45%  a.bin"). Not cut to any width: the
// toolkit does that.
std::string BuildLiveLine(const LiveLineState& state, bool chinese);

class ConsoleView final : public ConsoleFrontEnd {
  public:
    explicit ConsoleView(const ConsoleOptions& options) : options_(options) {}

    // A whole line on stdout or stderr, through the toolkit while there is one (so that it clears
    // the live line first), straight to the stream before and after. [UI]
    void WriteLine(platform::Stream stream, const std::string& text);

    const LiveLineState& state() const { return state_; }
    // The rate and time left shown on the live line. [UI]
    void SetTransfer(const std::string& text);
    // The copy pass's files ended and planned, shown on the live line. [UI]
    void SetFileCounts(std::int32_t done, std::int32_t total);

    // ---- ConsoleFrontEnd
    void Attach(ConsoleSurface* surface) override { surface_ = surface; }
    void ControlText(std::uint32_t control, const std::string& text) override;
    void ControlBar(std::uint32_t control, int low, int high, int position) override;
    std::string LiveLine() override { return BuildLiveLine(state_, options_.chinese); }

  private:
    const ConsoleOptions options_;
    ConsoleSurface* surface_ = nullptr;
    LiveLineState state_;
    std::string last_status_line_;
};

} // namespace brenvale
