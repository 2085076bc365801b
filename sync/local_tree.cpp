// The local tree of one run: the file-system operations, each change told to the observer, and in a
// dry run the record of the changes that answers later questions instead of the disk.
#include "sync/local_tree.h"

#include "platform/errors.h"
#include "platform/held_folder.h"
#include "platform/paths.h"
#include "sync/exclusions.h"

namespace brenvale {

bool LocalTree::PathLess::operator()(std::string_view a, std::string_view b) const {
    // Equal texts are equal names one by one: no system folds another character to "/".
    return platform::CompareEntryNames(a, b) < 0;
}

// Takes tree entries away for a tree removal and tells the observer; in a dry run it only records.
class LocalTree::Remover final : public EntryRemover {
  public:
    explicit Remover(LocalTree& tree) : tree_(tree) {}
    bool Remove(const platform::HeldFolder& folder, const RelativePlace& place, const std::string& name,
                bool folder_entry) override {
        if (!tree_.dry_run_)
            return tree_.disposal_->Take(folder, name, place, folder_entry);
        tree_.removed_.insert(place.PathOf(name));
        return true;
    }
    bool TakesFoldersWhole() const override {
        return !tree_.dry_run_ && tree_.disposal_->TakesFoldersWhole();
    }
    bool Keeps(const platform::HeldFolder& folder, const RelativePlace& place,
               const platform::FoundEntry& entry) override {
        if (EntryRemover::Keeps(folder, place, entry))
            return true;
        // An excluded entry stays, and the folders above it. (Not counted: a removal may look at an
        // entry twice.)
        if (tree_.IsExcluded(place.path(), entry.name, entry.kind == EntryKind::kFolder))
            return true;
        return entry.kind == EntryKind::kFolder && tree_.IsDisposalFolder(folder, entry.name);
    }
    void Removed(const std::string& path, bool folder) override {
        tree_.Report(folder ? ChangeKind::kRemovedFolder : ChangeKind::kDeletedFile, path);
    }
    void Stayed(const std::string& path, bool) override {
        tree_.Report(ChangeKind::kFailed, path, 0, platform::LastErrorText());
    }

  private:
    LocalTree& tree_;
};

LocalTree::LocalTree(const std::string& root, ChangeObserver* observer, bool dry_run)
    : root_path_(root), observer_(observer), dry_run_(dry_run) {}

bool LocalTree::IsExcluded(const std::string& relative_folder, const std::string& name, bool folder) const {
    return exclusions_ != nullptr && exclusions_->Excludes(relative_folder, name, folder);
}

void LocalTree::Hold(std::shared_ptr<platform::HeldFolder> root) {
    root_error_ = root ? 0 : platform::LastErrorCode();
    folds_case_ = root && root->FoldsCase();
    root_ = std::move(root);
    chain_.Clear();
}

std::shared_ptr<platform::HeldFolder> LocalTree::FolderAt(const RelativePlace& place,
                                                          std::size_t depth) const {
    if (!root_) {
        platform::RestoreLastError(root_error_);
        return nullptr;
    }
    return chain_.At(root_, place, depth, [](const platform::HeldFolder& parent, const std::string& name) {
        platform::ReadStatus status;
        return parent.OpenChild(name, status);
    });
}

LocalTree::Parent LocalTree::ParentOf(const RelativePlace& folder, std::string_view name) const {
    if (!name.empty())
        return {FolderAt(folder), std::string(name), false};
    if (folder.top())
        return {nullptr, {}, true}; // the local folder itself
    const std::size_t above = folder.depth() - 1;
    return {FolderAt(folder, above), std::string(folder.name(above)), false};
}

bool LocalTree::LookUp(const RelativePlace& folder, std::string_view name,
                       platform::FoundEntry& entry) const {
    const Parent parent = ParentOf(folder, name);
    if (parent.root) {
        if (!root_)
            return false;
        entry = platform::FoundEntry{".", EntryKind::kFolder};
        return true;
    }
    return parent.folder && parent.folder->LookUp(parent.name, entry);
}

void LocalTree::Changed(const RelativePlace& folder, std::string_view name) {
    chain_.ChangedAt(folder, name);
}

LocalTree::Planned LocalTree::PlannedAt(const RelativePlace& folder, std::string_view name,
                                        PlannedFile* file) const {
    // Outside a dry run, or before it changed anything, the file system answers.
    if (!dry_run_ || (removed_.empty() && created_.empty() && copied_.empty()))
        return Planned::kNothing;
    // The deepest place on the way to the entry that the dry run changed decides: below a removed
    // entry, a new folder or a new file there is nothing the dry run did not make itself.
    if (!name.empty())
        if (const std::optional<Planned> decided = PlannedOn(folder.PathOf(name), true, file))
            return *decided;
    for (std::size_t depth = folder.depth(); depth > 0; --depth)
        if (const std::optional<Planned> decided =
                PlannedOn(folder.PathTo(depth), name.empty() && depth == folder.depth(), file))
            return *decided;
    // The local folder itself, which the dry run may have made (and then holds only what it made).
    if (created_.count(std::string_view()))
        return name.empty() && folder.top() ? Planned::kFolder : Planned::kAbsent;
    return Planned::kNothing;
}

std::optional<LocalTree::Planned> LocalTree::PlannedOn(std::string_view path, bool whole,
                                                       PlannedFile* file) const {
    if (const auto copied = copied_.find(path); copied != copied_.end()) {
        if (whole && file != nullptr)
            *file = copied->second;
        return whole ? Planned::kFile : Planned::kAbsent;
    }
    if (created_.count(path))
        return whole ? Planned::kFolder : Planned::kAbsent;
    if (removed_.count(path))
        return Planned::kAbsent;
    return std::nullopt;
}

bool LocalTree::PlannedExists(const RelativePlace& folder, std::string_view name) const {
    switch (PlannedAt(folder, name)) {
    case Planned::kNothing: {
        platform::FoundEntry entry;
        return LookUp(folder, name, entry);
    }
    case Planned::kAbsent:
        return false;
    default:
        return true;
    }
}

std::string LocalTree::ListEntries(const RelativePlace& folder, Listing listing, SearchHandle& handle,
                                   EntryKind* kind) {
    // A folder the dry run made or removed holds nothing on disk that counts. The passes list no other
    // folder after a change in it that a listing would show (a removal they make while they list
    // concerns a name already listed).
    if (PlannedAt(folder) != Planned::kNothing) {
        CloseSearch(handle);
        return {};
    }
    std::vector<platform::FoundEntry> entries;
    const std::shared_ptr<platform::HeldFolder> held = FolderAt(folder);
    const bool listed = held && held->List(entries);
    return brenvale::ListEntries(listed, std::move(entries), listing, handle, kind);
}

std::string LocalTree::ListEntries(Listing listing, SearchHandle& handle, EntryKind* kind) {
    return brenvale::ListEntries(std::string(), listing, handle, kind);
}

std::optional<LocalTree::Entry> LocalTree::EntryAt(const RelativePlace& folder,
                                                   const std::string& name) const {
    PlannedFile planned;
    switch (PlannedAt(folder, name, &planned)) {
    case Planned::kNothing:
        break;
    case Planned::kFolder:
        return Entry{EntryKind::kFolder, 0, 0, {}};
    case Planned::kFile:
        return Entry{EntryKind::kFile, planned.size, planned.modified, {}};
    default:
        return std::nullopt;
    }
    const std::shared_ptr<platform::HeldFolder> held = FolderAt(folder);
    platform::FoundEntry found;
    if (!held || !held->LookUp(name, found))
        return std::nullopt;
    Entry entry{found.kind, found.size, found.modified, {}};
    platform::LinkTarget target;
    if (entry.kind == EntryKind::kLink && held->ReadLinkTarget(name, target) == platform::ReadStatus::kRead)
        entry.target = std::move(target.text);
    return entry;
}

bool LocalTree::IsDirectory(const RelativePlace& folder) const {
    switch (PlannedAt(folder)) {
    case Planned::kNothing: {
        platform::FoundEntry entry;
        return LookUp(folder, {}, entry) && entry.kind == EntryKind::kFolder;
    }
    case Planned::kFolder:
        return true;
    default:
        return false;
    }
}

bool LocalTree::IsListableDirectory(const RelativePlace& folder) const {
    switch (PlannedAt(folder)) {
    case Planned::kNothing: {
        std::vector<platform::FoundEntry> entries;
        const std::shared_ptr<platform::HeldFolder> held = FolderAt(folder);
        return held && held->List(entries);
    }
    case Planned::kFolder:
        return true;
    default:
        return false;
    }
}

DirectoryNames LocalTree::Names(const RelativePlace& folder) const {
    std::shared_ptr<const platform::HeldFolder> held = FolderAt(folder);
    if (!dry_run_ || removed_.empty())
        return DirectoryNames(std::move(held));
    return DirectoryNames(std::move(held), [this, folder](const std::string& name) {
        return PlannedAt(folder, name) != Planned::kAbsent;
    });
}

bool LocalTree::MadeByThisRun(const RelativePlace& folder) const {
    return !made_.empty() && made_.count(folder.path()) != 0;
}

bool LocalTree::MakeDirectory(const RelativePlace& folder, std::string* reason) {
    if (MadeByThisRun(folder)) {
        if (reason != nullptr)
            reason->clear();
        return false; // there since this run made it: the passes after the first need no mkdir
    }
    bool made;
    if (dry_run_) {
        // Made when nothing is there and the folder above is one, as the system would.
        made = !PlannedExists(folder) && (folder.top() || IsDirectory(folder.Parent()));
        if (made)
            created_.insert(folder.path());
    } else {
        const Parent parent = ParentOf(folder);
        if (parent.root && !root_) {
            made = brenvale::MakeDirectory(root_path_); // the local folder itself, before it is held
        } else if (parent.root) {
            made = false; // it exists: it is held
        } else {
            made = parent.folder && parent.folder->CreateFolder(parent.name);
            if (made)
                Changed(folder);
        }
        if (made)
            made_.insert(folder.path());
    }
    if (made)
        ReportFolder(ChangeKind::kCreatedFolder, folder);
    else if (reason != nullptr)
        *reason = dry_run_ ? std::string() : platform::LastErrorText();
    return made;
}

bool LocalTree::RemoveFile(const RelativePlace& folder, const std::string& name, std::string* reason) {
    bool removed;
    if (dry_run_) {
        removed = PlannedExists(folder, name);
        if (removed)
            removed_.insert(folder.PathOf(name));
    } else {
        const std::shared_ptr<platform::HeldFolder> held = FolderAt(folder);
        removed = held && disposal_->Take(*held, name, folder, false);
        if (removed)
            Changed(folder, name);
    }
    if (removed)
        Report(ChangeKind::kDeletedFile, folder.PathOf(name));
    else if (reason != nullptr)
        *reason = dry_run_ ? std::string() : platform::LastErrorText();
    return removed;
}

bool LocalTree::RemoveDirectoryTree(const RelativePlace& folder, const std::string& name,
                                    const std::function<bool()>& stop_requested) {
    Remover remover(*this);
    const std::shared_ptr<platform::HeldFolder> held = FolderAt(folder);
    if (!held) {
        remover.Stayed(folder.PathOf(name), true);
        return false;
    }
    const bool removed = brenvale::RemoveDirectoryTree(*held, folder, name, stop_requested, remover);
    Changed(folder, name);
    if (!made_.empty()) {
        // A folder this run made and removed again is no longer known to be there, nor what is below it.
        const std::string path = folder.PathOf(name);
        std::erase_if(made_, [&](const std::string& made) {
            return made.compare(0, path.size(), path) == 0 &&
                   (made.size() == path.size() || made[path.size()] == '/');
        });
    }
    return removed;
}

bool LocalTree::IsDisposalFolder(const RelativePlace& folder, const std::string& name) const {
    if (!disposal_->kept_folder())
        return false;
    const std::shared_ptr<platform::HeldFolder> held = FolderAt(folder);
    return held && IsDisposalFolder(*held, name);
}

bool LocalTree::IsDisposalFolder(const platform::HeldFolder& parent, const std::string& name) const {
    const std::optional<platform::EntryIdentity> kept = disposal_->kept_folder();
    if (!kept)
        return false;
    platform::ReadStatus status;
    const std::shared_ptr<platform::HeldFolder> folder = parent.OpenChild(name, status);
    platform::EntryIdentity identity;
    return folder && folder->Identity(identity) == platform::ReadStatus::kRead && identity.SameEntry(*kept);
}

LocalTree::Place LocalTree::PlaceOf(const RelativePlace& folder, const std::string& name) const {
    if (dry_run_)
        return {}; // a dry run's copies are records only
    Place place{FolderAt(folder), name, {}};
    if (!place.folder)
        place.reason = platform::LastErrorText();
    return place;
}

namespace {

// A dry run's copy: a record, already made.
class RecordedCopy final : public platform::WrittenCopy {
  public:
    std::uint64_t Volume() const override { return 0; }
    bool Flush() override { return true; }
    bool Place() override { return true; }
};

} // namespace

std::unique_ptr<platform::WrittenCopy>
LocalTree::WriteCopy(const RemoteSource& source, const Place& place, const std::string& destination,
                     CopyProgressRoutine routine, void* data, const platform::CopyOptions& options,
                     std::int64_t size, std::int64_t modified, CopyFailure& failure) {
    if (dry_run_) {
        copied_[destination] = {size, modified};
        if (routine == nullptr || routine(size, size, data) == 0)
            return std::make_unique<RecordedCopy>();
        return nullptr;
    }
    if (!place.folder || !source.folder) {
        // Nothing is ever written through anything but a folder the run holds, nor read through
        // anything but a remote folder it holds.
        failure.reason = place.folder ? source.reason : place.reason;
        return nullptr;
    }
    std::unique_ptr<platform::WrittenCopy> written =
        brenvale::WriteCopy(*source.folder, source.name, *place.folder, place.name, routine, data, options);
    if (!written && platform::LastErrorIsSourceChanged())
        failure.why = ProgramReason::kSourceChanged;
    else if (!written)
        failure.reason = platform::LastErrorText();
    return written;
}

void LocalTree::Report(ChangeKind kind, std::string relative, std::int64_t bytes, std::string reason,
                       const std::string& replaced_at, ProgramReason why) {
    const bool failure = kind == ChangeKind::kFailed || kind == ChangeKind::kRemoteUnreadable;
    const bool copy = kind == ChangeKind::kCopiedNew || kind == ChangeKind::kCopiedReplacing;
    Count(kind, bytes);
    if (observer_ == nullptr && !failure && !(copy && !failures_.empty()))
        return;
    if (failure)
        failures_.Failed(Change{kind, relative, bytes, reason, why}, replaced_at);
    else if (copy)
        failures_.Replaced(relative);
    if (observer_ != nullptr)
        observer_->OnChange(Change{kind, std::move(relative), bytes, std::move(reason), why});
}

void LocalTree::ReportFolder(ChangeKind kind, const RelativePlace& folder, std::string reason) {
    const bool failure = kind == ChangeKind::kFailed || kind == ChangeKind::kRemoteUnreadable;
    if (folder.top())
        Report(kind, ".", 0, std::move(reason));
    else
        Report(kind, failure ? folder.path() + '/' : folder.path(), 0, std::move(reason));
}

ChangeTotals LocalTree::totals() const {
    ChangeTotals totals = totals_;
    totals.failed = failures_.count();
    return totals;
}

void LocalTree::Count(ChangeKind kind, std::int64_t bytes) {
    switch (kind) {
    case ChangeKind::kDeletedFile:
        ++totals_.files_deleted;
        break;
    case ChangeKind::kRemovedFolder:
        ++totals_.folders_removed;
        break;
    case ChangeKind::kCreatedFolder:
        ++totals_.folders_created;
        break;
    case ChangeKind::kCopiedNew:
    case ChangeKind::kCopiedReplacing:
        ++totals_.files_copied;
        totals_.bytes_copied += bytes;
        break;
    case ChangeKind::kSkippedLink:
        ++totals_.skipped;
        break;
    case ChangeKind::kFailed:
    case ChangeKind::kRemoteUnreadable:
        break; // counted by path, once each
    }
}

} // namespace brenvale
