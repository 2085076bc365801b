// The job record, the worker thread and the end of a run.
#include "sync/sync_job.h"

#include "controls/control_properties.h"
#include "platform/platform.h"
#include "sync/number_text.h"
#include "sync/passes.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace brenvale {

std::atomic<std::int32_t> StopFlag{0};

namespace {

std::atomic<std::uint64_t> g_latest_start{0}; // which start the newest job belongs to
std::mutex g_run_mutex;                       // held by a worker for the whole of its run

std::mutex g_workers_mutex;
std::condition_variable g_workers_ended;
int g_workers = 0; // worker threads started and not yet at their very end

void WorkerEnded() {
    std::lock_guard lock(g_workers_mutex);
    --g_workers;
    g_workers_ended.notify_all();
}

// The program's own texts, kept once.
const std::string& FailuresPrefix() { return platform::Literal<"同步结束，有 ">(); }

const std::string& FailuresSuffix() { return platform::Literal<" 个文件未能同步!">(); }

std::string EndTextOf(const SyncRun& run) {
    if (run.cut_short)
        return StoppedText();
    std::int32_t failures = run.failed_copies + run.undeleted_extras + run.unmade_directories +
                            run.unlistable_local + run.name_collisions + run.snapshot.unreadable_places();
    if (!run.copy_pass_ran)
        failures += run.undeleted_changed; // otherwise the copy pass tried them again and counted them
    return failures > 0 ? FailuresText(failures) : CompletionText();
}

// Both bars full, then the status text: the end text is the last thing a run writes.
void EndRun(const SyncRun& run, const std::string& text) {
    if (run.Superseded())
        return;
    const SyncJob& job = run.job;
    SetControlProperty(job.OverallBar, kBarPosition, GetControlInteger(job.OverallBar, kBarMaximum));
    SetControlProperty(job.FileBar, kBarPosition, GetControlInteger(job.FileBar, kBarMaximum));
    SetControlProperty(job.StatusLabel, kLabelCaption, text);
}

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

std::string ParentPath(std::string path);

// Why the remote directory could not be read: not a folder when something else is there, else the
// system's reason for the failure.
std::string RemoteUnreadableReason(const std::string& remote, const std::string& system_reason) {
    platform::EntryIdentity identity;
    if (platform::ReadIdentity(remote, identity) == platform::ReadStatus::kRead && !identity.folder)
        return NotAFolderReason();
    return system_reason;
}

// Where the run's deletions go, for the local folder held or, before it exists, the folder above
// it; null with the refusal when they cannot go there.
std::unique_ptr<Disposal> MakeDisposal(const DeletionSetting& setting, const std::string& remote,
                                       const std::string& local, const platform::HeldFolder* held,
                                       std::string& refusal, std::string& reason) {
    const std::string local_path = platform::CanonicalPath(local);
    std::shared_ptr<platform::HeldFolder> opened;
    if (held == nullptr && setting.mode != DeletionMode::kPermanent) {
        platform::ReadStatus status;
        opened = platform::HeldFolder::Open(local_path, true, status);
        if (!opened && status == platform::ReadStatus::kMissing)
            opened = platform::HeldFolder::Open(ParentPath(local_path), true, status);
        if (!opened)
            return PermanentDisposal(); // nothing can be deleted where nothing can be reached
        held = opened.get();
    }
    if (setting.mode == DeletionMode::kPermanent)
        return PermanentDisposal();
    return Disposal::Make(setting, *held, local_path, platform::CanonicalPath(remote), refusal, reason);
}

// The run from its checks to its end text. The local folder is held and locked from the moment it
// exists until the passes are done; the lock goes before the end text is shown and before the run
// mutex lets a newer worker of this process in.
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

void RunSyncJob(SyncJob& job, std::uint64_t start) {
    std::lock_guard run_lock(g_run_mutex); // an earlier job ends first
    RemoteSnapshot snapshot;
    LocalTree local(job.LocalDir, job.Changes, job.Plan);
    SyncRun run{job, start, snapshot, local};
    if (run.Superseded())
        return;
    SetControlProperty(job.StatusLabel, kLabelCaption, CalculatingText());
    EndRun(run, RunToEnd(job, run, snapshot));
}

// The paths the passes will use: what the user gave, with the separator they append.
std::string CanonicalDirectory(const std::string& path) {
    return path.empty() ? std::string() : platform::CanonicalPath(path + platform::kSeparator);
}

// The folder above a path ("/a/b" gives "/a/", "C:\\a" gives "C:\\"); empty at the top.
std::string ParentPath(std::string path) {
    while (path.size() > 1 && platform::FindLastSeparator(path) == path.size() - 1)
        path.pop_back();
    const std::size_t separator = platform::FindLastSeparator(path);
    if (separator == std::string::npos)
        return {};
    std::string parent = path.substr(0, separator + 1);
    return parent == path ? std::string() : parent;
}

// The identities of the folder a path names and of each existing folder above it, nearest first.
// A path that does not exist yet starts from its nearest existing ancestor.
std::vector<platform::EntryIdentity> IdentitiesUpwards(const std::string& path) {
    std::vector<platform::EntryIdentity> identities;
    std::string folder = path;
    for (int level = 0; !folder.empty() && level < 4096; ++level, folder = ParentPath(folder)) {
        platform::EntryIdentity identity;
        if (platform::ReadIdentity(folder, identity) == platform::ReadStatus::kRead && identity.folder)
            identities.push_back(identity);
    }
    return identities;
}

// Whether the folder a path names, when it exists, is one of the folders given.
bool IsAmong(const std::string& path, const std::vector<platform::EntryIdentity>& identities) {
    platform::EntryIdentity identity;
    if (platform::ReadIdentity(path, identity) != platform::ReadStatus::kRead || !identity.folder)
        return false;
    for (const platform::EntryIdentity& other : identities)
        if (other.SameEntry(identity))
            return true;
    return false;
}

bool IsPrefix(const std::vector<std::string>& shorter, const std::vector<std::string>& longer) {
    if (shorter.size() > longer.size())
        return false;
    for (std::size_t i = 0; i < shorter.size(); ++i)
        if (!platform::SameEntryName(shorter[i], longer[i]))
            return false;
    return true;
}

} // namespace

const std::string& CompletionText() { return platform::Literal<"文件同步完成!">(); }

const std::string& StoppedText() { return platform::Literal<"同步已停止，部分文件未同步!">(); }

const std::string& CalculatingText() { return platform::Literal<"正在计算更新...">(); }

std::string FailuresText(std::int32_t count) {
    return FailuresPrefix() + IntToText(count) + FailuresSuffix();
}

bool IsCleanEndText(const std::string& status) { return status == CompletionText(); }

bool IsEndText(const std::string& status) {
    if (status == CompletionText() || status == StoppedText() || IsRefusalText(status))
        return true;
    return NumberBetween(status, FailuresPrefix(), FailuresSuffix()) >= 0;
}

bool SyncRun::Superseded() const { return g_latest_start.load(std::memory_order_relaxed) != generation; }

SyncJob& TheSyncJob() {
    static SyncJob job;
    return job;
}

void StartSyncJob(const std::string& remote, const std::string& local, ControlRef overall_bar,
                  ControlRef file_bar, ControlRef count_label, ControlRef file_percent_label,
                  ControlRef status_label, ControlRef file_name_label, ControlRef count_display,
                  const RunOptions& options) {
    StopFlag.store(0, std::memory_order_relaxed);
    const std::uint64_t start = g_latest_start.fetch_add(1) + 1;
    // The record is written here, on the UI thread, only; each worker runs on a copy of it.
    SyncJob& job = TheSyncJob();
    job = SyncJob{remote,
                  local,
                  overall_bar,
                  file_bar,
                  count_label,
                  file_percent_label,
                  status_label,
                  file_name_label,
                  count_display,
                  options.transfers,
                  options.changes,
                  options.plan,
                  options.max_delete,
                  options.deletion};
    SyncJob copy = job;
    {
        std::lock_guard lock(g_workers_mutex);
        ++g_workers;
    }
    try {
        std::thread([copy = std::move(copy), start]() mutable {
            RunSyncJob(copy, start);
            WorkerEnded();
        }).detach();
    } catch (const std::system_error&) {
        // No worker: the window keeps its stop caption until the user presses the button again.
        WorkerEnded();
    }
}

void AbandonSyncJobs() { g_latest_start.fetch_add(1); }

bool WaitForSyncWorkers(std::chrono::milliseconds limit) {
    std::unique_lock lock(g_workers_mutex);
    return g_workers_ended.wait_for(lock, limit, [] { return g_workers == 0; });
}

bool DirectoriesOverlap(const std::string& remote, const std::string& local) {
    const std::string remote_path = CanonicalDirectory(remote);
    const std::string local_path = CanonicalDirectory(local);
    if (remote_path.empty() || local_path.empty())
        return true; // an empty path would make the passes work on a root
    const std::vector<std::string> a = platform::SplitPath(remote_path);
    const std::vector<std::string> b = platform::SplitPath(local_path);
    if (IsPrefix(a, b) || IsPrefix(b, a))
        return true;
    // The same folder under two names: the remote folder above the local one (or above where it
    // will be made), or the local folder above the remote one.
    if (IsAmong(remote_path, IdentitiesUpwards(local_path)) ||
        IsAmong(local_path, IdentitiesUpwards(remote_path)))
        return true;
    return platform::MountsJoinTrees(remote_path, local_path);
}

bool FolderHolds(const std::string& outer, const std::string& inner) {
    const std::string outer_path = CanonicalDirectory(outer);
    const std::string inner_path = CanonicalDirectory(inner);
    if (outer_path.empty() || inner_path.empty())
        return true;
    return IsPrefix(platform::SplitPath(outer_path), platform::SplitPath(inner_path)) ||
           IsAmong(outer_path, IdentitiesUpwards(inner_path));
}

std::string PathRefusal(const std::string& remote, const std::string& local) {
    if (remote.empty())
        return EmptyRemoteText();
    if (local.empty())
        return EmptyLocalText();
    const std::string local_path = platform::CanonicalPath(local);
    platform::EntryIdentity identity;
    const platform::ReadStatus status = platform::ReadIdentity(local_path, identity);
    if (status == platform::ReadStatus::kRead && !identity.folder)
        return LocalNotFolderText(local);
    if (status != platform::ReadStatus::kRead) {
        const std::string reason = platform::LastErrorText();
        // A link there that leads nowhere: making the folder would fail on the link, or make its
        // target somewhere else, and the link itself is the user's.
        platform::FoundEntry entry;
        if (platform::LookUpEntry(local_path, entry) && (entry.attributes & platform::kReparsePoint) != 0)
            return LocalLinkBrokenText(local, reason);
        // Nothing there, or nothing that answers: a parent that is surely not a folder is a reason.
        std::string parent = ParentPath(local_path);
        // Asked without its last separator ("C:\\" and "/" keep theirs), so that a file there answers
        // as a file.
        while (parent.size() > 1 && platform::FindLastSeparator(parent) == parent.size() - 1 &&
               parent[parent.size() - 2] != ':')
            parent.pop_back();
        platform::EntryIdentity parent_identity;
        if (parent.empty())
            return LocalParentMissingText(local, {});
        const platform::ReadStatus parent_status = platform::ReadIdentity(parent, parent_identity);
        if (parent_status == platform::ReadStatus::kMissing)
            return LocalParentMissingText(parent, platform::LastErrorText());
        if (parent_status == platform::ReadStatus::kRead && !parent_identity.folder)
            return LocalParentMissingText(parent, NotAFolderReason());
    }
    if (DirectoriesOverlap(remote, local))
        return OverlapText();
    return {};
}

std::string DeletionRefusal(const DeletionSetting& setting, const std::string& remote,
                            const std::string& local, std::string* reason) {
    std::string refusal, why;
    MakeDisposal(setting, remote, local, nullptr, refusal, why);
    if (reason != nullptr)
        *reason = why;
    return refusal;
}

std::string RemoteRefusal(const std::string& remote) {
    if (remote.empty())
        return EmptyRemoteText();
    // Listed as the run's snapshot lists it, so that both give the same reason.
    platform::ReadStatus status;
    const std::unique_ptr<platform::OpenDirectory> opened =
        platform::OpenDirectory::Open(remote + platform::kSeparator, status);
    std::vector<platform::FoundEntry> entries;
    if (opened)
        status = opened->ReadEntries(entries);
    if (status != platform::ReadStatus::kRead)
        return RemoteUnreadableText(remote, RemoteUnreadableReason(remote, platform::LastErrorText()));
    if (platform::InsideUnmountedMountPoint(remote))
        return RemoteUnreadableText(remote, NotMountedReason());
    return {};
}

} // namespace brenvale
