// The run's token bucket, and rates as the user writes them.
#include "sync/bandwidth_limit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <thread>

namespace brenvale {
namespace {

// Floor for ChunkBytes: any rate under 163840 bytes per second still gets chunks of 16 KiB.
constexpr std::int64_t kSmallestChunk = 16 * 1024;
// The highest rate ParseRate accepts, 1 TiB per second.
constexpr double kLargestRate = 1024.0 * 1024 * 1024 * 1024;

} // namespace

// The rate is held at 1 or more so Take never divides by zero. The bucket starts full with one
// second's worth, so the first second's bytes pass without waiting. refilled_ calls now_, so now_
// must be initialized before it, and a null sleep falls back to a real thread sleep.
BandwidthLimit::BandwidthLimit(std::int64_t bytes_per_second, Now now, Sleep sleep)
    : rate_(std::max<std::int64_t>(bytes_per_second, 1)), now_(std::move(now)),
      sleep_(sleep ? std::move(sleep)
                   : Sleep([](Clock::duration wait) { std::this_thread::sleep_for(wait); })),
      tokens_(static_cast<double>(rate_)), refilled_(now_()) {}

BandwidthLimit::Clock::duration BandwidthLimit::Take(std::int64_t bytes,
                                                     const std::function<bool()>& stop_requested) {
    // A zero or negative count takes nothing and never waits.
    if (bytes <= 0)
        return {};
    Clock::time_point until;
    Clock::time_point began;
    {
        std::lock_guard lock(mutex_);
        began = now_();
        const double elapsed = std::chrono::duration<double>(began - refilled_).count();
        // Refilling is capped at one second of rate, so an idle limit allows a burst of at most
        // rate bytes.
        tokens_ = std::min(static_cast<double>(rate_), tokens_ + elapsed * static_cast<double>(rate_));
        refilled_ = began;
        // The balance may go negative, and the debt stays for the next taker. For example, at rate
        // 1000 with 200 tokens, taking 700 leaves -500, a wait of 0.5 seconds.
        tokens_ -= static_cast<double>(bytes);
        if (tokens_ >= 0)
            return {};
        // In debt: this taker waits until the rate has paid what is owed, including what takers
        // before it owe, so that together they keep to the rate.
        until = began + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(-tokens_ / static_cast<double>(rate_)));
    }
    // The wait happens outside the lock so other takers can add their own debt meanwhile. Sleeping
    // in slices of at most kWaitSlice means a stop request is noticed within one slice; stopping
    // leaves the debt in the bucket.
    for (Clock::time_point now = began; now < until; now = now_()) {
        if (stop_requested && stop_requested())
            break;
        sleep_(std::min<Clock::duration>(until - now, kWaitSlice));
    }
    // The time actually spent, measured from began, including any oversleep.
    return now_() - began;
}

std::size_t BandwidthLimit::ChunkBytes() const {
    // About a tenth of a second's worth: a rate of 10 MiB per second gives chunks of 1 MiB.
    return static_cast<std::size_t>(std::max(kSmallestChunk, rate_ / 10));
}

std::optional<std::int64_t> ParseRate(const std::string& text) {
    std::size_t at = 0;
    double whole = 0;
    bool digits = false;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, digits = true)
        whole = whole * 10 + (text[at] - '0');
    if (at < text.size() && text[at] == '.') {
        double scale = 0.1;
        for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
             ++at, digits = true) {
            whole += (text[at] - '0') * scale;
            scale /= 10;
        }
    }
    // Digits may appear on either side of the point, so ".5" and "5." are both accepted, while "."
    // or "k" alone is not.
    if (!digits)
        return std::nullopt;
    std::string unit = text.substr(at);
    for (char& c : unit)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "/s" is dropped first, then "ib" or a lone "b", so "10MiB/s" leaves the unit "m".
    if (unit.size() >= 2 && unit.compare(unit.size() - 2, 2, "/s") == 0)
        unit.resize(unit.size() - 2);
    if (unit.size() >= 3 && unit.compare(unit.size() - 2, 2, "ib") == 0)
        unit.resize(unit.size() - 2); // "MiB"
    else if (!unit.empty() && unit.back() == 'b')
        unit.pop_back();
    double multiple = 1;
    // The units are binary, so "500k" is 512000 bytes per second.
    if (unit == "k")
        multiple = 1024;
    else if (unit == "m")
        multiple = 1024.0 * 1024;
    else if (unit == "g")
        multiple = 1024.0 * 1024 * 1024;
    else if (!unit.empty())
        return std::nullopt;
    const double rate = std::round(whole * multiple);
    // An explicit zero such as "0" or "0.0k" means no limit, whereas "0.4" rounds to 0 and is
    // refused below.
    if (rate == 0 && whole == 0)
        return 0;
    if (rate < 1 || rate > kLargestRate)
        return std::nullopt;
    return static_cast<std::int64_t>(rate);
}

} // namespace brenvale
