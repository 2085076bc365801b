// The number of files the process may hold open: the soft limit, raised to the hard one once. A
// desktop session's soft limit (often 1024) is far below what its hard limit allows.
#include "platform/process.h"

#include <algorithm>
#include <mutex>

#include <sys/resource.h>

namespace platform {

std::size_t OpenFileBudget() {
    static std::once_flag raised;
    std::call_once(raised, [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1u << 20;
    return static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur, rlim_t{1} << 20));
}

} // namespace platform
