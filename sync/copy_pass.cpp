// The copy pass: every remote file whose local size differs is copied, subdirectories first, its
// progress told to the run's listener.
#include "platform/paths.h"
#include "sync/file_ops.h"
#include "sync/passes.h"
#include "sync/progress_numbers.h"

namespace brenvale {

void CopyChangedFiles(std::string& remote, std::string& local, const RemoteDirectory& remote_directory,
                      SyncRun& run) {
    remote += platform::kSeparator;
    if (run.Halt())
        return;
    run.local.MakeDirectory(local);
    local += platform::kSeparator;
    if (remote_directory.status() != RemoteDirectory::Status::kListed)
        return;

    // An entry whose name collides with another's was counted as a failure by the count pass.
    const FoldedNames folded(remote_directory, run.local.FoldsCase());
    for (const RemoteEntry& entry : remote_directory.entries()) {
        if (!IsDirectoryLoopEntry(entry) || folded.CollidesWith(entry))
            continue;
        if (run.Halt())
            return;
        const std::string name(remote_directory.Name(entry));
        std::string remote_child = remote + name;
        std::string local_child = local + name;
        CopyChangedFiles(remote_child, local_child, run.snapshot.Child(entry), run);
    }

    for (const RemoteEntry& entry : remote_directory.entries()) {
        if (!IsFileLoopEntry(entry) || folded.CollidesWith(entry))
            continue;
        if (run.Halt())
            return;
        run.copies->ShowProgress();
        const std::string name(remote_directory.Name(entry));
        const std::optional<LocalTree::Entry> local_entry = run.local.EntryAt(local + name);
        if (SameEntry(run, entry, local_entry))
            continue;
        // The source is copied as it is when its copy starts: should it have changed since the
        // snapshot, the copy holds what is there, or fails and is counted.
        run.copies->Copy(local, name, remote + name, local + name, entry, local_entry.has_value());
    }
}

void ShowCopyEnded(SyncRun& run) {
    if (run.Halt())
        return; // cancelled, or finished as the stop came: the run ends at once either way
    ++run.copies_ended;
    if (ChangeObserver* observer = run.local.observer())
        observer->OnCopiesEnded(run.copies_ended);
    run.listener.OnCopyEnded(run.copies_ended);
}

void TellCopyLanded(SyncRun& run, const CopyOutcome& outcome) {
    if (outcome.copied) {
        run.local.Report(outcome.replacing ? ChangeKind::kCopiedReplacing : ChangeKind::kCopiedNew,
                         outcome.destination, outcome.size);
        return;
    }
    run.local.Report(ChangeKind::kFailed, outcome.destination, 0, outcome.reason);
}

void CopyProgress::TellBytes(std::int64_t transferred) {
    ChangeObserver* observer = run.local.observer();
    if (observer == nullptr || transferred <= told)
        return;
    observer->OnBytesCopied(transferred - told);
    told = transferred;
}

std::uint32_t OnCopyProgress(std::int64_t total_size, std::int64_t transferred, void* data) {
    CopyProgress& progress = *static_cast<CopyProgress*>(data);
    const SyncRun& run = progress.run;
    progress.TellBytes(transferred);
    run.listener.OnCopyPercent(FilePercent(total_size, transferred));
    return run.StopRequested() ? 1 : 0; // a stop cancels the copy, which then lands nothing
}

} // namespace brenvale
