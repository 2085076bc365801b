// What a run tells its change observer: each change it makes to the local tree and each entry it
// could not sync or left out, as it happens (in a dry run, as it would happen), the copies planned
// and ended and their bytes as they move, and a local folder it could not lock.
#pragma once

#include "sync/program_reason.h"

#include <cstdint>
#include <string>

namespace brenvale {

class Exclusions;
enum class DeletionMode : std::uint8_t;

enum class ChangeKind : std::uint8_t {
    kDeletedFile,      // a file or link deleted
    kRemovedFolder,    // a folder removed (after everything in it)
    kCreatedFolder,    // a folder made
    kCopiedNew,        // a file copied where there was none
    kCopiedReplacing,  // a file copied over one of another size
    kFailed,           // something that should have been deleted, made or copied and was not
    kRemoteUnreadable, // a remote entry or folder could not be read: its local namesake stays
    kSkippedLink,      // a remote link whose target leaves the remote tree: left out
};

struct Change {
    ChangeKind kind;
    // Relative to the local folder, names joined with "/", each name as the system gave it; "." is
    // the local folder itself. A failure about a folder's own level ends with "/". An entry of an
    // expired run folder of the backup folder that could not be removed: its full path.
    std::string path;
    std::int64_t bytes = 0; // a copy's size
    // A failure's reason: the system's words when why is kNone; for kNameCollision the remote name
    // this entry's collides with, as the listing gave it; empty for kSourceChanged. The front ends
    // word it.
    std::string reason;
    ProgramReason why = ProgramReason::kNone;
};

// Told on the run's worker thread, in the order the changes happen (copies in the order they end).
class ChangeObserver {
  public:
    virtual ~ChangeObserver() = default;
    // The run has passed its start checks and will change the local tree (or plan to), leaving
    // alone what in_force names, its deletions going where deletion says (for good where the user
    // chose that for a disk without a trash); told before anything else, and never for a run
    // refused before it.
    virtual void OnRunBegins(const Exclusions& /*in_force*/, DeletionMode /*deletion*/) {}
    virtual void OnChange(const Change& change) = 0;
    // The copy pass begins: this many files of this many bytes in all are to be copied.
    virtual void OnCopiesPlanned(std::int32_t files, std::int64_t bytes) = 0;
    // Bytes copied since the last call, from any copying thread, as the copies move.
    virtual void OnBytesCopied(std::int64_t bytes) = 0;
    // Copies ended so far in the copy pass (copied or failed), told as each ends, when the overall
    // bar steps: the real count, which the bar's range may be too small to hold.
    virtual void OnCopiesEnded(std::int32_t /*files*/) {}
    // The local folder could not be locked (its file system gives no locks, as NFS may not): the
    // run goes on, and another run could change the folder meanwhile. reason: the system's words.
    virtual void OnNotLocked(const std::string& /*reason*/) {}
};

} // namespace brenvale
