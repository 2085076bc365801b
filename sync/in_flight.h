// How many requests a run keeps in flight on the remote side (listings, detail reads, copies): as
// many as the link's round trips call for and the share serves, learned while the run goes and
// shared by the whole run, so that the copies start where the listings left it. Each request's time
// in flight is reported as it ends.
// - The first request, alone in flight, shows the round trip: the number starts where a share that
//   far away is likely to be.
// - In windows of a few round trips, while work waits for a place in flight, the number climbs
//   (doubling while the rate of work grows in proportion, by half once it grows less), goes back to
//   the last number that paid when the rate stops growing, and comes down when requests take far
//   longer than the first one did, alone: then they only wait in the share's queue.
// - It stays where requests are quick (a local disk or a fast network, where more at once only
//   contend).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace brenvale {

// Where a learned number of requests in flight begins before the first round trip is known, and the
// most it climbs to: beyond that, threads cost more than a round trip hidden (see the README).
constexpr std::int32_t kFirstInFlight = 8;
constexpr std::int32_t kMostInFlight = 256;

class InFlightLimit {
  public:
    using Clock = std::chrono::steady_clock;

    // Starts at `first` and climbs up to `most`; first == most fixes it.
    InFlightLimit(std::int32_t first, std::int32_t most);

    // The number of requests to keep in flight now. Any thread.
    std::int32_t value() const { return limit_.load(std::memory_order_relaxed); }

    // A request ended at `now` after `took` in flight; `work` is what it did in units of one small
    // request (a copy of a large file weighs more). work_waited: other work waited for a place in
    // flight as it ended, so the number, not the work, held the rate back. Any thread.
    void Ended(Clock::duration took, Clock::time_point now, double work = 1.0, bool work_waited = true);

    // The requests from now on are of another kind (copies after listings): their rate does not
    // compare with the earlier ones', so the measuring starts over from the number reached.
    void BeginOtherWork();

    // A request slower than this waits on round trips: more of them at once may pay.
    static constexpr Clock::duration kSlowRequest = std::chrono::microseconds(1500);
    // A share this far away likely serves this many requests a second: the first number in flight
    // is the first round trip times this.
    static constexpr double kLikelyRequestsPerSecond = 4000;
    // More in flight must raise the rate of work by at least this share of the step to be kept, and
    // fewer must lower it by less than this share of the cut.
    static constexpr double kShareOfStep = 0.5;
    // A step whose rate grew by at least this share of it is followed by a doubling.
    static constexpr double kInProportion = 0.75;
    // Requests that take this many times as long as in the quickest window wait in a queue.
    static constexpr double kQueued = 2.0;
    // Windows spent at a number that paid before the next try above it.
    static constexpr int kHoldWindows = 6;

  private:
    void EndWindow(Clock::time_point now);                      // with mutex_ held
    void StepTo(std::int32_t to, double rate, double per_work); // with mutex_ held
    void ForgetWindow();                                        // with mutex_ held

    const std::int32_t most_;
    const bool fixed_;
    std::atomic<std::int32_t> limit_;
    std::mutex mutex_;
    bool probed_ = false; // the first request's round trip was seen
    Clock::time_point window_start_{};
    bool window_started_ = false;
    std::int32_t window_requests_ = 0;
    std::int32_t window_waited_ = 0; // requests that ended with work waiting
    double window_work_ = 0;
    Clock::duration window_busy_{};
    // The step being judged: the number before it, 0 when none, and its rate and time per unit of
    // work.
    std::int32_t previous_limit_ = 0;
    double previous_rate_ = 0;
    double previous_per_work_ = 0;
    // The time per unit of work of requests that wait in no queue, in seconds: the first request's,
    // alone in flight, or the link's pace a cut that cost the rate showed; 0: not known.
    double quickest_ = 0;
    double climb_ = 2; // the next step up multiplies the number by this
    int hold_ = 0;
};

} // namespace brenvale
