// Small text files on POSIX systems.
#include "platform/text_file.h"
#include "platform/posix/at_path.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

// Replaces text with the whole file. Reads cut short by a signal are retried; a file over limit
// bytes fails with errno EFBIG; end of file returns true with errno 0.
bool ReadTextFile(const std::string& path, std::string& text, std::size_t limit) {
    const posix::AtPath at(path);
    const int descriptor = at.ok() ? openat(at.dir(), at.name(), O_RDONLY | O_CLOEXEC | O_NOCTTY) : -1;
    if (descriptor < 0)
        return false;
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        int error = got < 0 ? errno : 0;
        // The check comes before the append, so text never grows beyond limit.
        if (got > 0 && text.size() + static_cast<std::size_t>(got) > limit)
            error = EFBIG;
        if (error != 0 || got == 0) {
            close(descriptor);
            errno = error;
            return error == 0;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace platform
