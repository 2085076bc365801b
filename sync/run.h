// One run of a job, from its checks to its end writes: the local folder held and locked, where
// deletions go, the remote snapshot, the deletion limit, then the three passes in their order.
#pragma once

#include "sync/passes.h"

#include <string>

namespace brenvale {

// The run from its checks to its end text, which it returns (a refusal, the stopped text, or the
// text of what the passes found). The local folder is held and locked from the moment it exists
// until the passes are done; the lock goes before the end text is shown and before the run mutex
// lets a newer worker of this process in.
std::string RunToEnd(SyncJob& job, SyncRun& run, RemoteSnapshot& snapshot);

// Both bars full, then the status text: the end text is the last thing a run writes. Nothing when
// a newer start has taken over.
void EndRun(const SyncRun& run, const std::string& text);

} // namespace brenvale
