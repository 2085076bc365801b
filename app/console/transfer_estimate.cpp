// The live line's speed and time left.
#include "app/console/transfer_estimate.h"

#include <algorithm>
#include <cmath>

namespace brenvale {

std::optional<double> TransferEstimate::RateOver(Clock::duration window) const {
    if (samples_.size() < 2)
        return std::nullopt;
    const auto& [newest_time, newest_bytes] = samples_.back();
    auto from = samples_.begin();
    while (std::next(from) != samples_.end() && newest_time - std::next(from)->first >= window)
        ++from;
    const double seconds = std::chrono::duration<double>(newest_time - from->first).count();
    if (seconds <= 0)
        return std::nullopt;
    return static_cast<double>(newest_bytes - from->second) / seconds;
}

void TransferEstimate::Sample(Clock::time_point now, std::int64_t moved, std::int64_t remaining) {
    if (!began_)
        began_ = now;
    // The line is drawn up to a hundred times a second; ten samples a second are plenty.
    if (!samples_.empty() && now - samples_.back().first < std::chrono::milliseconds(100) && remaining > 0)
        return;
    if (!samples_.empty() && moved < samples_.back().second)
        moved = samples_.back().second;
    samples_.emplace_back(now, moved);
    while (samples_.size() > 2 && now - samples_[1].first >= kEstimateWindow)
        samples_.pop_front();
    if (now - *began_ >= std::chrono::seconds(1))
        speed_ = RateOver(kSpeedWindow);
    if (remaining <= 0) {
        shown_.reset();
        return;
    }
    if (last_estimate_ && now - *last_estimate_ < std::chrono::seconds(1))
        return;
    last_estimate_ = now;
    const std::optional<double> rate = RateOver(kEstimateWindow);
    // A pause shows as a rate near nothing: the estimate grows, by at most kMostChange a second.
    const double raw = rate && *rate > 0 ? static_cast<double>(remaining) / *rate : 1e12;
    recent_ends_.push_back(std::chrono::duration<double>(now - *began_).count() + raw);
    if (recent_ends_.size() > 3)
        recent_ends_.pop_front();
    if (shown_) {
        shown_ = std::clamp(raw, *shown_ / kMostChange, *shown_ * kMostChange);
        return;
    }
    if (now - *began_ < kFirstShown || recent_ends_.size() < 3 || raw >= 1e12)
        return;
    const auto [earliest, latest] = std::minmax_element(recent_ends_.begin(), recent_ends_.end());
    if (*latest - *earliest <= std::max(2.0, raw * kSteady))
        shown_ = raw;
}

} // namespace brenvale
