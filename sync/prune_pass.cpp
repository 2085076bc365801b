// The prune pass: the local tree loses what the remote tree does not have, judged by the snapshot.
#include "platform/errors.h"
#include "sync/file_ops.h"
#include "sync/passes.h"

#include <vector>

namespace brenvale {
namespace {

bool IsDotOrDotDot(const std::string& name) { return name == "." || name == ".."; }

// A local entry that is no folder to walk (a file, a link, a special entry) stays only when the
// remote side has the same entry of its name, or one that could not be read or is left out. Returns
// the remote entry whose namesake stays in place, if any.
const RemoteEntry* PruneEntry(const RelativePlace& local, const std::string& name,
                              const FoldedNames& remote_names, RunState& run) {
    LocalTree& tree = run.local;
    const RemoteEntry* remote_entry = remote_names.Find(name);
    if (remote_entry != nullptr && (RemoteSnapshot::KeepsLocalNamesake(*remote_entry) ||
                                    SameEntry(run.snapshot, *remote_entry, tree.EntryAt(local, name),
                                              run.request.Options.compare_times))) {
        ++run.local_files_kept;
        return remote_entry;
    }
    if (!MayDelete(run))
        return nullptr;
    std::string reason;
    if (tree.RemoveFile(local, name, &reason))
        return nullptr;
    // A copy of the remote namesake that lands takes its place, and so makes it right after all.
    const std::string replaced_at =
        remote_entry == nullptr ? std::string() : local.PathOf(remote_names.NameOf(*remote_entry));
    tree.Report(ChangeKind::kFailed, local.PathOf(name), 0, std::move(reason), replaced_at);
    return nullptr;
}

// Whether every remote file of the folder that the count pass would look for (IsFileLoopEntry, no
// name collision) has its local namesake in place: then the count pass need not list the folder.
bool EveryFileInPlace(const RemoteDirectory& remote_directory, const FoldedNames& remote_names,
                      const std::vector<bool>& in_place) {
    const std::vector<RemoteEntry>& entries = remote_directory.entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!in_place[i] && IsFileLoopEntry(entries[i]) && remote_names.CollidesWith(entries[i]) == nullptr)
            return false;
    return true;
}

// Whether a local entry is excluded, and so left alone. It is counted unless its remote namesake is
// excluded too (and counted there).
bool LeftAlone(LocalTree& tree, const std::string& relative_folder, const std::string& name, bool folder,
               const FoldedNames& remote_names) {
    if (!tree.IsExcluded(relative_folder, name, folder))
        return false;
    const RemoteEntry* remote_entry = remote_names.Find(name);
    if (remote_entry == nullptr || remote_entry->state != RemoteEntryState::kExcluded)
        tree.CountExcluded();
    return true;
}

} // namespace

void PruneLocalTree(const RelativePlace& local, const RemoteDirectory& remote_directory, RunState& run) {
    if (run.Halt())
        return;
    LocalTree& tree = run.local;
    tree.MakeDirectory(local);

    const FoldedNames remote_names(remote_directory, tree.FoldsCase());
    // Trash folders at the top of the local folder (a drive's root holds them) are the system's.
    const bool top = &remote_directory == &run.snapshot.Root();
    SearchHandle handle;
    std::string name = tree.ListEntries(local, Listing::kNonFolders, handle);
    // Nothing listed: no files, or a folder that cannot be listed, whose extras then stay.
    if (name.empty() && tree.IsDirectory(local) && !tree.IsListableDirectory(local))
        tree.ReportFolder(ChangeKind::kFailed, local, platform::LastErrorText());
    // The remote files whose local namesakes stay, by their place in the listing.
    std::vector<bool> in_place(remote_directory.entries().size(), false);
    for (; !name.empty(); name = tree.ListEntries(Listing::kNonFolders, handle)) {
        if (run.Halt())
            return;
        if ((top && IsTrashFolderName(name)) || LeftAlone(tree, local.path(), name, false, remote_names))
            continue;
        if (const RemoteEntry* kept = PruneEntry(local, name, remote_names, run))
            in_place[static_cast<std::size_t>(kept - remote_directory.entries().data())] = true;
    }
    if (EveryFileInPlace(remote_directory, remote_names, in_place))
        run.files_in_place.insert(&remote_directory);
    in_place = {};

    // The folders of the same listing: deleting its files changed none of them.
    EntryKind kind = EntryKind::kFolder;
    ListAgain(handle);
    for (std::string name = tree.ListEntries(Listing::kFolders, handle, &kind); !name.empty();
         name = tree.ListEntries(Listing::kFolders, handle, &kind)) {
        if (IsDotOrDotDot(name) || (top && IsTrashFolderName(name)) || tree.IsDisposalFolder(local, name) ||
            LeftAlone(tree, local.path(), name, kind == EntryKind::kFolder, remote_names))
            continue;
        if (run.Halt())
            return;
        if (kind == EntryKind::kLink) {
            PruneEntry(local, name, remote_names, run); // a link to a folder is an entry, not a folder
            continue;
        }
        // Folders match byte for byte on every system. One whose name collides with an earlier
        // remote name (where the local file system ignores letter case) cannot be held locally:
        // the local folder makes way for the earlier one.
        const RemoteEntry* remote_entry = remote_directory.FindExact(name);
        if (remote_entry != nullptr && remote_names.CollidesWith(*remote_entry) != nullptr)
            remote_entry = nullptr;
        const RemoteAnswer exists = RemoteDirectoryExists(run.snapshot, remote_entry);
        if (exists == RemoteAnswer::kUnknown)
            continue; // nothing in it or below it is touched
        if (exists == RemoteAnswer::kYes) {
            PruneLocalTree(local.Child(name), run.snapshot.Child(*remote_entry), run);
        } else {
            if (!MayDelete(run))
                return;
            // A stop ends the removal before its next deletion.
            const bool removed =
                tree.RemoveDirectoryTree(local, name, [&run] { return run.StopRequested(); });
            if (run.Halt())
                return; // the removal may have been cut short
            // A folder that stays (for what the dot rule keeps in it, or what could not go) where the
            // remote side has a file keeps that file out: a local entry that differs and stayed.
            const RemoteEntry* remote_file = remote_names.Find(name);
            if (!removed && remote_file != nullptr && IsFileLoopEntry(*remote_file))
                tree.Report(ChangeKind::kFailed, local.PathOf(name), 0, {},
                            local.PathOf(remote_names.NameOf(*remote_file)));
        }
    }
}

} // namespace brenvale
