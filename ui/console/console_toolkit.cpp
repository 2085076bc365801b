// The terminal toolkit: the window's controls without a window. Its UI thread runs posted work
// and timers in real time. It draws only what its front end gives it: one live line on stderr
// (redrawn at most about 10 times a second, cut to the terminal's width) and whole lines.
#include "app/console_front_end.h"

#include "controls/toolkit_support.h"
#include "platform/platform.h"
#include "ui/console/columns.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace brenvale {
namespace {

using Clock = std::chrono::steady_clock;
// Minimum gap between two draws of the live line. A change that comes sooner is not drawn at once;
// the loop instead wakes when the gap ends.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// One object serves as both the Toolkit the app drives and the ConsoleSurface its front end writes
// through. Apart from the wake flag, its state is touched from the message loop's thread.
class ConsoleToolkit final : public Toolkit, public ConsoleSurface {
  public:
    // The constructing thread is recorded as the UI thread, so the toolkit must be built on the
    // thread that will call RunMessageLoop. The queue's callback is Wake, so every post can rouse
    // the loop's wait.
    ConsoleToolkit(ConsoleFrontEnd& front_end, bool live_line)
        : front_end_(front_end), live_line_(live_line), ui_thread_(std::this_thread::get_id()),
          posted_([this] { Wake(); }) {
        posted_.Open();
        front_end_.Attach(this);
    }
    // The queue is closed before the front end is detached, so a late post cannot wake a toolkit
    // that is being torn down.
    ~ConsoleToolkit() override {
        posted_.Close();
        front_end_.Attach(nullptr);
    }

    bool IsUiThread() const override { return std::this_thread::get_id() == ui_thread_; }
    void Post(std::function<void()> work) override { posted_.Post(std::move(work)); }
    void PostDelayed(std::function<void()> work, std::chrono::milliseconds delay) override {
        posted_.PostDelayed(std::move(work), delay);
    }

    // The sink is kept for timer ticks and for quitting. Bars are reported with any range and
    // position set before building, otherwise 0..100 at 0, because operator[] creates a default
    // Bar. Timers are skipped, and every other control gets its initial text, or an empty string
    // when it has none.
    void BuildWindow(const WindowDefinition& definition, EventSink& events) override {
        events_ = &events;
        for (const ControlDefinition& control : definition.controls) {
            if (control.kind == ControlKind::kProgressBar) {
                const Bar& bar = bars_[control.number];
                front_end_.ControlBar(control.number, bar.low, bar.high, bar.position);
            } else if (control.kind != ControlKind::kTimer) {
                texts_[control.number] = control.initial_text ? control.initial_text : "";
                front_end_.ControlText(control.number, texts_[control.number]);
            }
        }
    }
    void ShowBuiltWindow() override {}

    // Each pass clears woken_ before running work, so a post made while RunDue runs sets it again
    // and the wait returns at once. The wait ends at the earliest of the next timer, a pending
    // redraw, the next delayed post, or one second.
    void RunMessageLoop() override {
        while (!destroyed_) {
            {
                std::lock_guard lock(wake_mutex_);
                woken_ = false; // a post from now on wakes the wait below
            }
            const std::optional<std::chrono::milliseconds> delayed = posted_.RunDue();
            // A posted job may have called QuitMessageLoop; stopping here keeps timers from firing
            // after WindowDestroyed.
            if (destroyed_)
                break;
            Clock::time_point next = RunDueTimersAndDraw();
            if (delayed)
                next = std::min(next, Clock::now() + *delayed);
            if (destroyed_)
                break;
            std::unique_lock lock(wake_mutex_);
            wake_.wait_until(lock, next, [&] { return woken_; });
        }
    }

    // A second call does nothing. The live line is cleared so later output starts at column 0, the
    // loop is marked to exit, the sink is told, and the queue is closed.
    void QuitMessageLoop() override {
        if (destroyed_)
            return;
        ClearLiveLine();
        destroyed_ = true;
        events_->WindowDestroyed();
        posted_.Close();
    }

    // Marks the live line dirty because the front end's LiveLine may show this text.
    void SetText(std::uint32_t control, const std::string& text) override {
        texts_[control] = text;
        dirty_ = true;
        front_end_.ControlText(control, text);
    }
    // An unknown control reads as an empty string and is added to the map.
    std::string ReadEditText(std::uint32_t control) override { return texts_[control]; }
    void SetBarRange(std::uint32_t control, int low, int high) override {
        Bar& bar = bars_[control];
        bar.low = low;
        bar.high = high;
        dirty_ = true;
        front_end_.ControlBar(control, bar.low, bar.high, bar.position);
    }
    void SetBarPosition(std::uint32_t control, int shown) override {
        Bar& bar = bars_[control];
        bar.position = shown;
        dirty_ = true;
        front_end_.ControlBar(control, bar.low, bar.high, bar.position);
    }
    // The first tick comes one period after the call. Restarting a running timer resets its phase.
    void StartTimer(std::uint32_t control, std::uint32_t period_ms) override {
        timers_[control] =
            Timer{std::chrono::milliseconds(period_ms), Clock::now() + std::chrono::milliseconds(period_ms)};
    }
    void StopTimer(std::uint32_t control) override { timers_.erase(control); }

    void ShowMessage(const std::string& text, const std::string&) override {
        WriteLine(platform::Stream::kErr, text);
    }
    // Always answers no, and BrowseForFolder returns an empty path, so console runs never wait for
    // input.
    bool AskYesNo(const std::string&, const std::string&) override { return false; } // never asks
    std::string BrowseForFolder(const std::string&) override { return {}; }
    void ReportFatalError(const std::string& text) override { WriteLine(platform::Stream::kErr, text); }

    // ---- ConsoleSurface
    void WriteLine(platform::Stream stream, const std::string& text) override {
        // Wiping the live line first keeps this text from landing after its characters;
        // ClearLiveLine sets dirty_, so the line returns at the next redraw.
        ClearLiveLine();
        platform::WriteText(stream, text + "\n");
    }
    void LiveLineChanged() override { dirty_ = true; }

  private:
    struct Bar {
        int low = 0, high = 100, position = 0;
    };
    struct Timer {
        Clock::duration period;
        Clock::time_point next;
    };

    // Any thread, with the posted queue's lock held: only wakes the loop.
    void Wake() {
        std::lock_guard lock(wake_mutex_);
        woken_ = true;
        wake_.notify_all();
    }

    // Fires due timers and returns when the loop should next wake. The scan restarts after each
    // dispatch because the handler may change timers_. A late timer fires once per missed period:
    // with a 100 ms period and 350 ms lateness, next moves -350, -250, -150, -50, +50, which is
    // four ticks.
    Clock::time_point RunDueTimersAndDraw() {
        Clock::time_point now = Clock::now();
        for (bool fired = true; fired && !destroyed_;) {
            fired = false;
            for (auto& [control, timer] : timers_) {
                if (timer.next <= now) {
                    timer.next += timer.period;
                    fired = true;
                    const std::uint32_t source = control;
                    events_->Dispatch(source, EventKind::kTick); // may change timers_: start again
                    break;
                }
            }
        }
        now = Clock::now();
        // When no timer is scheduled, the sleep is capped at one second.
        Clock::time_point next = now + std::chrono::seconds(1);
        for (const auto& [control, timer] : timers_)
            next = std::min(next, timer.next);
        // For example, if the last draw was at 0 ms and a change comes at 30 ms, the loop wakes by
        // 100 ms to draw it.
        if (live_line_ && dirty_ && !destroyed_) {
            if (now - last_draw_ >= kRedrawInterval)
                DrawLiveLine(now);
            else
                next = std::min(next, last_draw_ + kRedrawInterval);
        }
        return next;
    }

    void DrawLiveLine(Clock::time_point now) {
        std::string line = front_end_.LiveLine();
        // The width is the terminal's columns minus one, never below 10; 80 columns gives 79.
        const std::size_t columns =
            static_cast<std::size_t>(std::max(platform::TerminalColumns(platform::Stream::kErr) - 1, 10));
        std::size_t used = 0;
        // The returned count becomes the byte length kept, and used receives the columns it fills,
        // which is later compared with drawn_columns_.
        line.resize(console::CutToColumns(line, columns, used));
        // Spaces over what is left of a longer earlier line; no control sequences needed.
        const std::size_t pad = drawn_columns_ > used ? drawn_columns_ - used : 0;
        platform::WriteText(platform::Stream::kErr, "\r" + line + std::string(pad, ' '));
        drawn_columns_ = used;
        last_draw_ = now;
        dirty_ = false;
    }

    void ClearLiveLine() {
        if (drawn_columns_ == 0)
            return;
        // Blanks the drawn columns and returns the cursor to column 0.
        platform::WriteText(platform::Stream::kErr, "\r" + std::string(drawn_columns_, ' ') + "\r");
        drawn_columns_ = 0;
        dirty_ = true; // drawn again at the next redraw
    }

    ConsoleFrontEnd& front_end_;
    const bool live_line_;
    const std::thread::id ui_thread_;
    std::mutex wake_mutex_;
    std::condition_variable wake_;
    // Guarded by wake_mutex_, since Wake may run on any thread.
    bool woken_ = false;
    PostedWorkQueue posted_;
    bool destroyed_ = false;

    EventSink* events_ = nullptr;
    std::map<std::uint32_t, std::string> texts_;
    std::map<std::uint32_t, Bar> bars_;
    std::map<std::uint32_t, Timer> timers_;
    // Set when the live line may show something new.
    bool dirty_ = false;
    Clock::time_point last_draw_{};
    // Columns the live line now occupies on stderr; zero means there is nothing to clear.
    std::size_t drawn_columns_ = 0;
};

} // namespace

std::unique_ptr<Toolkit> CreateConsoleToolkit(ConsoleFrontEnd& front_end, bool live_line) {
    return std::make_unique<ConsoleToolkit>(front_end, live_line);
}

} // namespace brenvale
