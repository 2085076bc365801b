// The number of requests in flight, climbing while it pays.
#include "sync/in_flight.h"

#include <algorithm>

namespace brenvale {
namespace {

// A window holds at least this many requests, twice the number in flight, and lasts this long, so
// that its rate is the number's, not the chance of a few requests.
constexpr std::int32_t kLeastWindowRequests = 16;
constexpr auto kLeastWindow = std::chrono::milliseconds(20);

} // namespace

InFlightLimit::InFlightLimit(std::int32_t first, std::int32_t most)
    : most_(std::max(most, std::int32_t{1})), fixed_(std::clamp(first, std::int32_t{1}, most_) == most_),
      limit_(std::clamp(first, std::int32_t{1}, most_)) {}

void InFlightLimit::Ended(Clock::duration took, Clock::time_point now, double work) {
    if (fixed_)
        return;
    std::lock_guard lock(mutex_);
    if (!window_started_) {
        window_start_ = now - took; // the window starts when its first request did
        window_started_ = true;
    }
    ++window_requests_;
    window_work_ += work;
    window_busy_ += took;
    if (window_requests_ >= std::max(2 * value(), kLeastWindowRequests) &&
        now - window_start_ >= kLeastWindow)
        EndWindow(now);
}

void InFlightLimit::EndWindow(Clock::time_point now) {
    const std::int32_t limit = value();
    const double rate = window_work_ / std::chrono::duration<double>(now - window_start_).count();
    const Clock::duration mean = window_busy_ / window_requests_;
    window_start_ = now;
    window_requests_ = 0;
    window_work_ = 0;
    window_busy_ = {};
    if (hold_ > 0) {
        --hold_;
        return;
    }
    // A step pays when the rate grows at least half as much as the number did.
    if (previous_limit_ != 0 &&
        rate < previous_rate_ * (1 + (static_cast<double>(limit) / previous_limit_ - 1) * kShareOfStep)) {
        // The last step did not pay: back to the number before it, and stay there a while.
        limit_.store(previous_limit_, std::memory_order_relaxed);
        previous_limit_ = 0;
        hold_ = kHoldWindows;
        return;
    }
    previous_limit_ = 0;
    if (mean < kSlowRequest || limit >= most_)
        return; // quick requests are bound by the disk or the processor, not by round trips
    previous_limit_ = limit;
    previous_rate_ = rate;
    limit_.store(std::min(most_, limit + std::max(limit / 2, std::int32_t{1})), std::memory_order_relaxed);
}

} // namespace brenvale
