// brenvale-sync's view: the live line built from what the controls show, and the stdout line per
// status text when there is no live line.
#include "app/console_view.h"

#include "app/main_window.h"
#include "sync/sync_job.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace brenvale {
namespace {

using namespace main_window;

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

// Records what the view gives the toolkit to draw.
class RecordingSurface final : public ConsoleSurface {
  public:
    void WriteLine(platform::Stream stream, const std::string& text) override {
        lines.emplace_back(stream, text);
    }
    void LiveLineChanged() override { ++changes; }

    std::vector<std::pair<platform::Stream, std::string>> lines;
    int changes = 0;
};

TEST(ConsoleView, FollowsTheControlsAndTheCountsItIsToldAbout) {
    ConsoleView view(ConsoleOptions{false, true, false, true});
    RecordingSurface surface;
    view.Attach(&surface);
    view.ControlText(kStatusLabel, "正在复制");
    view.ControlText(kFileNameLabel, "目录/文件.txt");
    view.ControlText(kFilePercentLabel, "60%");
    view.ControlText(kCountLabel, "100%");         // the window's percentage of its bar: not on the line
    view.ControlBar(kOverallBar, 0, 32767, 32767); // nor the bar, whose range stops there
    view.ControlText(kRemoteBox, "/远程");         // nor this
    EXPECT_EQ(view.LiveLine(), "正在复制") << "no counts yet";
    view.SetFileCounts(40000, 70000);
    EXPECT_EQ(surface.changes, 1);
    view.SetFileCounts(40000, 70000);
    EXPECT_EQ(surface.changes, 1) << "the same counts change nothing";
    EXPECT_EQ(view.LiveLine(), "[###########---------] 文件 40,000/70,000 57% · 当前文件 60%  目录/文件.txt");
    EXPECT_EQ(view.state().status, "正在复制");
    view.Attach(nullptr);
}

TEST(ConsoleView, WritesEachStatusTextOnceOnStdoutOnlyWithoutLiveLineOrQuiet) {
    const std::string end_text = "文件同步完成!";
    ASSERT_TRUE(IsEndText(end_text));
    const std::vector<std::string> statuses = {"", "正在计算更新...", "正在计算更新...", "正在复制",
                                               "", end_text};
    struct Case {
        ConsoleOptions options;
        std::vector<std::string> expected;
    } const cases[] = {
        {{false, false}, {"正在计算更新...", "正在复制"}}, // a file or a pipe: one line per status
        {{false, true}, {}},                               // a terminal: the live line shows it
        {{true, false}, {}},                               // quiet
        {{true, true}, {}},
    };
    for (const Case& c : cases) {
        ConsoleView view(c.options);
        RecordingSurface surface;
        view.Attach(&surface);
        for (const std::string& status : statuses)
            view.ControlText(kStatusLabel, status);
        std::vector<std::string> written;
        for (const auto& [stream, text] : surface.lines) {
            EXPECT_EQ(stream, platform::Stream::kOut);
            written.push_back(text);
        }
        EXPECT_EQ(written, c.expected) << "quiet " << c.options.quiet << " live " << c.options.live;
        view.Attach(nullptr);
    }
}

TEST(ConsoleView, WriteLineGoesThroughTheToolkitWhileThereIsOne) {
    ConsoleView view(ConsoleOptions{});
    RecordingSurface surface;
    view.Attach(&surface);
    view.WriteLine(platform::Stream::kErr, "原因");
    ASSERT_EQ(surface.lines.size(), 1u);
    EXPECT_EQ(surface.lines[0], std::make_pair(platform::Stream::kErr, std::string("原因")));
}

} // namespace
} // namespace brenvale
