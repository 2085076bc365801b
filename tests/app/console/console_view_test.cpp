// brenvale-sync's view: the live line built from the run's events, and the stdout line per status
// text when there is no live line.
#include "app/console/console_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace brenvale {
namespace {

TEST(BuildLiveLine, ShowsTheStatusUntilTheCopiesThenBarLabelledCountsPercentagesAndName) {
    struct Case {
        LiveLineState state;
        bool chinese;
        std::string expected;
    } const cases[] = {
        {{"正在计算更新...", "", "", 0, 0, ""}, false, "正在计算更新..."},
        {{"", "", "", 0, 0, ""}, false, ""},
        {{"/本地/", "a.bin", "", 0, 0, ""}, false, "/本地/"}, // a name before the counts are known
        {{"正在复制", "资料/报告.doc", "7%", 21, 50, ""},
         false,
         "[########------------] files 21/50 42% · this file 7%  资料/报告.doc"},
        {{"x", "a.bin", "100%", 3, 3, ""},
         false,
         "[####################] files 3/3 100% · this file 100%  a.bin"},
        {{"x", "a.bin", "", 0, 10, ""}, false, "[--------------------] files 0/10 0% · this file 0%  a.bin"},
        // Counts far beyond the window's 16-bit bars, grouped by thousands.
        {{"x", "a.bin", "45%", 12345, 62096, ""},
         false,
         "[###-----------------] files 12,345/62,096 20% · this file 45%  a.bin"},
        {{"x", "a.bin", "45%", 12345, 62096, ""},
         true,
         "[###-----------------] 文件 12,345/62,096 20% · 当前文件 45%  a.bin"},
        {{"x", "a.bin", "1%", 35000, 70000, ""},
         false,
         "[##########----------] files 35,000/70,000 50% · this file 1%  a.bin"},
        {{"x", "a.bin", "1%", 69999, 70000, ""},
         false,
         "[###################-] files 69,999/70,000 100% · this file 1%  a.bin"},
        {{"x", "a.bin", "1%", 999, 1234567, ""},
         false,
         "[--------------------] files 999/1,234,567 0% · this file 1%  a.bin"},
        // More copies than were counted (a local file that would not go): the bar is full, no more.
        {{"x", "a.bin", "0%", 12, 10, ""},
         false,
         "[####################] files 12/10 100% · this file 0%  a.bin"},
        {{"x", "a.bin", "1%", 1, 2, "3.0 MiB/s 0:12 left"},
         false,
         "[##########----------] files 1/2 50% · this file 1%  3.0 MiB/s 0:12 left  a.bin"},
        {{"x", "a.bin", "1%", 1, 2, "3.0 MiB/s 剩余 0:12"},
         true,
         "[##########----------] 文件 1/2 50% · 当前文件 1%  3.0 MiB/s 剩余 0:12  a.bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildLiveLine(c.state, c.chinese), c.expected)
            << c.state.files_done << "/" << c.state.files_total << " chinese " << c.chinese;
}

TEST(ConsoleView, FollowsTheRunsEventsAndTheCountsItIsToldAbout) {
    ConsoleView view(ConsoleOptions{false, true, false, true});
    view.OnCalculating();
    EXPECT_EQ(view.LiveLine(), "正在计算更新...");
    view.OnCopiesCounted(70000);
    view.OnCopyStarted("/本地/目录/", "文件.txt");
    view.OnCopyPercent(60);
    EXPECT_EQ(view.LiveLine(), "/本地/目录/") << "no counts yet";
    view.SetFileCounts(40000, 70000);
    EXPECT_EQ(view.LiveLine(), "[###########---------] 文件 40,000/70,000 57% · 当前文件 60%  文件.txt");
    EXPECT_EQ(view.state().status, "/本地/目录/");
    EXPECT_FALSE(view.result().has_value());
    EXPECT_FALSE(view.WaitForEnd(std::chrono::milliseconds(1)));
}

TEST(ConsoleView, KeepsTheEndAndWakesWhoeverWaitsForIt) {
    ConsoleView view(ConsoleOptions{});
    RunResult failures;
    failures.end = RunEnd::kFailures;
    failures.failures = 3;
    std::thread run([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        view.OnRunEnded(failures);
    });
    EXPECT_TRUE(view.WaitForEnd(std::chrono::minutes(1)));
    run.join();
    ASSERT_TRUE(view.result().has_value());
    EXPECT_EQ(view.result()->end, RunEnd::kFailures);
    EXPECT_EQ(view.result()->failures, 3);
}

TEST(ConsoleView, WritesEachStatusTextOnceOnStdoutOnlyWithoutLiveLineOrQuiet) {
    struct Case {
        ConsoleOptions options;
        std::vector<std::string> expected;
    } const cases[] = {
        {{false, false}, {"正在计算更新...", "/l/a/", "/l/b/"}}, // a file or a pipe: one line per status
        {{false, true}, {}},                                     // a terminal: the live line shows it
        {{true, false}, {}},                                     // quiet
        {{true, true}, {}},
        {{false, false, true}, {}}, // verbose: the change lines take their place
    };
    for (const Case& c : cases) {
        ConsoleView view(c.options);
        view.OnCalculating();
        view.OnCopyStarted("/l/a/", "1");
        view.OnCopyStarted("/l/a/", "2"); // the same folder: no new line
        std::vector<std::string> written = view.TakeStatusLines();
        view.OnCopyStarted("/l/b/", "3");
        view.OnRunEnded(RunResult{}); // the end text is main's to print, as the run's last line
        for (std::string& line : view.TakeStatusLines()) // taken in two goes, as main takes them
            written.push_back(std::move(line));
        EXPECT_EQ(written, c.expected) << "quiet " << c.options.quiet << " live " << c.options.live;
        EXPECT_TRUE(view.TakeStatusLines().empty()) << "each line is taken once";
    }
}

} // namespace
} // namespace brenvale
