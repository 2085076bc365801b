// Stored values, limits and the way writes reach the screen, for every window and toolkit.
#include "controls/control_properties.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace brenvale {
namespace {

// Declared ahead because Lookup and WindowOf report through it before its definition, which needs
// AnyLiveToolkit and so the registry below.
[[noreturn]] void FatalControlError(const std::string& what);

// Loaded with acquire on every write and stored by SetPropertyWriteObserver; null means no
// observer is called.
std::atomic<PropertyWriteObserver> g_write_observer{nullptr};

// Called by each SetControlProperty overload after the window's Set returns, so the observer runs
// on the writing thread even when the write was dropped or changed nothing on screen.
void ObserveWrite(ControlRef ref, std::uint32_t property, const PropertyValue& value) {
    if (const PropertyWriteObserver observer = g_write_observer.load(std::memory_order_acquire))
        observer(ref, property, value);
}

// One per control of a loaded window, held in LoadedWindow::controls_ in the same order as the
// definition's controls; every field below is read and written under the window's mutex.
struct ControlState {
    const ControlDefinition* definition;
    std::string text;         // label and button caption; edit box: last text written or read
    std::int32_t minimum = 0; // progress bars
    std::int32_t maximum = 100;
    std::int32_t position = 0;
    std::int32_t period = 0; // timers
    // What a flush must apply; set by worker writes.
    bool text_changed = false, range_changed = false, position_changed = false, timer_changed = false;
    bool queued = false; // listed in the window's flush queue
};

// Shortest gap between two worker-driven flushes; for example a flush 10 ms ago makes the next one
// wait the remaining 5 ms.
constexpr auto kFlushInterval = std::chrono::milliseconds(15);

// The properties each kind of control has, and the index of their type in PropertyValue.
struct PropertyOfKind {
    ControlKind kind;
    std::uint32_t property;
    std::size_t value_type; // 0: integer, 1: text
};
// Looked up by kind and property together, as the same number means different things: 8 is a
// label's caption, an edit box's content and a timer's period.
constexpr PropertyOfKind kPropertiesOfKinds[] = {
    {ControlKind::kLabel, kLabelCaption, 1},      {ControlKind::kEditBox, kEditContent, 1},
    {ControlKind::kButton, kButtonCaption, 1},    {ControlKind::kTimer, kTimerPeriod, 0},
    {ControlKind::kProgressBar, kBarMinimum, 0},  {ControlKind::kProgressBar, kBarMaximum, 0},
    {ControlKind::kProgressBar, kBarPosition, 0},
};

// For example, -5 is stored as 0 and 40000 as 32767.
std::int32_t LimitToBar(std::int32_t value) { return std::clamp(value, 0, kBarLimit); }

// Clamps the position into the stored range, so with minimum 10 and maximum 50 a position of 5
// shows as 10 and 80 as 50. With minimum 60 and maximum 20, position 30 becomes max(30, 60) = 60,
// then min(60, 20) = 20.
int ShownPosition(const ControlState& bar) {
    int shown = std::max(bar.position, bar.minimum);
    return std::min(shown, bar.maximum);
}

// What one apply puts on screen, copied out of the stored state so it runs without the lock.
struct Update {
    std::uint32_t control;
    ControlKind kind;
    std::optional<std::string> text;
    std::optional<std::pair<int, int>> range;
    std::optional<int> shown_position;
    std::optional<std::int32_t> timer_period; // 0 stops
};

// Owned by shared_ptr through the registry and by posted work, which holds shared_from_this, so a
// flush or an edit box read can still run after the registry drops the window.
class LoadedWindow final : public EventSink, public std::enable_shared_from_this<LoadedWindow> {
  public:
    // Copies the definition, so the ControlState pointers into definition_.controls stay valid for
    // the window's whole life.
    LoadedWindow(const WindowDefinition& definition, Toolkit& toolkit)
        : definition_(definition), toolkit_(&toolkit) {
        // The definition's texts are UTF-8 literals, as every text inside the program is.
        if (definition_.title == nullptr)
            definition_.title = "";
        for (ControlDefinition& control : definition_.controls)
            if (control.initial_text == nullptr)
                control.initial_text = "";
        // Reserved to the final size so no push_back reallocates; the queue holds raw pointers
        // into this vector.
        controls_.reserve(definition_.controls.size());
        for (const ControlDefinition& control : definition_.controls) {
            // Progress bars and timers start from ControlState's defaults (range 0 to 100,
            // position 0, period 0) rather than from initial_text.
            ControlState state{&control, {}};
            if (control.kind != ControlKind::kProgressBar && control.kind != ControlKind::kTimer)
                state.text = control.initial_text;
            controls_.push_back(std::move(state));
        }
    }

    const WindowDefinition& definition() const { return definition_; }

    // Not under the mutex: handlers run by the created event may write properties, and Set takes
    // that mutex.
    void Create() {
        toolkit_->BuildWindow(definition_, *this);
        // Source 0 stands for the window itself, as in ControlRef.
        Dispatch(0, EventKind::kCreated);
        toolkit_->ShowBuiltWindow();
    }

    bool HasControl(std::uint32_t control) const { return control == 0 || Find(control) != nullptr; }

    // Null once WindowDestroyed has run; AnyLiveToolkit and IsControlCreated use it to skip ended
    // windows.
    Toolkit* LiveToolkit() {
        std::lock_guard lock(mutex_);
        return toolkit_;
    }

    // Posted under the lock, so that the window's end cannot come in between.
    bool Post(std::function<void()>& work) {
        std::lock_guard lock(mutex_);
        if (toolkit_ == nullptr)
            return false;
        toolkit_->Post(std::move(work));
        return true;
    }

    void Set(std::uint32_t control, std::uint32_t property, const PropertyValue& value) {
        // Done before locking: a bad reference ends in FatalControlError, whose AnyLiveToolkit
        // takes this same mutex through LiveToolkit.
        ControlState& state = Lookup(control, property, value.index());
        std::unique_lock lock(mutex_);
        if (toolkit_ == nullptr)
            return; // destroyed: dropped
        if (!Store(state, property, value))
            return;
        // A UI-thread write takes every pending flag, a worker's earlier ones included, so a flush
        // that follows finds nothing older to apply and cannot overwrite it.
        if (toolkit_->IsUiThread()) {
            Toolkit& toolkit = *toolkit_;
            const Update update = TakeUpdate(state);
            lock.unlock();
            Apply(toolkit, update);
            return;
        }
        // A control already queued keeps its place; its later writes only refresh the stored
        // values, which the flush reads then.
        if (!state.queued) {
            state.queued = true;
            queue_.push_back(&state);
        }
        if (!flush_posted_) {
            flush_posted_ = true;
            // At most one flush per frame: a worker writing on every progress call must not wake
            // the UI thread each time. Posted under the lock, so the toolkit cannot go in between.
            const auto wait = last_flush_ + kFlushInterval - std::chrono::steady_clock::now();
            // The lambda keeps the window alive until the UI thread runs it. Before the first
            // flush last_flush_ is the clock's epoch, so the wait is negative and the work is
            // posted at once.
            auto flush = [self = shared_from_this()] { self->Flush(); };
            // ceil rounds a 4.2 ms wait up to 5 ms, never below the interval.
            if (wait <= std::chrono::steady_clock::duration::zero())
                toolkit_->Post(std::move(flush));
            else
                toolkit_->PostDelayed(std::move(flush), std::chrono::ceil<std::chrono::milliseconds>(wait));
        }
    }

    PropertyValue Get(std::uint32_t control, std::uint32_t property) {
        ControlState& state = Lookup(control, property, std::nullopt);
        // Read before the lock is taken, as ReadEditBox takes the mutex itself.
        if (state.definition->kind == ControlKind::kEditBox)
            return ReadEditBox(state);
        std::lock_guard lock(mutex_);
        switch (state.definition->kind) {
        case ControlKind::kProgressBar:
            // Returns the stored, limited values, not the position clamped for display.
            return property == kBarMinimum   ? state.minimum
                   : property == kBarMaximum ? state.maximum
                                             : state.position;
        case ControlKind::kTimer:
            return state.period;
        default:
            return state.text;
        }
    }

    // Every binding that matches runs, in definition order, with no lock held, so handlers may
    // read and write properties.
    void Dispatch(std::uint32_t source, EventKind event) override {
        for (const EventBinding& binding : definition_.events)
            if (binding.source == source && binding.event == event && binding.handler != nullptr)
                binding.handler();
    }

    // Called by the toolkit on its destruction; from then on Set drops writes and Get returns
    // stored values.
    void WindowDestroyed() override {
        std::lock_guard lock(mutex_);
        toolkit_ = nullptr;
        // Unqueued here so the ControlStates do not stay marked; a flush already posted then finds
        // the toolkit null and applies nothing.
        for (ControlState* state : queue_)
            state->queued = false;
        queue_.clear();
        // Wakes ReadEditBox waiters, whose predicate now sees the toolkit gone.
        destroyed_.notify_all();
    }

  private:
    const ControlDefinition* Find(std::uint32_t control) const { return definition_.FindControl(control); }

    // The control's state, after checking that the property exists for its kind and, for a
    // write, that the value has the property's type.
    ControlState& Lookup(std::uint32_t control, std::uint32_t property,
                         std::optional<std::size_t> value_type) {
        const ControlDefinition* definition = Find(control);
        if (definition == nullptr)
            FatalControlError("window " + std::to_string(definition_.number) + " has no control " +
                              std::to_string(control));
        // For example, writing an integer to an edit box gives type 1 against value_type 0 and
        // ends the process with "of that type"; a property the kind lacks leaves type empty.
        std::optional<std::size_t> type; // the property's value type, if the kind has it
        for (const PropertyOfKind& known : kPropertiesOfKinds)
            if (known.kind == definition->kind && known.property == property)
                type = known.value_type;
        if (!type || (value_type && *value_type != *type))
            FatalControlError(std::string("control ") + definition->name + " has no property " +
                              std::to_string(property) + (type ? " of that type" : ""));
        // controls_ mirrors definition_.controls element by element, so the definition's offset in
        // that array is also the state's index.
        return controls_[static_cast<std::size_t>(definition - definition_.controls.data())];
    }

    // Stores a written value with the kind's limits. False when nothing changes on screen.
    static bool Store(ControlState& state, std::uint32_t property, const PropertyValue& value) {
        switch (state.definition->kind) {
        case ControlKind::kProgressBar: {
            // Progress-bar writes always report a change, even when the value is the same.
            const std::int32_t limited = LimitToBar(std::get<std::int32_t>(value));
            if (property == kBarPosition) {
                state.position = limited;
                state.position_changed = true;
            } else {
                (property == kBarMinimum ? state.minimum : state.maximum) = limited;
                state.range_changed = true;
            }
            return true;
        }
        case ControlKind::kTimer: {
            // Negative periods are stored as 0, which stops the timer.
            const std::int32_t period = std::max(std::get<std::int32_t>(value), 0);
            if (period == state.period)
                return false; // the same period keeps the timer's rhythm
            state.period = period;
            state.timer_changed = true;
            return true;
        }
        default:
            // Labels, buttons and edit boxes: a written edit box text is both stored and shown.
            state.text = std::get<std::string>(value);
            state.text_changed = true;
            return true;
        }
    }

    // Copies what must go on screen and clears the change flags. A range change places the
    // position again, as the shown position depends on the range.
    static Update TakeUpdate(ControlState& state) {
        // Control number and kind are always set; each optional is filled only when its flag is
        // set.
        Update update{state.definition->number, state.definition->kind, {}, {}, {}, {}};
        const bool is_bar = state.definition->kind == ControlKind::kProgressBar;
        if (state.text_changed)
            update.text = state.text;
        // The range goes out ordered low to high, whatever the order of the stored minimum and
        // maximum.
        if (state.range_changed)
            update.range =
                std::pair(std::min(state.minimum, state.maximum), std::max(state.minimum, state.maximum));
        if (is_bar && (state.position_changed || state.range_changed))
            update.shown_position = ShownPosition(state);
        if (state.timer_changed)
            update.timer_period = state.period;
        // Cleared here, under the lock held by the callers, so a write that arrives later sets
        // them again for the next apply.
        state.text_changed = state.range_changed = state.position_changed = state.timer_changed = false;
        return update;
    }

    // Runs with no lock held, on the UI thread; text first, then range before position, so the
    // position lands within the new range.
    static void Apply(Toolkit& toolkit, const Update& update) {
        if (update.text)
            toolkit.SetText(update.control, *update.text);
        if (update.range)
            toolkit.SetBarRange(update.control, update.range->first, update.range->second);
        if (update.shown_position)
            toolkit.SetBarPosition(update.control, *update.shown_position);
        if (update.timer_period) {
            // Always stopped first, so a changed period restarts the count from now.
            toolkit.StopTimer(update.control);
            if (*update.timer_period > 0)
                toolkit.StartTimer(update.control, static_cast<std::uint32_t>(*update.timer_period));
        }
    }

    // [UI] Applies the newest stored values of everything worker writes changed since the last flush.
    void Flush() {
        std::vector<Update> updates;
        Toolkit* toolkit;
        {
            std::lock_guard lock(mutex_);
            // Cleared before the updates are applied, so a worker write made during Apply posts a
            // new flush instead of being lost.
            flush_posted_ = false;
            last_flush_ = std::chrono::steady_clock::now();
            toolkit = toolkit_;
            if (toolkit == nullptr)
                return;
            updates.reserve(queue_.size());
            // Controls come out in the order they were first written since the last flush, each
            // with its newest values.
            for (ControlState* state : queue_) {
                state->queued = false;
                updates.push_back(TakeUpdate(*state));
            }
            queue_.clear();
        }
        for (const Update& update : updates)
            Apply(*toolkit, update);
    }

    // The text an edit box shows now, fetched on the UI thread. Another thread waits for the UI
    // thread, but never past the window's end.
    std::string ReadEditBox(ControlState& state) {
        std::unique_lock lock(mutex_);
        // After the window's end, returns the last text written or read.
        if (toolkit_ == nullptr)
            return state.text;
        // On the UI thread the read is direct; the lock is released around the toolkit call and
        // retaken to store the result.
        if (toolkit_->IsUiThread()) {
            Toolkit& toolkit = *toolkit_;
            lock.unlock();
            std::string text = toolkit.ReadEditText(state.definition->number);
            lock.lock();
            state.text = text;
            return text;
        }
        // Shared so the posted work can still set it after this call has returned.
        auto answer = std::make_shared<std::optional<std::string>>();
        // The captured state reference stays valid because self keeps the window, and so
        // controls_, alive.
        toolkit_->Post([self = shared_from_this(), &state, answer] {
            std::unique_lock inner(self->mutex_);
            Toolkit* toolkit = self->toolkit_;
            if (toolkit == nullptr)
                return;
            inner.unlock();
            std::string text = toolkit->ReadEditText(state.definition->number);
            inner.lock();
            state.text = text;
            *answer = std::move(text);
            self->destroyed_.notify_all();
        });
        // Ends on the answer, or on WindowDestroyed when the posted work will never run.
        destroyed_.wait(lock, [&] { return answer->has_value() || toolkit_ == nullptr; });
        // Without an answer, the last stored text is returned.
        return answer->has_value() ? **answer : state.text;
    }

    WindowDefinition definition_;
    std::mutex mutex_;
    Toolkit* toolkit_; // null once the window is destroyed
    // Indexed like definition_.controls; see Lookup.
    std::vector<ControlState> controls_;
    std::vector<ControlState*> queue_; // controls with changes a flush must apply, first written first
    // True from a flush being posted until it starts, so several worker writes share one flush.
    bool flush_posted_ = false;
    std::chrono::steady_clock::time_point last_flush_{};
    std::condition_variable destroyed_; // also signals an edit box read answered
};

// Every loaded window, in loading order; loading a number again replaces its entry.
struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<LoadedWindow>> windows;
};

// A function-local static, built at first use by any thread.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Linear search by window number; null when none is loaded.
std::shared_ptr<LoadedWindow> FindLoadedWindow(std::uint32_t number) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (const auto& window : registry.windows)
        if (window->definition().number == number)
            return window;
    return nullptr;
}

Toolkit* AnyLiveToolkit() {
    Registry& registry = TheRegistry();
    std::vector<std::shared_ptr<LoadedWindow>> windows;
    {
        std::lock_guard lock(registry.mutex);
        windows = registry.windows;
    }
    // Newest window first; windows whose toolkit has gone are skipped.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (Toolkit* toolkit = (*it)->LiveToolkit())
            return toolkit;
    return nullptr;
}

// Reports through a live toolkit if there is one, then on stderr, then ends the process with code
// 3 through _Exit, which runs no destructors or exit handlers.
[[noreturn]] void FatalControlError(const std::string& what) {
    const std::string text = "Brenvale: internal error: " + what;
    if (Toolkit* toolkit = AnyLiveToolkit())
        toolkit->ReportFatalError(text);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

std::shared_ptr<LoadedWindow> WindowOf(ControlRef ref) {
    // Window 0 names no window and is treated as not loaded, without a search.
    std::shared_ptr<LoadedWindow> window = ref.window == 0 ? nullptr : FindLoadedWindow(ref.window);
    if (window == nullptr)
        FatalControlError("window " + std::to_string(ref.window) + " is not loaded");
    return window;
}

} // namespace

void SetControlProperty(ControlRef ref, std::uint32_t property, std::int32_t value) {
    const PropertyValue written(value);
    WindowOf(ref)->Set(ref.control, property, written);
    // Runs even when Set dropped the write or the value changed nothing on screen.
    ObserveWrite(ref, property, written);
}

void SetControlProperty(ControlRef ref, std::uint32_t property, const std::string& text) {
    const PropertyValue written(text);
    WindowOf(ref)->Set(ref.control, property, written);
    ObserveWrite(ref, property, written);
}

// Null becomes the empty text.
void SetControlProperty(ControlRef ref, std::uint32_t property, const char* text) {
    SetControlProperty(ref, property, std::string(text ? text : ""));
}

PropertyValue GetControlProperty(ControlRef ref, std::uint32_t property) {
    return WindowOf(ref)->Get(ref.control, property);
}

// The empty reference is rejected before the registry lock is taken.
bool IsControlCreated(ControlRef ref) {
    if (ref.window == 0)
        return false;
    const std::shared_ptr<LoadedWindow> window = FindLoadedWindow(ref.window);
    return window != nullptr && window->HasControl(ref.control) && window->LiveToolkit() != nullptr;
}

std::string GetControlText(ControlRef ref, std::uint32_t property) {
    PropertyValue value = GetControlProperty(ref, property);
    if (auto* text = std::get_if<std::string>(&value))
        return std::move(*text);
    // Get returns each property's own type, so with a known property this is not reached.
    FatalControlError("property " + std::to_string(property) + " is not a text");
}

std::int32_t GetControlInteger(ControlRef ref, std::uint32_t property) {
    const PropertyValue value = GetControlProperty(ref, property);
    if (const auto* number = std::get_if<std::int32_t>(&value))
        return *number;
    FatalControlError("property " + std::to_string(property) + " is not an integer");
}

// The window is built before the registry lock and created after it, so its created handlers can
// use the property functions, which take that lock.
void LoadWindow(const WindowDefinition& definition, Toolkit& toolkit) {
    auto window = std::make_shared<LoadedWindow>(definition, toolkit);
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        // The replaced window is only dropped from the registry; posted work holding it keeps it
        // alive until that work ends.
        std::erase_if(registry.windows,
                      [&](const auto& old) { return old->definition().number == definition.number; });
        registry.windows.push_back(window);
    }
    window->Create();
}

// Stored by value; Set it before other threads write, as the header asks.
void SetPropertyWriteObserver(PropertyWriteObserver observer) { g_write_observer.store(observer); }

// Does nothing when no window is live.
void ShowMessageBox(const std::string& text, const std::string& title) {
    if (Toolkit* toolkit = AnyLiveToolkit())
        toolkit->ShowMessage(text, title);
}

bool AskYesNoQuestion(const std::string& text, const std::string& title) {
    Toolkit* toolkit = AnyLiveToolkit();
    return toolkit != nullptr && toolkit->AskYesNo(text, title);
}

std::string ShowFolderBrowser(const std::string& prompt) {
    Toolkit* toolkit = AnyLiveToolkit();
    return toolkit ? toolkit->BrowseForFolder(prompt) : std::string();
}

bool OpenInSystemViewer(const std::string& path) {
    Toolkit* toolkit = AnyLiveToolkit();
    return toolkit != nullptr && toolkit->OpenFile(path);
}

// Uses a copy of the registry so no window's lock is taken under the registry's lock.
bool PostToUiThread(std::function<void()> work) {
    Registry& registry = TheRegistry();
    std::vector<std::shared_ptr<LoadedWindow>> windows;
    {
        std::lock_guard lock(registry.mutex);
        windows = registry.windows;
    }
    // Newest first; work is passed by reference, so a window that refuses leaves it unmoved for
    // the next.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->Post(work))
            return true;
    return false;
}

} // namespace brenvale
