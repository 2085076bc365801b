// The property operations on the main window through the headless toolkit: limits and read-back,
// timer rules, edit boxes, events, writes from another thread, and the window's end.
#include "controls/control_properties.h"

#include "app/window/main_window.h"
#include "controls/headless_toolkit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace brenvale {
namespace {

using namespace main_window;
using std::chrono::seconds;

// Handlers are plain functions; they report to the fixture through these.
HeadlessToolkit* g_toolkit = nullptr;
// Handlers append one entry per event, in the order the toolkit delivers them; tests compare the
// whole sequence.
std::vector<std::string> g_events;
// Starts true, so a false value after loading can only come from the created handler reading
// window_shown() before the window appeared.
bool g_shown_when_created = true;

// The tick handler records the toolkit's clock, so a timer test can check the exact time a tick
// ran, e.g. "tick 3700".
MainWindowHandlers RecordingHandlers() {
    return {
        [] {
            g_events.push_back("created");
            g_shown_when_created = g_toolkit->window_shown();
        },
        [] { g_events.push_back("start/stop"); },
        [] { g_events.push_back("pick remote"); },
        [] { g_events.push_back("pick local"); },
        [] { g_events.push_back("tick " + std::to_string(g_toolkit->Now())); },
    };
}

// Each test gets a fresh headless toolkit with the main window loaded through the recording
// handlers.
class ControlPropertiesTest : public testing::Test {
  protected:
    void SetUp() override {
        // The created handler reads g_toolkit while LoadWindow runs, so the pointer must be set
        // first; g_events is cleared here so every test begins with "created" as its only entry.
        g_toolkit = &toolkit;
        g_events.clear();
        LoadWindow(MainWindowDefinition(RecordingHandlers()), toolkit);
    }
    void TearDown() override { g_toolkit = nullptr; }

    HeadlessToolkit toolkit;
};

// Property calls take these ControlRef values, while toolkit.ScreenOf and toolkit.Click take the
// bare control index.
const ControlRef kOverall = MainWindowControl(kOverallBar);
const ControlRef kFile = MainWindowControl(kFileBar);
const ControlRef kStatus = MainWindowControl(kStatusLabel);
const ControlRef kTimer = MainWindowControl(kWatchTimer);
const ControlRef kRemote = MainWindowControl(kRemoteBox);
const ControlRef kStart = MainWindowControl(kStartButton);

TEST_F(ControlPropertiesTest, WindowOpensWithTheDefinitionsValues) {
    EXPECT_THAT(g_events, testing::ElementsAre("created"));
    EXPECT_FALSE(g_shown_when_created) << "the created event runs before the window is shown";
    EXPECT_TRUE(toolkit.window_shown());
    EXPECT_EQ(GetControlInteger(kFile, kBarMinimum), 0);
    EXPECT_EQ(GetControlInteger(kFile, kBarMaximum), 100);
    EXPECT_EQ(GetControlInteger(kFile, kBarPosition), 0);
    EXPECT_EQ(GetControlInteger(kTimer, kTimerPeriod), 0);
    EXPECT_EQ(GetControlText(kStatus, kLabelCaption), "");
    EXPECT_EQ(GetControlText(kStart, kButtonCaption), std::string("开始对比"));
    EXPECT_EQ(GetControlText(MainWindowControl(kLabel4), kLabelCaption), std::string("单个文件进度"));
    EXPECT_EQ(toolkit.ScreenOf(kLabel1).text, std::string("远程目录"));
}

// Each case contrasts what is stored and read back with what the screen bar shows. For example,
// position 150 with maximum 100 reads back 150 but shows 100, while 40000 is stored as the limit
// 32767. A negative position reads back 0 and shows the minimum, 10.
TEST_F(ControlPropertiesTest, BarsLimitWhatIsStoredAndShowTheRange) {
    struct Write {
        std::uint32_t property;
        std::int32_t value;
    };
    struct Case {
        const char* what;
        std::vector<Write> writes;
        std::int32_t minimum, maximum, position; // read back
        int low, high, shown;                    // on screen
    } const cases[] = {
        {"maximum above the limit", {{kBarMaximum, 32768}}, 0, 32767, 0, 0, 32767, 0},
        {"negative position", {{kBarMinimum, 10}, {kBarPosition, -5}}, 10, 100, 0, 10, 100, 10},
        {"position past the maximum", {{kBarPosition, 150}}, 0, 100, 150, 0, 100, 100},
        {"position past the limit", {{kBarPosition, 40000}}, 0, 100, 32767, 0, 100, 100},
        {"empty range", {{kBarMinimum, 0}, {kBarMaximum, 0}, {kBarPosition, 7}}, 0, 0, 7, 0, 0, 0},
        {"minimum above maximum",
         {{kBarMaximum, 50}, {kBarMinimum, 100}, {kBarPosition, 70}},
         100,
         50,
         70,
         50,
         100,
         50},
        {"negative maximum", {{kBarMaximum, -3}}, 0, 0, 0, 0, 0, 0},
        {"range set after the position", {{kBarPosition, 3}, {kBarMaximum, 3}}, 0, 3, 3, 0, 3, 3},
    };
    for (const Case& c : cases) {
        // Every case starts again from 0, 100, 0, so the writes of one case cannot carry into the
        // next.
        for (std::uint32_t property : {kBarMinimum, kBarMaximum, kBarPosition}) // back to 0, 100, 0
            SetControlProperty(kOverall, property, property == kBarMaximum ? 100 : 0);
        for (const Write& write : c.writes)
            SetControlProperty(kOverall, write.property, write.value);
        EXPECT_EQ(GetControlInteger(kOverall, kBarMinimum), c.minimum) << c.what;
        EXPECT_EQ(GetControlInteger(kOverall, kBarMaximum), c.maximum) << c.what;
        EXPECT_EQ(GetControlInteger(kOverall, kBarPosition), c.position) << c.what;
        const auto& screen = toolkit.ScreenOf(kOverallBar);
        EXPECT_EQ(screen.low, c.low) << c.what;
        EXPECT_EQ(screen.high, c.high) << c.what;
        EXPECT_EQ(screen.position, c.shown) << c.what;
    }
    // Only the overall bar was written, so the file bar must still have its defined maximum.
    EXPECT_EQ(toolkit.ScreenOf(kFileBar).high, 100) << "the other bar is untouched";
}

// The timer rules are traced on the toolkit's clock. Set at 100 with period 1000, it ticks at 1100
// and 2100. Writing the same period keeps that phase, so the next tick is 3100. Writing 500 at
// 3200 restarts from that moment, giving 3700 and 4200.
TEST_F(ControlPropertiesTest, TimerKeepsItsRhythmUnlessThePeriodChanges) {
    const auto ticks_of = [&] {
        std::vector<std::int64_t> times;
        // toolkit.ticks holds one (timer, time) pair per tick; only the times are compared.
        for (const auto& [timer, time] : toolkit.ticks)
            times.push_back(time);
        return times;
    };
    toolkit.AdvanceTime(100);
    SetControlProperty(kTimer, kTimerPeriod, 1000); // first tick one full period later
    toolkit.AdvanceTime(2500);                      // now 2600
    EXPECT_THAT(ticks_of(), testing::ElementsAre(1100, 2100));
    SetControlProperty(kTimer, kTimerPeriod, 1000); // same period: not restarted
    toolkit.AdvanceTime(600);                       // now 3200
    EXPECT_THAT(ticks_of(), testing::ElementsAre(1100, 2100, 3100));
    SetControlProperty(kTimer, kTimerPeriod, 500); // new period: restarted from now
    toolkit.AdvanceTime(1000);                     // now 4200
    EXPECT_THAT(ticks_of(), testing::ElementsAre(1100, 2100, 3100, 3700, 4200));
    // After the stop no tick is added in 5000 more time units, so the count stays at the five seen
    // before.
    SetControlProperty(kTimer, kTimerPeriod, -1); // negative: stopped, reads 0
    EXPECT_EQ(GetControlInteger(kTimer, kTimerPeriod), 0);
    toolkit.AdvanceTime(5000);
    EXPECT_EQ(ticks_of().size(), 5u);
    EXPECT_THAT(g_events, testing::Contains("tick 3700"));
    EXPECT_FALSE(toolkit.ScreenOf(kWatchTimer).timer_running);
}

// The read returns the box's on-screen text, so text typed by the user is seen, and a null text
// write reads back as empty.
TEST_F(ControlPropertiesTest, EditBoxReadsWhatTheBoxShows) {
    toolkit.TypeText(kRemoteBox, "typed by the user");
    EXPECT_EQ(GetControlText(kRemote, kEditContent), "typed by the user");
    SetControlProperty(kRemote, kEditContent, "written");
    EXPECT_EQ(toolkit.ScreenOf(kRemoteBox).text, "written");
    SetControlProperty(kRemote, kEditContent, static_cast<const char*>(nullptr));
    EXPECT_EQ(GetControlText(kRemote, kEditContent), "");

    // From another thread the read is answered by the UI thread.
    toolkit.TypeText(kRemoteBox, "seen from the worker");
    std::string seen;
    std::atomic<bool> answered{false};
    // A read from another thread waits for the UI thread, so RunUntil has to pump the UI thread
    // until the worker is answered; otherwise the worker would never finish and join would block.
    std::thread worker([&] {
        seen = GetControlText(kRemote, kEditContent);
        answered = true;
    });
    EXPECT_TRUE(toolkit.RunUntil([&] { return answered.load(); }, seconds(10)));
    worker.join();
    EXPECT_EQ(seen, "seen from the worker");
}

// Changing the caller's string after the write, or the returned string after the read, must not
// alter the stored caption.
TEST_F(ControlPropertiesTest, TextsAreCopiedInAndOut) {
    std::string caption = "停止";
    SetControlProperty(kStart, kButtonCaption, caption);
    caption[0] = 'X';
    std::string read = GetControlText(kStart, kButtonCaption);
    EXPECT_EQ(read, "停止");
    read[0] = 'Y';
    EXPECT_EQ(GetControlText(kStart, kButtonCaption), "停止");
}

TEST_F(ControlPropertiesTest, EventsReachTheirHandlers) {
    toolkit.Click(kStartButton);
    toolkit.Click(kBrowseRemote);
    toolkit.Click(kBrowseLocal);
    // A click on a control with no handler records nothing, so the list ends with "pick local".
    toolkit.Click(kLabel1); // no handler
    EXPECT_THAT(g_events, testing::ElementsAre("created", "start/stop", "pick remote", "pick local"));
}

// The check is false for kNoControl, an index the window lacks, an unknown window id and any
// control once the window is closed.
TEST_F(ControlPropertiesTest, IsControlCreatedWhileTheWindowLives) {
    EXPECT_FALSE(IsControlCreated(kNoControl));
    EXPECT_TRUE(IsControlCreated(MainWindowControl(kCountLabel)));
    EXPECT_TRUE(IsControlCreated(MainWindowControl(0)));
    EXPECT_FALSE(IsControlCreated(MainWindowControl(12345)));
    EXPECT_FALSE(IsControlCreated(ControlRef{42, kCountLabel}));
    toolkit.Close();
    EXPECT_FALSE(IsControlCreated(MainWindowControl(kCountLabel)));
}

// Each worker write must be readable at once from the worker itself. The screen is updated later
// on the UI thread, and the applied captions must appear in strictly rising order. The bar ends at
// 2000 % 101 = 81.
TEST_F(ControlPropertiesTest, WorkerWritesAreStoredAtOnceAndShownInOrder) {
    constexpr int kWrites = 2000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 1; i <= kWrites; ++i) {
            SetControlProperty(kStatus, kLabelCaption, std::to_string(i));
            SetControlProperty(kFile, kBarPosition, i % 101);
            // Taken effect before the next write: every thread reads it back.
            if (GetControlText(kStatus, kLabelCaption) != std::to_string(i))
                ADD_FAILURE() << "write " << i << " not stored";
        }
        done = true;
    });
    EXPECT_TRUE(toolkit.RunUntil([&] { return done.load(); }, seconds(30)));
    worker.join();
    toolkit.RunPending();

    // Any shown caption is at least 1, so starting from 0 lets the first one pass the rising
    // check.
    int last = 0;
    for (const std::string& entry : toolkit.applied) {
        const std::string prefix = "text " + std::to_string(kStatusLabel) + " ";
        // rfind at position 0 is a prefix test; it keeps only the text updates of the status
        // label.
        if (entry.rfind(prefix, 0) != 0)
            continue;
        const int shown = std::stoi(entry.substr(prefix.size()));
        EXPECT_GT(shown, last) << "an older caption shown after a newer one";
        last = shown;
    }
    EXPECT_EQ(last, kWrites);
    EXPECT_EQ(toolkit.ScreenOf(kStatusLabel).text, std::to_string(kWrites));
    EXPECT_EQ(toolkit.ScreenOf(kFileBar).position, kWrites % 101);
}

// The two texts differ in letter and length, so a read that mixed parts of both would match
// neither. An empty read is allowed, as that is the caption before the worker's first write.
TEST_F(ControlPropertiesTest, ConcurrentReadsSeeWholeTexts) {
    const std::string a(4000, 'a'), b(3000, 'b');
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        for (int i = 0; !stop; ++i)
            SetControlProperty(kStatus, kLabelCaption, i % 2 ? a : b);
    });
    int torn = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string read = GetControlText(kStatus, kLabelCaption);
        torn += !(read.empty() || read == a || read == b);
        // Queued screen updates are drained every 64 reads while the worker keeps writing.
        if (i % 64 == 0)
            toolkit.RunPending();
    }
    stop = true;
    worker.join();
    EXPECT_EQ(torn, 0);
}

// Once the window is closed, writes from a worker thread and from the UI thread are both dropped:
// the screen and the stored caption keep "before". A worker's read must return rather than wait.
TEST_F(ControlPropertiesTest, WritesAfterTheWindowClosedAreDropped) {
    SetControlProperty(kStatus, kLabelCaption, "before");
    toolkit.Close();
    std::thread worker([] {
        for (int i = 0; i < 100; ++i) {
            SetControlProperty(kStatus, kLabelCaption, "after");
            SetControlProperty(kOverall, kBarPosition, GetControlInteger(kOverall, kBarMaximum));
        }
        (void)GetControlText(kRemote, kEditContent); // must not wait for a UI thread that is gone
    });
    worker.join();
    SetControlProperty(kStatus, kLabelCaption, "after, on the UI thread");
    toolkit.RunPending();
    EXPECT_EQ(toolkit.ScreenOf(kStatusLabel).text, "before");
    EXPECT_EQ(GetControlText(kStatus, kLabelCaption), "before");
}

using ControlPropertiesDeathTest = ControlPropertiesTest;

// The threadsafe style runs each death statement in a fresh re-run of the test process, as gtest
// advises when threads may exist. Each bad reference must exit with code 3 and print a message
// naming what was wrong.
TEST_F(ControlPropertiesDeathTest, BadReferencesEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SetControlProperty(ControlRef{42, 1}, kLabelCaption, "x"), testing::ExitedWithCode(3),
                "window 42 is not loaded");
    EXPECT_EXIT(SetControlProperty(MainWindowControl(999), kLabelCaption, "x"), testing::ExitedWithCode(3),
                "has no control 999");
    EXPECT_EXIT(GetControlProperty(kStatus, kBarMaximum), testing::ExitedWithCode(3), "has no property 12");
    EXPECT_EXIT(SetControlProperty(kOverall, kBarPosition, "text"), testing::ExitedWithCode(3),
                "of that type");
}

} // namespace
} // namespace brenvale
