// The moment of a local time: mktime is the same everywhere and safe from any thread.
#include "platform/local_time.h"

namespace platform {

std::optional<std::chrono::system_clock::time_point> MomentOfLocalTime(std::tm local) {
    const std::tm asked = local;
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    // mktime carries what is out of range into the next field: such a time names no moment.
    if (seconds == static_cast<std::time_t>(-1) || local.tm_year != asked.tm_year ||
        local.tm_mon != asked.tm_mon || local.tm_mday != asked.tm_mday || local.tm_hour != asked.tm_hour ||
        local.tm_min != asked.tm_min || local.tm_sec != asked.tm_sec)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

} // namespace platform
