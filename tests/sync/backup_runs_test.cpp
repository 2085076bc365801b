// The run folders' names: made from a moment and read back to it, and every other name left alone.
#include "sync/backup_runs.h"

#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <chrono>

namespace brenvale {
namespace {

// The moment is cut to whole seconds and moved 40 days back; adding 750 ms checks that the name
// drops the fraction and reads back exactly to the second.
TEST(BackupRunsTest, ARunFoldersNameReadsBackAsItsMomentAndNumber) {
    const WallClock::time_point moment =
        std::chrono::time_point_cast<std::chrono::seconds>(WallClock::now()) - std::chrono::hours(24 * 40);
    for (const int number : {1, 2, 17}) {
        const std::string name = RunFolderName(moment + std::chrono::milliseconds(750), number);
        const std::optional<RunFolder> read = ParseRunFolderName(name);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->started, moment) << name;
        EXPECT_EQ(read->number, number) << name;
        EXPECT_EQ(read->name, name);
    }
    // Number 1 adds no suffix, so its name is exactly the 17 characters of date and time.
    EXPECT_EQ(RunFolderName(moment, 1).size(), std::string("2026-12-14 143005").size());
}

// A number is written only from 2 up and without leading zeros, so "(1)" and "(02)" are rejected;
// so are impossible dates and times, full-width digits, and any extra or missing character.
TEST(BackupRunsTest, OnlyTheRunFolderFormIsARunFolder) {
    for (const char* name : {"2026-12-14 143005", "2026-12-14 143005 (2)", "1999-01-31 000000 (123)"})
        EXPECT_TRUE(ParseRunFolderName(name)) << name;
    for (const char* name : {"2026-12-14 143005 (1)", "2026-12-14 143005 (02)", "2026-12-14 143005 ()",
                             "2026-12-14 143005 (2", "2026-12-14 143005.txt", "2026-12-14  143005",
                             "2026-12-14 14300", "2026-13-01 000000", "2026-02-30 000000",
                             "2026-12-14 250000", "2026-12-14 143060", "２０２６-12-14 143005", "notes", ""})
        EXPECT_FALSE(ParseRunFolderName(name)) << name;
}

// With 30 days kept and the moment one second before now, the folder made 30 days ago is not yet
// expired, while 31 and 40 are; with -1 days nothing expires.
TEST(BackupRunsTest, TheExpiredAreTheOlderThanTheDaysKeptButNeverTheNewest) {
    const WallClock::time_point now = WallClock::now();
    const auto days_ago = [&](int days, int number = 1) {
        return RunFolder{std::to_string(days) + "d" + std::to_string(number),
                         now - std::chrono::hours(24 * days), number};
    };
    const std::vector<RunFolder> folders = {days_ago(40), days_ago(31), days_ago(30, 2), days_ago(2)};
    EXPECT_EQ(ExpiredRunFolders(folders, now - std::chrono::seconds(1), 30),
              (std::vector<std::string>{"40d1", "31d1"}));
    EXPECT_EQ(ExpiredRunFolders(folders, now, -1), std::vector<std::string>{});
    EXPECT_EQ(ExpiredRunFolders({days_ago(400), days_ago(400, 2)}, now, 0), std::vector<std::string>{"400d1"})
        << "of one second, the higher number is the newer";
}

} // namespace
} // namespace brenvale
