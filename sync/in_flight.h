// How many requests a run keeps in flight on the remote side (listings, copies): as many as the
// share's round trips call for, learned while the run goes. Each request's time in flight is
// reported as it ends; in windows of a few dozen requests the limit climbs while the rate of work
// still grows with it, goes back to the last number that paid when it stops growing, and stays
// where requests are quick (a local disk or a fast network, where more at once only contend).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace brenvale {

class InFlightLimit {
  public:
    using Clock = std::chrono::steady_clock;

    // Starts at `first` and climbs up to `most`; first == most fixes it.
    InFlightLimit(std::int32_t first, std::int32_t most);

    // The number of requests to keep in flight now. Any thread.
    std::int32_t value() const { return limit_.load(std::memory_order_relaxed); }

    // A request ended at `now` after `took` in flight; `work` is what it did in units of one
    // small request (a copy of a large file weighs more). Any thread.
    void Ended(Clock::duration took, Clock::time_point now, double work = 1.0);

    // A request slower than this waits on round trips: more of them at once may pay.
    static constexpr Clock::duration kSlowRequest = std::chrono::microseconds(1500);
    // More in flight must raise the rate of work by at least this share of the step to be kept.
    static constexpr double kShareOfStep = 0.5;
    // Windows spent at a number that paid before the next try above it.
    static constexpr int kHoldWindows = 6;

  private:
    void EndWindow(Clock::time_point now); // with mutex_ held

    const std::int32_t most_;
    const bool fixed_;
    std::atomic<std::int32_t> limit_;
    std::mutex mutex_;
    Clock::time_point window_start_{};
    bool window_started_ = false;
    std::int32_t window_requests_ = 0;
    double window_work_ = 0;
    Clock::duration window_busy_{};
    std::int32_t previous_limit_ = 0; // the number measured before the current one, 0: none
    double previous_rate_ = 0;
    int hold_ = 0;
};

} // namespace brenvale
