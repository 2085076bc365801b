// One run of the engine, from its checks to its end: the local folder held and locked, where
// deletions go, the remote snapshot, the deletion limit, then the three passes in their order. It
// tells its progress and its end to a listener (sync/run_events.h) and every change to the
// request's change observer.
#pragma once

#include "sync/run_events.h"
#include "sync/run_request.h"

#include <stop_token>

namespace brenvale {

// Runs the request on the calling thread and returns how it ended; the listener is told the same
// end last. The local folder is held and locked from the moment it exists until the passes are
// done; the lock goes before the end is told. give_up: once asked, the run ends as soon as it can
// and tells the listener nothing more (a newer start has taken over); it still returns (kStopped).
// StopFlag stops it as the window's stop button does: it ends, told, as stopped.
RunResult RunSync(RunRequest& request, RunListener& listener, std::stop_token give_up = {});

} // namespace brenvale
