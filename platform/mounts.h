// Mounts: whether a folder lies in a share that is listed but not mounted, so that what is
// listed there is the folder beneath the share, not the share.
#pragma once

#include <string>

namespace platform {

// True when the directory, or a directory above it, is a mount point that the system's table of
// file systems lists (/etc/fstab) and that is not mounted now (/proc/self/mountinfo): what can be
// listed there is the folder beneath the share, not the share. The path is resolved first (links,
// "." and "..", as far as it exists); "/" always counts as mounted, and when the current mounts
// cannot be read every listed mount point counts as not mounted. Always false on Windows, where a
// share that is not connected cannot be listed at all.
bool InsideUnmountedMountPoint(const std::string& directory);

} // namespace platform
