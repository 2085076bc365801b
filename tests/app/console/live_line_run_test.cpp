// brenvale-sync's live line after a run larger than the window's bars can count: a planned run of
// 70,000 files through the engine, the report and the view, wired as brenvale-sync wires them.
#include "app/console/console_view.h"
#include "app/report/sync_report.h"
#include "sync/sync_worker.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace brenvale {
namespace {

// Small folders: Wine makes a file in time that grows with the folder's size.
constexpr int kFolders = 700, kFilesPerFolder = 100; // 70,000 in all

TEST(LiveLineOfARun, CountsEveryFileWhereTheWindowsBarStopsAtItsLimit) {
    testing_support::ScratchDir scratch;
    const std::string remote = scratch / "remote";
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::string directory = testing_support::Join(remote, "d" + std::to_string(folder));
        testing_support::MakeDirectories(directory);
        for (int file = 0; file < kFilesPerFolder; ++file)
            testing_support::WriteFile(testing_support::Join(directory, std::to_string(file)), "");
    }

    const auto view = std::make_shared<ConsoleView>(ConsoleOptions{false, true, false, false});
    SyncReport report(false, nullptr, false);
    {
        SyncWorker worker;
        ASSERT_TRUE(worker.Start(RunRequest{remote, scratch / "local",
                                            RunOptions{.transfers = 1, .changes = &report, .dry_run = true}},
                                 view));
        // As brenvale-sync's main thread does while the run goes.
        while (!view->WaitForEnd(std::chrono::milliseconds(10)))
            view->SetFileCounts(report.copies_ended(), report.copies_planned());
        ASSERT_TRUE(worker.WaitForEnd(std::chrono::minutes(1)));
    }
    view->SetFileCounts(report.copies_ended(), report.copies_planned());
    ASSERT_TRUE(view->result().has_value());
    EXPECT_EQ(view->result()->end, RunEnd::kClean);
    EXPECT_EQ(view->result()->totals.files_copied, kFolders * kFilesPerFolder);
    const std::string line = view->LiveLine();
    const std::string counted = "[####################] files 70,000/70,000 100% · this file ";
    EXPECT_EQ(line.substr(0, counted.size()), counted) << line;
}

} // namespace
} // namespace brenvale
