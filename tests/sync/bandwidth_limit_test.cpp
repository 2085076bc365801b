// The run's bandwidth limit: the token bucket on a clock of the test's own (rates, the burst, debts
// that add up, a stop while waiting), many takers at once on the real clock, rates as users write
// them, and whole runs held to a rate.
#include "sync/bandwidth_limit.h"
#include "tests/sync/engine_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace brenvale {
namespace {

using Clock = BandwidthLimit::Clock;
using std::chrono::milliseconds;

// A clock that moves only when the bucket sleeps, or when the test lets time pass.
struct TestClock {
    Clock::time_point now{};
    Clock::duration slept{};
    int sleeps = 0;
    BandwidthLimit Bucket(std::int64_t rate) {
        return BandwidthLimit(
            rate, [this] { return now; },
            [this](Clock::duration wait) {
                now += wait;
                slept += wait;
                ++sleeps;
            });
    }
};

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

TEST(BandwidthLimitTest, TakersWaitUntilTheRateHasPaidAndTheBurstIsASecond) {
    struct Step {
        std::int64_t idle_ms; // time passing before the take
        std::int64_t bytes;
        double waits; // seconds
    };
    struct Case {
        const char* name;
        std::int64_t rate;
        std::vector<Step> steps;
    } const cases[] = {
        {"a full bucket pays a second's worth at once", 1000, {{0, 600, 0}, {0, 400, 0}, {0, 500, 0.5}}},
        {"a take larger than the burst is a debt paid by waiting", 1000, {{0, 3000, 2.0}, {0, 1000, 1.0}}},
        {"time passing refills it", 1000, {{0, 1000, 0}, {400, 1000, 0.6}}},
        {"the bucket holds no more than a second, however long the pause",
         1000,
         {{0, 1000, 0}, {60000, 1500, 0.5}}},
        {"a fast rate", 50 << 20, {{0, 50 << 20, 0}, {0, 100 << 20, 2.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClock clock;
        BandwidthLimit bucket = clock.Bucket(c.rate);
        for (const Step& step : c.steps) {
            clock.now += milliseconds(step.idle_ms);
            EXPECT_NEAR(Seconds(bucket.Take(step.bytes, nullptr)), step.waits, 1e-6) << step.bytes;
        }
    }
}

TEST(BandwidthLimitTest, AStopEndsTheWaitAtOnce) {
    TestClock clock;
    BandwidthLimit bucket = clock.Bucket(1000);
    int asked = 0;
    const Clock::duration waited = bucket.Take(60000, [&] { return ++asked > 2; });
    EXPECT_LE(Seconds(waited), Seconds(2 * BandwidthLimit::kWaitSlice) + 1e-9) << "a minute's debt, stopped";
    EXPECT_EQ(clock.sleeps, 2);
}

TEST(BandwidthLimitTest, ManyTakersAtOnceShareTheRate) {
    constexpr std::int64_t kRate = 400 * 1024, kPiece = 8 * 1024;
    constexpr int kThreads = 8, kPieces = 10; // 640 KiB in all: 240 KiB beyond the first second's
    BandwidthLimit bucket(kRate);
    const Clock::time_point began = Clock::now();
    std::atomic<std::int64_t> waited_ns{0};
    std::vector<std::thread> takers;
    for (int t = 0; t < kThreads; ++t)
        takers.emplace_back([&] {
            for (int i = 0; i < kPieces; ++i)
                waited_ns += std::chrono::nanoseconds(bucket.Take(kPiece, nullptr)).count();
        });
    for (std::thread& taker : takers)
        taker.join();
    const double elapsed = Seconds(Clock::now() - began);
    const double owed = static_cast<double>(kThreads * kPieces * kPiece - kRate) / kRate;
    EXPECT_GE(elapsed, owed * 0.95) << "together they kept to the rate";
    EXPECT_GT(waited_ns.load(), 0);
}

TEST(BandwidthLimitTest, ChunksAreATenthOfASecondOfTheRate) {
    EXPECT_EQ(BandwidthLimit(10 << 20).ChunkBytes(), std::size_t{1} << 20);
    EXPECT_EQ(BandwidthLimit(1000).ChunkBytes(), std::size_t{16} * 1024) << "never tinier than 16 KiB";
}

TEST(ParseRateTest, RatesAsUsersWriteThem) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> rate;
    } const cases[] = {
        {"0", 0},
        {"0k", 0},
        {"2000000", 2000000},
        {"500k", 500 * 1024},
        {"500K", 500 * 1024},
        {"10M", 10 << 20},
        {"1.5M", 3 << 19},
        {"2MB", 2 << 20},
        {"2MiB", 2 << 20},
        {"2iB", std::nullopt},
        {"2M/s", 2 << 20},
        {"1G", std::int64_t{1} << 30},
        {".5k", 512},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"fast", std::nullopt},
        {"10 M", std::nullopt},
        {"1e6", std::nullopt},
        {"10T", std::nullopt},
        {"0.0001", std::nullopt},
        {"2048G", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseRate(c.text), c.rate) << c.text;
}

} // namespace

namespace engine_test {
namespace {

// A first sync held to a rate takes at least the time the rate implies beyond the first second's
// burst, and no longer than that plus the same run's time without a limit (and a margin); the tree
// ends the same.
TEST_F(EngineTest, ARunHeldToARateTakesTheTimeItImpliesAndNoMore) {
    constexpr std::int64_t kFile = 96 * 1024, kFiles = 8, kRate = 256 * 1024;
    TreeSpec files;
    for (int i = 0; i < kFiles; ++i)
        files.push_back({"f" + std::to_string(i), std::string(kFile, static_cast<char>('a' + i))});
    Build(files);
    transfers = 4;
    auto began = Clock::now();
    EXPECT_EQ(Sync(), Clean());
    const double unlimited = Seconds(Clock::now() - began);
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));

    std::filesystem::remove_all(local);
    bandwidth_limit = kRate;
    began = Clock::now();
    EXPECT_EQ(Sync(), Clean());
    const double limited = Seconds(Clock::now() - began);
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
    const double implied = static_cast<double>(kFile * kFiles - kRate) / kRate; // 2 s
    EXPECT_GE(limited, implied * 0.95);
    EXPECT_LE(limited, unlimited + implied + 3.0);
}

} // namespace
} // namespace engine_test
} // namespace brenvale
