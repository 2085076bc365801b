// The number of requests in flight, fed made-up timings: a model share or disk answers each request
// after a time that depends on how many are in flight, and the limit is read back as a run would.
#include "sync/in_flight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace brenvale {
namespace {

using Clock = InFlightLimit::Clock;
using std::chrono::microseconds;

// A place the requests go: how long one takes with n in flight. Requests in flight at once end
// together, so n of them take that long and the rate is n / time.
struct Model {
    const char* what;
    std::function<double(int n)> microseconds_per_request;
};

// Runs `rounds` rounds of `limit` requests at a time; returns the limits seen, round by round.
std::vector<int> Drive(InFlightLimit& limit, const Model& model, int rounds) {
    std::vector<int> seen;
    Clock::time_point now{};
    for (int round = 0; round < rounds; ++round) {
        const int n = limit.value();
        seen.push_back(n);
        const auto took = microseconds(static_cast<long long>(model.microseconds_per_request(n)));
        now += took;
        for (int i = 0; i < n; ++i)
            limit.Ended(took, now);
    }
    return seen;
}

TEST(InFlightLimit, ClimbsOnASlowShareStaysOnAFastDiskAndBacksOffWhereTheRateStopsGrowing) {
    struct Case {
        Model model;
        int first, most;
        int least_seen, most_seen, last; // over the whole run, and at its end
    };
    const Case cases[] = {
        // 10 ms a request however many are in flight: the rate grows with the number, up to the bound.
        {{"a far share", [](int) { return 10'000.0; }}, 8, 64, 8, 64, 64},
        // 1 ms: still worth climbing.
        {{"a near share", [](int) { return 2'000.0; }}, 8, 64, 8, 64, 64},
        // A disk answers in 100 us and is busy: more in flight only queue behind each other.
        {{"a local disk", [](int n) { return 100.0 * n / 8; }}, 8, 64, 8, 8, 8},
        // A share that serves 16 at once: beyond that, each waits for a place.
        {{"a share that serves 16", [](int n) { return 10'000.0 * std::max(1.0, n / 16.0); }},
         8,
         64,
         8,
         27,
         18},
        // The bound holds even where more would pay.
        {{"a far share, bound 20", [](int) { return 10'000.0; }}, 8, 20, 8, 20, 20},
        // Fixed: first == most.
        {{"fixed at 4", [](int) { return 10'000.0; }}, 4, 4, 4, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.what);
        InFlightLimit limit(c.first, c.most);
        const std::vector<int> seen = Drive(limit, c.model, 400);
        EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), c.least_seen);
        EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), c.most_seen);
        EXPECT_EQ(seen.back(), c.last);
    }
}

TEST(InFlightLimit, ARateThatDropsAfterAStepGoesBackAndTriesAgainLater) {
    // Beyond 12 in flight the share slows down for everyone: 12 is best.
    const Model model{"a share best at 12", [](int n) { return n <= 12 ? 5'000.0 : 5'000.0 * n / 6; }};
    InFlightLimit limit(8, 64);
    const std::vector<int> seen = Drive(limit, model, 600);
    EXPECT_EQ(seen.back(), 12);
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 18) << "one step too far, never two";
    const long tries = std::count(seen.begin(), seen.end(), 18);
    EXPECT_GT(tries, 2) << "after a while it tries again: a share's load changes";
    EXPECT_LT(tries, static_cast<long>(seen.size()) / 4) << "but it spends most of its time at 12";
}

} // namespace
} // namespace brenvale
