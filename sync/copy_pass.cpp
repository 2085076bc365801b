// The copy pass: every remote entry of the file loop whose local namesake is not the same
// (SameEntry) is handed to the run's copy pool, subdirectories first, and the copies' progress and
// ends are told to the run's listener. Each copy reads its source through the remote folder that
// holds it, reopened from the snapshot's root one name at a time.
#include "platform/paths.h"
#include "sync/copy_pool.h"
#include "sync/file_ops.h"
#include "sync/passes.h"
#include "sync/progress_numbers.h"

namespace brenvale {

namespace {

// remote_folder is remote_directory's, opened only once a file in it is copied (a dry run opens none).
// shown: the text the display names local's folder by.
void CopyChangedFilesIn(const RelativePlace& local, const std::string& shown,
                        const RemoteDirectory& remote_directory, RemoteFolderOnTheWay& remote_folder,
                        RunState& run) {
    if (run.Halt())
        return;
    run.local.MakeDirectory(local);
    if (remote_directory.status() != RemoteDirectory::Status::kListed)
        return;

    // An entry whose name collides with another's was counted as a failure by the count pass.
    const FoldedNames folded(remote_directory, run.local.FoldsCase());
    // In a folder the run made, only this pass puts anything, each name once: no name needs a lookup.
    const bool made_empty = run.local.MadeByThisRun(local);
    for (const RemoteEntry& entry : remote_directory.entries()) {
        if (!IsDirectoryLoopEntry(entry) || folded.CollidesWith(entry))
            continue;
        if (run.Halt())
            return;
        const std::string_view name = remote_directory.Name(entry);
        RemoteFolderOnTheWay remote_child(remote_folder, name);
        std::string shown_child = shown;
        shown_child += name;
        shown_child += platform::kSeparator;
        CopyChangedFilesIn(local.Child(name), shown_child, run.snapshot.Child(entry), remote_child, run);
    }

    for (const RemoteEntry& entry : remote_directory.entries()) {
        if (!IsFileLoopEntry(entry) || folded.CollidesWith(entry))
            continue;
        if (run.Halt())
            return;
        run.copies->TellProgress();
        const std::string name(remote_directory.Name(entry));
        const std::optional<LocalTree::Entry> local_entry =
            made_empty ? std::nullopt : run.local.EntryAt(local, name);
        if (SameEntry(run.snapshot, entry, local_entry, run.request.Options.compare_times))
            continue;
        // The source is copied as it is when its copy starts: should it have changed since the
        // snapshot, the copy holds what is there, or fails and is counted. It is read through the
        // remote folders held on the way, never by its path.
        RemoteSource source =
            run.local.dry_run() ? RemoteSource{nullptr, name, {}} : remote_folder.SourceOf(name);
        run.copies->Copy(shown, name, std::move(source), local, entry, local_entry.has_value());
    }
}

} // namespace

void CopyChangedFiles(const RemoteDirectory& remote_directory, RunState& run) {
    // The window has always named the local folder with one separator after it for each pass, as
    // the passes once appended them to the request's path.
    std::string shown = run.request.LocalDir;
    shown.append(3, platform::kSeparator);
    RemoteFolderOnTheWay remote_root(run.snapshot);
    CopyChangedFilesIn(RelativePlace(), shown, remote_directory, remote_root, run);
}

void TellCopyEnded(RunState& run) {
    if (run.Halt())
        return; // cancelled, or finished as the stop came: the run ends at once either way
    ++run.copies_ended;
    if (ChangeObserver* observer = run.local.observer())
        observer->OnCopiesEnded(run.copies_ended);
    run.listener.OnCopyEnded(run.copies_ended);
}

void TellCopyLanded(RunState& run, const CopyOutcome& outcome) {
    if (outcome.copied) {
        run.local.Report(outcome.replacing ? ChangeKind::kCopiedReplacing : ChangeKind::kCopiedNew,
                         outcome.destination, outcome.size);
        return;
    }
    run.local.Report(ChangeKind::kFailed, outcome.destination, 0, outcome.reason, {}, outcome.why);
}

void CopyProgress::TellBytes(std::int64_t transferred) {
    if (transferred <= told)
        return;
    const std::int64_t moved = transferred - told;
    told = transferred;
    if (ChangeObserver* observer = run.local.observer())
        observer->OnBytesCopied(moved);
    if (run.bandwidth)
        held_back += run.bandwidth->Take(moved, [this] { return run.StopRequested(); });
}

std::uint32_t OnCopyProgress(std::int64_t total_size, std::int64_t transferred, void* data) {
    CopyProgress& progress = *static_cast<CopyProgress*>(data);
    const RunState& run = progress.run;
    progress.TellBytes(transferred);
    run.listener.OnCopyPercent(FilePercent(total_size, transferred));
    return run.StopRequested() ? 1 : 0; // a stop cancels the copy, which then lands nothing
}

} // namespace brenvale
