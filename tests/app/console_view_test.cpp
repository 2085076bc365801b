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

TEST(BuildLiveLine, ShowsTheStatusUntilTheFirstCopyThenBarCountsPercentagesAndName) {
    struct Case {
        LiveLineState state;
        std::string expected;
    } const cases[] = {
        {{"正在计算更新...", "", "", "", 0, 100, 0, ""}, "正在计算更新..."},
        {{"", "", "", "", 0, 100, 0, ""}, ""},
        {{"正在复制", "资料/报告.doc", "42%", "7%", 0, 50, 21, ""},
         "[########------------] 21/50 42%  7%  资料/报告.doc"},
        {{"x", "a.bin", "100%", "100%", 0, 3, 3, ""}, "[####################] 3/3 100%  100%  a.bin"},
        {{"x", "a.bin", "12", "0%", 0, 10, 0, ""}, "[--------------------] 0/10 0%  0%  a.bin"}, // a count, not %
        {{"x", "a.bin", "", "", 0, 0, 0, ""}, "[####################] 0/0 0%    a.bin"}, // an empty range is full
        {{"x", "a.bin", "50%", "1%", 10, 30, 20, ""}, "[##########----------] 20/30 50%  1%  a.bin"},
        {{"x", "a.bin", "50%", "1%", 0, 2, 1, "3.0 MiB/s 0:12 left"},
         "[##########----------] 1/2 50%  1%  3.0 MiB/s 0:12 left  a.bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildLiveLine(c.state), c.expected) << "file " << c.state.file_name;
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

TEST(ConsoleView, FollowsTheControlsItIsToldAbout) {
    ConsoleView view(ConsoleOptions{false, true, false});
    view.ControlText(kStatusLabel, "正在复制");
    view.ControlText(kFileNameLabel, "目录/文件.txt");
    view.ControlText(kCountLabel, "25%");
    view.ControlText(kFilePercentLabel, "60%");
    view.ControlBar(kOverallBar, 0, 8, 2);
    view.ControlBar(kFileBar, 0, 100, 60); // not on the line
    view.ControlText(kRemoteBox, "/远程"); // nor this
    EXPECT_EQ(view.LiveLine(), "[#####---------------] 2/8 25%  60%  目录/文件.txt");
    EXPECT_EQ(view.state().status, "正在复制");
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
