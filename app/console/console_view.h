// What brenvale-sync shows of a run on its terminal: the live status line, built from the run's
// events and the engine's count of files, and one stdout line per status text when there is no
// live line. The events come on the run's thread; the main thread takes what they left and writes
// the terminal.
#pragma once

#include "sync/run_events.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brenvale {

struct ConsoleOptions {
    bool quiet = false;   // nothing but errors
    bool live = false;    // one status line on stderr, redrawn in place (stderr is a terminal)
    bool verbose = false; // change lines on stdout take the place of the status lines
    bool chinese = false; // the live line's words
};

// Everything the live line is built from.
struct LiveLineState {
    std::string status;       // what the run is doing: calculating, or the folder copied into
    std::string file_name;    // the file being copied; empty before the first copy
    std::string file_percent; // the file's percentage
    // The copies ended and planned, as the engine counts them. 0 of 0 before the copies are planned.
    std::int32_t files_done = 0, files_total = 0;
    std::string transfer; // bytes per second and time left, once the copies move; may be empty
};

// The live line for `state`, its labels in Chinese or English: the status text until the copies
// are planned and the first has started, then a bar of 20 cells, the files done of all with their
// percentage, the file's percentage, the transfer rate and time left when known, and the file's
// name ("[####----] files 12,345/62,096 20% · this file 45%  a.bin"). Not cut to any width: the
// terminal does that.
std::string BuildLiveLine(const LiveLineState& state, bool chinese);

class ConsoleView final : public RunListener {
  public:
    explicit ConsoleView(const ConsoleOptions& options) : options_(options) {}

    // ---- RunListener, on the run's thread
    void OnCalculating() override;
    void OnCopyStarted(const std::string& directory, const std::string& name) override;
    void OnCopyPercent(std::int32_t percent) override;
    void OnRunEnded(const RunResult& result) override;

    // ---- The main thread's
    // Waits until the run has ended, or the limit passes; true once it has ended.
    bool WaitForEnd(std::chrono::milliseconds limit);
    // How the run ended; nothing before its end.
    std::optional<RunResult> result() const;
    // The status texts to write on stdout since the last call: without a live line, each new
    // status text once, unless quiet or verbose.
    std::vector<std::string> TakeStatusLines();
    // The rate and time left, and the copy pass's files ended and planned, for the live line.
    void SetTransfer(const std::string& text);
    void SetFileCounts(std::int32_t done, std::int32_t total);
    LiveLineState state() const;
    std::string LiveLine() const { return BuildLiveLine(state(), options_.chinese); }

  private:
    void SetStatus(const std::string& text); // the lock held

    const ConsoleOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    LiveLineState state_;
    std::vector<std::string> status_lines_;
    std::optional<RunResult> result_;
};

} // namespace brenvale
