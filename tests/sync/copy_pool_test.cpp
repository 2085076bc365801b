// Several copies at once, on both systems: the tree a run leaves and the events it tells are
// those of one copy at a time, a failure counts once, and no more copies run than were asked for.
#include "sync/copy_pool.h"
#include "sync/file_ops.h"
#include "tests/sync/engine_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace brenvale::engine_test {
namespace {

using platform::FileOperation;

// Empty, small and multi-chunk files in several folders and at the top.
TreeSpec RemoteTree() {
    TreeSpec spec;
    for (int d = 0; d < 4; ++d)
        for (int f = 0; f < 8; ++f)
            spec.push_back(
                {"d" + std::to_string(d) + "/f" + std::to_string(f),
                 std::string(static_cast<std::size_t>(f * 997 * (d + 1)), static_cast<char>('a' + f))});
    spec.push_back({"big", std::string(std::size_t{9} << 20, 'B')}); // several progress calls
    spec.push_back({"top", "t"});
    return spec;
}

// Files of other sizes, one already in place, and entries the remote side lacks.
const TreeSpec kLocalTree = {
    {"d0/f1", "old"}, {"d1/f2", std::string(2 * 997 * 2, 'c')}, {"extra", "x"}, {"d3/sub/gone", "g"}};

class TransfersTest : public EngineTest, public testing::WithParamInterface<std::int32_t> {};

TEST_P(TransfersTest, TheTreeAndTheEventsEndAsWithOneCopyAtATime) {
    transfers = GetParam();
    Build(RemoteTree(), kLocalTree);
    const std::string refused = local + sep + "d2" + sep + "f3";
    hooks.on_operation = [&](FileOperation operation, const std::string& path) {
        return operation == FileOperation::kReplace && SamePath(path, refused);
    };
    EXPECT_EQ(Sync(), Failures(1)) << "the refused copy counts once";

    Snapshot expected = TakeSnapshot(remote);
    expected.erase("d2/f3");
    expected["d1/f2"] = "file:" + kLocalTree[1].second; // the same size: it stays
    EXPECT_EQ(TakeSnapshot(local), expected);

    // From the count on: each copy told once as it starts, the ends counted one by one, and the
    // percentages last telling the end of the copy started last.
    const std::vector<std::string> events = Events();
    const auto counted = std::find_if(events.begin(), events.end(), [](const std::string& event) {
        return event.rfind("copies counted ", 0) == 0;
    });
    ASSERT_NE(counted, events.end());
    const std::int32_t copies = std::stoi(counted->substr(std::string("copies counted ").size()));
    EXPECT_EQ(copies, 33) << "every remote file but the one of the same size";
    std::map<std::string, int> started;
    std::int32_t ended = 0;
    std::string last_started, last_percent;
    for (auto event = counted + 1; event != events.end() - 1; ++event) {
        std::istringstream words(*event);
        std::string first, second, folder, name;
        words >> first >> second;
        if (second == "started") {
            words >> folder >> name;
            last_started = (folder == "./" ? "" : folder) + name;
            ++started[last_started];
            last_percent.clear();
        } else if (second == "ended") {
            EXPECT_EQ(*event, "copy ended " + std::to_string(++ended));
        } else if (second == "percent") {
            words >> last_percent;
        }
    }
    EXPECT_EQ(ended, copies);
    EXPECT_EQ(started.size(), static_cast<std::size_t>(copies));
    for (const auto& [path, times] : started) {
        EXPECT_EQ(times, 1) << path;
        EXPECT_TRUE(expected.count(path) || path == "d2/f3") << path << " is not a remote file";
    }
    EXPECT_EQ(started.count("d1/f2"), 0u);
    const bool last_is_empty = expected.count(last_started) && expected.at(last_started) == "file:";
    EXPECT_EQ(last_percent, last_is_empty ? "0" : "100") << "the end of " << last_started;
}

// Fixed numbers, the most there may be, and the number learned as the copies go.
INSTANTIATE_TEST_SUITE_P(FixedAndLearned, TransfersTest,
                         testing::Values(1, 2, 8, kMaxTransfers, kAdaptiveTransfers));

// Copies wait for each other as they start: the first wait until as many have come as may run at
// once, so that a pool that started more would have them meet too.
struct Meeting {
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0, most = 0, allowed = 0;
    bool over = false;
};

bool MeetAtCopyStart(FileOperation operation, const std::string&, void* data) {
    if (operation != FileOperation::kCopy)
        return false;
    Meeting& meeting = *static_cast<Meeting*>(data);
    std::unique_lock lock(meeting.mutex);
    meeting.most = std::max(meeting.most, ++meeting.waiting);
    meeting.changed.notify_all();
    meeting.changed.wait_for(lock, std::chrono::seconds(60),
                             [&] { return meeting.over || meeting.waiting >= meeting.allowed; });
    meeting.over = true;
    --meeting.waiting;
    meeting.changed.notify_all();
    return false;
}

TEST_F(EngineTest, CopiesRunTogetherUpToTheGivenNumber) {
    transfers = 4;
    TreeSpec spec;
    for (int i = 0; i < 12; ++i)
        spec.push_back({"f" + std::to_string(i), std::string(static_cast<std::size_t>(i), 'x')});
    Build(spec);
    Meeting meeting;
    meeting.allowed = transfers;
    platform::SetFileOperationHook(MeetAtCopyStart, &meeting);
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(meeting.most, 4);
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

// Holds the first copies until `held` of them are in flight, then asks the run to stop, and notes
// every operation that would change the local tree once the stop was asked.
struct StopAmidCopies {
    std::mutex mutex;
    std::condition_variable changed;
    int held = 0, waiting = 0;
    bool stopped = false;
    std::vector<std::string> changes_after_stop;
};

bool StopWhenManyAreInFlight(FileOperation operation, const std::string& path, void* data) {
    StopAmidCopies& stop = *static_cast<StopAmidCopies*>(data);
    std::unique_lock lock(stop.mutex);
    if (operation == FileOperation::kCopy && !stop.stopped) {
        if (++stop.waiting == stop.held) {
            StopFlag.store(1);
            stop.stopped = true;
            stop.changed.notify_all();
        }
        stop.changed.wait_for(lock, std::chrono::seconds(10), [&] { return stop.stopped; });
        return false; // each copy goes on, and finds the stop at its first progress
    }
    if (stop.stopped && (operation == FileOperation::kCopy || operation == FileOperation::kReplace ||
                         operation == FileOperation::kCreateDirectory ||
                         operation == FileOperation::kDeleteFile || operation == FileOperation::kMoveEntry))
        stop.changes_after_stop.push_back(path);
    return false;
}

TEST_F(EngineTest, AStopWithManyCopiesInFlightLandsNoneOfThem) {
    for (const std::int32_t in_flight : {16, 200}) {
        SCOPED_TRACE(in_flight);
        transfers = in_flight;
        TreeSpec spec;
        for (int i = 0; i < in_flight * 5 / 2; ++i)
            spec.push_back({"d" + std::to_string(i % 4) + "/f" + std::to_string(i), std::string(4096, 'x')});
        Build(spec);
        StopAmidCopies stop;
        stop.held = in_flight;
        platform::SetFileOperationHook(StopWhenManyAreInFlight, &stop);
        EXPECT_EQ(Sync(), Stopped());
        platform::SetFileOperationHook(nullptr, nullptr);
        EXPECT_TRUE(stop.stopped);
        EXPECT_TRUE(stop.changes_after_stop.empty()) << testing::PrintToString(stop.changes_after_stop);
        // The folders were made before the copies; no file, not even a temporary one, is left.
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(testing_support::Names(local + sep + "d" + std::to_string(d)),
                      std::vector<std::string>{});
        StopFlag.store(0);
    }
}

} // namespace
} // namespace brenvale::engine_test
