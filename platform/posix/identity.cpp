// Folder identity, the mounts that give folders second names, and the run lock on POSIX systems.
#include "platform/identity.h"
#include "platform/entries.h"
#include "platform/held_folder.h"
#include "platform/paths.h"
#include "platform/posix/at_path.h"
#include "platform/posix/held_folder.h"
#include "platform/test_seams.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// One line of /proc/self/mountinfo: which file system, the folder of it that is the mount's root,
// and where that shows in this process's view.
struct Mount {
    std::string device; // "major:minor"
    std::string root;
    std::string point;
};

// The table escapes blanks, tabs, newlines and backslashes as \ and three octal digits.
std::string Unescape(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                text += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

std::vector<Mount> ReadMounts() {
    std::vector<Mount> mounts;
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (fields >> id >> parent >> device >> root >> point)
            mounts.push_back({device, Unescape(root), Unescape(point)});
    }
    return mounts;
}

std::string Join(const std::string& folder, const std::string& rest) {
    if (rest.empty())
        return folder;
    return folder == "/" ? rest : folder + rest;
}

// A part of one file system: a folder of it and everything below.
struct Region {
    std::string device;
    std::string folder; // inside the file system, from its own root
};

// The parts of file systems a folder's tree shows: the folder itself, as the mount it lies in
// names it inside its file system, and every mount whose mount point lies below it.
std::vector<Region> RegionsOf(const std::string& path, const std::vector<Mount>& mounts) {
    std::vector<Region> regions;
    const Mount* holder = nullptr; // the last mount over the path wins: it hides the earlier ones
    for (const Mount& mount : mounts)
        if (IsAtOrBelow(path, mount.point) &&
            (holder == nullptr || mount.point.size() >= holder->point.size()))
            holder = &mount;
    if (holder != nullptr)
        regions.push_back(
            {holder->device,
             Join(holder->root, holder->point == "/" ? path : path.substr(holder->point.size()))});
    for (const Mount& mount : mounts)
        if (&mount != holder && IsAtOrBelow(mount.point, path))
            regions.push_back({mount.device, mount.root});
    return regions;
}

bool RegionsMeet(const Region& a, const Region& b) {
    return a.device == b.device && (IsAtOrBelow(a.folder, b.folder) || IsAtOrBelow(b.folder, a.folder));
}

} // namespace

ReadStatus ReadIdentity(const std::string& path, EntryIdentity& identity) {
    const posix::AtPath at(path);
    struct stat status;
    if (!at.ok() || fstatat(at.dir(), at.name(), &status, 0) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::kMissing : ReadStatus::kFailed;
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.file = static_cast<std::uint64_t>(status.st_ino);
    identity.folder = S_ISDIR(status.st_mode);
    return ReadStatus::kRead;
}

bool MountsJoinTrees(const std::string& a, const std::string& b) {
    const std::string path_a = CanonicalPath(a), path_b = CanonicalPath(b);
    if (path_a.empty() || path_b.empty())
        return false;
    const std::vector<Mount> mounts = ReadMounts();
    const std::vector<Region> regions_a = RegionsOf(path_a, mounts);
    for (const Region& region_b : RegionsOf(path_b, mounts))
        for (const Region& region_a : regions_a)
            if (RegionsMeet(region_a, region_b))
                return true;
    return false;
}

struct FolderLock::Handle {
    int fd = -1;
    ~Handle() {
        if (fd >= 0)
            close(fd); // the lock goes with the last descriptor of its open folder
    }
};

FolderLock::FolderLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FolderLock::~FolderLock() = default;

std::unique_ptr<FolderLock> FolderLock::Take(const HeldFolder& folder, Result& result) {
    // A descriptor of its own on the folder held (not on whatever its path names now), so the
    // lock lasts as long as this object, whoever else closes theirs.
    if (HookRefuses(FileOperation::kLockFolder, folder.Path())) {
        result = Result::kUnavailable;
        return nullptr;
    }
    auto handle = std::make_unique<Handle>();
    handle->fd = openat(folder.handle().fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle->fd < 0) {
        result = Result::kUnavailable;
        return nullptr;
    }
    int taken;
    do
        taken = flock(handle->fd, LOCK_EX | LOCK_NB);
    while (taken != 0 && errno == EINTR);
    if (taken != 0) {
        // EWOULDBLOCK: another holder. Anything else (NFS, which wants a descriptor open for
        // writing) means this file system gives no lock: the caller says so.
        result = errno == EWOULDBLOCK ? Result::kHeld : Result::kUnavailable;
        return nullptr;
    }
    result = Result::kTaken;
    return std::unique_ptr<FolderLock>(new FolderLock(std::move(handle)));
}

} // namespace platform
