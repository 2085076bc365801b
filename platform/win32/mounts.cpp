// Mount points on Windows: a share that is not connected cannot be listed, so a run already refuses
// it as an unreadable remote; no folder stands in for it.
#include "platform/mounts.h"
#include "platform/test_seams.h"

namespace platform {

bool InsideUnmountedMountPoint(const std::string&) { return false; }

void SetMountTablesForTesting(const std::string&, const std::string&) {}

} // namespace platform
