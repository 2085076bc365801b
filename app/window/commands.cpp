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
#include "sync/start_checks.h"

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

std::string NoTrashQuestion(const std::string& reason) {
    return platform::Literal<"本地目录所在的磁盘没有回收站">() +
           (reason.empty() ? "" : "（" + reason + "）") +
           platform::Literal<"，本次同步删除的文件将无法恢复。\n是否仍要同步并永久删除？">();
}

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
    // A local path the run could not use, or directories that overlap: the run's own refusal, shown
    // before anything starts (another process's run on the folder is only known when the run locks it).
    if (const RefusalParts refusal = PathRefusal(remote, local); refusal.refused()) {
        ShowMessageBox(RefusalText(refusal), MessageBoxTitle());
        return;
    }
    // Where this run's deletions go. A disk without a trash is asked about once; 否 lets the run
    // refuse on its own, changing nothing.
    DeletionSetting deletion = ReadDeletionSetting();
    const RefusalParts deletion_refusal = DeletionRefusal(deletion, remote, local);
    if (deletion_refusal.kind == Refusal::kNoTrash) {
        if (AskYesNoQuestion(NoTrashQuestion(ReasonText(deletion_refusal)), MessageBoxTitle()))
            deletion = {DeletionMode::kPermanent, {}};
    } else if (deletion_refusal.refused()) {
        ShowMessageBox(RefusalText(deletion_refusal), MessageBoxTitle());
        return;
    }
    // What the run leaves alone: a list that cannot be used is told, and nothing starts.
    ExclusionSetting exclusions;
    if (std::string problem; !ReadExclusionSetting(exclusions, problem)) {
        ShowMessageBox(problem, MessageBoxTitle());
        return;
    }
    SetControlProperty(MainWindowControl(kWatchTimer), kTimerPeriod, kWatchPeriodMs);
    SetControlProperty(button, kButtonCaption, StopCaption());
    // The last run's end text must not make this run look finished before its worker writes.
    SetControlProperty(MainWindowControl(kStatusLabel), kLabelCaption, "");
    // A run that would delete most of the local files asks first; the question holds no state.
    static WindowDeletionQuestion large_deletion_question;
    RunRequest request{
        remote, local, {kAdaptiveTransfers, nullptr, false, -1, deletion, exclusions, ReadCompareTimes()}};
    request.Options.confirm_deletions = &large_deletion_question;
    // Every run is logged; the log lives as long as the run and until the next start.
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
