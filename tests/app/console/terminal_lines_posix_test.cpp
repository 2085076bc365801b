// brenvale-sync's terminal lines as they reach stderr: the live line drawn over itself, padded over
// a longer one, cleared before a whole line and drawn again after it, cut to the width.
#include "app/console/terminal_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace brenvale {
namespace {

// Sends stderr to a temporary file while it lives; Take() returns what came since the last call.
class CapturedStderr {
  public:
    CapturedStderr() : file_(std::tmpfile()), saved_(dup(2)) {
        std::fflush(stderr);
        dup2(fileno(file_), 2);
    }
    ~CapturedStderr() {
        dup2(saved_, 2);
        close(saved_);
        std::fclose(file_);
    }
    std::string Take() {
        const off_t end = lseek(fileno(file_), 0, SEEK_END);
        std::string text(static_cast<std::size_t>(end - taken_), '\0');
        if (pread(fileno(file_), text.data(), text.size(), taken_) != static_cast<ssize_t>(text.size()))
            return "<unreadable>";
        taken_ = end;
        return text;
    }

  private:
    std::FILE* file_;
    int saved_;
    off_t taken_ = 0;
};

TEST(TerminalLines, DrawTheLiveLineInPlaceAndClearItForWholeLines) {
    CapturedStderr captured;
    TerminalLines terminal(true);
    terminal.SetLiveLine("abc");
    terminal.Redraw(true);
    EXPECT_EQ(captured.Take(), "\rabc");
    terminal.Redraw(true);
    EXPECT_EQ(captured.Take(), "") << "nothing changed: nothing drawn";
    terminal.SetLiveLine("x");
    terminal.Redraw(true);
    EXPECT_EQ(captured.Take(), "\rx  ") << "spaces over the longer line before";
    terminal.WriteLine(platform::Stream::kErr, "whole line");
    EXPECT_EQ(captured.Take(), "\r \rwhole line\n");
    terminal.Redraw(true);
    EXPECT_EQ(captured.Take(), "\rx") << "drawn again after the whole line";
    terminal.SetLiveLine(std::string(300, 'y')); // stderr is no terminal here: 80 columns
    terminal.Redraw(true);
    EXPECT_EQ(captured.Take(), "\r" + std::string(79, 'y'));
    terminal.ClearLiveLine();
    EXPECT_EQ(captured.Take(), "\r" + std::string(79, ' ') + "\r");
    terminal.ClearLiveLine();
    EXPECT_EQ(captured.Take(), "") << "nothing left to clear";
}

TEST(TerminalLines, WithoutALiveLineWriteOnlyWholeLines) {
    CapturedStderr captured;
    TerminalLines terminal(false);
    terminal.SetLiveLine("abc");
    terminal.Redraw(true);
    terminal.WriteLine(platform::Stream::kErr, "line");
    terminal.ClearLiveLine();
    EXPECT_EQ(captured.Take(), "line\n");
}

} // namespace
} // namespace brenvale
