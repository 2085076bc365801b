// The checks before a run: the paths, and the refusal of a remote directory.
#include "sync/start_checks.h"

#include "platform/entries.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "sync/overlap.h"
#include "sync/refusals.h"

namespace brenvale {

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
        // Asked without its last separator ("C:\\" and "/" keep theirs), so that a file there answers
        // as a file.
        const std::string parent = platform::WithoutTrailingSeparators(platform::FolderAbove(local_path));
        platform::EntryIdentity parent_identity;
        if (parent.empty())
            return RefusalOf(Refusal::kLocalParentMissing, local);
        const platform::ReadStatus parent_status = platform::ReadIdentity(parent, parent_identity);
        if (parent_status == platform::ReadStatus::kMissing)
            return RefusalOf(Refusal::kLocalParentMissing, parent, platform::LastErrorText());
        if (parent_status == platform::ReadStatus::kRead && !parent_identity.folder)
            return RefusalOf(Refusal::kLocalParentMissing, parent, ProgramReason::kNotAFolder);
    }
    if (DirectoriesOverlap(remote, local))
        return RefusalOf(Refusal::kOverlap);
    return {};
}

RefusalParts RemoteUnreadable(const std::string& remote, const std::string& system_reason) {
    platform::EntryIdentity identity;
    if (platform::ReadIdentity(remote, identity) == platform::ReadStatus::kRead && !identity.folder)
        return RefusalOf(Refusal::kRemoteUnreadable, remote, ProgramReason::kNotAFolder);
    return RefusalOf(Refusal::kRemoteUnreadable, remote, system_reason);
}

} // namespace brenvale
