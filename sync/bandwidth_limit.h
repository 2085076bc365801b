// A bandwidth limit shared by every copy of a run: one token bucket that all the copies in flight
// draw on, however many there are. A copy takes what it has just moved; when the bucket is in debt
// the copy waits until the rate has paid for it, so the run's file data moves at the rate on
// average, with bursts of at most about a second of it. Listings and lookups are not counted: they
// are small, and held back they would only slow the walk.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace brenvale {

class BandwidthLimit {
  public:
    using Clock = std::chrono::steady_clock;
    // The clock and the wait are the system's; tests give their own.
    using Now = std::function<Clock::time_point()>;
    using Sleep = std::function<void(Clock::duration)>;

    // bytes_per_second above 0. The bucket starts full: a second of the rate.
    explicit BandwidthLimit(std::int64_t bytes_per_second, Now now = &Clock::now, Sleep sleep = {});

    // Counts bytes just moved and waits, in slices, until the rate has paid for them; a stop
    // (stop_requested answering true) ends the wait at once. Any thread; the takers' waits add up,
    // so that many at once share the rate. Returns the time waited, which is the limit's and not
    // the share's.
    Clock::duration Take(std::int64_t bytes, const std::function<bool()>& stop_requested);

    // The most a copy should move between two takes: a tenth of a second of the rate (at least
    // 16 KiB), so that no request runs far ahead of the limit.
    std::size_t ChunkBytes() const;

    static constexpr Clock::duration kWaitSlice = std::chrono::milliseconds(50);

  private:
    const std::int64_t rate_; // also what the bucket holds at most: a second of it
    Now now_;
    Sleep sleep_;
    std::mutex mutex_;
    double tokens_;
    Clock::time_point refilled_;
};

// A rate as the user writes it: bytes per second, a whole or decimal number, with an optional
// suffix k, M or G (1024, 1024², 1024³; either case, "B", "iB" and "/s" after it allowed): "500k", "10M",
// "1.5M", "2000000". 0 means no limit. Nothing for anything else, a negative number included, or
// for a rate above 1 TiB/s or, when not 0, below 1 byte per second.
std::optional<std::int64_t> ParseRate(const std::string& text);

} // namespace brenvale
