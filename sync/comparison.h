// The rules by which a run compares the two trees: when a local entry is what the remote entry
// would make, which remote entries each loop of a pass takes, what the remote side answers about a
// folder's name, and how names meet where the local file system ignores letter case. The prune,
// count and copy passes and the deletion plan all ask here, so they agree.
#pragma once

#include "platform/held_folder.h"
#include "sync/local_tree.h"
#include "sync/remote_snapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace brenvale {

// How far apart the two times of one file may be, in nanoseconds: FAT keeps them to 2 seconds.
constexpr std::int64_t kTimeTolerance = 2'000'000'000;

// Whether the local entry is what the remote entry would make there: the same kind and, for a
// file, the same size (and, when compare_times, modification times at most kTimeTolerance apart),
// for a link the same target. Nothing local is never the same.
bool SameEntry(const RemoteSnapshot& snapshot, const RemoteEntry& remote,
               const std::optional<LocalTree::Entry>& local, bool compare_times);

// The remote entries a pass's file loop handles: every entry that was read and is no folder (files,
// links, special entries), links to folders included, which are made as links. Its directory loop:
// the subdirectories that were walked, never a link.
bool IsFileLoopEntry(const RemoteEntry& entry);
inline bool IsDirectoryLoopEntry(const RemoteEntry& entry) {
    return RemoteSnapshot::IsWalkedDirectory(entry);
}

// What the remote side answers about one name. Unknown: it could not be read, so the local entry of
// that name is left alone.
enum class RemoteAnswer { kNo, kYes, kUnknown };

// Whether the remote entry a local name stands for (null: none) is a subdirectory (not a link) that
// was listed; unknown when that entry or its listing could not be read, or it is a link left out
// because its target leaves the remote tree.
RemoteAnswer RemoteDirectoryExists(const RemoteSnapshot& snapshot, const RemoteEntry* entry);

// Whether the local file system takes names equal but for letter case for one entry: the held
// local folder's, or, before the local folder exists, the folder's above it.
bool LocalFoldsCase(const std::string& local, const platform::HeldFolder* held);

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

  private:
    const RemoteDirectory& directory_;
    const bool folds_;
    std::unordered_map<std::string, const RemoteEntry*> first_; // by folded name, when folding
};

} // namespace brenvale
