// The window's repeating runs ("自动同步" in the settings file) on the headless toolkit, with a clock
// that moves with the toolkit's virtual time: the first run at start-up, the next one the interval
// after the end, none while one runs, a stop ending the repeating, the label's next-run time, the
// boxes of unattended runs opened one at a time, and no start-up run when the key is absent.
#include "app/report/end_texts.h"
#include "app/window/commands.h"
#include "app/window/run_log.h"
#include "app/window/sync_job.h"
#include "controls/control_properties.h"
#include "controls/headless_toolkit.h"
#include "platform/local_time.h"
#include "platform/paths.h"
#include "platform/test_seams.h"
#include "settings/run_choices.h"
#include "settings/settings.h"
#include "tests/support/hold.h"
#include "tests/support/scratch.h"
#include "tests/support/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

namespace brenvale {
namespace {

using namespace main_window;
using std::chrono::minutes;
using std::chrono::seconds;
using testing_support::Exists;
using testing_support::ReadFile;

std::string T(const char* utf8) { return utf8; }
constexpr std::int64_t kMinute = 60 * 1000;

// 14:00:00 local time on a winter day: the label's times read as plain clock times.
std::chrono::system_clock::time_point TwoPm() {
    std::tm moment{};
    moment.tm_year = 2026 - 1900;
    moment.tm_mon = 11;
    moment.tm_mday = 14;
    moment.tm_hour = 14;
    return *platform::MomentOfLocalTime(moment);
}

class RepeatingRunsTest : public testing::Test {
  protected:
    void SetUp() override {
        SetRunDirectoryForTesting(scratch.path());
        testing_support::BuildTree(remote, {{"a", "a"}, {"sub/b", "bb"}});
    }
    void TearDown() override {
        hold.Release();
        EXPECT_TRUE(WaitForSyncWorkers(seconds(60)));
        platform::SetFileOperationHook(nullptr, nullptr);
        SetRunDirectoryForTesting("");
    }

    // The settings a user left, then the window as the program opens it, its posted work run.
    void Open(const std::string& repeat_minutes, bool with_paths = true) {
        WriteSetting(RemoteDirectoryKey(), with_paths ? remote : "");
        WriteSetting(LocalDirectoryKey(), with_paths ? local : "");
        if (!repeat_minutes.empty())
            WriteSetting(RepeatKey(), repeat_minutes);
        auto runs = std::make_shared<WindowRuns>();
        runs->repeat = RepeatSchedule([this] { return TwoPm() + std::chrono::milliseconds(toolkit.Now()); });
        LoadWindow(MainWindowDefinition(WindowHandlers(runs)), toolkit);
        toolkit.RunPending();
    }

    std::string Text(std::uint32_t control, std::uint32_t property = kLabelCaption) {
        return GetControlText(MainWindowControl(control), property);
    }
    bool Running() { return Text(kStartButton, kButtonCaption) == T("停止对比"); }
    // Runs the UI thread until the worker has ended, then one watcher tick.
    void FinishTheRun() {
        EXPECT_TRUE(toolkit.RunUntil([&] { return SyncJobEnded().has_value(); }, seconds(60)));
        EXPECT_TRUE(WaitForSyncWorkers(seconds(60)));
        toolkit.RunPending();
        toolkit.AdvanceTime(1000);
    }
    std::size_t RunLogs() {
        std::size_t logs = 0;
        for (const std::string& name : testing_support::Names(RunLogFolder()))
            logs += name.size() > 4 && name.substr(name.size() - 4) == ".log";
        return logs;
    }
    std::string LocalFile(const std::string& name) {
        return ReadFile(local + platform::kSeparator + name).value_or("(missing)");
    }

    testing_support::ScratchDir scratch;
    const std::string remote = scratch / "remote";
    const std::string local = scratch / "local";
    HeadlessToolkit toolkit;
    testing_support::WorkerHold hold; // made on the UI thread
};

TEST_F(RepeatingRunsTest, TheFirstRunStartsWithTheWindowAndTheNextOneTheIntervalAfterItsEnd) {
    Open("30");
    EXPECT_TRUE(Running()) << "the window started its first run by itself";
    EXPECT_TRUE(toolkit.messages.empty());
    FinishTheRun(); // at 14:00:01
    EXPECT_FALSE(Running());
    EXPECT_EQ(Text(kStatusLabel), CompletionText() + T(" 下次同步 14:30"));
    EXPECT_EQ(Text(kCountLabel), "100%") << "the idle look of a clean run";
    EXPECT_EQ(LocalFile("a"), "a");
    EXPECT_EQ(RunLogs(), 1u);

    testing_support::BuildTree(remote, {{"new", "n"}});
    toolkit.AdvanceTime(30 * kMinute - 1000); // 14:30:00, a second before it is due
    EXPECT_FALSE(Running());
    EXPECT_EQ(LocalFile("new"), "(missing)");
    toolkit.AdvanceTime(1000);
    EXPECT_TRUE(Running());
    FinishTheRun();
    EXPECT_EQ(LocalFile("new"), "n");
    EXPECT_EQ(Text(kStatusLabel), CompletionText() + T(" 下次同步 15:00"));
    EXPECT_EQ(RunLogs(), 2u) << "each run is logged as any run";
    EXPECT_EQ(std::count(toolkit.applied.begin(), toolkit.applied.end(),
                         "start " + std::to_string(kWatchTimer) + " 1000"),
              1)
        << "the watcher keeps its rhythm";
    EXPECT_TRUE(toolkit.messages.empty());
    EXPECT_TRUE(toolkit.questions.empty());
}

// A run longer than the interval: the next waits for its end and counts from there, so runs never
// pile up or overlap.
TEST_F(RepeatingRunsTest, NoRunStartsWhileOneGoes) {
    hold.Hold(); // the worker waits at its first file operation
    platform::SetFileOperationHook(testing_support::HoldWorkers, &hold);
    Open("1");
    EXPECT_TRUE(Running());
    toolkit.AdvanceTime(5 * kMinute);
    EXPECT_TRUE(Running());
    EXPECT_FALSE(SyncJobEnded().has_value()) << "the first run is still the newest";
    hold.Release();
    FinishTheRun(); // at 14:05:01
    EXPECT_EQ(Text(kStatusLabel), CompletionText() + T(" 下次同步 14:06"));
    toolkit.AdvanceTime(kMinute - 1000);
    EXPECT_FALSE(Running());
    toolkit.AdvanceTime(1000);
    EXPECT_TRUE(Running());
    FinishTheRun();
    EXPECT_EQ(RunLogs(), 2u);
}

// 停止对比 stops the run and the repeating; the next press of 开始对比 starts both again.
TEST_F(RepeatingRunsTest, AStopEndsTheRepeatingUntilTheNextStart) {
    hold.Hold();
    platform::SetFileOperationHook(testing_support::HoldWorkers, &hold);
    Open("1");
    toolkit.Click(kStartButton);
    EXPECT_FALSE(Running());
    hold.Release();
    FinishTheRun();
    EXPECT_EQ(SyncJobEnded()->end, RunEnd::kStopped);
    EXPECT_EQ(Text(kStatusLabel).find(T("下次同步")), std::string::npos) << Text(kStatusLabel);
    toolkit.AdvanceTime(10 * kMinute);
    EXPECT_FALSE(Running());
    EXPECT_EQ(SyncJobEnded()->end, RunEnd::kStopped) << "no run started by itself";

    platform::SetFileOperationHook(nullptr, nullptr);
    toolkit.Click(kStartButton); // at 14:10:01
    EXPECT_TRUE(Running());
    FinishTheRun();
    EXPECT_EQ(Text(kStatusLabel), CompletionText() + T(" 下次同步 14:11"));
    toolkit.AdvanceTime(kMinute);
    EXPECT_TRUE(Running()) << "repeating again";
}

// A share that cannot be reached when the window opens is told in the status line with the next
// try's time, and the next run, once it can be reached, catches up. An empty box at a run's time starts
// nothing and says nothing.
TEST_F(RepeatingRunsTest, AnUnreachableShareIsTriedAgainAndAnEmptyBoxStartsNothing) {
    const std::string share = remote;
    std::filesystem::rename(share, scratch / "away");
    Open("1");
    FinishTheRun();
    const std::string status = Text(kStatusLabel), next = T("，未做任何更改! 下次同步 14:01");
    EXPECT_EQ(status.find(T("远程目录无法访问：") + share), 0u) << status;
    EXPECT_EQ(status.substr(status.size() - std::min(status.size(), next.size())), next);
    EXPECT_TRUE(toolkit.messages.empty()) << "the status line tells it";
    std::filesystem::rename(scratch / "away", share);
    toolkit.AdvanceTime(kMinute);
    EXPECT_TRUE(Running());
    FinishTheRun();
    EXPECT_EQ(LocalFile("sub" + std::string(1, platform::kSeparator) + "b"), "bb");
    EXPECT_EQ(Text(kStatusLabel), CompletionText() + T(" 下次同步 14:02"));

    toolkit.TypeText(kLocalBox, "");
    toolkit.AdvanceTime(5 * kMinute);
    EXPECT_FALSE(Running());
    EXPECT_TRUE(toolkit.messages.empty()) << "nobody pressed anything: no message";
    toolkit.TypeText(kLocalBox, local);
    toolkit.AdvanceTime(kMinute);
    EXPECT_TRUE(Running()) << "the boxes are used as they are at the run's time";
}

// An unattended window whose runs keep failing: the failure box of one run is open while the next
// run starts and fails under it; that run's box waits until the first one is closed.
TEST_F(RepeatingRunsTest, AFailureBoxIsNeverOpenedTwiceAtOnce) {
    testing_support::BuildTree(remote, {{"blocked", "x"}});
    testing_support::BuildTree(local, {{"blocked/.keep", ""}});
    bool second_run_ended_under_the_box = false;
    toolkit.while_box_open = [&] {
        if (toolkit.boxes_open > 1 || second_run_ended_under_the_box)
            return;
        toolkit.AdvanceTime(kMinute); // the next run comes due under the box
        EXPECT_TRUE(Running());
        EXPECT_TRUE(toolkit.RunUntil([&] { return SyncJobEnded().has_value(); }, seconds(60)));
        EXPECT_TRUE(WaitForSyncWorkers(seconds(60)));
        toolkit.RunPending();
        toolkit.AdvanceTime(3000);
        second_run_ended_under_the_box = true;
        EXPECT_EQ(toolkit.questions.size(), 1u) << "the second run's box waits";
    };
    Open("1");
    FinishTheRun();
    EXPECT_TRUE(second_run_ended_under_the_box);
    EXPECT_EQ(toolkit.most_boxes_open, 1);
    toolkit.AdvanceTime(1000);
    ASSERT_EQ(toolkit.questions.size(), 2u) << "the second run's box, once the first is closed";
    EXPECT_EQ(toolkit.most_boxes_open, 1);
    EXPECT_EQ(toolkit.questions[1].first.rfind(FailuresText(1), 0), 0u) << toolkit.questions[1].first;
    EXPECT_EQ(RunLogs(), 2u);
    toolkit.AdvanceTime(10 * 1000);
    EXPECT_EQ(toolkit.questions.size(), 2u) << "each box once";
}

// A window whose runs move nothing aside still keeps the backup folder's retention: its first run of
// each day removes the run folders older than the days kept (never the newest), a later run that
// day does not look again.
TEST_F(RepeatingRunsTest, TheFirstRunOfEachDayKeepsTheBackupRetention) {
    const std::string backup = scratch / "backup";
    testing_support::BuildTree(backup, {{"2026-12-01 080000/a", "1"}, {"2026-12-02 080000/a", "2"}});
    testing_support::BuildTree(local, {{"a", "a"}, {"sub/b", "bb"}});
    WriteSetting(DeletionKey(), backup);
    WriteSetting(BackupKeepDaysKey(), "3");
    Open("600"); // at 14:00, then at 00:00 and 10:00 the next day
    FinishTheRun();
    EXPECT_EQ(testing_support::Names(backup), std::vector<std::string>{"2026-12-02 080000"})
        << "the newest stays, whatever its age";
    testing_support::BuildTree(backup, {{"2026-11-01 080000/a", "0"}});
    toolkit.AdvanceTime(600 * kMinute); // a run at 00:00:01 the next day
    EXPECT_TRUE(Running());
    FinishTheRun();
    EXPECT_EQ(testing_support::Names(backup), std::vector<std::string>{"2026-12-02 080000"});
    testing_support::BuildTree(backup, {{"2026-11-02 080000/a", "0"}});
    toolkit.AdvanceTime(600 * kMinute); // 10:00 the same day: no second look
    EXPECT_TRUE(Running());
    FinishTheRun();
    EXPECT_EQ(testing_support::Names(backup),
              (std::vector<std::string>{"2026-11-02 080000", "2026-12-02 080000"}));
}

// A "限速" that is no rate stops each run that comes due, told in a box: once a run's time, not at
// every tick of the watcher.
TEST_F(RepeatingRunsTest, ABadRateIsToldOnceARunsTimeNotEverySecond) {
    Open("1");
    FinishTheRun(); // 14:00:01; the next at 14:01:01
    WriteSetting(RateKey(), T("很快"));
    toolkit.AdvanceTime(kMinute);
    EXPECT_FALSE(Running());
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].first.find(T("限速的值无法使用：很快")), 0u) << toolkit.messages[0].first;
    toolkit.AdvanceTime(30 * 1000);
    EXPECT_EQ(toolkit.messages.size(), 1u) << "not again at every tick";
    WriteSetting(RateKey(), "1M");
    toolkit.AdvanceTime(30 * 1000);
    EXPECT_TRUE(Running()) << "the next try, with the value mended";
    FinishTheRun();
    EXPECT_EQ(toolkit.messages.size(), 1u);
}

// Without the key (or with it off) the window starts nothing by itself, and with empty boxes not even
// with it: the watcher's timer stays stopped and nothing is said.
TEST_F(RepeatingRunsTest, NothingStartsByItselfWithoutTheKeyOrThePaths) {
    struct Case {
        const char* repeat_minutes;
        bool with_paths;
    } const cases[] = {{"", true}, {"0", true}, {"soon", true}, {"30", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeat_minutes);
        std::filesystem::remove(SettingsFilePath());
        Open(c.repeat_minutes, c.with_paths);
        toolkit.AdvanceTime(2 * kMinute);
        EXPECT_FALSE(Running());
        EXPECT_EQ(GetControlInteger(MainWindowControl(kWatchTimer), kTimerPeriod), 0);
        EXPECT_TRUE(toolkit.messages.empty());
        EXPECT_FALSE(Exists(local));
    }
}

TEST(RepeatKeyTest, TheKeyIsAWholeNumberOfMinutesUpToADay) {
    testing_support::ScratchDir scratch;
    SetRunDirectoryForTesting(scratch.path());
    struct Case {
        const char* value;
        int minutes;
    } const cases[] = {
        {"", 0},   {"0", 0},   {"30", 30},    {"1440", 1440}, {"1441", 1440}, {"99999999999999999999", 1440},
        {"-5", 0}, {"1.5", 0}, {"30 min", 0}, {"abc", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteSetting(RepeatKey(), c.value);
        EXPECT_EQ(ReadRepeatMinutes(), minutes(c.minutes));
    }
    std::filesystem::remove(SettingsFilePath());
    EXPECT_EQ(ReadRepeatMinutes(), minutes(0)) << "no settings file";
    SetRunDirectoryForTesting("");
}

} // namespace
} // namespace brenvale
