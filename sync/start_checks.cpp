// The checks before a start: the paths, where deletions go, the remote directory.
#include "sync/start_checks.h"

#include "platform/entries.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/mounts.h"
#include "platform/paths.h"
#include "platform/tree_reading.h"
#include "sync/refusals.h"

#include <vector>

namespace brenvale {
namespace {

// The paths the passes will use: what the user gave, with the separator they append.
std::string CanonicalDirectory(const std::string& path) {
    return path.empty() ? std::string() : platform::CanonicalPath(path + platform::kSeparator);
}

// The folder above a path ("/a/b" gives "/a/", "C:\\a" gives "C:\\"); empty at the top.
std::string ParentPath(std::string path) {
    while (path.size() > 1 && platform::FindLastSeparator(path) == path.size() - 1)
        path.pop_back();
    const std::size_t separator = platform::FindLastSeparator(path);
    if (separator == std::string::npos)
        return {};
    std::string parent = path.substr(0, separator + 1);
    return parent == path ? std::string() : parent;
}

// The identities of the folder a path names and of each existing folder above it, nearest first.
// A path that does not exist yet starts from its nearest existing ancestor.
std::vector<platform::EntryIdentity> IdentitiesUpwards(const std::string& path) {
    std::vector<platform::EntryIdentity> identities;
    std::string folder = path;
    for (int level = 0; !folder.empty() && level < 4096; ++level, folder = ParentPath(folder)) {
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

bool IsPrefix(const std::vector<std::string>& shorter, const std::vector<std::string>& longer) {
    if (shorter.size() > longer.size())
        return false;
    for (std::size_t i = 0; i < shorter.size(); ++i)
        if (!platform::SameEntryName(shorter[i], longer[i]))
            return false;
    return true;
}

} // namespace

bool DirectoriesOverlap(const std::string& remote, const std::string& local) {
    const std::string remote_path = CanonicalDirectory(remote);
    const std::string local_path = CanonicalDirectory(local);
    if (remote_path.empty() || local_path.empty())
        return true; // an empty path would make the passes work on a root
    const std::vector<std::string> a = platform::SplitPath(remote_path);
    const std::vector<std::string> b = platform::SplitPath(local_path);
    if (IsPrefix(a, b) || IsPrefix(b, a))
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
    return IsPrefix(platform::SplitPath(outer_path), platform::SplitPath(inner_path)) ||
           IsAmong(outer_path, IdentitiesUpwards(inner_path));
}

RefusalParts PathRefusal(const std::string& remote, const std::string& local) {
    if (remote.empty())
        return RefusalOf(Refusal::kEmptyRemote);
    if (local.empty())
        return RefusalOf(Refusal::kEmptyLocal);
    const std::string local_path = platform::CanonicalPath(local);
    platform::EntryIdentity identity;
    const platform::ReadStatus status = platform::ReadIdentity(local_path, identity);
    if (status == platform::ReadStatus::kRead && !identity.folder)
        return RefusalOf(Refusal::kLocalNotFolder, local);
    if (status != platform::ReadStatus::kRead) {
        const std::string reason = platform::LastErrorText();
        // A link there that leads nowhere: making the folder would fail on the link, or make its
        // target somewhere else, and the link itself is the user's.
        platform::FoundEntry entry;
        if (platform::LookUpEntry(local_path, entry) && entry.kind == platform::EntryKind::kLink)
            return RefusalOf(Refusal::kLocalLinkBroken, local, reason);
        // Nothing there, or nothing that answers: a parent that is surely not a folder is a reason.
        std::string parent = ParentPath(local_path);
        // Asked without its last separator ("C:\\" and "/" keep theirs), so that a file there answers
        // as a file.
        while (parent.size() > 1 && platform::FindLastSeparator(parent) == parent.size() - 1 &&
               parent[parent.size() - 2] != ':')
            parent.pop_back();
        platform::EntryIdentity parent_identity;
        if (parent.empty())
            return RefusalOf(Refusal::kLocalParentMissing, local);
        const platform::ReadStatus parent_status = platform::ReadIdentity(parent, parent_identity);
        if (parent_status == platform::ReadStatus::kMissing)
            return RefusalOf(Refusal::kLocalParentMissing, parent, platform::LastErrorText());
        if (parent_status == platform::ReadStatus::kRead && !parent_identity.folder)
            return RefusalOf(Refusal::kLocalParentMissing, parent, NotAFolderReason());
    }
    if (DirectoriesOverlap(remote, local))
        return RefusalOf(Refusal::kOverlap);
    return {};
}

bool LocalFoldsCase(const std::string& local, const platform::HeldFolder* held) {
    if (held != nullptr)
        return held->FoldsCase();
    platform::ReadStatus status;
    const std::shared_ptr<platform::HeldFolder> parent =
        platform::HeldFolder::Open(ParentPath(platform::CanonicalPath(local)), true, status);
    return parent && parent->FoldsCase();
}

std::unique_ptr<Disposal> MakeDisposal(const DeletionSetting& setting, const std::string& remote,
                                       const std::string& local, const platform::HeldFolder* held,
                                       RefusalParts& refusal) {
    const std::string local_path = platform::CanonicalPath(local);
    std::shared_ptr<platform::HeldFolder> opened;
    if (held == nullptr && setting.mode != DeletionMode::kPermanent) {
        platform::ReadStatus status;
        opened = platform::HeldFolder::Open(local_path, true, status);
        if (!opened && status == platform::ReadStatus::kMissing)
            opened = platform::HeldFolder::Open(ParentPath(local_path), true, status);
        if (!opened)
            return PermanentDisposal(); // nothing can be deleted where nothing can be reached
        held = opened.get();
    }
    if (setting.mode == DeletionMode::kPermanent)
        return PermanentDisposal();
    return Disposal::Make(setting, *held, local_path, platform::CanonicalPath(remote), refusal);
}

RefusalParts DeletionRefusal(const DeletionSetting& setting, const std::string& remote,
                             const std::string& local) {
    RefusalParts refusal;
    MakeDisposal(setting, remote, local, nullptr, refusal);
    return refusal;
}

std::string RemoteUnreadableReason(const std::string& remote, const std::string& system_reason) {
    platform::EntryIdentity identity;
    if (platform::ReadIdentity(remote, identity) == platform::ReadStatus::kRead && !identity.folder)
        return NotAFolderReason();
    return system_reason;
}

RefusalParts RemoteRefusal(const std::string& remote) {
    if (remote.empty())
        return RefusalOf(Refusal::kEmptyRemote);
    // Listed as the run's snapshot lists it, so that both give the same reason.
    platform::ReadStatus status;
    const std::unique_ptr<platform::OpenDirectory> opened =
        platform::OpenDirectory::Open(remote + platform::kSeparator, status);
    std::vector<platform::FoundEntry> entries;
    if (opened)
        status = opened->ReadEntries(entries);
    if (status != platform::ReadStatus::kRead)
        return RefusalOf(Refusal::kRemoteUnreadable, remote,
                         RemoteUnreadableReason(remote, platform::LastErrorText()));
    if (platform::InsideUnmountedMountPoint(remote))
        return RefusalOf(Refusal::kRemoteUnreadable, remote, NotMountedReason());
    return {};
}

} // namespace brenvale
