// One run of the engine, from its checks to its end: its start checks (the two paths, the exclusion
// lists read, the local folder held, where deletions go), the question about a disk without a
// trash, the lock, the remote snapshot, the deletion limit, then the three passes in their order.
// It tells its progress and its end to a listener (sync/run_events.h) and every change to the
// request's change observer.
#pragma once

#include "sync/run_events.h"
#include "sync/run_request.h"

#include <stop_token>

namespace brenvale {

// Runs the request on the calling thread and returns how it ended; the listener is told the same
// end last. A run its start checks refuse (or a stop before they end) tells only its end, with
// RunResult::began false; every check that may wait on a disk or a share is made here, never by a
// front end before the start. The local folder is held and locked from the moment it exists until the passes
// are done; the lock goes before the end is told. give_up: once asked, the run ends as soon as it can and
// tells the listener nothing more (a newer start has taken over); it still returns (kStopped). StopFlag stops
// it as the window's stop button does: it ends, told, as stopped.
RunResult RunSync(RunRequest& request, RunListener& listener, std::stop_token give_up = {});

} // namespace brenvale
