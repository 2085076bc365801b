// The checks made before a run touches anything: whether its two paths can be used, whether its
// deletions can go where the setting says, whether the remote directory can be read. The front ends
// ask before a start; a job asks again on its own and, refused, touches nothing.
#pragma once

#include "sync/disposal.h"
#include "sync/refusals.h"

#include <memory>
#include <string>

namespace brenvale {

// True when the two paths name the same directory or one lies inside the other, after resolving
// relative paths, ".", "..", links, repeated separators and (on Windows) letter case; also for an
// empty path. Besides the names, the file system's identity of folders decides: the local folder
// (or, before it exists, its nearest existing ancestor) and each ancestor above it is compared with
// the remote folder and the other way round, and a folder that shows under a second name through a
// mount (a bind mount) counts where it shows. A job refuses such a pair on its own, touching nothing.
bool DirectoriesOverlap(const std::string& remote, const std::string& local);

// True when the folder outer is the folder inner or holds it, by names or by the folders' identity.
bool FolderHolds(const std::string& outer, const std::string& inner);

// Why a run of the two paths must not start, as the refusal it would end with; kNone when nothing
// stands in the way. In this order: an empty path, a local path that names something other than a
// folder, a local path that is a link that cannot be followed (never made, replaced or written
// through), a local folder whose parent does not exist (a run creates one level only), overlapping
// directories. The front ends ask before a start; a job asks again on its own and touches nothing.
RefusalParts PathRefusal(const std::string& remote, const std::string& local);

// Why deletions of a run of the two paths cannot go where the setting says, as the refusal the run
// would end with (kNoTrash, kBackupUnusable, with the reason); kNone when they can. The front ends
// ask before a start; a job asks again on its own and touches nothing.
RefusalParts DeletionRefusal(const DeletionSetting& setting, const std::string& remote,
                             const std::string& local);

// Why the remote directory cannot be read, as the refusal a run would end with; kNone when it can be
// listed (an empty one can) and is not inside a mount point of the system's table of file systems
// that is not mounted now (Linux: an unmounted share looks like an empty folder). A job whose remote
// directory is such a folder touches nothing.
RefusalParts RemoteRefusal(const std::string& remote);

// Why the remote directory could not be read: not a folder when something else is there, else the
// system's reason for the failure.
std::string RemoteUnreadableReason(const std::string& remote, const std::string& system_reason);

// Whether the local file system takes names equal but for letter case for one entry: the held
// local folder's, or, before the local folder exists, the folder's above it.
bool LocalFoldsCase(const std::string& local, const platform::HeldFolder* held);

// Where the run's deletions go, for the local folder held or, before it exists, the folder above
// it; null with the refusal when they cannot go there.
std::unique_ptr<Disposal> MakeDisposal(const DeletionSetting& setting, const std::string& remote,
                                       const std::string& local, const platform::HeldFolder* held,
                                       RefusalParts& refusal);

} // namespace brenvale
