// The number of requests in flight: started from the first round trip, climbing while it pays, cut
// while requests only queue.
#include "sync/in_flight.h"

#include <algorithm>
#include <cmath>

namespace brenvale {
namespace {

// A window holds at least this many requests, twice the number in flight, and lasts this long, so
// that its rate is the number's, not the chance of a few requests.
constexpr std::int32_t kLeastWindowRequests = 16;
constexpr auto kLeastWindow = std::chrono::milliseconds(20);
// A cut keeps this much more in flight than the share served at once, so that it always has the
// next request at hand.
constexpr double kCutMargin = 1.25;

double Seconds(InFlightLimit::Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

} // namespace

InFlightLimit::InFlightLimit(std::int32_t first, std::int32_t most)
    : most_(std::max(most, std::int32_t{1})), fixed_(std::clamp(first, std::int32_t{1}, most_) == most_),
      limit_(std::clamp(first, std::int32_t{1}, most_)) {}

void InFlightLimit::Ended(Clock::duration took, Clock::time_point now, double work, bool work_waited) {
    if (fixed_)
        return;
    std::lock_guard lock(mutex_);
    if (!probed_) {
        // Alone in flight, the first request took the round trips it made, and nothing more.
        probed_ = true;
        if (took >= kSlowRequest && work > 0) {
            quickest_ = Seconds(took) / work;
            const double likely = std::min<double>(quickest_ * kLikelyRequestsPerSecond, most_);
            if (likely > value())
                limit_.store(static_cast<std::int32_t>(likely), std::memory_order_relaxed);
        }
    }
    if (!window_started_) {
        window_start_ = now - took; // the window starts when its first request did
        window_started_ = true;
    }
    ++window_requests_;
    if (work_waited)
        ++window_waited_;
    window_work_ += work;
    window_busy_ += took;
    if (window_requests_ >= std::max(2 * value(), kLeastWindowRequests) &&
        now - window_start_ >= kLeastWindow)
        EndWindow(now);
}

void InFlightLimit::BeginOtherWork() {
    if (fixed_)
        return;
    std::lock_guard lock(mutex_);
    ForgetWindow();
    window_started_ = false;
    previous_limit_ = 0;
    hold_ = 0;
}

void InFlightLimit::ForgetWindow() {
    window_requests_ = 0;
    window_waited_ = 0;
    window_work_ = 0;
    window_busy_ = {};
}

void InFlightLimit::StepTo(std::int32_t to, double rate, double per_work) {
    previous_limit_ = value();
    previous_rate_ = rate;
    previous_per_work_ = per_work;
    limit_.store(to, std::memory_order_relaxed);
}

void InFlightLimit::EndWindow(Clock::time_point now) {
    const std::int32_t limit = value();
    const double seconds = Seconds(now - window_start_);
    const double busy = Seconds(window_busy_);
    const double rate = window_work_ / seconds;
    const double per_work = window_work_ > 0 ? busy / window_work_ : 0;
    const Clock::duration mean = window_busy_ / window_requests_;
    // Only while work waited for a place does the number hold the rate back and tell what it is worth.
    const bool full = 2 * window_waited_ >= window_requests_;
    window_start_ = now;
    ForgetWindow();
    if (!full || per_work <= 0)
        return;
    if (hold_ > 0) {
        --hold_;
        return;
    }
    if (previous_limit_ != 0) {
        const double step = static_cast<double>(limit) / previous_limit_ - 1; // < 0 for a cut
        const double grew = rate / previous_rate_ - 1;
        const std::int32_t before = previous_limit_;
        previous_limit_ = 0;
        if (step > 0 && grew < step * kShareOfStep) {
            // The step did not pay: back to the number before it, and stay there a while.
            limit_.store(before, std::memory_order_relaxed);
            climb_ = 1.5;
            hold_ = kHoldWindows;
            return;
        }
        if (step < 0 && grew < step * kShareOfStep) {
            // The cut cost the rate: the requests did not wait in a queue, the link is slower than
            // it was. Back, and its pace now is the one to compare with.
            limit_.store(before, std::memory_order_relaxed);
            quickest_ = previous_per_work_;
            hold_ = kHoldWindows;
            return;
        }
        if (step > 0)
            climb_ = grew >= step * kInProportion ? 2 : 1.5;
        if (step < 0)
            return; // kept: the next window tells whether more in flight pays again
    }
    const bool slow = mean >= kSlowRequest; // quick requests are bound by the disk or the processor
    if (slow && quickest_ > 0 && per_work >= kQueued * quickest_ && limit > 1) {
        // Requests take far longer than they did: most of them wait in the share's queue. Keep a
        // little more in flight than it serves.
        const double served = busy / seconds * quickest_ / per_work;
        const auto to = static_cast<std::int32_t>(std::ceil(served * kCutMargin));
        StepTo(std::clamp(to, std::int32_t{1}, limit - 1), rate, per_work);
        climb_ = 1.5;
        return;
    }
    if (!slow || limit >= most_)
        return;
    const auto to = static_cast<std::int32_t>(std::lround(limit * climb_));
    StepTo(std::min(most_, std::max(to, limit + 1)), rate, per_work);
}

} // namespace brenvale
