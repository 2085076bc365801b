// The freedesktop.org trash: deleted entries moved, by one rename, into the home trash or the
// trash at the top of their own mount, each with its .trashinfo record, so that a file manager
// shows them and can put them back.
#include "platform/trash.h"
#include "platform/entries.h"
#include "platform/errors.h"
#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/language.h"
#include "platform/last_error.h"
#include "platform/paths.h"
#include "platform/posix/held_folder.h"
#include "platform/test_seams.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The mount an open entry lies on: its mount id, or its device where the system gives no id.
// Renames work within one mount only, so a trash must be on the entry's own.
struct MountOf {
    std::uint64_t id = 0;
    dev_t device = 0;
    bool operator==(const MountOf&) const = default;
};

bool ReadMount(int fd, MountOf& mount) {
    struct statx details {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID | STATX_INO, &details) != 0)
        return false;
    mount.id = (details.stx_mask & STATX_MNT_ID) != 0 ? details.stx_mnt_id : 0;
    mount.device = makedev(details.stx_dev_major, details.stx_dev_minor);
    return true;
}

// Makes the folder name in parent (mode 0700) when missing and opens it, never through a link.
int OpenOrMakeFolder(int parent, const char* name) {
    if (mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
        return -1;
    return openat(parent, name, kFolderFlags);
}

// The trash's "files" and "info" folders inside the trash folder held as trash_fd.
struct TrashFolders {
    int trash = -1, files = -1, info = -1;
    ~TrashFolders() {
        const KeepLastError keep;
        for (const int fd : {trash, files, info})
            if (fd >= 0)
                close(fd);
    }
    bool Open(int trash_fd) {
        trash = trash_fd;
        files = OpenOrMakeFolder(trash, "files");
        info = files < 0 ? -1 : OpenOrMakeFolder(trash, "info");
        return info >= 0;
    }
};

// A path as a URL escapes it (RFC 2396): every byte but the unreserved ones and "/" as %XX.
std::string PercentEncoded(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') ||
                           std::string_view("-_.!~*'()/").find(c) != std::string_view::npos;
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

std::string LocalTimeText(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The disk space a tree takes, in bytes, as du -B1 counts it; reached through descriptors only.
std::uint64_t DiskUsage(int folder) {
    std::uint64_t total = 0;
    const int listed = dup(folder);
    DIR* directory = listed < 0 ? nullptr : fdopendir(listed);
    if (directory == nullptr) {
        if (listed >= 0)
            close(listed);
        return 0;
    }
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status;
        if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        total += static_cast<std::uint64_t>(status.st_blocks) * 512;
        if (S_ISDIR(status.st_mode)) {
            const int child = openat(folder, name.c_str(), kFolderFlags);
            if (child >= 0) {
                total += DiskUsage(child);
                close(child);
            }
        }
    }
    closedir(directory);
    return total;
}

// Where a trash folder is or will be: made, with the folders on the way, at the first entry put in
// it, so that a run that deletes nothing leaves no trash behind.
struct TrashPlace {
    std::string data_home;    // the home trash: $XDG_DATA_HOME, made as needed; else empty
    std::shared_ptr<int> top; // a top folder's trash: the mount's top folder, held
    std::string under_top;    // ".Trash/UID" or ".Trash-UID"
    std::string path;         // the trash folder's path, for messages
};

class FreedesktopTrash final : public Trash {
  public:
    explicit FreedesktopTrash(TrashPlace place) : place_(std::move(place)) {}

    bool Put(const HeldFolder& folder, const std::string& name, const std::string& original_path) override {
        if (folder.RefusedAt(FileOperation::kMoveEntry, name) || !Ready())
            return false;
        struct stat status;
        if (fstatat(folder.handle().fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        const std::string record = "[Trash Info]\nPath=" + PercentEncoded(original_path) +
                                   "\nDeletionDate=" + LocalTimeText(std::time(nullptr)) + "\n";
        // The name in the trash is the entry's own, made unique across files/ and info/: the record
        // is made first, with O_EXCL, so two deletions never share one.
        for (unsigned attempt = 1; attempt < 100000; ++attempt) {
            const std::string trashed = attempt == 1 ? name : name + "." + std::to_string(attempt);
            const std::string info_name = trashed + ".trashinfo";
            const int info =
                openat(info_->handle().fd, info_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (info < 0) {
                if (errno == EEXIST || errno == ENAMETOOLONG)
                    continue;
                return false;
            }
            // Not flushed on its own: a record the disk lost leaves the entry in files/, whole.
            const bool written = WriteAll(info, record);
            struct stat info_status {};
            fstat(info, &info_status);
            close(info);
            const auto forget_record = [&] {
                const KeepLastError keep;
                unlinkat(info_->handle().fd, info_name.c_str(), 0);
            };
            if (!written) {
                forget_record();
                return false;
            }
            if (!folder.MoveEntryTo(name, *files_, trashed)) {
                const bool taken = errno == EEXIST || errno == ENOTEMPTY;
                forget_record();
                if (taken)
                    continue; // a file of that name in files/ without a record: the next name
                return false;
            }
            if (S_ISDIR(status.st_mode))
                NoteFolderSize(trashed, info_status.st_mtim.tv_sec);
            return true;
        }
        errno = EEXIST;
        return false;
    }

    std::optional<EntryIdentity> Location() const override { return identity_; }

    // Opens the trash folder and its two folders, making what is missing. False: it cannot be made.
    bool Ready() {
        if (trash_)
            return true;
        TrashFolders folders;
        if (!OpenPlace(place_, true, folders))
            return false;
        Hold(folders);
        return true;
    }
    // Opens a trash that exists already (its two folders made where missing). False: none there.
    bool OpenExisting() {
        TrashFolders folders;
        if (!OpenPlace(place_, false, folders))
            return false;
        Hold(folders);
        return true;
    }

  private:
    // The trash's directorysizes cache gains the folder's line; the file is replaced in one rename,
    // so a reader never sees half of it. A failure here leaves the entry trashed all the same.
    void NoteFolderSize(const std::string& trashed, std::time_t record_time) {
        const KeepLastError keep;
        const int trashed_fd = openat(files_->handle().fd, trashed.c_str(), kFolderFlags);
        if (trashed_fd < 0)
            return;
        const std::uint64_t size = DiskUsage(trashed_fd);
        close(trashed_fd);
        const int trash = trash_->handle().fd;
        std::string sizes;
        if (const int old = openat(trash, "directorysizes", O_RDONLY | O_CLOEXEC | O_NOFOLLOW); old >= 0) {
            char buffer[65536];
            for (ssize_t n; (n = read(old, buffer, sizeof buffer)) > 0;)
                sizes.append(buffer, static_cast<std::size_t>(n));
            close(old);
        }
        if (!sizes.empty() && sizes.back() != '\n')
            sizes += '\n';
        sizes += std::to_string(size) + " " + std::to_string(static_cast<long long>(record_time)) + " " +
                 PercentEncoded(trashed) + "\n";
        const std::string temporary = "directorysizes." + std::to_string(getpid()) + ".tmp";
        const int fd =
            openat(trash, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        const bool written = WriteAll(fd, sizes);
        close(fd);
        if (!written || renameat(trash, temporary.c_str(), trash, "directorysizes") != 0)
            unlinkat(trash, temporary.c_str(), 0);
    }

    static std::shared_ptr<HeldFolder> HoldFd(const std::string& path, int& fd) {
        auto handle = std::make_unique<HeldFolder::Handle>();
        handle->fd = fd;
        fd = -1;
        return std::make_shared<HeldFolder>(path, std::move(handle));
    }
    void Hold(TrashFolders& folders) {
        trash_ = HoldFd(place_.path, folders.trash);
        files_ = HoldFd(place_.path + "/files", folders.files);
        info_ = HoldFd(place_.path + "/info", folders.info);
        EntryIdentity identity;
        if (trash_->Identity(identity) == ReadStatus::kRead)
            identity_ = identity;
    }
    static bool OpenPlace(const TrashPlace& place, bool make, TrashFolders& folders);

    TrashPlace place_;
    std::shared_ptr<HeldFolder> trash_, files_, info_;
    std::optional<EntryIdentity> identity_;
};

// The trash folder of a place, opened (never through a link) and, when make is true, made with
// the folders on the way (0700, as the trash asks); its files/ and info/ made where missing.
bool FreedesktopTrash::OpenPlace(const TrashPlace& place, bool make, TrashFolders& folders) {
    int base = -1;
    std::string name;
    if (!place.data_home.empty()) {
        if (make)
            for (std::size_t at = 1; at <= place.data_home.size(); ++at)
                if (at == place.data_home.size() || place.data_home[at] == '/')
                    mkdir(place.data_home.substr(0, at).c_str(), 0700);
        base = open(place.data_home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        name = "Trash";
    } else {
        // ".Trash/UID": .Trash is a sticky folder someone else made; only UID is ours to make.
        const std::size_t slash = place.under_top.find('/');
        base = slash == std::string::npos
                   ? dup(*place.top)
                   : openat(*place.top, place.under_top.substr(0, slash).c_str(), kFolderFlags);
        name = slash == std::string::npos ? place.under_top : place.under_top.substr(slash + 1);
    }
    if (base < 0)
        return false;
    const int trash = make ? OpenOrMakeFolder(base, name.c_str()) : openat(base, name.c_str(), kFolderFlags);
    const int error = errno;
    close(base);
    errno = error;
    struct stat status;
    if (trash >= 0 && (fstat(trash, &status) != 0 || status.st_uid != getuid())) {
        close(trash);
        errno = EACCES; // someone else's folder under our name: not a trash of ours
        return false;
    }
    return trash >= 0 && folders.Open(trash);
}

// The home trash's place when it lies on the folder's mount: $XDG_DATA_HOME/Trash, or
// ~/.local/share/Trash; the nearest existing folder on the way decides the mount and must let the
// user make the rest.
bool HomeTrashPlace(const MountOf& mount, TrashPlace& place) {
    std::string data_home;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        data_home = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        data_home = std::string(home) + "/.local/share";
    else
        return false;
    std::string existing = data_home;
    int probe = -1;
    while ((probe = open(existing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 && existing.size() > 1) {
        existing = WithoutTrailingSeparators(FolderAbove(existing));
    }
    if (probe < 0)
        return false;
    MountOf home_mount;
    const bool same = ReadMount(probe, home_mount) && home_mount == mount &&
                      faccessat(probe, ".", W_OK | X_OK, AT_EACCESS) == 0;
    close(probe);
    if (!same)
        return false;
    place.data_home = data_home;
    place.path = data_home + "/Trash";
    return true;
}

// The top folder of the mount the folder lies on, reached by ".." from the folder itself.
int TopOfMount(int folder, const MountOf& mount, std::string& relative_up) {
    int current = dup(folder);
    for (int level = 0; current >= 0 && level < 4096; ++level) {
        const int parent = openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        MountOf parent_mount;
        struct stat here, above;
        const bool at_root = parent >= 0 && fstat(current, &here) == 0 && fstat(parent, &above) == 0 &&
                             here.st_ino == above.st_ino && here.st_dev == above.st_dev;
        if (parent < 0 || at_root || !ReadMount(parent, parent_mount) || !(parent_mount == mount)) {
            if (parent >= 0)
                close(parent);
            return current;
        }
        close(current);
        current = parent;
        relative_up += "../";
    }
    return current;
}

} // namespace

std::unique_ptr<Trash> Trash::For(const HeldFolder& folder, std::string& reason) {
    if (HookRefuses(FileOperation::kFindTrash, folder.Path())) {
        reason = LastErrorText();
        return nullptr;
    }
    const bool chinese = UserPrefersChinese();
    MountOf mount;
    if (!ReadMount(folder.handle().fd, mount)) {
        reason = LastErrorText();
        return nullptr;
    }
    TrashPlace home;
    if (HomeTrashPlace(mount, home)) {
        auto trash = std::make_unique<FreedesktopTrash>(std::move(home));
        trash->OpenExisting(); // held from the start when it exists, so the run knows to leave it be
        return trash;
    }
    // The top folder's trash: .Trash/UID when .Trash is a real, sticky folder; else .Trash-UID.
    std::string up;
    const int top_fd = TopOfMount(folder.handle().fd, mount, up);
    if (top_fd < 0) {
        reason = LastErrorText();
        return nullptr;
    }
    const auto top = std::shared_ptr<int>(new int(top_fd), [](int* fd) {
        close(*fd);
        delete fd;
    });
    const std::string uid = std::to_string(getuid());
    const std::string top_path = folder.Path() + "/" + up;
    std::vector<std::string> candidates;
    if (const int shared = openat(top_fd, ".Trash", kFolderFlags); shared >= 0) {
        struct stat status;
        if (fstat(shared, &status) == 0 && (status.st_mode & S_ISVTX) != 0)
            candidates.push_back(".Trash/" + uid);
        close(shared);
    }
    candidates.push_back(".Trash-" + uid);
    for (const std::string& under_top : candidates) {
        auto trash = std::make_unique<FreedesktopTrash>(TrashPlace{{}, top, under_top, top_path + under_top});
        if (trash->OpenExisting())
            return trash;
        // Not there yet: it is made at the first deletion, where the user may make it.
        const std::size_t slash = under_top.find('/');
        const int base = slash == std::string::npos ? dup(top_fd) : openat(top_fd, ".Trash", kFolderFlags);
        struct stat status;
        const bool missing =
            fstatat(top_fd, under_top.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
        const bool may_make = base >= 0 && missing && faccessat(base, ".", W_OK | X_OK, AT_EACCESS) == 0;
        const int error = errno;
        if (base >= 0)
            close(base);
        errno = error;
        if (may_make)
            return trash;
    }
    if (errno == 0 || errno == ENOENT)
        errno = EACCES;
    reason =
        std::string(chinese ? "此文件系统上无法建立回收站: " : "no trash can be made on this file system: ") +
        LastErrorText();
    return nullptr;
}

} // namespace platform
