// The headless toolkit: a posted-work queue, a virtual clock for timers, and a model of the screen.
#include "controls/headless_toolkit.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace brenvale {

// The constructing thread becomes the UI thread. The queue wakes waits through Wake and is opened
// here, then closed by Destroy.
HeadlessToolkit::HeadlessToolkit() : ui_thread_(std::this_thread::get_id()), posted_([this] { Wake(); }) {
    posted_.Open();
}

// Destroys a built window that is still open, so its sink hears WindowDestroyed before the toolkit
// goes.
HeadlessToolkit::~HeadlessToolkit() {
    if (definition_ != nullptr && !destroyed_)
        Destroy();
    posted_.Close();
}

bool HeadlessToolkit::IsUiThread() const { return std::this_thread::get_id() == ui_thread_; }

void HeadlessToolkit::Post(std::function<void()> work) { posted_.Post(std::move(work)); }

// Any thread, with the posted queue's lock held: only wakes a wait.
void HeadlessToolkit::Wake() {
    // The flag is set under the mutex, so a wait that begins after the post still sees it and
    // returns.
    std::lock_guard lock(wake_mutex_);
    woken_ = true;
    woken_changed_.notify_all();
}

void HeadlessToolkit::RunPosted() {
    {
        // Cleared before running, so work posted while RunDue runs leaves it set and the next wait
        // returns at once.
        std::lock_guard lock(wake_mutex_);
        woken_ = false;
    }
    posted_.RunDue(); // nothing waits for its time here: PostDelayed posts at once
}

void HeadlessToolkit::WaitForPost(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(wake_mutex_);
    // The predicate also covers spurious wakeups.
    woken_changed_.wait_until(lock, until, [&] { return woken_; });
}

void HeadlessToolkit::BuildWindow(const WindowDefinition& definition, EventSink& events) {
    definition_ = &definition;
    events_ = &events;
    for (const ControlDefinition& control : definition.controls) {
        // Progress bars start with a shown range of 0 to 100, matching ControlState's defaults;
        // timers get no text.
        Shown& shown = screen_[control.number];
        if (control.kind == ControlKind::kProgressBar)
            shown.high = 100;
        else if (control.kind != ControlKind::kTimer)
            shown.text = control.initial_text;
    }
}

void HeadlessToolkit::ShowBuiltWindow() { shown_ = true; }

void HeadlessToolkit::RunPending() { RunPosted(); }

bool HeadlessToolkit::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // done() may turn true on another thread without any posted work, so it is asked again at
    // least every millisecond.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        RunPosted();
        if (done())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        // Waits at most 1 ms, or less when the deadline is nearer.
        WaitForPost(std::min(deadline, now + std::chrono::milliseconds(1)));
    }
}

void HeadlessToolkit::RunMessageLoop() {
    auto real_start = std::chrono::steady_clock::now();
    const std::int64_t virtual_start = now_;
    while (!destroyed_) {
        RunPosted(); // stops early once a piece of work destroys the window: the queue is then closed
        if (destroyed_)
            break;
        std::int64_t next_due = -1;
        for (const auto& [control, shown] : screen_)
            if (shown.timer_running && (next_due < 0 || shown.next_tick < next_due))
                next_due = shown.next_tick;
        // Virtual time is tied to real time from the loop's start: with virtual_start 0 and a tick
        // due at 250, the wait ends 250 ms after the start. A post that ends the wait earlier
        // leaves time unmoved.
        const auto wake = next_due < 0 ? std::chrono::steady_clock::time_point::max()
                                       : real_start + std::chrono::milliseconds(next_due - virtual_start);
        WaitForPost(wake);
        if (next_due >= 0 && std::chrono::steady_clock::now() >= wake)
            AdvanceTime(next_due - now_);
    }
}

void HeadlessToolkit::QuitMessageLoop() { Destroy(); }

void HeadlessToolkit::Destroy() {
    // Repeated calls, such as Close followed by the destructor, do nothing.
    if (destroyed_)
        return;
    for (auto& [control, shown] : screen_)
        shown.timer_running = false;
    destroyed_ = true;
    shown_ = false;
    // The sink drops its toolkit pointer before the queue is closed; posted work left unrun is
    // dropped.
    if (events_ != nullptr)
        events_->WindowDestroyed();
    posted_.Close();
}

void HeadlessToolkit::Record(std::string entry) {
    if (record_applied)
        applied.push_back(std::move(entry));
}

void HeadlessToolkit::SetText(std::uint32_t control, const std::string& text) {
    // at() throws std::out_of_range for a control the built window lacks; the other screen methods
    // do the same.
    screen_.at(control).text = text;
    Record("text " + std::to_string(control) + " " + text);
}

std::string HeadlessToolkit::ReadEditText(std::uint32_t control) { return screen_.at(control).text; }

void HeadlessToolkit::SetBarRange(std::uint32_t control, int low, int high) {
    Shown& shown = screen_.at(control);
    shown.low = low;
    shown.high = high;
    Record("range " + std::to_string(control) + " " + std::to_string(low) + " " + std::to_string(high));
}

void HeadlessToolkit::SetBarPosition(std::uint32_t control, int position) {
    screen_.at(control).position = position;
    Record("position " + std::to_string(control) + " " + std::to_string(position));
}

void HeadlessToolkit::StartTimer(std::uint32_t control, std::uint32_t period_ms) {
    Shown& shown = screen_.at(control);
    shown.timer_running = true;
    shown.period = period_ms;
    // For example, a start at virtual time 100 with period 30 ticks first at 130.
    shown.next_tick = now_ + period_ms;
    Record("start " + std::to_string(control) + " " + std::to_string(period_ms));
}

void HeadlessToolkit::StopTimer(std::uint32_t control) {
    screen_.at(control).timer_running = false;
    Record("stop " + std::to_string(control));
}

void HeadlessToolkit::WhileBoxOpen() {
    // Counted before the callback, so a box opened from inside while_box_open makes
    // most_boxes_open at least 2.
    most_boxes_open = std::max(most_boxes_open, ++boxes_open);
    if (while_box_open)
        while_box_open();
    --boxes_open;
}

void HeadlessToolkit::ShowMessage(const std::string& text, const std::string& title) {
    messages.emplace_back(text, title);
    WhileBoxOpen();
}

bool HeadlessToolkit::AskYesNo(const std::string& text, const std::string& title) {
    questions.emplace_back(text, title);
    WhileBoxOpen();
    if (yes_no_answers.empty())
        return false;
    const bool answer = yes_no_answers.front();
    yes_no_answers.pop_front();
    return answer;
}

std::string HeadlessToolkit::BrowseForFolder(const std::string& prompt) {
    folder_prompts.push_back(prompt);
    if (folder_answers.empty())
        return {};
    std::string answer = std::move(folder_answers.front());
    folder_answers.pop_front();
    return answer;
}

bool HeadlessToolkit::OpenFile(const std::string& path) {
    opened_files.push_back(path);
    return opening_succeeds;
}

void HeadlessToolkit::ReportFatalError(const std::string& text) {
    fatal_errors.push_back(text);
    std::fprintf(stderr, "%s\n", text.c_str());
}

void HeadlessToolkit::AdvanceTime(std::int64_t milliseconds) {
    const std::int64_t target = now_ + milliseconds;
    for (;;) {
        std::uint32_t due_timer = 0;
        // Starting one past target lets a tick due exactly at target fire. The strict < makes the
        // lowest control number win a tie, as the map is ordered.
        std::int64_t due = target + 1;
        for (const auto& [control, shown] : screen_)
            if (shown.timer_running && shown.next_tick < due) {
                due = shown.next_tick;
                due_timer = control;
            }
        if (due > target)
            break;
        now_ = due;
        Shown& shown = screen_.at(due_timer);
        // With A (period 30) and B (period 50) both started at 0, AdvanceTime(100) fires A at 30,
        // B at 50, A at 60, A at 90 and B at 100.
        shown.next_tick += shown.period;
        ticks.emplace_back(due_timer, now_);
        events_->Dispatch(due_timer, EventKind::kTick);
    }
    now_ = std::max(now_, target); // a tick may have moved time on itself, under a box it opened
}

void HeadlessToolkit::Click(std::uint32_t button) {
    if (!destroyed_)
        events_->Dispatch(button, EventKind::kClicked);
}

void HeadlessToolkit::TypeText(std::uint32_t edit_box, const std::string& text) {
    // Not logged and no property write; the edit box's next read through ReadEditText sees this
    // text.
    screen_.at(edit_box).text = text;
}

void HeadlessToolkit::Close() { Destroy(); }

const HeadlessToolkit::Shown& HeadlessToolkit::ScreenOf(std::uint32_t control) const {
    return screen_.at(control);
}

} // namespace brenvale
