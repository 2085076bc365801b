// The count pass: builds the local directory tree and counts the remote files missing locally.
#include "platform/paths.h"
#include "platform/text.h"
#include "sync/file_ops.h"
#include "sync/passes.h"

#include <optional>
#include <utility>

namespace brenvale {

bool IsFileLoopEntry(const RemoteEntry& entry) {
    return entry.state == RemoteEntryState::kRead && entry.kind != EntryKind::kFolder;
}

FoldedNames::FoldedNames(const RemoteDirectory& directory, bool folds)
    : directory_(directory), folds_(folds) {
    if (!folds)
        return;
    for (const RemoteEntry& entry : directory.entries())
        if (entry.state != RemoteEntryState::kVanished)
            first_.emplace(platform::FoldedName(directory.Name(entry)), &entry); // the first stays
}

const RemoteEntry* FoldedNames::Find(std::string_view local_name) const {
    if (!folds_)
        return directory_.FindFile(local_name);
    const auto found = first_.find(platform::FoldedName(local_name));
    return found == first_.end() ? nullptr : found->second;
}

const RemoteEntry* FoldedNames::CollidesWith(const RemoteEntry& entry) const {
    if (!folds_ || entry.state == RemoteEntryState::kVanished || entry.state == RemoteEntryState::kExcluded)
        return nullptr;
    const RemoteEntry* first = first_.at(platform::FoldedName(directory_.Name(entry)));
    return first == &entry ? nullptr : first;
}

std::string FoldedNames::CollisionReason(std::string_view first_name) {
    return platform::Literal<"与 ">() + std::string(first_name) +
           platform::Literal<" 同名：本地文件系统不区分大小写">();
}

namespace {

// Whether two modification times are the same to the tolerance; a time not known (0) differs from
// none, so that only the size decides.
bool SameTime(std::int64_t a, std::int64_t b) {
    if (a == 0 || b == 0)
        return true;
    if (a < b)
        std::swap(a, b);
    // The difference of any two times fits an unsigned number.
    return static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b) <= kTimeTolerance;
}

} // namespace

bool SameEntry(const SyncRun& run, const RemoteEntry& remote, const std::optional<LocalTree::Entry>& local) {
    const EntryKind kind = remote.kind;
    if (!local || local->kind != kind)
        return false;
    switch (kind) {
    case EntryKind::kFile:
        return local->size == remote.size &&
               (!run.job.Options.compare_times || SameTime(local->modified, remote.modified));
    case EntryKind::kLink:
        return local->target == run.snapshot.LinkTarget(remote);
    default:
        return true; // a folder is walked; a special entry is never copied
    }
}

std::int32_t CountMissingFiles(const RelativePlace& local, const RemoteDirectory& remote_directory,
                               SyncRun& run) {
    if (run.Halt())
        return 0;
    LocalTree& tree = run.local;
    // A directory made just now is empty: every remote file of this level is missing from it.
    std::string reason;
    const bool made_empty = tree.MakeDirectory(local, &reason);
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
    const FoldedNames folded(remote_directory, tree.FoldsCase());
    for (const RemoteEntry& entry : remote_directory.entries()) {
        if (const RemoteEntry* first = folded.CollidesWith(entry)) {
            tree.Report(ChangeKind::kFailed, local.PathOf(remote_directory.Name(entry)), 0,
                        FoldedNames::CollisionReason(remote_directory.Name(*first)));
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
