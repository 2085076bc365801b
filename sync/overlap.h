// Whether two folders are one or one holds the other: by their resolved names, by the identity of
// the folders above them, and through the mounts that show one tree inside another. The start
// checks judge REMOTE and LOCAL by it, the backup folder's checks their folder.
#pragma once

#include <string>

namespace brenvale {

// True when the two paths name the same directory or one lies inside the other, after resolving
// relative paths, ".", "..", links, repeated separators and (on Windows) letter case; also for an
// empty path. Besides the names, the file system's identity of folders decides: the local folder
// (or, before it exists, its nearest existing ancestor) and each ancestor above it is compared with
// the remote folder and the other way round, and a folder that shows under a second name through a
// mount (a bind mount) counts where it shows.
bool DirectoriesOverlap(const std::string& remote, const std::string& local);

// True when the folder outer is the folder inner or holds it, by names or by the folders' identity.
bool FolderHolds(const std::string& outer, const std::string& inner);

} // namespace brenvale
