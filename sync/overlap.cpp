// Folders that overlap, by name and by identity.
#include "sync/overlap.h"

#include "platform/entries.h"
#include "platform/identity.h"
#include "platform/mounts.h"
#include "platform/paths.h"

#include <vector>

namespace brenvale {
namespace {

// The paths the passes will use: what the user gave, with the separator they append.
std::string CanonicalDirectory(const std::string& path) {
    return path.empty() ? std::string() : platform::CanonicalPath(path + platform::kSeparator);
}

// The identities of the folder a path names and of each existing folder above it, nearest first.
// A path that does not exist yet starts from its nearest existing ancestor.
std::vector<platform::EntryIdentity> IdentitiesUpwards(const std::string& path) {
    std::vector<platform::EntryIdentity> identities;
    std::string folder = path;
    for (int level = 0; !folder.empty() && level < 4096; ++level, folder = platform::FolderAbove(folder)) {
        platform::EntryIdentity identity;
        if (platform::ReadIdentity(folder, identity) == platform::ReadStatus::kRead && identity.folder)
            identities.push_back(identity);
    }
    return identities;
}

// Whether the folder a path names, when it exists, is one of the folders given.
bool IsAmong(const std::string& path, const std::vector<platform::EntryIdentity>& identities) {
    platform::EntryIdentity identity;
    if (platform::ReadIdentity(path, identity) != platform::ReadStatus::kRead || !identity.folder)
        return false;
    for (const platform::EntryIdentity& other : identities)
        if (other.SameEntry(identity))
            return true;
    return false;
}

} // namespace

bool DirectoriesOverlap(const std::string& remote, const std::string& local) {
    const std::string remote_path = CanonicalDirectory(remote);
    const std::string local_path = CanonicalDirectory(local);
    if (remote_path.empty() || local_path.empty())
        return true; // an empty path would make the passes work on a root
    if (platform::IsAtOrBelow(local_path, remote_path) || platform::IsAtOrBelow(remote_path, local_path))
        return true;
    // The same folder under two names: the remote folder above the local one (or above where it
    // will be made), or the local folder above the remote one.
    if (IsAmong(remote_path, IdentitiesUpwards(local_path)) ||
        IsAmong(local_path, IdentitiesUpwards(remote_path)))
        return true;
    return platform::MountsJoinTrees(remote_path, local_path);
}

bool FolderHolds(const std::string& outer, const std::string& inner) {
    const std::string outer_path = CanonicalDirectory(outer);
    const std::string inner_path = CanonicalDirectory(inner);
    if (outer_path.empty() || inner_path.empty())
        return true;
    return platform::IsAtOrBelow(inner_path, outer_path) ||
           IsAmong(outer_path, IdentitiesUpwards(inner_path));
}

} // namespace brenvale
