// The three passes of a run and what they share. Each names a local folder by its place below the
// local folder (RelativePlace), one name longer at each level down; only the copy pass builds a
// path text, the one the display shows. They ask the remote snapshot about the remote side and
// the file system, afresh, about the local side.
#pragma once

#include "sync/comparison.h"
#include "sync/local_tree.h"
#include "sync/relative_place.h"
#include "sync/remote_snapshot.h"
#include "sync/run_state.h"

#include <cstdint>
#include <string>

namespace brenvale {

// Asked before each deletion of the prune pass, which makes every deletion of a run: before the
// first, the run plans all it would delete, on the snapshot, and judges the plan by the limits on
// deletions and the question before a large one (nothing has changed locally by then). False when
// the run must delete nothing: it was refused (RunState::refusal) or stopped while the question was
// open; the run is then cut short. A run with nothing to delete never plans.
bool MayDelete(RunState& run);

// Deletes local files that are not what the remote entry of the same name would make (SameEntry)
// and removes local subdirectories without a remote one of exactly the same name. remote_directory
// is the snapshot of the remote folder that local stands for, which was listed. A local entry
// whose remote namesake could not be read, and a local subdirectory whose remote one could not be
// listed, are left as they are.
void PruneLocalTree(const RelativePlace& local, const RemoteDirectory& remote_directory, RunState& run);
// Creates the local directories and counts the remote files that have no local entry of the name.
std::int32_t CountMissingFiles(const RelativePlace& local, const RemoteDirectory& remote_directory,
                               RunState& run);

// Copies every remote file whose local namesake is not the same (SameEntry), subdirectories first,
// telling its progress. remote_directory is the snapshot's root, whose files are read through the
// folder the snapshot holds (RemoteSnapshot::RootFolder), not by a path.
void CopyChangedFiles(const RemoteDirectory& remote_directory, RunState& run);
} // namespace brenvale
