// The checks made before a run touches anything: whether its two paths can be used, whether its
// deletions can go where the setting says, whether the remote directory can be read. The front ends
// ask before a start; a job asks again on its own and, refused, touches nothing.
#pragma once

#include "sync/refusals.h"

#include <string>

namespace brenvale {

// Why a run of the two paths must not start, as the refusal it would end with; kNone when nothing
// stands in the way. In this order: an empty path, a local path that names something other than a
// folder, a local path that is a link that cannot be followed (never made, replaced or written
// through), a local folder whose parent does not exist (a run creates one level only), overlapping
// directories. The front ends ask before a start; a job asks again on its own and touches nothing.
RefusalParts PathRefusal(const std::string& remote, const std::string& local);

// Why the remote directory cannot be read, as the refusal a run would end with; kNone when it can be
// listed (an empty one can) and is not inside a mount point of the system's table of file systems
// that is not mounted now (Linux: an unmounted share looks like an empty folder). A job whose remote
// directory is such a folder touches nothing.
RefusalParts RemoteRefusal(const std::string& remote);

// The refusal of a remote directory that could not be read: not a folder when something else is
// there, else the system's reason for the failure.
RefusalParts RemoteUnreadable(const std::string& remote, const std::string& system_reason);

} // namespace brenvale
