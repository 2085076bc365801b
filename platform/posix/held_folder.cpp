// Folders held open on POSIX systems: a descriptor of the folder, and every entry reached from it
// by its own name with the *at calls, never following a link.
#include "platform/posix/held_folder.h"
#include "platform/entries.h"
#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/last_error.h"
#include "platform/paths.h"
#include "platform/posix/at_path.h"
#include "platform/posix/listing.h"
#include "platform/test_seams.h"
#include "platform/tree_reading.h"

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {
namespace {

// A name inside one folder: never empty, ".", ".." or anything with a separator in it, which would
// reach beyond the folder.
bool IsPlainName(const std::string& name) {
    if (name.empty() || posix::IsDotOrDotDot(name) || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    return true;
}

std::shared_ptr<HeldFolder> Hold(std::string path, int fd) {
    auto handle = std::make_unique<HeldFolder::Handle>();
    handle->fd = fd;
    return std::make_shared<HeldFolder>(std::move(path), std::move(handle));
}

} // namespace

HeldFolder::Handle::~Handle() {
    if (fd >= 0) {
        const KeepLastError keep;
        close(fd);
    }
}

std::uint64_t HeldFolder::Handle::Device() const {
    std::uint64_t device = device_.load(std::memory_order_relaxed);
    if (device != 0)
        return device;
    struct stat status;
    if (fstat(fd, &status) != 0)
        return 0;
    device = static_cast<std::uint64_t>(status.st_dev);
    device_.store(device, std::memory_order_relaxed);
    return device;
}

HeldFolder::HeldFolder(std::string path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

HeldFolder::~HeldFolder() = default;

std::shared_ptr<HeldFolder> HeldFolder::Open(const std::string& path, bool follow_last, ReadStatus& status) {
    // Without its separators at the end, so that a link there is seen as a link.
    if (HookRefuses(FileOperation::kOpenFolder, path)) {
        status = ReadStatus::kFailed;
        return nullptr;
    }
    const posix::AtPath at(path.empty() ? std::string(".") : WithoutTrailingSeparators(path));
    const int fd = at.ok() ? openat(at.dir(), at.name(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_last ? 0 : O_NOFOLLOW))
                           : -1;
    if (fd < 0) {
        status = posix::StatusOfError(errno);
        return nullptr;
    }
    status = ReadStatus::kRead;
    return Hold(path, fd);
}

std::shared_ptr<HeldFolder> HeldFolder::OpenChild(const std::string& name, ReadStatus& status) const {
    if (RefusedAt(FileOperation::kOpenFolder, name) || !IsPlainName(name)) {
        status = ReadStatus::kFailed;
        return nullptr;
    }
    // O_NOFOLLOW with O_DIRECTORY: a link or anything but a folder fails (ELOOP, ENOTDIR).
    const int fd = openat(handle_->fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        status = posix::StatusOfError(errno);
        return nullptr;
    }
    status = ReadStatus::kRead;
    return Hold(ChildPath(name), fd);
}

ReadStatus HeldFolder::Identity(EntryIdentity& identity) const {
    struct stat status;
    if (fstat(handle_->fd, &status) != 0)
        return ReadStatus::kFailed;
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.file = static_cast<std::uint64_t>(status.st_ino);
    identity.folder = S_ISDIR(status.st_mode);
    return ReadStatus::kRead;
}

bool HeldFolder::FoldsCase() const {
    constexpr unsigned long kVfat = 0x4d44, kExfat = 0x2011BAB0;
    struct statfs system;
    if (fstatfs(handle_->fd, &system) == 0 && (static_cast<unsigned long>(system.f_type) == kVfat ||
                                               static_cast<unsigned long>(system.f_type) == kExfat))
        return true;
    // ext4 and others fold letter case in a folder marked so (and the folders made in it).
    constexpr long kCaseFoldFlag = 0x40000000; // FS_CASEFOLD_FL
    long flags = 0;
    return ioctl(handle_->fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & kCaseFoldFlag) != 0;
}

bool HeldFolder::List(std::vector<FoundEntry>& entries) const {
    if (HookRefuses(FileOperation::kListDirectory, path_))
        return false;
    std::vector<bool> kind_unknown;
    std::vector<FoundEntry> found;
    {
        // One descriptor, read from its start each time: one listing at a time.
        const std::lock_guard lock(handle_->listing);
        if (lseek(handle_->fd, 0, SEEK_SET) != 0 ||
            posix::ReadOpenDirectory(handle_->fd, found, &kind_unknown) != ReadStatus::kRead)
            return false;
    }
    entries.reserve(entries.size() + found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The kind usually comes with the listing; only without it is a stat per entry spent.
        if (kind_unknown[i] && posix::CompleteEntry(handle_->fd, found[i]) != ReadStatus::kRead)
            continue; // gone since the folder was read
        entries.push_back(std::move(found[i]));
    }
    return true;
}

bool HeldFolder::LookUp(const std::string& name, FoundEntry& entry) const {
    if (!IsPlainName(name))
        return false;
    struct stat status;
    if (fstatat(handle_->fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    entry = posix::MakeEntry(name, status);
    return true;
}

ReadStatus HeldFolder::ReadLinkTarget(const std::string& name, LinkTarget& target) const {
    return IsPlainName(name) ? posix::ReadLinkAt(handle_->fd, name, target) : ReadStatus::kFailed;
}

bool HeldFolder::CreateFolder(const std::string& name) const {
    return !RefusedAt(FileOperation::kCreateDirectory, name) && IsPlainName(name) &&
           mkdirat(handle_->fd, name.c_str(), 0777) == 0;
}

bool HeldFolder::DeleteEntry(const std::string& name) const {
    return !RefusedAt(FileOperation::kDeleteFile, name) && IsPlainName(name) &&
           unlinkat(handle_->fd, name.c_str(), 0) == 0;
}

bool HeldFolder::RemoveFolder(const std::string& name) const {
    if (RefusedAt(FileOperation::kRemoveDirectory, name) || !IsPlainName(name))
        return false;
    // A link goes as a link; AT_REMOVEDIR never follows one either, it fails with ENOTDIR.
    struct stat status;
    if (fstatat(handle_->fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
        return unlinkat(handle_->fd, name.c_str(), 0) == 0;
    return unlinkat(handle_->fd, name.c_str(), AT_REMOVEDIR) == 0;
}

bool HeldFolder::MoveEntryTo(const std::string& name, const HeldFolder& target,
                             const std::string& target_name) const {
    if (RefusedAt(FileOperation::kMoveEntry, name) || !IsPlainName(name) || !IsPlainName(target_name))
        return false;
    if (renameat2(handle_->fd, name.c_str(), target.handle_->fd, target_name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: look first. Only this run writes in the target.
    struct stat status;
    if (fstatat(target.handle_->fd, target_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return renameat(handle_->fd, name.c_str(), target.handle_->fd, target_name.c_str()) == 0;
}

std::unique_ptr<WrittenCopy> HeldFolder::WriteCopy(const OpenDirectory& source_folder,
                                                   const std::string& source_name, const std::string& name,
                                                   const std::string& temporary, CopyProgressRoutine routine,
                                                   void* data, const CopyOptions& options) const {
    if (HookIsSet() && HookRefuses(FileOperation::kCopy, source_folder.ChildPath(source_name)))
        return nullptr;
    if (!IsPlainName(source_name) || !IsPlainName(name) || !IsPlainName(temporary))
        return nullptr;
    return posix::WriteCopyIntoFolder(source_folder.handle().fd, source_name, handle_->fd, handle_->Device(),
                                      name, temporary, ChildPath(name), routine, data, options);
}

} // namespace platform
