// The three ways a run deletes: for good, into the system's trash, into a backup folder.
#include "sync/disposal.h"

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/trash.h"
#include "sync/file_ops.h"
#include "sync/folder_chain.h"
#include "sync/overlap.h"
#include "sync/refusals.h"

#include <cerrno>

namespace brenvale {
namespace {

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
        std::string original = local_path_;
        const auto append = [&original](std::string_view part) {
            if (original.empty() || platform::FindLastSeparator(original) != original.size() - 1)
                original += platform::kSeparator;
            original += part;
        };
        for (std::size_t depth = 0; depth < place.depth(); ++depth)
            append(place.name(depth));
        append(name);
        return trash_->Put(folder, name, original);
    }
    bool TakesFoldersWhole() const override { return true; }

  private:
    std::unique_ptr<platform::Trash> trash_;
    std::string local_path_;
};

// Moves the entry name of folder aside, to the first free "name.~N~" there.
bool MoveAside(const platform::HeldFolder& folder, const std::string& name) {
    for (int number = 1; number < 100000; ++number) {
        if (folder.MoveEntryTo(name, folder, name + ".~" + std::to_string(number) + "~"))
            return true;
        if (!platform::LastErrorIsAlreadyExists())
            return false;
    }
    return false;
}

// A backup folder as rsync's --backup-dir keeps it: each entry under its own path relative to the
// local folder, an older one already there moved aside to a numbered name first.
class ToBackup final : public Disposal {
  public:
    explicit ToBackup(std::shared_ptr<platform::HeldFolder> root)
        : Disposal(DeletionMode::kBackup), root_(std::move(root)) {
        platform::EntryIdentity identity;
        if (root_->Identity(identity) == platform::ReadStatus::kRead)
            kept_folder_ = identity;
    }
    std::optional<platform::EntryIdentity> kept_folder() const override { return kept_folder_; }
    bool Take(const platform::HeldFolder& folder, const std::string& name, const RelativePlace& place,
              bool) override {
        const std::shared_ptr<platform::HeldFolder> target = FolderAt(place);
        if (!target)
            return false;
        if (folder.MoveEntryTo(name, *target, name))
            return true;
        if (!platform::LastErrorIsAlreadyExists() || !MoveAside(*target, name))
            return false;
        return folder.MoveEntryTo(name, *target, name);
    }
    bool TakesFoldersWhole() const override { return true; }

  private:
    // The folder at the place below the backup folder, made where missing; an entry of another
    // kind in the way is moved aside. The folders of the last place asked for are kept: a removal
    // asks about one folder's entries in a row.
    std::shared_ptr<platform::HeldFolder> FolderAt(const RelativePlace& place) {
        return chain_.At(root_, place, place.depth(), OpenOrMake);
    }

    static std::shared_ptr<platform::HeldFolder> OpenOrMake(const platform::HeldFolder& parent,
                                                            const std::string& name) {
        platform::ReadStatus status;
        if (std::shared_ptr<platform::HeldFolder> child = parent.OpenChild(name, status))
            return child;
        if (status != platform::ReadStatus::kMissing) {
            platform::FoundEntry there;
            if (!parent.LookUp(name, there) || there.kind == EntryKind::kFolder)
                return nullptr; // a folder that cannot be opened: the error of the open stands
            if (!MoveAside(parent, name))
                return nullptr;
        }
        if (!parent.CreateFolder(name) && !platform::LastErrorIsAlreadyExists())
            return nullptr;
        return parent.OpenChild(name, status);
    }

    std::shared_ptr<platform::HeldFolder> root_;
    std::optional<platform::EntryIdentity> kept_folder_;
    FolderChain chain_;
};

// The backup folder a run may use, held; null with the refusal when it may not be used.
std::shared_ptr<platform::HeldFolder> HoldBackupFolder(const std::string& directory,
                                                       const platform::HeldFolder& local,
                                                       const std::string& local_path,
                                                       const std::string& remote, RefusalParts& refusal) {
    const auto unusable = [&](ProgramReason why) {
        refusal = RefusalOf(Refusal::kBackupUnusable, directory, why);
        return nullptr;
    };
    const std::string path = directory.empty() ? std::string() : platform::CanonicalPath(directory);
    if (path.empty())
        return unusable(ProgramReason::kBackupEmpty);
    // Checked before it is made: nothing is made inside the remote tree.
    if (DirectoriesOverlap(path, remote))
        return unusable(ProgramReason::kBackupOverlapsRemote);
    if (FolderHolds(path, local_path))
        return unusable(ProgramReason::kBackupHoldsLocal);
    platform::CreateOneDirectory(path); // the last level, as for the local folder
    platform::ReadStatus status;
    std::shared_ptr<platform::HeldFolder> held = platform::HeldFolder::Open(path, true, status);
    if (!held) {
        refusal = RefusalOf(Refusal::kBackupUnusable, directory, platform::LastErrorText());
        return nullptr;
    }
    platform::EntryIdentity backup_identity, local_identity;
    if (held->Identity(backup_identity) != platform::ReadStatus::kRead ||
        local.Identity(local_identity) != platform::ReadStatus::kRead ||
        backup_identity.volume != local_identity.volume)
        return unusable(ProgramReason::kBackupOnOtherVolume);
    return held;
}

} // namespace

std::unique_ptr<Disposal> PermanentDisposal() { return std::make_unique<Permanent>(); }

std::unique_ptr<Disposal> Disposal::Make(const DeletionSetting& setting, const platform::HeldFolder& local,
                                         const std::string& local_path, const std::string& remote,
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
            return std::make_unique<ToBackup>(std::move(held));
        return nullptr;
    default:
        return PermanentDisposal();
    }
}

std::unique_ptr<Disposal> MakeDisposal(const DeletionSetting& setting, const std::string& remote,
                                       const std::string& local, const platform::HeldFolder* held,
                                       RefusalParts& refusal) {
    const std::string local_path = platform::CanonicalPath(local);
    std::shared_ptr<platform::HeldFolder> opened;
    if (held == nullptr && setting.mode != DeletionMode::kPermanent) {
        platform::ReadStatus status;
        opened = platform::HeldFolder::Open(local_path, true, status);
        if (!opened && status == platform::ReadStatus::kMissing)
            opened = platform::HeldFolder::Open(platform::FolderAbove(local_path), true, status);
        if (!opened)
            return PermanentDisposal(); // nothing can be deleted where nothing can be reached
        held = opened.get();
    }
    if (setting.mode == DeletionMode::kPermanent)
        return PermanentDisposal();
    return Disposal::Make(setting, *held, local_path, platform::CanonicalPath(remote), refusal);
}

} // namespace brenvale
