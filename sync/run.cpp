// The run of a request: its checks, the local folder held, the snapshot, the passes, its end.
#include "sync/run.h"

#include "platform/errors.h"
#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/mounts.h"
#include "platform/paths.h"
#include "sync/comparison.h"
#include "sync/copy_pool.h"
#include "sync/exclusions.h"
#include "sync/passes.h"
#include "sync/start_checks.h"

#include <chrono>
#include <future>
#include <memory>
#include <optional>

namespace brenvale {

std::atomic<std::int32_t> StopFlag{0};

namespace {

// The passes, in their order; each returns at once when a stop is asked, and the run then goes
// straight to its end.
void RunPasses(const RunRequest& request, RunState& run) {
    PruneLocalTree(RelativePlace(), run.snapshot.Root(), run);
    if (run.cut_short)
        return;
    const std::int32_t missing = CountMissingFiles(RelativePlace(), run.snapshot.Root(), run);
    if (run.cut_short)
        return;
    run.listener.OnCopiesCounted(missing);
    if (missing > 0) {
        if (ChangeObserver* observer = run.local.observer())
            observer->OnCopiesPlanned(missing, run.missing_bytes);
        // A dry run's copies are only records: one at a time, in the walk's order.
        CopyPool copies(run, run.local.dry_run() ? 1 : request.Options.transfers);
        run.copies = &copies;
        CopyChangedFiles(run.snapshot.Root(), run);
        copies.Finish(); // every copy has ended before the run's end is shown
        run.copies = nullptr;
    }
}

// Counts the files and folders a run would delete.
class DeletionCounter final : public ChangeObserver {
  public:
    void OnChange(const Change& change) override {
        plan.files += change.kind == ChangeKind::kDeletedFile;
        plan.folders += change.kind == ChangeKind::kRemovedFolder;
    }
    void OnCopiesPlanned(std::int32_t, std::int64_t) override {}
    void OnBytesCopied(std::int64_t) override {}
    DeletionPlan plan;
};

// The deletions the prune pass would make on the run's snapshot, changing nothing (all a run
// deletes, the copy pass only replacing what the prune pass has deleted), and the local files it
// would look at: those it deletes and those it keeps.
DeletionPlan PlannedDeletions(const RunRequest& request, RunState& run) {
    DeletionCounter counter;
    LocalTree plan(request.LocalDir, &counter, true);
    plan.Hold(run.local.held_root());
    plan.Exclude(run.local.exclusions());
    RunListener unheard; // the plan shows nothing
    RunState planning{request, run.give_up, unheard, run.snapshot, plan};
    planning.deletions_judged = true; // the plan deletes nothing
    PruneLocalTree(RelativePlace(), run.snapshot.Root(), planning);
    run.cut_short = planning.cut_short;
    counter.plan.local_files = counter.plan.files + planning.local_files_kept;
    return counter.plan;
}

// How often a run waiting for the user's answer looks at the stop request.
constexpr std::chrono::milliseconds kAnswerPoll{20};

// Waits for the user's answer, or for a stop (nothing then); a question dropped unanswered is "no".
std::optional<bool> AwaitAnswer(std::future<bool> answer, RunState& run) {
    while (answer.wait_for(kAnswerPoll) != std::future_status::ready)
        if (run.Halt())
            return std::nullopt;
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return false;
    }
}

// Asks the question and waits for its answer, or for a stop (nothing then).
std::optional<bool> AskAboutDeletions(DeletionQuestion& question, const DeletionPlan& plan,
                                      const RunRequest& request, RunState& run) {
    std::promise<bool> promise;
    std::future<bool> answer = promise.get_future();
    question.Ask(plan, request.Options.deletion, std::move(promise));
    return AwaitAnswer(std::move(answer), run);
}

// The limits on deletions, and the question before a large one, judged on a plan of everything the
// run would delete. A refusal, a stop (cut_short), or nothing.
RefusalParts JudgeDeletions(const RunRequest& request, RunState& run) {
    const RunOptions& options = request.Options;
    DeletionQuestion* const question = options.dry_run ? nullptr : options.confirm_deletions;
    if (options.max_delete < 0 && options.max_delete_percent < 0 && question == nullptr)
        return {};
    const DeletionPlan plan = PlannedDeletions(request, run);
    if (run.cut_short)
        return {};
    if (options.max_delete >= 0 && plan.files + plan.folders > options.max_delete)
        return TooManyDeletions(plan.files + plan.folders, options.max_delete, request.LocalDir);
    if (options.max_delete_percent >= 0 && 100 * static_cast<std::int64_t>(plan.files) >
                                               options.max_delete_percent * std::int64_t{plan.local_files})
        return TooLargeAShare(plan, options.max_delete_percent, request.LocalDir);
    if (question != nullptr && IsLargeDeletion(plan)) {
        const std::optional<bool> go_on = AskAboutDeletions(*question, plan, request, run);
        if (go_on && !*go_on)
            return DeletionsDeclined(plan, request.LocalDir);
    }
    return {};
}

// Opens the local folder and holds it for the rest of the run: every local change goes through it.
// judged: the identity the checks saw, when the folder existed then; the folder held must be that
// one (a link there is followed, as when it was judged). A folder the run has just made is opened
// without following a link. Returns a refusal, or nothing. A folder that cannot be opened is left
// to the passes, which count what they cannot do there.
RefusalParts HoldLocalFolder(const RunRequest& request, RunState& run,
                             const platform::EntryIdentity* judged) {
    platform::ReadStatus status;
    std::shared_ptr<platform::HeldFolder> root =
        platform::HeldFolder::Open(request.LocalDir, judged != nullptr, status);
    platform::EntryIdentity held;
    if (root && judged != nullptr &&
        (root->Identity(held) != platform::ReadStatus::kRead || !held.SameEntry(*judged)))
        return RefusalOf(Refusal::kLocalReplaced, request.LocalDir);
    run.local.Hold(std::move(root));
    return {};
}

// Takes the lock on the folder held, if one is: a refusal when another run holds it. One whose
// file system gives no lock is told to the observer, and the run goes on.
RefusalParts LockLocalFolder(const RunRequest& request, RunState& run,
                             std::unique_ptr<platform::FolderLock>& lock) {
    const std::shared_ptr<platform::HeldFolder> root = run.local.held_root();
    if (!root)
        return {};
    platform::FolderLock::Result result;
    lock = platform::FolderLock::Take(*root, result);
    if (result == platform::FolderLock::Result::kHeld)
        return RefusalOf(Refusal::kLocalBusy, request.LocalDir);
    if (result == platform::FolderLock::Result::kUnavailable && run.local.observer() != nullptr)
        run.local.observer()->OnNotLocked(platform::LastErrorText());
    return {};
}

RunResult Refused(RefusalParts refusal) {
    RunResult result;
    result.end = RunEnd::kRefused;
    result.refusal = std::move(refusal);
    return result;
}

RunResult Stopped() {
    RunResult result;
    result.end = RunEnd::kStopped;
    return result;
}

// After a run that moved anything aside, or when the front end asks, the run folders of the backup
// folder past its retention go, aged from the run's start; an entry that stays is a failure of the run.
void RemoveExpiredBackups(const RunRequest& request, RunState& run,
                          std::chrono::system_clock::time_point started) {
    Disposal& disposal = run.local.disposal();
    if (run.local.dry_run() || run.cut_short || run.StopRequested() ||
        (disposal.run_folder().empty() && !request.Options.remove_expired_backups))
        return;
    disposal.RemoveExpiredRunFolders(
        started, request.Options.deletion.backup_keep_days, [&run] { return run.StopRequested(); },
        [&run](const std::string& path) {
            run.local.Report(ChangeKind::kFailed, path, 0, platform::LastErrorText());
        });
}

// How a run that went through its passes ended: stopped when it was cut short, else with the
// failures its ledger holds, else clean.
RunResult ResultOf(const RunState& run) {
    if (run.refusal.refused())
        return Refused(run.refusal);
    RunResult result;
    result.backup_folder = run.local.disposal().run_folder();
    result.totals = run.local.totals();
    result.totals.excluded += run.snapshot.excluded_entries();
    result.first_failures = run.local.failures().First(kFailuresListed);
    if (run.cut_short) {
        result.end = RunEnd::kStopped;
        return result;
    }
    result.failures = result.totals.failed;
    result.end = result.failures > 0 ? RunEnd::kFailures : RunEnd::kClean;
    return result;
}

// The run from its checks to its end. began: set once the start checks have passed and the
// listener has been told so; nothing is shown of a run refused or stopped before that.
RunResult RunToEnd(RunRequest& request, RunState& run, RemoteSnapshot& snapshot, bool& began) {
    if (RefusalParts refusal = PathRefusal(request.RemoteDir, request.LocalDir); refusal.refused())
        return Refused(std::move(refusal));
    ExclusionSetting exclusion_setting = request.Options.exclusions;
    if (RefusalParts refusal = ReadExclusionLists(exclusion_setting); refusal.refused())
        return Refused(std::move(refusal));
    std::unique_ptr<platform::FolderLock> lock;
    platform::EntryIdentity local_identity;
    const bool local_exists =
        platform::ReadIdentity(request.LocalDir, local_identity) == platform::ReadStatus::kRead;
    if (local_exists) {
        if (RefusalParts held = HoldLocalFolder(request, run, &local_identity); held.refused())
            return Refused(std::move(held));
    }
    RefusalParts disposal_refusal;
    const std::chrono::system_clock::time_point started =
        request.Options.started.value_or(std::chrono::system_clock::now());
    std::unique_ptr<Disposal> disposal =
        MakeDisposal(request.Options.deletion, request.RemoteDir, request.LocalDir,
                     run.local.held_root().get(), started, disposal_refusal);
    PermanentDeletionQuestion* const no_trash_question =
        request.Options.dry_run ? nullptr : request.Options.confirm_permanent_deletion;
    if (!disposal && (disposal_refusal.kind != Refusal::kNoTrash || no_trash_question == nullptr))
        return Refused(std::move(disposal_refusal));
    // What is left alone, with letters compared as the local file system compares names.
    const Exclusions exclusions(exclusion_setting,
                                LocalFoldsCase(request.LocalDir, run.local.held_root().get()));
    if (run.StopRequested())
        return Stopped();
    began = true;
    run.listener.OnCalculating();
    if (!disposal) {
        // No trash here: deleting for good instead is the user's choice, made for this run only.
        std::promise<bool> promise;
        std::future<bool> answer = promise.get_future();
        no_trash_question->Ask(disposal_refusal, std::move(promise));
        const std::optional<bool> for_good = AwaitAnswer(std::move(answer), run);
        if (!for_good)
            return Stopped();
        if (!*for_good)
            return Refused(std::move(disposal_refusal));
        request.Options.deletion = {DeletionMode::kPermanent, {}};
        disposal = PermanentDisposal();
    }
    if (ChangeObserver* observer = run.local.observer())
        observer->OnRunBegins(exclusions, request.Options.deletion.mode);
    if (local_exists) {
        if (RefusalParts locked = LockLocalFolder(request, run, lock); locked.refused())
            return Refused(std::move(locked));
    }
    run.local.Dispose(std::move(disposal));
    run.local.Exclude(&exclusions);
    // Everything the passes learn about the remote side, read before anything changes locally.
    snapshot.Read(
        request.RemoteDir + platform::kSeparator, kAdaptiveReaders, [&run] { return run.StopRequested(); },
        &exclusions, &run.link);
    if (snapshot.Root().status() == RemoteDirectory::Status::kUnreadable)
        return Refused(RemoteUnreadable(request.RemoteDir, snapshot.Root().Reason()));
    // A share that is not mounted shows its mount point, an ordinary folder, in its place: asked
    // after the read, so the folder that was read is the one judged.
    if (platform::InsideUnmountedMountPoint(request.RemoteDir))
        return Refused(
            RefusalOf(Refusal::kRemoteUnreadable, request.RemoteDir, ProgramReason::kShareNotMounted));
    if (!snapshot.complete())
        return Stopped();
    if (!local_exists) {
        // The run's first change: the local folder itself, held and locked before anything goes
        // into it.
        run.local.MakeDirectory(RelativePlace());
        if (!run.local.dry_run()) {
            if (RefusalParts held = HoldLocalFolder(request, run, nullptr); held.refused())
                return Refused(std::move(held));
            if (RefusalParts locked = LockLocalFolder(request, run, lock); locked.refused())
                return Refused(std::move(locked));
        }
    }
    RunPasses(request, run);
    RemoveExpiredBackups(request, run, started);
    return ResultOf(run);
}

} // namespace

bool MayDelete(RunState& run) {
    if (!run.deletions_judged) {
        run.deletions_judged = true;
        if (RefusalParts refusal = JudgeDeletions(run.request, run); refusal.refused()) {
            run.refusal = std::move(refusal);
            run.cut_short = true;
        }
    }
    return !run.cut_short;
}

RunResult RunSync(RunRequest& request, RunListener& listener, std::stop_token give_up) {
    RemoteSnapshot snapshot;
    LocalTree local(request.LocalDir, request.Options.changes, request.Options.dry_run);
    RunState run{request, std::move(give_up), listener, snapshot, local};
    if (run.Superseded())
        return Stopped();
    bool began = false;
    RunResult result = RunToEnd(request, run, snapshot, began);
    result.began = began;
    if (!run.Superseded())
        listener.OnRunEnded(result);
    return result;
}

} // namespace brenvale
