// Directory search and file-system changes on POSIX systems, answering as Windows would:
// "." and ".." first, then entries in byte order of their names; links are entries of their own
// (lstat), of the link kind and never folders.
#include "platform/file_system.h"
#include "platform/entries.h"
#include "platform/last_error.h"
#include "platform/paths.h"
#include "platform/posix/at_path.h"
#include "platform/posix/listing.h"
#include "platform/test_seams.h"
#include "platform/tree_reading.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::posix {

bool IsDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

// Builds a FoundEntry from a stat result, testing folder before link before regular file, so
// anything else counts as special. A name is hidden only when it starts with '.' and is not "." or
// "..". A folder's size is always 0.
FoundEntry MakeEntry(std::string name, const struct stat& status) {
    FoundEntry entry;
    entry.kind = S_ISDIR(status.st_mode)   ? EntryKind::kFolder
                 : S_ISLNK(status.st_mode) ? EntryKind::kLink
                 : S_ISREG(status.st_mode) ? EntryKind::kFile
                                           : EntryKind::kSpecial;
    entry.hidden = !name.empty() && name[0] == '.' && !IsDotOrDotDot(name);
    entry.size = S_ISDIR(status.st_mode) ? 0 : static_cast<std::int64_t>(status.st_size);
    // Beyond the year 2262 (a damaged time) nanoseconds no longer fit: the latest that does.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000000000 - 1;
    // kLimit is 9223372036854775807 / 1000000000 - 1 = 9223372035. The -1 leaves room for tv_nsec:
    // 9223372035 * 1000000000 + 999999999 = 9223372035999999999, which is still below the int64
    // maximum. Without the clamp, the multiplication would overflow.
    const std::int64_t seconds = std::clamp<std::int64_t>(status.st_mtim.tv_sec, -kLimit, kLimit);
    entry.modified = seconds * 1000000000 + status.st_mtim.tv_nsec;
    entry.name = std::move(name);
    return entry;
}

// Reads from the descriptor's current position until getdents64 returns 0 and skips "." and "..".
// It appends the rest to entries sorted by name. On failure, entries is left untouched.
// kind_unknown is cleared and then filled in step with the appended entries only, so its indices
// match entries only when entries started empty.
ReadStatus ReadOpenDirectory(int fd, std::vector<FoundEntry>& entries, std::vector<bool>* kind_unknown) {
    struct Listed {
        FoundEntry entry;
        bool kind_unknown;
    };
    std::vector<Listed> listed;
    // The system call itself, not a DIR stream: a stream costs two more calls and a descriptor.
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t length = getdents64(fd, buffer, sizeof buffer);
        // A read cut short by a signal is retried, not reported as a failure.
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0)
            return ReadStatus::kFailed; // a listing cut short says nothing about the entries after it
        if (length == 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* record = reinterpret_cast<const dirent64*>(buffer + offset);
            // The offset advances by the record's own length before the name check, so a skipped
            // record still moves the loop on.
            offset += record->d_reclen;
            std::string name = record->d_name;
            if (IsDotOrDotDot(name))
                continue;
            // Zero-initialised, so only st_mode is set; size and time stay 0 until CompleteEntry
            // stats the entry.
            struct stat status {};
            switch (record->d_type) {
            case DT_DIR:
                status.st_mode = S_IFDIR;
                break;
            case DT_LNK:
                status.st_mode = S_IFLNK;
                break;
            default:
                status.st_mode = S_IFREG; // files and special files alike; a stat tells an unknown kind
            }
            FoundEntry entry = MakeEntry(std::move(name), status);
            if (record->d_type != DT_DIR) {
                // Only folders are taken as complete from the listing. Every other entry gets size
                // -1 and is marked incomplete, until a stat through CompleteEntry replaces the
                // entry.
                entry.size = -1;
                entry.complete = false;
            }
            listed.push_back({std::move(entry), record->d_type == DT_UNKNOWN});
        }
    }
    // Sorting happens after all records are read, because getdents64 returns them in the file
    // system's own order. std::string compares chars as unsigned bytes, which gives byte order.
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return a.entry.name < b.entry.name; });
    entries.reserve(entries.size() + listed.size());
    if (kind_unknown != nullptr)
        kind_unknown->clear();
    for (Listed& item : listed) {
        entries.push_back(std::move(item.entry));
        if (kind_unknown != nullptr)
            kind_unknown->push_back(item.kind_unknown);
    }
    return ReadStatus::kRead;
}

// Only ENOENT means missing. ENOTDIR, EACCES and every other error count as a failure.
ReadStatus StatusOfError(int error) { return error == ENOENT ? ReadStatus::kMissing : ReadStatus::kFailed; }

// readlinkat truncates silently and adds no terminator, so a length equal to the buffer size may
// be cut short. In that case the buffer doubles and the call repeats. Example: a 300-byte target
// returns 256, the buffer grows to 512, the next call returns 300, and the text is resized to 300.
ReadStatus ReadLinkAt(int directory_fd, const std::string& name, LinkTarget& target) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t length = readlinkat(directory_fd, name.c_str(), text.data(), text.size());
        if (length < 0)
            return errno == EINVAL ? ReadStatus::kFailed : StatusOfError(errno); // EINVAL: no longer a link
        if (static_cast<std::size_t>(length) < text.size()) {
            text.resize(static_cast<std::size_t>(length));
            break;
        }
        text.resize(text.size() * 2); // the whole target may not have fitted
    }
    target.is_link = true;
    // A target counts as relative unless it starts with '/'. An empty target counts as not
    // relative.
    target.relative = !text.empty() && text.front() != '/';
    target.text = std::move(text);
    return ReadStatus::kRead;
}

// Stats the entry relative to the directory descriptor without following a link, then rebuilds the
// whole entry with MakeEntry. Size, time, kind and complete all come from the stat, and the name
// is carried over.
ReadStatus CompleteEntry(int directory_fd, FoundEntry& entry) {
    struct stat status;
    if (fstatat(directory_fd, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return StatusOfError(errno);
    entry = MakeEntry(std::move(entry.name), status);
    return ReadStatus::kRead;
}

} // namespace platform::posix

namespace platform {
namespace {

using posix::CompleteEntry;
using posix::IsDotOrDotDot;
using posix::MakeEntry;
using posix::ReadOpenDirectory;
using posix::StatusOfError;

FoundEntry DotEntry(const char* name) {
    FoundEntry entry;
    entry.name = name;
    entry.kind = EntryKind::kFolder;
    return entry;
}

// Adds a separator only when the directory lacks one at its end. "a" and "b" give "a" + kSeparator
// + "b", "a/" and "b" give "a/b", and an empty directory gives the bare name.
std::string ChildPath(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory.back() == kSeparator)
        return directory + name;
    return directory + kSeparator + name;
}

// "." and ".." are put first, and only after a successful read. Entries that could not be read are
// left out. On failure, nothing is added to entries.
bool ListDirectory(const std::string& directory, std::vector<FoundEntry>& entries) {
    if (HookRefuses(FileOperation::kListDirectory, directory))
        return false;
    const posix::AtPath at(directory);
    const int fd = at.ok() ? openat(at.dir(), at.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd < 0)
        return false;
    std::vector<FoundEntry> found;
    std::vector<bool> kind_unknown;
    const bool listed = ReadOpenDirectory(fd, found, &kind_unknown) == ReadStatus::kRead;
    if (listed) {
        entries.push_back(DotEntry("."));
        entries.push_back(DotEntry(".."));
        for (std::size_t i = 0; i < found.size(); ++i) {
            // The kind usually comes with the listing; only without it is a stat per entry spent.
            // The size stays -1: the passes look each file up on its own.
            if (kind_unknown[i] && CompleteEntry(fd, found[i]) != ReadStatus::kRead)
                continue; // gone since the directory was read
            entries.push_back(std::move(found[i]));
        }
    }
    const KeepLastError keep; // a failed listing's reason, not the close's
    close(fd);
    return listed;
}

} // namespace

// Holds the whole listing at once. Next hands entries out by index, moving each one out, so each
// is returned once.
struct DirectorySearch::State {
    std::vector<FoundEntry> entries;
    std::size_t next = 0;
};

DirectorySearch::DirectorySearch() = default;
DirectorySearch::~DirectorySearch() = default;

bool DirectorySearch::Start(const std::string& directory, FoundEntry& first) {
    // Closing first means a failed Start leaves the search closed, not pointing at an older
    // listing.
    Close();
    auto state = std::make_unique<State>();
    if (!ListDirectory(directory.empty() ? "." : directory, state->entries) || state->entries.empty())
        return false;
    // After a successful listing the entries start with ".", so the first entry returned is always
    // ".".
    first = std::move(state->entries[0]);
    state->next = 1;
    state_ = std::move(state);
    return true;
}

// Returns false before Start, after Close, and once every entry has been handed out.
bool DirectorySearch::Next(FoundEntry& next) {
    if (!state_ || state_->next >= state_->entries.size())
        return false;
    next = std::move(state_->entries[state_->next++]);
    return true;
}

void DirectorySearch::Close() { state_.reset(); }

bool DirectorySearch::IsOpen() const { return state_ != nullptr; }

bool LookUpEntry(const std::string& path, FoundEntry& entry) {
    // Windows finds nothing for a path that ends with a separator.
    if (path.empty() || path.back() == kSeparator) {
        // errno is set here because no system call ran to set it.
        errno = ENOENT;
        return false;
    }
    struct stat status;
    const posix::AtPath at(path);
    if (!at.ok() || fstatat(at.dir(), at.name(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const std::size_t separator = FindLastSeparator(path);
    // The entry's name is only the part after the last separator. A path without one is used
    // whole.
    entry = MakeEntry(separator == std::string::npos ? path : path.substr(separator + 1), status);
    return true;
}

OpenDirectory::Handle::~Handle() {
    if (fd >= 0) {
        // Closing must not replace errno, which may still hold the reason for an earlier failure.
        const KeepLastError keep;
        close(fd);
    }
}

OpenDirectory::OpenDirectory(std::string path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

OpenDirectory::~OpenDirectory() = default;

std::string OpenDirectory::ChildPath(const std::string& name) const {
    return platform::ChildPath(path_, name);
}

std::unique_ptr<OpenDirectory> OpenDirectory::Open(const std::string& path, ReadStatus& status) {
    auto handle = std::make_unique<Handle>();
    // An empty path opens "." but path_ stays empty, so ChildPath then gives bare names, relative
    // to the working directory.
    const posix::AtPath at(path.empty() ? "." : path);
    handle->fd = at.ok() ? openat(at.dir(), at.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (handle->fd < 0) {
        status = StatusOfError(errno);
        return nullptr;
    }
    status = ReadStatus::kRead;
    return std::unique_ptr<OpenDirectory>(new OpenDirectory(path, std::move(handle)));
}

std::unique_ptr<OpenDirectory> OpenDirectory::OpenChild(const std::string& name, ReadStatus& status) const {
    auto handle = std::make_unique<Handle>();
    // O_NOFOLLOW makes a link in the child's place fail with ELOOP. A non-folder fails with
    // ENOTDIR. StatusOfError maps both to kFailed, not kMissing.
    handle->fd = openat(handle_->fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle->fd < 0) {
        status = StatusOfError(errno);
        return nullptr;
    }
    status = ReadStatus::kRead;
    return std::unique_ptr<OpenDirectory>(new OpenDirectory(ChildPath(name), std::move(handle)));
}

ReadStatus OpenDirectory::ReadEntries(std::vector<FoundEntry>& entries) const {
    // Refused reads are reported as kFailed, the same as a failed read.
    if (HookRefuses(FileOperation::kListDirectory, path_))
        return ReadStatus::kFailed;
    // Read through the descriptor itself, so no second open reaches a share. Lookups relative to
    // it do not use its position, so they may run meanwhile.
    return ReadOpenDirectory(handle_->fd, entries);
}

ReadStatus OpenDirectory::StillLists(const std::string& name) const {
    // Relative to the directory held: "no such entry" from it is an answer, not a lost path.
    struct stat status;
    // Reports kRead whenever the name is there in any form, including a link that is not followed.
    if (fstatat(handle_->fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return ReadStatus::kRead;
    return StatusOfError(errno);
}

ReadStatus OpenDirectory::ReadDetails(FoundEntry& entry) const {
    // The hook is given the child's full path, built from this directory's path.
    if (HookRefuses(FileOperation::kReadDetails, ChildPath(entry.name)))
        return ReadStatus::kFailed;
    return CompleteEntry(handle_->fd, entry);
}

ReadStatus OpenDirectory::ReadLinkTarget(const std::string& name, LinkTarget& target) const {
    if (HookRefuses(FileOperation::kReadDetails, ChildPath(name)))
        return ReadStatus::kFailed;
    return posix::ReadLinkAt(handle_->fd, name, target);
}

bool CreateOneDirectory(const std::string& path) {
    if (HookRefuses(FileOperation::kCreateDirectory, path))
        return false;
    const posix::AtPath at(path);
    // mkdirat applies the process umask to 0777.
    return at.ok() && mkdirat(at.dir(), at.name(), 0777) == 0;
}

bool DeleteOneFile(const std::string& path) {
    if (HookRefuses(FileOperation::kDeleteFile, path))
        return false;
    const posix::AtPath at(path);
    // With no flags, unlinkat removes anything but a folder. A folder fails with EISDIR on Linux.
    return at.ok() && unlinkat(at.dir(), at.name(), 0) == 0;
}

bool RemoveEmptyDirectory(const std::string& path) {
    if (HookRefuses(FileOperation::kRemoveDirectory, path))
        return false;
    const posix::AtPath at(path);
    if (!at.ok())
        return false;
    struct stat status;
    // A link, even one to a folder, is unlinked as a link, since AT_REMOVEDIR fails on it with
    // ENOTDIR. If the stat fails, AT_REMOVEDIR runs anyway, and its own errno reports the outcome.
    if (fstatat(at.dir(), at.name(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
        return unlinkat(at.dir(), at.name(), 0) == 0;
    return unlinkat(at.dir(), at.name(), AT_REMOVEDIR) == 0;
}

} // namespace platform
