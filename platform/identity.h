// Folder identity and the run lock: what the file system knows an entry by whatever its name,
// whether mounts give one folder two names, and the lock that keeps one run per local folder.
// Failures follow the error rule of platform/errors.h.
#pragma once

#include "platform/entries.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// What the file system knows an entry by, whatever its name: device and inode (POSIX), volume
// serial number and file index (Windows). Two names of one folder (a link, a bind mount, a
// junction, a substituted drive) give the same identity.
struct EntryIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool folder = false;
    bool SameEntry(const EntryIdentity& other) const { return volume == other.volume && file == other.file; }
};

// The identity of the entry a path names, a link followed (stat; CreateFileW with
// FILE_FLAG_BACKUP_SEMANTICS and GetFileInformationByHandle). kMissing when nothing is there (or a
// name on the way is not a folder).
ReadStatus ReadIdentity(const std::string& path, EntryIdentity& identity);

// Whether the trees of two folders (one may not exist yet) share a folder through a mount that
// gives a folder a second name the path names do not show (Linux: bind mounts, from
// /proc/self/mountinfo). Always false on Windows, where such names (junctions, substituted and
// mapped drives) resolve to one path.
bool MountsJoinTrees(const std::string& a, const std::string& b);

class HeldFolder;

// A lock on a folder held by one run for its whole length, released when the object goes or the
// process ends, however it ends: flock on a descriptor of the folder itself (POSIX); a named mutex
// from the folder's identity, an abandoned one counting as free (Windows). Nothing is written into
// the folder. The object must be destroyed on the thread that took it.
class FolderLock {
  public:
    enum class Result { kTaken, kHeld, kUnavailable }; // kHeld: another holder has it now
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock on the folder held, without waiting; null unless the result is kTaken. The
    // mutex's name lives in the Global\\ namespace, so every session shares it (Local\\ only where
    // the system refuses Global\\). kUnavailable leaves the system's reason as the last error.
    static std::unique_ptr<FolderLock> Take(const HeldFolder& folder, Result& result);
    // The same for the folder a path names (links followed).
    static std::unique_ptr<FolderLock> Take(const std::string& folder, Result& result);

  private:
    struct Handle;
    explicit FolderLock(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

} // namespace platform
