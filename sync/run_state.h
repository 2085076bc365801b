// The state of one run that its passes and its copy pool share: the request, who is told its
// progress, the snapshot and the local tree, and what the passes found out along the way.
#pragma once

#include "sync/bandwidth_limit.h"
#include "sync/in_flight.h"
#include "sync/local_tree.h"
#include "sync/remote_snapshot.h"
#include "sync/run_events.h"
#include "sync/run_request.h"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <unordered_set>

namespace brenvale {

class CopyPool;

// One run of a request: who is told its progress and what the passes found out along the way.
struct RunState {
    const RunRequest& request;
    std::stop_token give_up; // a newer start has taken over
    RunListener& listener;
    const RemoteSnapshot& snapshot;
    LocalTree& local;
    CopyPool* copies = nullptr; // the copy pass's copies, while it runs
    // The rate every copy of the run draws on, when the run has one.
    std::unique_ptr<BandwidthLimit>
        bandwidth = request.Options.bandwidth_limit > 0
                        ? std::make_unique<BandwidthLimit>(request.Options.bandwidth_limit)
                        : nullptr;
    // The run's one view of the link: how many requests it keeps in flight on the remote side,
    // learned by the reading of the remote tree and taken on by the copies.
    InFlightLimit link{kFirstInFlight, kMostInFlight};
    std::int64_t missing_bytes = 0; // the size of the files the count pass counted
    std::int32_t copies_ended = 0;  // by the copy pass, as the overall bar steps

    // Failures are not counted here: each is told to the local tree (LocalTree::Report), whose
    // ledger counts them.
    std::int32_t local_files_kept = 0; // local files (and links) the prune pass found the same or left
    // Remote folders whose every file the prune pass found in place locally and left: the count
    // pass need not list their local folders to find none missing.
    std::unordered_set<const RemoteDirectory*> files_in_place{};
    bool cut_short = false;        // a stop request, or a refusal, left something undone
    bool deletions_judged = false; // the run's deletions were planned and allowed (MayDelete)
    RefusalParts refusal{};        // the run was refused before its first deletion

    // A newer start has taken over: end as soon as possible and show nothing more.
    bool Superseded() const { return give_up.stop_requested(); }
    bool StopRequested() const { return StopFlag.load(std::memory_order_relaxed) != 0 || Superseded(); }
    // Asked before each step that may change the local tree or look at one more entry: true (and
    // the run is cut short) once a stop has been asked, and the pass then returns at once.
    bool Halt() {
        if (StopRequested())
            cut_short = true;
        return cut_short;
    }
};

} // namespace brenvale
