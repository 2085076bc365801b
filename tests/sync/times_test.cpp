// Files of one size compared by their modification times too, when the run is asked to: one whose
// time is more than 2 seconds from the remote's is replaced, and the copy keeps the remote's time,
// so the next run finds nothing to do. Without the option the size alone decides.
#include "tests/sync/engine_fixture.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace brenvale::engine_test {
namespace {

using testing::IsEmpty;
using testing_support::Fs;

class TimesTest : public EngineTest {};

TEST_F(TimesTest, ASameSizeFileOfAnotherTimeIsReplacedOnlyWhenTimesAreCompared) {
    struct Case {
        const char* remote;
        const char* local;
        int local_later; // seconds the local file's time is after the remote's
        bool compare_times;
        bool replaced;
    };
    const Case cases[] = {
        {"new!", "old.", 3600, true, true},   {"new!", "old.", -3600, true, true},
        {"new!", "old.", 3600, false, false}, {"new!", "old.", 1, true, false},
        {"new!", "old.", -2, true, false},    {"new!", "old.", 3, true, true},
        {"new!", "old", 0, true, true},       {"new!", "old", 0, false, true},
        {"new!", "old", 3600, false, true},
    };
    for (const Case& c : cases) {
        for (const bool planned : {true, false}) {
            SCOPED_TRACE(std::string(c.local) + " " + std::to_string(c.local_later) + " s later" +
                         (c.compare_times ? ", times compared" : "") + (planned ? ", planned" : ""));
            std::error_code error;
            std::filesystem::remove_all(Fs(remote), error);
            std::filesystem::remove_all(Fs(local), error);
            Build({{"x", c.remote}}, {{"x", c.local}});
            // Whole seconds: some systems set no finer times through std::filesystem.
            const auto remote_time = std::chrono::floor<std::chrono::seconds>(
                std::filesystem::last_write_time(Fs(remote + sep + "x")));
            std::filesystem::last_write_time(Fs(remote + sep + "x"), remote_time);
            const auto local_time = remote_time + std::chrono::seconds(c.local_later);
            std::filesystem::last_write_time(Fs(local + sep + "x"), local_time);

            RecordingObserver told;
            changes = &told;
            compare_times = c.compare_times;
            dry_run = planned;
            EXPECT_EQ(Sync(), Clean());
            const bool replaced = !planned && c.replaced;
            EXPECT_EQ(testing_support::ReadFile(local + sep + "x"), replaced ? c.remote : c.local);
            EXPECT_EQ(std::filesystem::last_write_time(Fs(local + sep + "x")),
                      replaced ? remote_time : local_time)
                << "a copy keeps the remote file's time";
            EXPECT_EQ(told.lines().empty(), !c.replaced) << "a plan tells the replacement as a run does";
            if (planned)
                continue;

            RecordingObserver again;
            changes = &again;
            EXPECT_EQ(Sync(), Clean());
            EXPECT_THAT(again.lines(), IsEmpty()) << "the next run finds nothing to do";
        }
    }
}

} // namespace
} // namespace brenvale::engine_test
