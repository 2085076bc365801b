// The checks a run makes before it touches anything, on its own thread: whether its two paths can
// be used, and how a remote directory that could not be read is refused. Refused, it touches
// nothing.
#pragma once

#include "sync/refusals.h"

#include <string>

namespace brenvale {

// Why a run of the two paths must not start, as the refusal it would end with; kNone when nothing
// stands in the way. In this order: an empty path, a local path that names something other than a
// folder, a local path that is a link that cannot be followed (never made, replaced or written
// through), a local folder whose parent does not exist (a run creates one level only), overlapping
// directories. The run asks first of all, on its own thread (the answers may take long on a
// share that does not answer).
RefusalParts PathRefusal(const std::string& remote, const std::string& local);

// The refusal of a remote directory that could not be read: not a folder when something else is
// there, else the system's reason for the failure.
RefusalParts RemoteUnreadable(const std::string& remote, const std::string& system_reason);

} // namespace brenvale
