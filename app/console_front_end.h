// The terminal front end and its toolkit. ui/console makes the toolkit for brenvale-sync's main();
// the toolkit only draws: it tells the front end what each control shows, asks it for the live
// status line when it redraws, and writes the whole lines the front end gives it. What the
// terminal shows is the front end's to decide (app/console_view.h).
#pragma once

#include "controls/toolkit.h"
#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace brenvale {

struct ConsoleOptions {
    bool quiet = false;   // nothing but errors
    bool live = false;    // one status line on stderr, redrawn in place (stderr is a terminal)
    bool verbose = false; // change lines on stdout take the place of the status lines
    bool chinese = false; // the live line's words
};

// What the terminal toolkit draws on. [UI]
class ConsoleSurface {
  public:
    // One whole line (the newline is added) on stdout or stderr; a live line on the terminal is
    // cleared first and drawn again at the next redraw.
    virtual void WriteLine(platform::Stream stream, const std::string& text) = 0;
    // The live line is to be asked for again at the next redraw, though no control changed.
    virtual void LiveLineChanged() = 0;

  protected:
    ~ConsoleSurface() = default;
};

// Implemented by the front end; the terminal toolkit tells it what it needs. [UI]
class ConsoleFrontEnd {
  public:
    // The toolkit's surface from the moment it is made; nothing once it is gone.
    virtual void Attach(ConsoleSurface* surface) = 0;
    // What a control shows, as the property layer applies it: a text, or a bar's range and position.
    virtual void ControlText(std::uint32_t control, const std::string& text) = 0;
    virtual void ControlBar(std::uint32_t control, int low, int high, int position) = 0;
    // The live line as it is to look now, asked at most about 10 times a second after a change.
    // The toolkit cuts it to the terminal's width.
    virtual std::string LiveLine() = 0;

  protected:
    ~ConsoleFrontEnd() = default;
};

// A toolkit that draws for `front_end`, which must outlive it. With `live_line` it keeps one live
// status line on stderr, redrawn in place; without it, it only writes whole lines.
std::unique_ptr<Toolkit> CreateConsoleToolkit(ConsoleFrontEnd& front_end, bool live_line);

} // namespace brenvale
