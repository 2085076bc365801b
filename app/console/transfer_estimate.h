// The live line's speed and time left, from the bytes the copies have moved, sampled as the line
// is drawn. The speed is measured over the last few seconds, so that it follows the link; the
// time left over a longer window, from the bytes still to copy, and it is shown only once it is
// steady: an average since the start is wrong near the end, and one measured over a moment jumps
// with every large or small file.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace brenvale {

class TransferEstimate {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration kSpeedWindow = std::chrono::seconds(5);
    static constexpr Clock::duration kEstimateWindow = std::chrono::seconds(60);
    // The time left is worked out once a second, and first shown after this much copying, once
    // three estimates in a row agree on when the copies will end: within kSteady of the time left,
    // or two seconds.
    static constexpr Clock::duration kFirstShown = std::chrono::seconds(3);
    static constexpr double kSteady = 0.25;
    // Once shown, the time left moves by at most this factor from one second to the next.
    static constexpr double kMostChange = 1.5;

    // The copies have moved this many bytes in all by now (never fewer than before), and this many
    // are still to be copied.
    void Sample(Clock::time_point now, std::int64_t moved, std::int64_t remaining);

    // Bytes per second over the last kSpeedWindow; nothing before a second of copying.
    std::optional<double> Speed() const { return speed_; }
    // Seconds left, once steady; nothing before, and nothing once nothing is left.
    std::optional<double> SecondsLeft() const { return shown_; }

  private:
    // Bytes per second between the newest sample and the last one at least `window` older (or the
    // oldest kept).
    std::optional<double> RateOver(Clock::duration window) const;

    std::deque<std::pair<Clock::time_point, std::int64_t>> samples_;
    std::optional<Clock::time_point> began_, last_estimate_;
    std::optional<double> speed_, shown_;
    std::deque<double> recent_ends_; // when the last estimates put the end, in seconds from the start
};

} // namespace brenvale
