// The terminal toolkit: display columns, and the toolkit driven without a live line (it tells its
// front end what the controls show, runs posted work from any thread, delayed work and timers).
#include "app/console_front_end.h"
#include "ui/console/columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace brenvale {
namespace {

using std::chrono::milliseconds;

// Each case gives the text, the column budget, the bytes expected to be kept and the columns used.
// A wide character that does not fit whole is dropped, never split: "中文abc" in 3 columns keeps
// only the three UTF-8 bytes of 中, which uses 2 columns, because 文 would need columns 3 and 4.
TEST(CutToColumns, CountsEastAsianCharactersAsTwoAndNeverSplitsOne) {
    struct Case {
        std::string text;
        std::size_t columns;
        std::string kept;
        std::size_t used;
    } const cases[] = {
        {"abcdef", 4, "abcd", 4},
        {"abc", 10, "abc", 3},
        {"中文abc", 3, "中", 2}, // 文 would take columns 3 and 4
        {"中文abc", 4, "中文", 4},
        {"中文abc", 6, "中文ab", 6},
        {"[##--] 1/2 50%  同步文件.txt", 20, "[##--] 1/2 50%  同步", 20},
        {"éa", 1, "é", 1},                               // U+00E9: one column
        {"\xF0\x9F\x98\x80x", 2, "\xF0\x9F\x98\x80", 2}, // an emoji: two
        {"ab\xE4\xB8", 10, "ab", 2},                     // a character cut short at the end is left out
        {"", 5, "", 0},
        {"中", 1, "", 0},
    };
    // The same text and budget go into both messages, so a failure names its case.
    for (const Case& c : cases) {
        // The value starts as 99, not 0, so the empty-text and nothing-fits cases fail unless
        // CutToColumns writes `used` itself.
        std::size_t used = 99;
        // The result counts bytes, not columns: "éa" in 1 column keeps 2 bytes (é is two bytes in
        // UTF-8) and reports 1 column used. Comparing the bytes kept with c.kept therefore checks
        // both the cut point and the encoding.
        const std::size_t kept = console::CutToColumns(c.text, c.columns, used);
        EXPECT_EQ(c.text.substr(0, kept), c.kept) << c.text << " in " << c.columns;
        EXPECT_EQ(used, c.used) << c.text << " in " << c.columns;
    }
}

// Records what the toolkit tells it.
class RecordingFrontEnd final : public ConsoleFrontEnd {
  public:
    // The test reads the stored surface twice. It must not be null once the toolkit exists, and it
    // must be null again after the toolkit is destroyed, so the toolkit has to attach and later
    // detach itself here.
    void Attach(ConsoleSurface* s) override { surface = s; }
    // Each report is appended as one line, so `told` keeps both the content and the order of the
    // calls for the final comparison.
    void ControlText(std::uint32_t control, const std::string& text) override {
        told.push_back("text " + std::to_string(control) + " " + text);
    }
    // The line reads "bar <control> <low> <high> <position>", so a change to the range alone and a
    // change to the position alone each show up as the whole state of the bar.
    void ControlBar(std::uint32_t control, int low, int high, int position) override {
        told.push_back("bar " + std::to_string(control) + " " + std::to_string(low) + " " +
                       std::to_string(high) + " " + std::to_string(position));
    }
    // A fixed text; nothing in this test compares it.
    std::string LiveLine() override { return "unused"; }

    ConsoleSurface* surface = nullptr;
    std::vector<std::string> told;
};

// Every event except a tick is ignored. Ticks are passed on with their source only once `on_tick`
// is set, and each window destruction is counted.
class NoEvents final : public EventSink {
  public:
    void Dispatch(std::uint32_t source, EventKind event) override {
        // Guards the window between BuildWindow and the handler being set, when `on_tick` is still
        // empty.
        if (on_tick && event == EventKind::kTick)
            on_tick(source);
    }
    void WindowDestroyed() override { ++destroyed; }

    std::function<void(std::uint32_t)> on_tick;
    int destroyed = 0;
};

// The toolkit is driven with no live line. Building and setters are checked through what the front
// end is told; the loop is checked for posts from another thread, one delayed job, a timer stopped
// on its second tick, and a delayed quit.
TEST(ConsoleToolkit, TellsTheFrontEndAndRunsPostedWorkDelayedWorkAndTimers) {
    RecordingFrontEnd front_end;
    NoEvents events;
    // Window 7 with three controls: label 1 starting with its initial text, progress bar 2, and
    // timer 3, which has no size.
    const WindowDefinition definition{7,
                                      "t",
                                      100,
                                      100,
                                      100,
                                      100,
                                      {{"label", ControlKind::kLabel, 1, 0, 0, 10, 10, "初始"},
                                       {"bar", ControlKind::kProgressBar, 2, 0, 0, 10, 10, nullptr},
                                       {"timer", ControlKind::kTimer, 3, 0, 0, 0, 0, nullptr}},
                                      {},
                                      {}};
    {
        // The toolkit is created inside this block, so leaving the block destroys it before the
        // detach check below.
        const std::unique_ptr<Toolkit> toolkit = CreateConsoleToolkit(front_end, false);
        ASSERT_NE(front_end.surface, nullptr);
        // Building tells the front end the label's initial text and the bar's default range, 0 to
        // 100 at position 0. These are the first two expected lines.
        toolkit->BuildWindow(definition, events);
        toolkit->SetText(1, "标签");
        // Setting the range and then the position each send the bar's full state, giving "bar 2 0
        // 40 0" and then "bar 2 0 40 10".
        toolkit->SetBarRange(2, 0, 40);
        toolkit->SetBarPosition(2, 10);
        // The label's text reads back exactly as it was set.
        EXPECT_EQ(toolkit->ReadEditText(1), "标签");

        // Only touched by work the toolkit runs on the UI thread, so it needs no lock.
        std::vector<std::string> ran; // on the UI thread only
        int ticks = 0;
        // Stopping the timer on the second tick means "ticks" is recorded exactly once. Any later
        // tick could not make `ticks` equal 2 again.
        events.on_tick = [&](std::uint32_t timer) {
            EXPECT_EQ(timer, 3u);
            if (++ticks == 2) {
                toolkit->StopTimer(3);
                ran.push_back("ticks");
            }
        };
        // With 20 ms between ticks, the second tick is due at about 40 ms, before the 60 ms
        // delayed job, though a slow wake can bring both due together.
        toolkit->StartTimer(3, 20);
        const auto start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration delayed_after{};
        // The delayed job measures its own delay from `start`, so the check further down can show
        // it did not run early.
        toolkit->PostDelayed(
            [&] {
                delayed_after = std::chrono::steady_clock::now() - start;
                ran.push_back("delayed");
            },
            milliseconds(60));
        std::atomic<int> posted{0};
        // A second thread posts 200 jobs and then schedules the quit 150 ms later. The loop can
        // only end after all of those posts, and after the timer and the delayed job have had time
        // to fall due.
        std::thread poster([&] {
            for (int i = 0; i < 200; ++i)
                toolkit->Post([&] {
                    EXPECT_TRUE(toolkit->IsUiThread());
                    ++posted;
                });
            toolkit->PostDelayed([&] { toolkit->QuitMessageLoop(); }, milliseconds(150));
        });
        // Blocks until the posted quit runs. The poster is joined only afterwards, because its
        // quit is what ends this call.
        toolkit->RunMessageLoop();
        poster.join();
        // All 200 jobs were posted before the quit was scheduled, so every one of them must have
        // run by the time the loop returns.
        EXPECT_EQ(posted.load(), 200);
        std::sort(ran.begin(), ran.end()); // on a busy machine both may fall due in one wake
        EXPECT_EQ(ran, (std::vector<std::string>{"delayed", "ticks"}));
        EXPECT_GE(delayed_after, milliseconds(60));
        // By the time the loop returns, the event sink has heard of the window's destruction
        // exactly once.
        EXPECT_EQ(events.destroyed, 1);
    }
    EXPECT_EQ(front_end.surface, nullptr) << "the toolkit detaches when it goes";
    // Only building and the setters tell the front end anything. The timer and the posted or
    // delayed work add no lines, and reading the text back tells nothing.
    EXPECT_EQ(front_end.told, (std::vector<std::string>{"text 1 初始", "bar 2 0 100 0", "text 1 标签",
                                                        "bar 2 0 40 0", "bar 2 0 40 10"}));
}

} // namespace
} // namespace brenvale
