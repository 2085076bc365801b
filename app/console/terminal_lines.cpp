// brenvale-sync's terminal lines.
#include "app/console/terminal_lines.h"

#include "app/console/columns.h"

#include <algorithm>
#include <utility>

namespace brenvale {
namespace {

// The shortest gap between two unforced draws, which keeps the live line to about ten draws a
// second.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

} // namespace

void TerminalLines::WriteLine(platform::Stream stream, const std::string& text) {
    // Clearing first keeps the whole line from being written after the live line's text;
    // ClearLiveLine also marks the line dirty, so the next Redraw puts it back below.
    ClearLiveLine();
    platform::WriteText(stream, text + "\n");
}

void TerminalLines::SetLiveLine(std::string line) {
    // The same text leaves dirty_ as it is, so an unchanged line costs no draw.
    if (line == line_)
        return;
    line_ = std::move(line);
    dirty_ = true;
}

void TerminalLines::Redraw(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!live_line_ || !dirty_ || (!force && now - last_draw_ < kRedrawInterval))
        return;
    // One column short of stderr's width, and never under 10: an 80-column terminal gives 79, and
    // one reporting 5 gives 10.
    const std::size_t columns =
        static_cast<std::size_t>(std::max(platform::TerminalColumns(platform::Stream::kErr) - 1, 10));
    std::size_t used = 0;
    // The cut's length is used as a byte count for substr, and `used` takes the columns that cut
    // fills, which is what the padding and the next clear work from.
    const std::string shown = line_.substr(0, console::CutToColumns(line_, columns, used));
    // Spaces over what is left of a longer earlier line; no control sequences needed.
    const std::size_t pad = drawn_columns_ > used ? drawn_columns_ - used : 0;
    platform::WriteText(platform::Stream::kErr, "\r" + shown + std::string(pad, ' '));
    drawn_columns_ = used;
    last_draw_ = now;
    dirty_ = false;
}

void TerminalLines::ClearLiveLine() {
    if (drawn_columns_ == 0)
        return;
    // Spaces over every drawn column, then back to the line's start, so the next text begins at
    // column one.
    platform::WriteText(platform::Stream::kErr, "\r" + std::string(drawn_columns_, ' ') + "\r");
    drawn_columns_ = 0;
    dirty_ = true; // drawn again at the next redraw
}

} // namespace brenvale
