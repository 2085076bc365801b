// What a held folder is on POSIX systems, for the files of platform/posix that act through one.
#pragma once

#include "platform/held_folder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

struct HeldFolder::Handle {
    int fd = -1;        // O_RDONLY | O_DIRECTORY: listed, looked into and locked
    std::mutex listing; // a listing moves the descriptor's position
    ~Handle();
    // The file system the folder lies on (st_dev), asked once: every copy into it needs it.
    std::uint64_t Device() const;

  private:
    mutable std::atomic<std::uint64_t> device_{0}; // 0: not asked yet, or the asking failed
};

namespace posix {

// Writes a copy of the entry source_name of the folder open as source_fd into the folder open as
// folder_fd, to be named name (see HeldFolder::WriteCopy); destination_path names it for the test
// seam. Both names are plain names.
// folder_device: the folder's file system (Handle::Device).
std::unique_ptr<WrittenCopy> WriteCopyIntoFolder(int source_fd, const std::string& source_name, int folder_fd,
                                                 std::uint64_t folder_device, const std::string& name,
                                                 const std::string& temporary,
                                                 const std::string& destination_path,
                                                 CopyProgressRoutine routine, void* data,
                                                 const CopyOptions& options);

} // namespace posix
} // namespace platform
