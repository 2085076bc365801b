// The three passes of a run and what they share. Each pass appends the separator to the paths it
// is given, in place; below the top level each invocation works on texts built for it. They ask
// the remote snapshot about the remote side and the file system, afresh, about the local side.
#pragma once

#include "sync/copy_pool.h"
#include "sync/local_tree.h"
#include "sync/remote_snapshot.h"
#include "sync/run_events.h"
#include "sync/run_request.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace brenvale {

// One run of a request: who is told its progress and what the passes found out along the way.
struct SyncRun {
    const RunRequest& job;
    std::stop_token give_up; // a newer start has taken over
    RunListener& listener;
    const RemoteSnapshot& snapshot;
    LocalTree& local;
    CopyPool* copies = nullptr;     // the copy pass's copies, while it runs
    std::int64_t missing_bytes = 0; // the size of the files the count pass counted
    std::int32_t copies_ended = 0;  // by the copy pass, as the overall bar steps

    // Failures are not counted here: each is told to the local tree (LocalTree::Report), whose
    // ledger counts them.
    std::int32_t local_files_kept = 0; // local files (and links) the prune pass found the same or left
    bool cut_short = false;            // a stop request, or a refusal, left something undone
    bool deletions_judged = false;     // the run's deletions were planned and allowed (MayDelete)
    RefusalParts refusal{};            // the run was refused before its first deletion
    // The two paths as the request gave them, before the passes appended their separators.
    std::string remote_root = job.RemoteDir, local_root = job.LocalDir;
    // Remote links left out because their targets leave the remote tree; they are not failures.
    std::int32_t SkippedLinks() const { return snapshot.unsafe_links(); }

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
// is the snapshot of the remote path, which was listed. A local entry whose remote namesake could
// not be read, and a local subdirectory whose remote one could not be listed, are left as they are.
void PruneLocalTree(std::string& remote, std::string& local, const RemoteDirectory& remote_directory,
                    SyncRun& run);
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
std::int32_t CountMissingFiles(std::string& remote, std::string& local,
                               const RemoteDirectory& remote_directory, SyncRun& run);

// Copies every remote file whose local namesake is not the same (SameEntry), subdirectories first,
// showing its progress. remote_directory is the snapshot's root, whose files are read through the
// folder the snapshot holds (RemoteSnapshot::RootFolder), not by a path.
void CopyChangedFiles(std::string& local, const RemoteDirectory& remote_directory, SyncRun& run);
// The copy's progress routine: the percentage told to the listener, the bytes to the observer.
// data is the copy's CopyProgress.
std::uint32_t OnCopyProgress(std::int64_t total_size, std::int64_t transferred, void* data);

// A copy ended (its data written, or its failure known): the count of copies ended is told to the
// observer and the listener, unless a stop has come. On the pass's thread only, as every event of
// the copy pass.
void ShowCopyEnded(SyncRun& run);
// A copy landed or failed: it is told to the local tree, which counts a failure.
void TellCopyLanded(SyncRun& run, const CopyOutcome& outcome);

} // namespace brenvale
