// The local time of a moment, and the moment of a local time, by the system's time zone rules;
// safe from any thread.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>

namespace platform {

// The broken-down local time of when.
std::tm LocalTimeOf(std::chrono::system_clock::time_point when);
// The moment a local time names (tm_isdst is worked out); nothing when the fields are out of range
// (a 13th month, a 25th hour) or the system cannot tell.
std::optional<std::chrono::system_clock::time_point> MomentOfLocalTime(std::tm local);

} // namespace platform
