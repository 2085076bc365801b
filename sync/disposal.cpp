// The three ways a run deletes: for good, into the system's trash, into a backup folder.
#include "sync/disposal.h"

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/trash.h"
#include "sync/backup_runs.h"
#include "sync/file_ops.h"
#include "sync/folder_chain.h"
#include "sync/overlap.h"
#include "sync/refusals.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace brenvale {
namespace {

// Deletes for good through RemoveEntry; folder_entry tells it how the system keeps the entry, and
// the place is not needed. TakesFoldersWhole stays false, so a folder comes here only once it has
// been emptied.
class Permanent final : public Disposal {
  public:
    Permanent() : Disposal(DeletionMode::kPermanent) {}
    bool Take(const platform::HeldFolder& folder, const std::string& name, const RelativePlace&,
              bool folder_entry) override {
        return RemoveEntry(folder, name, folder_entry);
    }
};

class ToTrash final : public Disposal {
  public:
    ToTrash(std::unique_ptr<platform::Trash> trash, std::string local_path)
        : Disposal(DeletionMode::kTrash), trash_(std::move(trash)), local_path_(std::move(local_path)) {}
    std::optional<platform::EntryIdentity> kept_folder() const override { return trash_->Location(); }
    bool Take(const platform::HeldFolder& folder, const std::string& name, const RelativePlace& place,
              bool) override {
        // Rebuilds the entry's full local path for the trash: local_path, then each name of place
        // down its depth, then name. For example, local_path "/home/a", place "x" then "y", and
        // name "f" give "/home/a/x/y/f", joined by AppendName.
        std::string original = local_path_;
        for (std::size_t depth = 0; depth < place.depth(); ++depth)
            platform::AppendName(original, place.name(depth));
        platform::AppendName(original, name);
        return trash_->Put(folder, name, original);
    }
    // A folder goes into the trash in one move, with everything it holds.
    bool TakesFoldersWhole() const override { return true; }

  private:
    std::unique_ptr<platform::Trash> trash_;
    std::string local_path_;
};

// Removes a whole expired run folder: nothing in it is kept, dot entries included; what stays is
// told with its full path.
class ExpiredRunRemover final : public EntryRemover {
  public:
    // Keeps references only, so backup_path and failed must outlive the remover;
    // RemoveExpiredRunFolders keeps both alive across its whole loop.
    ExpiredRunRemover(const std::string& backup_path, const ExpiryFailure& failed)
        : backup_path_(backup_path), failed_(failed) {}
    bool Keeps(const platform::HeldFolder&, const RelativePlace&, const platform::FoundEntry&) override {
        return false;
    }
    // The relative path "a/b" becomes "a", the system's separator, then "b", appended to the
    // backup folder's path, so failed hears the full path of what stayed.
    void Stayed(const std::string& path, bool) override {
        // The removal's places are joined with "/"; the system's separator goes between them.
        std::string relative = path;
        std::replace(relative.begin(), relative.end(), '/', platform::kSeparator);
        std::string full = backup_path_;
        platform::AppendName(full, relative);
        failed_(full);
    }

  private:
    const std::string& backup_path_;
    const ExpiryFailure& failed_;
};

// A backup folder: each run's entries under a folder of the run's own, made at its first entry,
// each under its own path relative to the local folder. A run takes a path away at most once, so
// an entry already there is a failure, never replaced.
class ToBackup final : public Disposal {
  public:
    ToBackup(std::shared_ptr<platform::HeldFolder> root, std::string root_path,
             std::chrono::system_clock::time_point started)
        : Disposal(DeletionMode::kBackup), root_(std::move(root)), root_path_(std::move(root_path)),
          started_(started) {
        // The identity is kept only when it could be read; otherwise kept_folder stays empty and
        // no folder is left alone on the backup's account.
        platform::EntryIdentity identity;
        if (root_->Identity(identity) == platform::ReadStatus::kRead)
            kept_folder_ = identity;
    }
    std::optional<platform::EntryIdentity> kept_folder() const override { return kept_folder_; }
    // Empty until RunFolderHeld has opened this run's folder, so a run that backed nothing up
    // names no folder.
    std::string run_folder() const override {
        std::string path;
        if (run_folder_) {
            path = root_path_;
            platform::AppendName(path, run_folder_name_);
        }
        return path;
    }
    bool Take(const platform::HeldFolder& folder, const std::string& name, const RelativePlace& place,
              bool) override {
        // FolderAt makes the run folder and the levels of place where they are missing, and the
        // entry keeps its name there. With no target the move is not tried, and the error of the
        // failed open or create stays as the last error.
        const std::shared_ptr<platform::HeldFolder> target = FolderAt(place);
        return target && folder.MoveEntryTo(name, *target, name);
    }
    bool TakesFoldersWhole() const override { return true; }

    void RemoveExpiredRunFolders(std::chrono::system_clock::time_point now, std::int32_t keep_days,
                                 const std::function<bool()>& stop_requested,
                                 const ExpiryFailure& failed) override {
        // A negative keep_days keeps every run folder.
        if (keep_days < 0)
            return;
        std::vector<platform::FoundEntry> entries;
        // A backup folder that cannot be listed is reported by its own path, and nothing is
        // removed.
        if (!root_->List(entries)) {
            failed(root_path_);
            return;
        }
        std::vector<RunFolder> folders;
        // Only folders whose names parse as run folders are candidates; ExpiredRunFolders then
        // picks the expired ones.
        for (const platform::FoundEntry& entry : entries)
            if (entry.kind == EntryKind::kFolder)
                if (std::optional<RunFolder> folder = ParseRunFolderName(entry.name))
                    folders.push_back(std::move(*folder));
        ExpiredRunRemover remover(root_path_, failed);
        for (const std::string& name : ExpiredRunFolders(std::move(folders), now, keep_days)) {
            // Stop is checked before each folder and also passed into the tree removal, so a long
            // removal can end partway.
            if (stop_requested && stop_requested())
                break;
            RemoveDirectoryTree(*root_, RelativePlace(), name, stop_requested, remover);
        }
    }

  private:
    // This run's folder, made at the first call: the first free name for the run's start.
    std::shared_ptr<platform::HeldFolder> RunFolderHeld() {
        // Cached once it opens. While it is still null, every call tries again from number 1, so a
        // name taken by an earlier attempt fails as already existing and the next number is used.
        if (run_folder_)
            return run_folder_;
        platform::ReadStatus status;
        // Names are tried for numbers 1 to kMostRunsPerSecond. Only an "already exists" error
        // moves on to the next number; any other create error gives up at once.
        for (int number = 1; number <= kMostRunsPerSecond; ++number) {
            const std::string name = RunFolderName(started_, number);
            if (root_->CreateFolder(name)) {
                // If the open fails after the create, null is returned and the name stays unset.
                run_folder_ = root_->OpenChild(name, status);
                if (run_folder_)
                    run_folder_name_ = name;
                return run_folder_;
            }
            if (!platform::LastErrorIsAlreadyExists())
                return nullptr;
        }
        return nullptr;
    }

    // The folder at the place below the run's folder, made where missing.
    std::shared_ptr<platform::HeldFolder> FolderAt(const RelativePlace& place) {
        const std::shared_ptr<platform::HeldFolder> run_folder = RunFolderHeld();
        if (!run_folder)
            return nullptr;
        // Walks place's depth levels below the run folder through chain_, with OpenOrMake opening
        // each level or making it.
        return chain_.At(run_folder, place, place.depth(), OpenOrMake);
    }

    static std::shared_ptr<platform::HeldFolder> OpenOrMake(const platform::HeldFolder& parent,
                                                            const std::string& name) {
        platform::ReadStatus status;
        if (std::shared_ptr<platform::HeldFolder> child = parent.OpenChild(name, status))
            return child;
        // Only a missing child is made; any other open error ends the walk.
        if (status != platform::ReadStatus::kMissing)
            return nullptr; // the error of the open stands
        // An "already exists" error from the create still goes on to the open, which covers a
        // folder made between the two calls.
        if (!parent.CreateFolder(name) && !platform::LastErrorIsAlreadyExists())
            return nullptr;
        return parent.OpenChild(name, status);
    }

    static constexpr int kMostRunsPerSecond = 1000;

    std::shared_ptr<platform::HeldFolder> root_;
    const std::string root_path_; // the backup folder's full path
    const std::chrono::system_clock::time_point started_;
    std::optional<platform::EntryIdentity> kept_folder_;
    std::shared_ptr<platform::HeldFolder> run_folder_;
    std::string run_folder_name_;
    FolderChain chain_;
};

// The backup folder a run may use, held; null with the refusal when it may not be used.
std::shared_ptr<platform::HeldFolder> HoldBackupFolder(const std::string& directory,
                                                       const platform::HeldFolder& local,
                                                       const std::string& local_path,
                                                       const std::string& remote, RefusalParts& refusal) {
    // Sets the run's refusal with its program reason and returns a null folder, so each check
    // below can end in one return.
    const auto unusable = [&](ProgramReason why) {
        refusal = RefusalOf(Refusal::kBackupUnusable, directory, why);
        return nullptr;
    };
    // An empty setting skips CanonicalPath; an empty canonical path is refused the same way.
    const std::string path = directory.empty() ? std::string() : platform::CanonicalPath(directory);
    if (path.empty())
        return unusable(ProgramReason::kBackupEmpty);
    // Checked before it is made: nothing is made inside the remote tree.
    if (DirectoriesOverlap(path, remote))
        return unusable(ProgramReason::kBackupOverlapsRemote);
    // A backup folder that holds the local folder is refused.
    if (FolderHolds(path, local_path))
        return unusable(ProgramReason::kBackupHoldsLocal);
    // Its result is not checked: the open below reports any failure, with the system's words.
    platform::CreateOneDirectory(path); // the last level, as for the local folder
    platform::ReadStatus status;
    std::shared_ptr<platform::HeldFolder> held = platform::HeldFolder::Open(path, true, status);
    if (!held) {
        refusal = RefusalOf(Refusal::kBackupUnusable, directory, platform::LastErrorText());
        return nullptr;
    }
    platform::EntryIdentity backup_identity, local_identity;
    // Take moves entries, so the backup folder must be on the local folder's volume. An identity
    // that cannot be read on either side is refused as another volume too.
    if (held->Identity(backup_identity) != platform::ReadStatus::kRead ||
        local.Identity(local_identity) != platform::ReadStatus::kRead ||
        backup_identity.volume != local_identity.volume)
        return unusable(ProgramReason::kBackupOnOtherVolume);
    return held;
}

} // namespace

std::unique_ptr<Disposal> PermanentDisposal() { return std::make_unique<Permanent>(); }

// A trash that cannot be had for the local folder refuses the run with kNoTrash and the trash's
// reason. The backup disposal gets the canonical backup path; every other mode deletes for good.
std::unique_ptr<Disposal> Disposal::Make(const DeletionSetting& setting, const platform::HeldFolder& local,
                                         const std::string& local_path, const std::string& remote,
                                         std::chrono::system_clock::time_point started,
                                         RefusalParts& refusal) {
    std::string reason;
    switch (setting.mode) {
    case DeletionMode::kTrash:
        if (std::unique_ptr<platform::Trash> trash = platform::Trash::For(local, reason))
            return std::make_unique<ToTrash>(std::move(trash), local_path);
        refusal = RefusalOf(Refusal::kNoTrash, local_path, reason);
        return nullptr;
    case DeletionMode::kBackup:
        if (std::shared_ptr<platform::HeldFolder> held =
                HoldBackupFolder(setting.backup_directory, local, local_path, remote, refusal))
            return std::make_unique<ToBackup>(std::move(held),
                                              platform::CanonicalPath(setting.backup_directory), started);
        return nullptr;
    default:
        return PermanentDisposal();
    }
}

std::unique_ptr<Disposal> MakeDisposal(const DeletionSetting& setting, const std::string& remote,
                                       const std::string& local, const platform::HeldFolder* held,
                                       std::chrono::system_clock::time_point started, RefusalParts& refusal) {
    const std::string local_path = platform::CanonicalPath(local);
    std::shared_ptr<platform::HeldFolder> opened;
    // The local folder is opened only when none is held and the mode needs one. When the folder is
    // missing, the folder above it is opened instead; for example, "/home/a/sync" not yet made
    // opens "/home/a".
    if (held == nullptr && setting.mode != DeletionMode::kPermanent) {
        platform::ReadStatus status;
        opened = platform::HeldFolder::Open(local_path, true, status);
        if (!opened && status == platform::ReadStatus::kMissing)
            opened = platform::HeldFolder::Open(platform::FolderAbove(local_path), true, status);
        // When neither can be opened, deletion falls back to for good without a refusal.
        if (!opened)
            return PermanentDisposal(); // nothing can be deleted where nothing can be reached
        held = opened.get();
    }
    // The permanent mode returns here, before anything is opened or held.
    if (setting.mode == DeletionMode::kPermanent)
        return PermanentDisposal();
    return Disposal::Make(setting, *held, local_path, platform::CanonicalPath(remote), started, refusal);
}

} // namespace brenvale
