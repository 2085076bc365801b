// Run folders of a backup folder: their names and their ages.
#include "sync/backup_runs.h"

#include "platform/local_time.h"

#include <algorithm>
#include <cstdio>

namespace brenvale {
namespace {

constexpr std::size_t kMomentLength = 17; // "YYYY-MM-DD HHMMSS"

// The digits of text from first, count of them; -1 when any is not a digit.
int Digits(const std::string& text, std::size_t first, std::size_t count) {
    int value = 0;
    // Callers keep first + count inside text; ParseRunFolderName's length tests see to it. At most
    // six digits are read, so 999999 fits in an int.
    for (std::size_t at = first; at < first + count; ++at) {
        if (text[at] < '0' || text[at] > '9')
            return -1;
        value = value * 10 + (text[at] - '0');
    }
    return value;
}

} // namespace

std::string RunFolderName(WallClock::time_point started, int number) {
    const std::tm local = platform::LocalTimeOf(started);
    char text[64];
    // Zero-padded fields make every plain name exactly kMomentLength characters long, and that
    // length is what ParseRunFolderName checks.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string name = text;
    // Number 1 gets no suffix, so the first folder of a second carries the plain name, and the
    // third carries " (3)".
    if (number > 1)
        name += " (" + std::to_string(number) + ")";
    return name;
}

std::optional<RunFolder> ParseRunFolderName(const std::string& name) {
    // Only the two dashes and the blank are placed here. The digit fields are checked below by
    // Digits, and the hour, minute and second run together with no separator between them.
    if (name.size() < kMomentLength || name[4] != '-' || name[7] != '-' || name[10] != ' ')
        return std::nullopt;
    int number = 1;
    if (name.size() > kMomentLength) {
        // " (N)", N from 2, without leading zeros: the names RunFolderName makes.
        const std::size_t digits = name.size() - kMomentLength - 3;
        if (name.size() < kMomentLength + 4 || name.compare(kMomentLength, 2, " (") != 0 ||
            name.back() != ')' || digits > 6 || name[kMomentLength + 2] == '0')
            return std::nullopt;
        number = Digits(name, kMomentLength + 2, digits);
        // Refuses " (1)", which RunFolderName never writes, and the -1 that Digits gives for a
        // non-digit.
        if (number < 2)
            return std::nullopt;
    }
    std::tm local{};
    local.tm_year = Digits(name, 0, 4) - 1900;
    local.tm_mon = Digits(name, 5, 2) - 1;
    local.tm_mday = Digits(name, 8, 2);
    local.tm_hour = Digits(name, 11, 2);
    local.tm_min = Digits(name, 13, 2);
    local.tm_sec = Digits(name, 15, 2);
    // A non-digit makes its field negative through Digits' -1. A month of "00" gives tm_mon -1 and
    // is refused here as well.
    if (local.tm_year < 0 || local.tm_mon < 0 || local.tm_mday < 0 || local.tm_hour < 0 || local.tm_min < 0 ||
        local.tm_sec < 0)
        return std::nullopt;
    // Whether the fields name a real moment is left to MomentOfLocalTime; when it gives nothing,
    // the name is dropped.
    const std::optional<WallClock::time_point> started = platform::MomentOfLocalTime(local);
    if (!started)
        return std::nullopt;
    return RunFolder{name, *started, number};
}

std::vector<std::string> ExpiredRunFolders(std::vector<RunFolder> folders, WallClock::time_point now,
                                           std::int32_t keep_days) {
    std::vector<std::string> expired;
    // A negative keep_days keeps everything. A keep_days of 0 marks every folder started before
    // now, except the newest.
    if (folders.empty() || keep_days < 0)
        return expired;
    // Newest by operator<: the latest start, then the highest number. Of two folders from the same
    // second, the " (2)" one is kept.
    const auto newest = std::max_element(folders.begin(), folders.end());
    // For example, a keep_days of 7 puts the limit 168 hours before now, and a folder started
    // exactly at the limit stays.
    const WallClock::time_point limit = now - std::chrono::hours(24) * keep_days;
    for (auto folder = folders.begin(); folder != folders.end(); ++folder)
        if (folder != newest && folder->started < limit)
            expired.push_back(folder->name);
    return expired;
}

} // namespace brenvale
