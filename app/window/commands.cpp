// The start/stop command and the completion watcher.
#include "app/window/commands.h"

#include "app/report/end_texts.h"
#include "app/report/refusal_texts.h"
#include "app/report/sync_report.h"
#include "app/window/deletion_question.h"
#include "app/window/sync_job.h"
#include "controls/control_properties.h"
#include "platform/text.h"
#include "settings/folder_pickers.h"
#include "settings/run_choices.h"
#include "settings/settings.h"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace brenvale {
namespace {

using namespace main_window;

constexpr std::int32_t kWatchPeriodMs = 1000;

const std::string& StartCaption() { return platform::Literal<"开始对比">(); }
const std::string& StopCaption() { return platform::Literal<"停止对比">(); }
const std::string& FullPercent() { return platform::Literal<"100%">(); }

// The refusal of a "限速" that is no rate.
std::string BadRateSettingText(const std::string& value) {
    return platform::Literal<"限速的值无法使用：">() + value +
           platform::Literal<"（应为每秒字节数，例如 500k、10M、1.5M；0 为不限速），未做任何更改!">();
}

// Opens a box of the watcher's, marked open meanwhile: the watcher goes on ticking under it.
template <typename Show> auto InBox(WindowRuns& runs, Show show) {
    runs.box_open = true;
    struct Closed {
        WindowRuns& runs;
        ~Closed() { runs.box_open = false; }
    } closed{runs};
    return show();
}

// Starts a run with the boxes' paths, as a press of 开始对比 does; both boxes are filled. A "限速"
// that is no rate is told in a box instead, and nothing starts.
void StartRun(WindowRuns& runs) {
    const std::optional<std::int64_t> rate = ReadRateSetting();
    if (!rate) {
        runs.repeat.PutOff(); // a run that was due tries again an interval on, not at every tick
        if (!runs.box_open)
            InBox(runs,
                  [] { ShowMessageBox(BadRateSettingText(ReadSetting(RateKey())), MessageBoxTitle()); });
        return;
    }
    const ControlRef button = MainWindowControl(kStartButton);
    const std::string remote = GetControlText(MainWindowControl(kRemoteBox), kEditContent);
    const std::string local = GetControlText(MainWindowControl(kLocalBox), kEditContent);
    SetControlProperty(MainWindowControl(kWatchTimer), kTimerPeriod, kWatchPeriodMs);
    SetControlProperty(button, kButtonCaption, StopCaption());
    runs.repeat.SetInterval(ReadRepeatMinutes());
    runs.repeat.RunStarted();
    runs.end_seen = false;
    // Every check that may wait on a disk or a share is the run's, on its thread; the questions it
    // may ask hold no state.
    static WindowDeletionQuestion large_deletion_question;
    static WindowPermanentDeletionQuestion no_trash_question;
    const std::chrono::system_clock::time_point now = runs.repeat.Now();
    const std::string today = LocalTimeText(now, "%Y-%m-%d");
    RunRequest request{remote, local,
                       RunOptions{.deletion = ReadDeletionSetting(),
                                  .exclusions = WindowExclusionSetting(),
                                  .compare_times = ReadCompareTimes(),
                                  .confirm_deletions = &large_deletion_question,
                                  .confirm_permanent_deletion = &no_trash_question,
                                  .started = now,
                                  .remove_expired_backups = std::exchange(runs.expiry_day, today) != today,
                                  .bandwidth_limit = *rate}};
    // Every run that begins is logged; the log lives as long as the run and until the next start.
    runs.latest_log = std::make_shared<RunLog>(RunLogFolder(), request, now);
    request.Options.changes = runs.latest_log.get();
    StartSyncJob(remote, local, MainWindowControl(kOverallBar), MainWindowControl(kFileBar),
                 MainWindowControl(kCountLabel), MainWindowControl(kFilePercentLabel),
                 MainWindowControl(kStatusLabel), MainWindowControl(kFileNameLabel), request.Options,
                 runs.latest_log);
}

// A run that starts without a press: only from the idle window with both boxes filled.
void StartByItself(WindowRuns& runs) {
    if (GetControlText(MainWindowControl(kStartButton), kButtonCaption) != StartCaption())
        return;
    if (GetControlText(MainWindowControl(kRemoteBox), kEditContent).empty() ||
        GetControlText(MainWindowControl(kLocalBox), kEditContent).empty()) {
        runs.repeat.PutOff();
        return;
    }
    StartRun(runs);
}

// Once per run, at its end: the next run's time after the end text, when the window repeats.
void TellTheNextRun(WindowRuns& runs, const RunResult& ended) {
    if (ended.began)
        runs.last_end_text = EndText(ended);
    const std::optional<RepeatSchedule::TimePoint> next = runs.repeat.RunEnded();
    if (!next)
        return;
    // A run refused before it began showed nothing: the label keeps the end text it showed before.
    const std::string& end = runs.last_end_text;
    SetControlProperty(MainWindowControl(kStatusLabel), kLabelCaption,
                       (end.empty() ? "" : end + " ") + NextRunText(*next));
}

// The idle look after a run's end, and the box that tells a refusal or failures, once.
void ShowTheEnd(WindowRuns& runs, const RunResult& ended) {
    SetControlProperty(MainWindowControl(kStartButton), kButtonCaption, StartCaption());
    if (!ended.began) {
        // Nothing of the run was shown: the labels and bars keep what they showed before the press.
        // Taken before the box opens, so that it opens once: the watcher goes on ticking meanwhile.
        if (ended.end == RunEnd::kRefused && !runs.box_open && std::exchange(runs.latest_log, nullptr))
            InBox(runs, [&] { ShowMessageBox(RefusalText(ended.refusal), MessageBoxTitle()); });
        return;
    }
    SetControlProperty(MainWindowControl(kFileNameLabel), kLabelCaption, "");
    if (ended.end == RunEnd::kClean) {
        // Only a clean run shows 100%; any other end leaves its numbers for the user to read.
        SetControlProperty(MainWindowControl(kCountLabel), kLabelCaption, FullPercent());
        SetControlProperty(MainWindowControl(kFilePercentLabel), kLabelCaption, FullPercent());
    }
    SetControlProperty(MainWindowControl(kOverallBar), kBarPosition, 0);
    SetControlProperty(MainWindowControl(kFileBar), kBarPosition, 0);
    if (ended.end != RunEnd::kFailures || !runs.latest_log || runs.box_open)
        return;
    // Taken before the box opens, so that it opens once: the watcher goes on ticking while it is shown.
    const std::shared_ptr<RunLog> log = std::exchange(runs.latest_log, nullptr);
    const std::string text = FailureBoxText(ended, *log);
    if (log->path().empty()) {
        InBox(runs, [&] { ShowMessageBox(text, MessageBoxTitle()); });
    } else if (InBox(runs, [&] { return AskYesNoQuestion(text, MessageBoxTitle()); }) &&
               !OpenInSystemViewer(log->path())) {
        InBox(runs, [&] {
            ShowMessageBox(platform::Literal<"无法打开日志：">() + log->path(), MessageBoxTitle());
        });
    }
}

} // namespace

void RequestStop() { StopFlag.store(1); }

void OnWindowCreated(const std::shared_ptr<WindowRuns>& runs) {
    LoadSettings(MainWindowControl(kRemoteBox), MainWindowControl(kLocalBox));
    runs->repeat.SetInterval(ReadRepeatMinutes());
    // Once the window is shown: a question the run asks has a window to stand in front of.
    if (runs->repeat.on())
        PostToUiThread([runs] { StartByItself(*runs); });
}

void OnStartStopClicked(WindowRuns& runs) {
    const ControlRef remote_box = MainWindowControl(kRemoteBox), local_box = MainWindowControl(kLocalBox);
    const ControlRef button = MainWindowControl(kStartButton);
    if (GetControlText(remote_box, kEditContent).empty()) {
        ShowMessageBox(EmptyRemoteText(), MessageBoxTitle());
        return;
    }
    if (GetControlText(local_box, kEditContent).empty()) {
        ShowMessageBox(EmptyLocalText(), MessageBoxTitle());
        return;
    }
    if (GetControlText(button, kButtonCaption) != StartCaption()) {
        SetControlProperty(button, kButtonCaption, StartCaption());
        RequestStop();
        runs.repeat.Pause();
        return;
    }
    StartRun(runs);
}

void OnWatcherTick(WindowRuns& runs) {
    const std::optional<RunResult> ended = SyncJobEnded();
    if (!ended)
        return;
    if (!std::exchange(runs.end_seen, true))
        TellTheNextRun(runs, *ended);
    ShowTheEnd(runs, *ended);
    // After a box closes, a run that came due meanwhile may already have started under it.
    if (runs.repeat.Due())
        StartByItself(runs);
}

MainWindowHandlers WindowHandlers(std::shared_ptr<WindowRuns> runs) {
    return {
        [runs] { OnWindowCreated(runs); },
        [runs] { OnStartStopClicked(*runs); },
        [] { PickRemoteDirectory(MainWindowControl(kRemoteBox)); },
        [] { PickLocalDirectory(MainWindowControl(kLocalBox)); },
        [runs] { OnWatcherTick(*runs); },
    };
}

} // namespace brenvale
