// The start/stop command and the completion watcher.
#include "app/window/commands.h"

#include "app/report/refusal_texts.h"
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

} // namespace

void RequestStop() { StopFlag.store(1); }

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
        return;
    }
    const std::string remote = GetControlText(remote_box, kEditContent);
    const std::string local = GetControlText(local_box, kEditContent);
    SetControlProperty(MainWindowControl(kWatchTimer), kTimerPeriod, kWatchPeriodMs);
    SetControlProperty(button, kButtonCaption, StopCaption());
    // Every check that may wait on a disk or a share is the run's, on its thread; the questions it
    // may ask hold no state.
    static WindowDeletionQuestion large_deletion_question;
    static WindowPermanentDeletionQuestion no_trash_question;
    RunRequest request{remote, local,
                       RunOptions{.deletion = ReadDeletionSetting(),
                                  .exclusions = WindowExclusionSetting(),
                                  .compare_times = ReadCompareTimes(),
                                  .confirm_deletions = &large_deletion_question,
                                  .confirm_permanent_deletion = &no_trash_question}};
    // Every run that begins is logged; the log lives as long as the run and until the next start.
    runs.latest_log = std::make_shared<RunLog>(RunLogFolder(), request, std::chrono::system_clock::now());
    request.Options.changes = runs.latest_log.get();
    StartSyncJob(remote, local, MainWindowControl(kOverallBar), MainWindowControl(kFileBar),
                 MainWindowControl(kCountLabel), MainWindowControl(kFilePercentLabel),
                 MainWindowControl(kStatusLabel), MainWindowControl(kFileNameLabel), request.Options,
                 runs.latest_log);
}

void OnWatcherTick(WindowRuns& runs) {
    const std::optional<RunResult> ended = SyncJobEnded();
    if (!ended)
        return;
    SetControlProperty(MainWindowControl(kStartButton), kButtonCaption, StartCaption());
    if (!ended->began) {
        // Nothing of the run was shown: the labels and bars keep what they showed before the press.
        // Taken before the box opens, so that it opens once: the watcher goes on ticking meanwhile.
        if (ended->end == RunEnd::kRefused && std::exchange(runs.latest_log, nullptr))
            ShowMessageBox(RefusalText(ended->refusal), MessageBoxTitle());
        return;
    }
    SetControlProperty(MainWindowControl(kFileNameLabel), kLabelCaption, "");
    if (ended->end == RunEnd::kClean) {
        // Only a clean run shows 100%; any other end leaves its numbers for the user to read.
        SetControlProperty(MainWindowControl(kCountLabel), kLabelCaption, FullPercent());
        SetControlProperty(MainWindowControl(kFilePercentLabel), kLabelCaption, FullPercent());
    }
    SetControlProperty(MainWindowControl(kOverallBar), kBarPosition, 0);
    SetControlProperty(MainWindowControl(kFileBar), kBarPosition, 0);
    if (ended->end != RunEnd::kFailures || !runs.latest_log)
        return;
    // Taken before the box opens, so that it opens once: the watcher goes on ticking while it is shown.
    const std::shared_ptr<RunLog> log = std::exchange(runs.latest_log, nullptr);
    const std::string text = FailureBoxText(*ended, *log);
    if (log->path().empty()) {
        ShowMessageBox(text, MessageBoxTitle());
    } else if (AskYesNoQuestion(text, MessageBoxTitle()) && !OpenInSystemViewer(log->path())) {
        ShowMessageBox(platform::Literal<"无法打开日志：">() + log->path(), MessageBoxTitle());
    }
}

MainWindowHandlers WindowHandlers() {
    const auto runs = std::make_shared<WindowRuns>();
    return {
        [] { LoadSettings(MainWindowControl(kRemoteBox), MainWindowControl(kLocalBox)); },
        [runs] { OnStartStopClicked(*runs); },
        [] { PickRemoteDirectory(MainWindowControl(kRemoteBox)); },
        [] { PickLocalDirectory(MainWindowControl(kLocalBox)); },
        [runs] { OnWatcherTick(*runs); },
    };
}

} // namespace brenvale
