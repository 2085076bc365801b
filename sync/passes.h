// The three passes of a run and what they share. Each names a local folder by its place below the
// local folder (RelativePlace), one name longer at each level down; only the copy pass builds a
// path text, the one the display shows. They ask the remote snapshot about the remote side and
// the file system, afresh, about the local side.
#pragma once

#include "sync/local_tree.h"
#include "sync/relative_place.h"
#include "sync/remote_snapshot.h"
#include "sync/run_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace brenvale {

// Asked before each deletion of the prune pass, which makes every deletion of a run: before the
// first, the run plans all it would delete, on the snapshot, and judges the plan by the limits on
// deletions and the question before a large one (nothing has changed locally by then). False when
// the run must delete nothing: it was refused (SyncRun::refusal) or stopped while the question was
// open; the run is then cut short. A run with nothing to delete never plans.
bool MayDelete(SyncRun& run);

// What the remote side answers about one name. Unknown: it could not be read, so the local entry of
// that name is left alone.
enum class RemoteAnswer { kNo, kYes, kUnknown };

// The remote entries a pass's file loop handles: every entry that was read and is no folder (files,
// links, special entries), links to folders included, which are made as links. Its directory loop:
// the subdirectories that were walked, never a link.
bool IsFileLoopEntry(const RemoteEntry& entry);
// Whether the local entry is what the remote entry would make there: the same kind and, for a
// file, the same size (and, when the run compares times, modification times at most
// kTimeTolerance apart), for a link the same target. Nothing local is never the same.
bool SameEntry(const SyncRun& run, const RemoteEntry& remote, const std::optional<LocalTree::Entry>& local);
// How far apart the two times of one file may be, in nanoseconds: FAT keeps them to 2 seconds.
constexpr std::int64_t kTimeTolerance = 2'000'000'000;
inline bool IsDirectoryLoopEntry(const RemoteEntry& entry) {
    return RemoteSnapshot::IsWalkedDirectory(entry);
}

// Deletes local files that are not what the remote entry of the same name would make (SameEntry)
// and removes local subdirectories without a remote one of exactly the same name. remote_directory
// is the snapshot of the remote folder that local stands for, which was listed. A local entry
// whose remote namesake could not be read, and a local subdirectory whose remote one could not be
// listed, are left as they are.
void PruneLocalTree(const RelativePlace& local, const RemoteDirectory& remote_directory, SyncRun& run);
// Whether the remote directory has a subdirectory (not a link) of exactly that name, letter case
// included, that was listed; unknown when that entry or its listing could not be read, or it is a
// link left out because its target leaves the remote tree.
RemoteAnswer RemoteDirectoryExists(const RemoteSnapshot& snapshot, const RemoteDirectory& parent,
                                   std::string_view name);
// The same for the entry a local name stands for (null: none).
RemoteAnswer RemoteDirectoryExists(const RemoteSnapshot& snapshot, const RemoteEntry* entry);

// The remote entries of one directory as the local file system sees their names. Where it ignores
// letter case, names equal but for case are one local entry: the first of them in the listing's
// order has it, and each other collides with that one and is not synced.
class FoldedNames {
  public:
    FoldedNames(const RemoteDirectory& directory, bool folds);
    // The remote entry a local name stands for (FindFile where letter case counts).
    const RemoteEntry* Find(std::string_view local_name) const;
    // The entry this one collides with, or null.
    const RemoteEntry* CollidesWith(const RemoteEntry& entry) const; // never for an excluded one
    // The entry's name as the remote listing gave it.
    std::string_view NameOf(const RemoteEntry& entry) const { return directory_.Name(entry); }
    // Why a colliding entry is not synced, for its failure.
    static std::string CollisionReason(std::string_view first_name);

  private:
    const RemoteDirectory& directory_;
    const bool folds_;
    std::unordered_map<std::string, const RemoteEntry*> first_; // by folded name, when folding
};

// Creates the local directories and counts the remote files that have no local entry of the name.
std::int32_t CountMissingFiles(const RelativePlace& local, const RemoteDirectory& remote_directory,
                               SyncRun& run);

// Copies every remote file whose local namesake is not the same (SameEntry), subdirectories first,
// showing its progress. remote_directory is the snapshot's root, whose files are read through the
// folder the snapshot holds (RemoteSnapshot::RootFolder), not by a path.
void CopyChangedFiles(const RemoteDirectory& remote_directory, SyncRun& run);
} // namespace brenvale
