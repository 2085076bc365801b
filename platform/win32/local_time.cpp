// The local time of a moment, with the C library's reentrant call.
#include "platform/local_time.h"

namespace platform {

std::tm LocalTimeOf(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_s(&local, &seconds);
    return local;
}

} // namespace platform
