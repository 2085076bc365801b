// The run folders of a backup folder: each run that moves anything aside puts it under a folder of
// its own, named by the run's start in local time ("2026-12-14 143005", a second run within the same
// second "2026-12-14 143005 (2)"), so that the folder of a run holds exactly what that run took
// away. Only names of that form are ever judged for age: anything else in the backup folder is the
// user's.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brenvale {

using WallClock = std::chrono::system_clock;

// The name of the run folder for a run that started at started; number 1 is the plain name, 2 and
// on add " (N)".
std::string RunFolderName(WallClock::time_point started, int number);

struct RunFolder {
    std::string name;
    WallClock::time_point started; // the moment its name gives
    int number = 1;
    bool operator<(const RunFolder& other) const {
        return started != other.started ? started < other.started : number < other.number;
    }
};
// The run folder a name gives, or nothing when the name does not have the form exactly (a
// date that does not exist counts as another name).
std::optional<RunFolder> ParseRunFolderName(const std::string& name);

// Of the run folders, those to remove under a retention of keep_days days at now: every one that
// started more than keep_days × 24 hours before now, but never the newest one, whatever its age.
std::vector<std::string> ExpiredRunFolders(std::vector<RunFolder> folders, WallClock::time_point now,
                                           std::int32_t keep_days);

} // namespace brenvale
