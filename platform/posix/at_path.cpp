// Long paths opened a piece at a time.
#include "platform/posix/at_path.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <unistd.h>

namespace platform::posix {
namespace {

// Pieces well within the limit, so that each openat takes a path it accepts.
constexpr std::size_t kPieceLimit = PATH_MAX / 2;

} // namespace

AtPath::AtPath(const std::string& path) : dir_(AT_FDCWD) {
    if (path.size() < PATH_MAX) {
        name_ = path;
        return;
    }
    // The last name (a separator at the end belongs to it) stays; the folder above is walked.
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    const std::size_t last = path.rfind('/', end == 0 ? 0 : end - 1);
    name_ = last == std::string::npos ? path : path.substr(last + 1);
    const std::string folder = last == std::string::npos ? "." : path.substr(0, last + 1);

    std::size_t position = 0;
    if (folder[0] == '/') {
        dir_ = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        owned_ = true;
        position = 1;
    }
    while (ok_ && position < folder.size()) {
        // The longest run of whole names that fits a piece (a single longer name cannot exist).
        std::size_t cut = folder.size();
        if (cut - position > kPieceLimit) {
            cut = folder.rfind('/', position + kPieceLimit);
            if (cut == std::string::npos || cut <= position)
                cut = folder.size();
        }
        const std::string piece = folder.substr(position, cut - position);
        position = cut + 1;
        if (piece.find_first_not_of('/') == std::string::npos)
            continue;
        const int next = openat(dir_, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (owned_)
            close(dir_);
        dir_ = next;
        owned_ = true;
        ok_ = next >= 0;
        errno = error;
    }
    if (dir_ < 0) {
        ok_ = false;
        owned_ = false;
    }
}

AtPath::~AtPath() {
    // Goes right after the call it served: errno stays that call's.
    if (owned_ && dir_ >= 0) {
        const int error = errno;
        close(dir_);
        errno = error;
    }
}

} // namespace platform::posix
