// The run of a job: its checks, the local folder held, the snapshot, the passes, its end writes.
#include "sync/run.h"

#include "controls/control_properties.h"
#include "platform/platform.h"
#include "sync/end_texts.h"
#include "sync/number_text.h"
#include "sync/start_checks.h"

#include <memory>

namespace brenvale {
namespace {

// The passes, in their order; each returns at once when a stop is asked, and the run then goes
// straight to its end.
void RunPasses(SyncJob& job, SyncRun& run) {
    PruneLocalTree(job.RemoteDir, job.LocalDir, run.snapshot.Root(), run);
    if (run.cut_short)
        return;
    const std::int32_t missing = CountMissingFiles(job.RemoteDir, job.LocalDir, run.snapshot.Root(), run);
    if (run.cut_short)
        return;
    SetControlProperty(job.CountLabel, kLabelCaption, IntToText(missing));
    if (missing > 0) {
        if (IsControlCreated(job.CountDisplay))
            SetControlProperty(job.CountDisplay, kLabelCaption, IntToText(missing));
        SetControlProperty(job.OverallBar, kBarMinimum, 0);
        SetControlProperty(job.FileBar, kBarMinimum, 0);
        SetControlProperty(job.OverallBar, kBarPosition, 0);
        SetControlProperty(job.FileBar, kBarPosition, 0);
        SetControlProperty(job.OverallBar, kBarMaximum, missing);
        if (ChangeObserver* observer = run.local.observer())
            observer->OnCopiesPlanned(missing, run.missing_bytes);
        // A plan's copies are only records: one at a time, in the walk's order.
        CopyPool copies(run, run.local.planned() ? 1 : job.Transfers);
        run.copies = &copies;
        CopyChangedFiles(job.RemoteDir, job.LocalDir, run.snapshot.Root(), run);
        copies.Finish(); // every copy has ended before the run's end is shown
        run.copies = nullptr;
        run.copy_pass_ran = true;
    }
}

// Counts the files and folders a run would delete.
class DeletionCounter final : public ChangeObserver {
  public:
    void OnChange(const Change& change) override {
        count += change.kind == ChangeKind::kDeletedFile || change.kind == ChangeKind::kRemovedFolder;
    }
    void OnCopiesPlanned(std::int32_t, std::int64_t) override {}
    void OnBytesCopied(std::int64_t) override {}
    std::int32_t count = 0;
};

// The deletions the prune pass would make on the run's snapshot, changing nothing (all a run
// deletes, the copy pass only replacing what the prune pass has deleted).
std::int32_t PlannedDeletions(const SyncJob& job, SyncRun& run) {
    DeletionCounter counter;
    LocalTree plan(job.LocalDir, &counter, true);
    plan.Hold(run.local.held_root());
    SyncRun planning{job, run.generation, run.snapshot, plan};
    std::string remote = job.RemoteDir, local = job.LocalDir; // the pass appends to its own texts
    PruneLocalTree(remote, local, run.snapshot.Root(), planning);
    run.cut_short = planning.cut_short;
    return counter.count;
}

// Opens the local folder and holds it for the rest of the run: every local change goes through it.
// judged: the identity the checks saw, when the folder existed then; the folder held must be that
// one (a link there is followed, as when it was judged). A folder the run has just made is opened
// without following a link. Then takes the lock on the folder held. Returns a refusal, or nothing.
// A folder that cannot be opened is left to the passes, which count what they cannot do there; one
// whose file system gives no lock is told to the observer, and the run goes on.
std::string HoldLocalFolder(const SyncJob& job, SyncRun& run, const platform::EntryIdentity* judged,
                            std::unique_ptr<platform::FolderLock>& lock) {
    platform::ReadStatus status;
    std::shared_ptr<platform::HeldFolder> root =
        platform::HeldFolder::Open(job.LocalDir, judged != nullptr, status);
    if (root) {
        platform::EntryIdentity held;
        if (judged != nullptr &&
            (root->Identity(held) != platform::ReadStatus::kRead || !held.SameEntry(*judged)))
            return LocalReplacedText(job.LocalDir);
        platform::FolderLock::Result result;
        lock = platform::FolderLock::Take(*root, result);
        if (result == platform::FolderLock::Result::kHeld)
            return LocalBusyText(job.LocalDir);
        if (result == platform::FolderLock::Result::kUnavailable && run.local.observer() != nullptr)
            run.local.observer()->OnNotLocked(platform::LastErrorText());
    }
    run.local.Hold(std::move(root));
    return {};
}

} // namespace

void EndRun(const SyncRun& run, const std::string& text) {
    if (run.Superseded())
        return;
    const SyncJob& job = run.job;
    SetControlProperty(job.OverallBar, kBarPosition, GetControlInteger(job.OverallBar, kBarMaximum));
    SetControlProperty(job.FileBar, kBarPosition, GetControlInteger(job.FileBar, kBarMaximum));
    SetControlProperty(job.StatusLabel, kLabelCaption, text);
}

std::string RunToEnd(SyncJob& job, SyncRun& run, RemoteSnapshot& snapshot) {
    const std::string refusal = PathRefusal(job.RemoteDir, job.LocalDir);
    if (!refusal.empty())
        return refusal;
    std::unique_ptr<platform::FolderLock> lock;
    platform::EntryIdentity local_identity;
    const bool local_exists =
        platform::ReadIdentity(job.LocalDir, local_identity) == platform::ReadStatus::kRead;
    if (local_exists) {
        if (std::string held = HoldLocalFolder(job, run, &local_identity, lock); !held.empty())
            return held;
    }
    std::string refusal_reason, disposal_refusal;
    std::unique_ptr<Disposal> disposal =
        MakeDisposal(job.Deletion, job.RemoteDir, job.LocalDir, run.local.held_root().get(), disposal_refusal,
                     refusal_reason);
    if (!disposal)
        return disposal_refusal;
    run.local.Dispose(std::move(disposal));
    // Everything the passes learn about the remote side, read before anything changes locally.
    snapshot.Read(job.RemoteDir + platform::kSeparator, kRemoteReadThreads,
                  [&run] { return run.StopRequested(); });
    if (snapshot.Root().status() == RemoteDirectory::Status::kUnreadable)
        return RemoteUnreadableText(job.RemoteDir,
                                    RemoteUnreadableReason(job.RemoteDir, snapshot.Root().Reason()));
    // A share that is not mounted shows its mount point, an ordinary folder, in its place: asked
    // after the read, so the folder that was read is the one judged.
    if (platform::InsideUnmountedMountPoint(job.RemoteDir))
        return RemoteUnreadableText(job.RemoteDir, NotMountedReason());
    if (!snapshot.complete())
        return StoppedText();
    if (job.MaxDelete >= 0) {
        const std::int32_t deletions = PlannedDeletions(job, run);
        if (run.cut_short)
            return StoppedText();
        if (deletions > job.MaxDelete)
            return TooManyDeletionsText(deletions, job.MaxDelete, job.LocalDir);
    }
    if (!local_exists) {
        // The run's first change: the local folder itself, held and locked before anything goes
        // into it.
        run.local.MakeDirectory(job.LocalDir);
        if (!run.local.planned()) {
            if (std::string held = HoldLocalFolder(job, run, nullptr, lock); !held.empty())
                return held;
        }
    }
    RunPasses(job, run);
    return EndTextOf(run);
}

} // namespace brenvale
