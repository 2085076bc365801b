// brenvale-sync's live line after a run larger than the window's bars can count: a planned run of
// 70,000 files through the engine, the report and the terminal toolkit, wired as brenvale-sync
// wires them. The window's overall bar stops at its limit; the live line counts every file.
#include "app/console_front_end.h"
#include "app/console_view.h"
#include "app/main_window.h"
#include "app/sync_report.h"
#include "controls/control_properties.h"
#include "sync/sync_job.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace brenvale {
namespace {

using namespace main_window;

// Small folders: Wine makes a file in time that grows with the folder's size.
constexpr int kFolders = 700, kFilesPerFolder = 100; // 70,000 in all

// What the window's handlers reach: they are plain functions.
struct PlannedRun {
    std::string remote, local;
    ConsoleView& view;
    SyncReport& report;
    Toolkit* toolkit = nullptr;
};
PlannedRun* g_run = nullptr;

void StartPlannedRun() {
    SetControlProperty(MainWindowControl(kWatchTimer), kTimerPeriod, 10);
    StartSyncJob(g_run->remote, g_run->local, MainWindowControl(kOverallBar), MainWindowControl(kFileBar),
                 MainWindowControl(kCountLabel), MainWindowControl(kFilePercentLabel),
                 MainWindowControl(kStatusLabel), MainWindowControl(kFileNameLabel), kNoControl,
                 RunOptions{1, &g_run->report, true, -1, {}});
}

void WatchRun() {
    g_run->view.SetFileCounts(g_run->report.copies_ended(), g_run->report.copies_planned());
    if (IsEndText(GetControlText(MainWindowControl(kStatusLabel), kLabelCaption)))
        g_run->toolkit->QuitMessageLoop();
}

TEST(LiveLineOfARun, CountsEveryFileWhereTheWindowsBarStopsAtItsLimit) {
    testing_support::ScratchDir scratch;
    const std::string remote = scratch / "remote";
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::string directory = testing_support::Join(remote, "d" + std::to_string(folder));
        testing_support::MakeDirectories(directory);
        for (int file = 0; file < kFilesPerFolder; ++file)
            testing_support::WriteFile(testing_support::Join(directory, std::to_string(file)), "");
    }

    ConsoleView view(ConsoleOptions{false, true, false, false});
    SyncReport report(false, nullptr, false);
    PlannedRun run{remote, scratch / "local", view, report};
    g_run = &run;
    {
        const std::unique_ptr<Toolkit> toolkit = CreateConsoleToolkit(view, false);
        run.toolkit = toolkit.get();
        LoadWindow(MainWindowDefinition({StartPlannedRun, nullptr, nullptr, nullptr, WatchRun}), *toolkit);
        toolkit->RunMessageLoop();
        ASSERT_TRUE(WaitForSyncWorkers(std::chrono::minutes(1)));
        EXPECT_EQ(GetControlText(MainWindowControl(kStatusLabel), kLabelCaption), CompletionText());
        // The window shows what its bar can hold.
        EXPECT_EQ(GetControlInteger(MainWindowControl(kOverallBar), kBarMaximum), kBarLimit);
    }
    g_run = nullptr;
    const std::string line = view.LiveLine();
    const std::string counted = "[####################] files 70,000/70,000 100% · this file ";
    EXPECT_EQ(line.substr(0, counted.size()), counted) << line;
}

} // namespace
} // namespace brenvale
