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

// A place the requests go: how long one takes with n in flight, in the given round (a share's pace
// may change while a run goes). Requests in flight at once end together, so n of them take that
// long and the rate is n / time.
struct Model {
    const char* what;
    std::function<double(int n, int round)> microseconds_per_request;
};

// A share `round_trip_us` away that serves `serves` requests at once; more wait their turn.
double Share(double round_trip_us, double serves, int n) { return round_trip_us * std::max(1.0, n / serves); }

// The first request goes alone, as a run's first listing does; then `rounds` rounds of `limit`
// requests at a time. Returns the limits seen, round by round.
std::vector<int> Drive(InFlightLimit& limit, const Model& model, int rounds) {
    std::vector<int> seen;
    Clock::time_point now{};
    const auto alone = microseconds(static_cast<long long>(model.microseconds_per_request(1, 0)));
    now += alone;
    limit.Ended(alone, now);
    for (int round = 0; round < rounds; ++round) {
        const int n = limit.value();
        seen.push_back(n);
        const auto took = microseconds(static_cast<long long>(model.microseconds_per_request(n, round)));
        now += took;
        for (int i = 0; i < n; ++i)
            limit.Ended(took, now);
    }
    return seen;
}

TEST(InFlightLimit, FindsTheLinksPaceQuicklyAndKeepsToWhatPays) {
    struct Case {
        Model model;
        int first, most;
        int by_round, at_least_by_then; // the climb: this many in flight by that round
        int least_last, most_last;      // where it is at the end
        int most_seen;
    };
    const Case cases[] = {
        // 10 ms away with room for 200: the first round trip starts it at 40, and it doubles from
        // there while the rate doubles with it.
        {{"a far share with room for 200", [](int n, int) { return Share(10'000, 200, n); }},
         8,
         256,
         8,
         160,
         160,
         256,
         256},
        // Requests at once beyond 16 only wait: it comes down from where the round trip started it
        // and stays near 16.
        {{"a share that serves 16", [](int n, int) { return Share(10'000, 16, n); }},
         8,
         256,
         8,
         16,
         16,
         24,
         40},
        // 1 ms away: worth climbing, from the first number.
        {{"a near share", [](int n, int) { return Share(2'000, 1000, n); }}, 8, 256, 40, 64, 64, 256, 256},
        // A disk answers in 100 us and is busy: more in flight only queue behind each other.
        {{"a local disk", [](int n, int) { return 100.0 * n / 8; }}, 8, 256, 0, 8, 8, 8, 8},
        // Room for 200 at first; then others load the share and it serves 16: the number comes down.
        {{"a share that gets busy mid-run",
          [](int n, int round) { return Share(10'000, round < 150 ? 200 : 16, n); }},
         8,
         256,
         8,
         160,
         16,
         24,
         256},
        // The link gets four times slower mid-run, with room for all: the number stays up, since
        // fewer in flight would only lose what the longer round trips hide.
        {{"a link that slows down mid-run",
          [](int n, int round) { return Share(round < 150 ? 5'000 : 20'000, 1000, n); }},
         8,
         256,
         16,
         128,
         256,
         256,
         256},
        // The bound holds even where more would pay.
        {{"a far share, bound 20", [](int n, int) { return Share(10'000, 1000, n); }},
         8,
         20,
         0,
         20,
         20,
         20,
         20},
        // Fixed: first == most.
        {{"fixed at 4", [](int n, int) { return Share(10'000, 1000, n); }}, 4, 4, 0, 4, 4, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.what);
        InFlightLimit limit(c.first, c.most);
        const std::vector<int> seen = Drive(limit, c.model, 300);
        EXPECT_GE(*std::max_element(seen.begin(), seen.begin() + c.by_round + 1), c.at_least_by_then);
        EXPECT_GE(seen.back(), c.least_last);
        EXPECT_LE(seen.back(), c.most_last);
        EXPECT_LE(*std::max_element(seen.begin(), seen.end()), c.most_seen);
    }
}

TEST(InFlightLimit, ARateThatDropsAfterAStepGoesBackAndTriesAgainLater) {
    // Beyond 12 in flight the share slows down for everyone: 12 is best.
    const Model model{"a share best at 12", [](int n, int) { return n <= 12 ? 5'000.0 : 5'000.0 * n / 6; }};
    InFlightLimit limit(8, 64);
    const std::vector<int> seen = Drive(limit, model, 600);
    EXPECT_LE(seen.back(), 12) << "never beyond the best for long";
    EXPECT_GE(seen.back(), 10) << "at most a step below it";
    const long tries = std::count_if(seen.begin() + 100, seen.end(), [](int n) { return n > 12; });
    EXPECT_GT(tries, 2) << "after a while it tries again: a share's load changes";
    EXPECT_LT(tries, static_cast<long>(seen.size()) / 4) << "but it spends most of its time at 12";
}

TEST(InFlightLimit, WorkThatLeavesPlacesFreeTellsNothingAboutTheNumber) {
    // A far share, and a tree whose top levels hold few folders: 6 listings at a time for a while,
    // none waiting, then plenty.
    InFlightLimit limit(8, 256);
    Clock::time_point now{};
    const auto round_trip = microseconds(10'000);
    now += round_trip;
    limit.Ended(round_trip, now); // alone: the round trip
    const int started_at = limit.value();
    for (int round = 0; round < 40; ++round) {
        now += round_trip;
        for (int i = 0; i < 6; ++i)
            limit.Ended(round_trip, now, 1.0, false);
    }
    EXPECT_EQ(limit.value(), started_at) << "neither a step up nor a step back was judged on it";
    std::vector<int> seen;
    for (int round = 0; round < 8; ++round) {
        seen.push_back(limit.value());
        now += round_trip;
        for (int i = 0; i < limit.value(); ++i)
            limit.Ended(round_trip, now);
    }
    EXPECT_GE(*std::max_element(seen.begin(), seen.end()), 160) << "it climbs at once when work waits";
}

TEST(InFlightLimit, TheCopiesGoOnFromTheNumberTheListingsLearned) {
    // A far share: the listings climb; copies, each twice a listing's time, start from there.
    InFlightLimit limit(8, 256);
    Drive(limit, {"listings", [](int n, int) { return Share(10'000, 1000, n); }}, 12);
    const int learned = limit.value();
    EXPECT_GE(learned, 160);
    limit.BeginOtherWork();
    EXPECT_EQ(limit.value(), learned);
    Clock::time_point now = Clock::now();
    for (int round = 0; round < 20; ++round) {
        const auto took = microseconds(20'000);
        now += took;
        for (int i = 0; i < limit.value(); ++i)
            limit.Ended(took, now, 2.0);
    }
    EXPECT_GE(limit.value(), learned) << "a copy's two round trips are no queue";
}

} // namespace
} // namespace brenvale
