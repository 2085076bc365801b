// The live line's speed and time left on a synthetic byte clock: a steady rate, mixed sizes that
// arrive in lumps, and a pause. Once shown, the time left never jumps by more than a factor of two
// from one second to the next; it is near the truth when the rate is steady.
#include "app/console/transfer_estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace brenvale {
namespace {

using Clock = TransferEstimate::Clock;
using std::chrono::milliseconds;

struct Shown {
    double at;   // seconds since the copies began
    double left; // the time left shown then
    double true_left;
};

// Feeds the estimate ten samples a second of bytes(t), the bytes moved by second t, out of total;
// returns what was shown at each whole second, and the speed at the end.
std::vector<Shown> Feed(const std::function<std::int64_t(double)>& bytes, std::int64_t total, double seconds,
                        const std::function<double(double)>& true_left, double* last_speed = nullptr) {
    TransferEstimate estimate;
    const Clock::time_point start{};
    std::vector<Shown> shown;
    for (int tenth = 0; tenth <= static_cast<int>(seconds * 10); ++tenth) {
        const double t = tenth / 10.0;
        const std::int64_t moved = std::min(bytes(t), total);
        estimate.Sample(start + milliseconds(tenth * 100), moved, total - moved);
        if (tenth % 10 == 0 && estimate.SecondsLeft())
            shown.push_back({t, *estimate.SecondsLeft(), true_left(t)});
        if (last_speed && estimate.Speed())
            *last_speed = *estimate.Speed();
    }
    return shown;
}

void ExpectNoJumps(const std::vector<Shown>& shown) {
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const double ratio = shown[i].left / shown[i - 1].left;
        EXPECT_LE(ratio, 2.0) << "at " << shown[i].at << " s";
        EXPECT_GE(ratio, 0.5) << "at " << shown[i].at << " s";
    }
}

TEST(TransferEstimateTest, ASteadyRateShowsTheSpeedAndATimeLeftNearTheTruth) {
    constexpr double kRate = 1 << 20;
    constexpr std::int64_t kTotal = std::int64_t{120} << 20; // two minutes' worth
    double speed = 0;
    const std::vector<Shown> shown = Feed([](double t) { return static_cast<std::int64_t>(t * kRate); },
                                          kTotal, 100, [](double t) { return kTotal / kRate - t; }, &speed);
    EXPECT_NEAR(speed, kRate, kRate * 0.02);
    ASSERT_FALSE(shown.empty());
    EXPECT_GE(shown.front().at, 3.0) << "not before it is steady";
    EXPECT_LE(shown.front().at, 6.0);
    for (const Shown& s : shown)
        EXPECT_NEAR(s.left, s.true_left, s.true_left * 0.05 + 1) << "at " << s.at << " s";
    ExpectNoJumps(shown);
}

// Files of mixed sizes: a large one's bytes arrive in a lump every ten seconds, with only small
// ones in between, the same 1 MiB a second on average.
TEST(TransferEstimateTest, MixedSizesDoNotMakeItJump) {
    constexpr std::int64_t kTotal = std::int64_t{300} << 20;
    const auto bytes = [](double t) {
        const auto whole = static_cast<std::int64_t>(t);
        return (whole / 10) * (std::int64_t{9} << 20) + static_cast<std::int64_t>(t * (1 << 17)) / 1;
    };
    const std::vector<Shown> shown =
        Feed(bytes, kTotal, 200, [](double t) { return (kTotal - t * (1 << 20)) / (1 << 20); });
    ASSERT_FALSE(shown.empty());
    ExpectNoJumps(shown);
    // Once a minute of lumps is in the window the estimate is within a third of the truth.
    for (const Shown& s : shown) {
        if (s.at >= 70) {
            EXPECT_NEAR(s.left, s.true_left, s.true_left / 3 + 10) << "at " << s.at << " s";
        }
    }
}

// A pause (a share that stops answering for half a minute) makes the time left grow, a factor of
// at most 1.5 a second, and it comes back down once the copies move again.
TEST(TransferEstimateTest, APauseMakesItGrowGentlyAndItComesBack) {
    constexpr double kRate = 1 << 20;
    constexpr std::int64_t kTotal = std::int64_t{200} << 20;
    const auto bytes = [](double t) {
        const double moving = t < 30 ? t : t < 60 ? 30 : t - 30;
        return static_cast<std::int64_t>(moving * kRate);
    };
    const std::vector<Shown> shown = Feed(bytes, kTotal, 170, [](double) { return 0.0; });
    ASSERT_FALSE(shown.empty());
    ExpectNoJumps(shown);
    double before_pause = 0, in_pause = 0, after = 0;
    for (const Shown& s : shown) {
        if (s.at == 29)
            before_pause = s.left;
        if (s.at == 59)
            in_pause = s.left;
        if (s.at == 150)
            after = s.left;
    }
    EXPECT_GT(in_pause, before_pause * 1.5) << "the pause shows";
    EXPECT_NEAR(after, 80, 25) << "about 80 s of copying left at 150 s";
}

TEST(TransferEstimateTest, NothingIsShownOnceNothingIsLeft) {
    TransferEstimate estimate;
    const Clock::time_point start{};
    for (int second = 0; second <= 10; ++second)
        estimate.Sample(start + std::chrono::seconds(second), second * 1000, 10000 - second * 1000);
    EXPECT_FALSE(estimate.SecondsLeft());
    EXPECT_TRUE(estimate.Speed());
}

} // namespace
} // namespace brenvale
