// brenvale-sync's terminal: whole lines on stdout or stderr, and one live status line on stderr,
// redrawn in place at most about 10 times a second and cut to the terminal's width.
#pragma once

#include "platform/terminal.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace brenvale {

class TerminalLines {
  public:
    // live_line: stderr is a terminal and the live line is wanted.
    explicit TerminalLines(bool live_line) : live_line_(live_line) {}

    // One whole line (the newline is added); the live line is cleared first and drawn again at
    // the next redraw.
    void WriteLine(platform::Stream stream, const std::string& text);
    // The live line is to show this from the next redraw on.
    void SetLiveLine(std::string line);
    // Draws the live line when it changed and the last draw is long enough ago (or force).
    void Redraw(bool force = false);
    // Takes the live line off the terminal, for the lines that end a run.
    void ClearLiveLine();

  private:
    const bool live_line_;
    std::string line_;
    bool dirty_ = false;
    std::chrono::steady_clock::time_point last_draw_{};
    std::size_t drawn_columns_ = 0;
};

} // namespace brenvale
