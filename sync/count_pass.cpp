// The count pass: builds the local directory tree and counts the remote files missing locally.
#include "platform/paths.h"
#include "sync/file_ops.h"
#include "sync/passes.h"

#include <optional>
#include <utility>

namespace brenvale {

std::int32_t CountMissingFiles(const RelativePlace& local, const RemoteDirectory& remote_directory,
                               RunState& run) {
    if (run.Halt())
        return 0;
    LocalTree& tree = run.local;
    // A directory made by this run is empty until the copy pass: every remote file of this level is
    // missing from it.
    std::string reason;
    const bool made_empty = tree.MadeByThisRun(local) || tree.MakeDirectory(local, &reason);
    // Its files cannot arrive either; each failed copy is a failure of its own.
    if (!made_empty && !tree.IsDirectory(local))
        tree.ReportFolder(ChangeKind::kFailed, local, std::move(reason));
    if (remote_directory.status() != RemoteDirectory::Status::kListed) {
        // Its files cannot be synced: each place the snapshot could not read is a failure.
        if (remote_directory.status() == RemoteDirectory::Status::kUnreadable)
            tree.ReportFolder(ChangeKind::kRemoteUnreadable, local, remote_directory.Reason());
        return 0;
    }

    std::int32_t count = 0;
    std::optional<DirectoryNames> local_names; // listed when the first file needs it
    // The prune pass found every file in place: none is missing, and the folder needs no listing.
    const bool all_in_place = !made_empty && run.files_in_place.count(&remote_directory) != 0;
    const FoldedNames folded(remote_directory, tree.FoldsCase());
    for (const RemoteEntry& entry : remote_directory.entries()) {
        if (const RemoteEntry* first = folded.CollidesWith(entry)) {
            tree.Report(ChangeKind::kFailed, local.PathOf(remote_directory.Name(entry)), 0,
                        std::string(remote_directory.Name(*first)), {}, ProgramReason::kNameCollision);
            continue;
        }
        if (entry.state == RemoteEntryState::kUnreadable || entry.state == RemoteEntryState::kUnsafeLink)
            tree.Report(entry.state == RemoteEntryState::kUnreadable ? ChangeKind::kRemoteUnreadable
                                                                     : ChangeKind::kSkippedLink,
                        local.PathOf(remote_directory.Name(entry)));
        if (!IsFileLoopEntry(entry))
            continue;
        if (run.Halt())
            return count;
        if (all_in_place)
            continue;
        if (!made_empty && !local_names)
            local_names.emplace(tree.Names(local));
        if (made_empty || !local_names->Contains(std::string(remote_directory.Name(entry)))) {
            ++count;
            run.missing_bytes += entry.size;
        }
    }
    for (const RemoteEntry& entry : remote_directory.entries()) {
        if (!IsDirectoryLoopEntry(entry) || folded.CollidesWith(entry))
            continue;
        if (run.Halt())
            return count;
        count += CountMissingFiles(local.Child(remote_directory.Name(entry)), run.snapshot.Child(entry), run);
    }
    return count;
}

} // namespace brenvale
