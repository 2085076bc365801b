// Log files on POSIX systems: one descriptor opened with O_APPEND, so that each write lands whole
// at the end of the file.
#include "platform/append_file.h"
#include "platform/posix/at_path.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::unique_ptr<AppendFile> AppendFile::Open(const std::string& path) { return OpenFor(path, false); }

std::unique_ptr<AppendFile> AppendFile::CreateNew(const std::string& path) { return OpenFor(path, true); }

// Open and CreateNew both end here; only_new adds O_EXCL, so CreateNew fails on an existing name
// while Open creates or reuses the file. Null on failure, with errno from openat or from the
// folder walk of a long path.
std::unique_ptr<AppendFile> AppendFile::OpenFor(const std::string& path, bool only_new) {
    const posix::AtPath at(path);
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | (only_new ? O_EXCL : 0);
    // A long path whose folder walk failed skips openat and gives -1.
    const int descriptor = at.ok() ? openat(at.dir(), at.name(), flags, 0644) : -1;
    if (descriptor < 0)
        return nullptr;
    return std::unique_ptr<AppendFile>(new AppendFile(descriptor));
}

AppendFile::~AppendFile() { close(static_cast<int>(handle_)); }

bool AppendFile::Write(std::string_view text) {
    // write may take only part of the text, so the loop sends the rest; EINTR retries, and a write
    // of zero bytes counts as failure so the loop cannot spin.
    while (!text.empty()) {
        const ssize_t written = write(static_cast<int>(handle_), text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace platform
