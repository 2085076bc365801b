// The local tree of one run: the file-system operations, each change told to the observer, and in a
// dry run the record of the changes that answers later questions instead of the disk.
#include "sync/local_tree.h"

#include "platform/errors.h"
#include "platform/held_folder.h"
#include "platform/paths.h"
#include "sync/exclusions.h"

#include <algorithm>

namespace brenvale {

bool LocalTree::ComponentsLess::operator()(const Components& a, const Components& b) const {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const std::string& x, const std::string& y) { return platform::CompareEntryNames(x, y) < 0; });
}

// Takes tree entries away for a tree removal and tells the observer; in a dry run it only records.
class LocalTree::Remover final : public EntryRemover {
  public:
    explicit Remover(LocalTree& tree) : tree_(tree) {}
    bool Remove(const platform::HeldFolder& folder, const std::string& name, bool folder_entry) override {
        Components relative = tree_.RelativeComponents(folder.ChildPath(name));
        if (!tree_.dry_run_)
            return tree_.disposal_->Take(folder, name, relative, folder_entry);
        tree_.removed_.insert(std::move(relative));
        return true;
    }
    bool TakesFoldersWhole() const override {
        return !tree_.dry_run_ && tree_.disposal_->TakesFoldersWhole();
    }
    bool Keeps(const platform::HeldFolder& folder, const platform::FoundEntry& entry) override {
        if (EntryRemover::Keeps(folder, entry))
            return true;
        // An excluded entry stays, and the folders above it. (Not counted: a removal may look at an
        // entry twice.)
        if (tree_.exclusions_ != nullptr &&
            tree_.IsExcluded(RelativeFolder(folder), entry.name, entry.kind == EntryKind::kFolder))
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
    // The folder's path below the local folder, worked out once for all the entries it holds.
    const std::string& RelativeFolder(const platform::HeldFolder& folder) {
        if (folder.Path() != last_path_) {
            last_path_ = folder.Path();
            last_relative_ = tree_.RelativePath(last_path_);
        }
        return last_relative_;
    }

    LocalTree& tree_;
    std::string last_path_, last_relative_;
};

LocalTree::LocalTree(const std::string& root, ChangeObserver* observer, bool dry_run)
    : root_text_(root), root_depth_(platform::SplitPath(root).size()), observer_(observer),
      dry_run_(dry_run) {}

std::string LocalTree::RelativePath(const std::string& path) const {
    std::string relative;
    for (const std::string& name : RelativeComponents(path))
        relative += (relative.empty() ? "" : "/") + name;
    return relative;
}

bool LocalTree::IsExcluded(const std::string& relative_folder, const std::string& name, bool folder) const {
    return exclusions_ != nullptr && exclusions_->Excludes(relative_folder, name, folder);
}

LocalTree::Components LocalTree::RelativeComponents(const std::string& path) const {
    // The passes build every path on the root's own text: only what follows it is split.
    if (path.compare(0, root_text_.size(), root_text_) == 0 &&
        (path.size() == root_text_.size() || path[root_text_.size()] == platform::kSeparator ||
         (!root_text_.empty() && root_text_.back() == platform::kSeparator)))
        return platform::SplitPath(std::string_view(path).substr(root_text_.size()));
    Components components = platform::SplitPath(path);
    components.erase(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(
                                                                  std::min(root_depth_, components.size())));
    return components;
}

void LocalTree::Hold(std::shared_ptr<platform::HeldFolder> root) {
    root_error_ = root ? 0 : platform::LastErrorCode();
    folds_case_ = root && root->FoldsCase();
    root_ = std::move(root);
    chain_.Clear();
    named_[0] = named_[1] = {};
}

std::shared_ptr<platform::HeldFolder> LocalTree::FolderAt(const Components& relative) const {
    if (!root_) {
        platform::RestoreLastError(root_error_);
        return nullptr;
    }
    return chain_.At(root_, relative, [](const platform::HeldFolder& parent, const std::string& name) {
        platform::ReadStatus status;
        return parent.OpenChild(name, status);
    });
}

std::shared_ptr<platform::HeldFolder> LocalTree::KeptFolder(std::string_view text) const {
    for (NamedFolder& named : named_)
        if (named.folder && named.text == text) {
            std::swap(named, named_[0]); // the latest first
            return named_[0].folder;
        }
    return nullptr;
}

void LocalTree::KeepFolder(std::string_view text, Components relative,
                           const std::shared_ptr<platform::HeldFolder>& folder) const {
    named_[1] = std::move(named_[0]);
    named_[0] = {std::string(text), std::move(relative), folder};
}

std::shared_ptr<platform::HeldFolder> LocalTree::FolderNamed(std::string_view text) const {
    if (std::shared_ptr<platform::HeldFolder> kept = KeptFolder(text))
        return kept;
    Components relative = RelativeComponents(std::string(text));
    std::shared_ptr<platform::HeldFolder> folder = FolderAt(relative);
    if (folder)
        KeepFolder(text, std::move(relative), folder);
    return folder;
}

LocalTree::Parent LocalTree::ParentOf(const std::string& path) const {
    // The text up to the last separator before the entry's name, as the passes wrote it.
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == platform::kSeparator)
        --end;
    const std::size_t cut = end == 0 ? std::string::npos : path.rfind(platform::kSeparator, end - 1);
    const std::string_view text = std::string_view(path).substr(0, cut == std::string::npos ? 0 : cut + 1);
    if (cut != std::string::npos)
        if (std::shared_ptr<platform::HeldFolder> kept = KeptFolder(text))
            return {std::move(kept), path.substr(cut + 1, end - cut - 1), false};
    Components relative = RelativeComponents(path);
    if (relative.empty())
        return {nullptr, {}, true}; // the local folder itself
    Parent parent{nullptr, std::move(relative.back()), false};
    relative.pop_back();
    parent.folder = FolderAt(relative);
    if (parent.folder && cut != std::string::npos)
        KeepFolder(text, std::move(relative), parent.folder);
    return parent;
}

bool LocalTree::LookUp(const std::string& path, platform::FoundEntry& entry) const {
    const Parent parent = ParentOf(path);
    if (parent.root) {
        if (!root_)
            return false;
        entry = platform::FoundEntry{".", EntryKind::kFolder};
        return true;
    }
    return parent.folder && parent.folder->LookUp(parent.name, entry);
}

void LocalTree::Changed(const Components& relative) {
    // A folder kept by its text goes when the change is at it or above it.
    for (NamedFolder& named : named_)
        if (named.folder && relative.size() <= named.relative.size() &&
            std::equal(relative.begin(), relative.end(), named.relative.begin()))
            named = {};
    chain_.ChangedAt(relative);
}

LocalTree::Planned LocalTree::PlannedAt(const std::string& path, PlannedFile* file) const {
    // Outside a dry run, or before it changed anything, the file system answers: no path is split.
    if (!dry_run_ || (removed_.empty() && created_.empty() && copied_.empty()))
        return Planned::kNothing;
    return PlannedAt(RelativeComponents(path), file);
}

LocalTree::Planned LocalTree::PlannedAt(const Components& relative, PlannedFile* file) const {
    // The deepest place on the way to the path that the dry run changed decides: below a removed
    // entry, a new folder or a new file there is nothing the dry run did not make itself.
    Components prefix = relative;
    for (std::size_t depth = relative.size(); depth > 0; --depth, prefix.pop_back()) {
        const bool whole = depth == relative.size();
        if (const auto copied = copied_.find(prefix); copied != copied_.end()) {
            if (whole && file != nullptr)
                *file = copied->second;
            return whole ? Planned::kFile : Planned::kAbsent;
        }
        if (created_.count(prefix))
            return whole ? Planned::kFolder : Planned::kAbsent;
        if (removed_.count(prefix))
            return Planned::kAbsent;
    }
    // The local folder itself, which the dry run may have made (and then holds only what it made).
    if (created_.count(prefix))
        return relative.empty() ? Planned::kFolder : Planned::kAbsent;
    return Planned::kNothing;
}

bool LocalTree::PlannedExists(const std::string& path) const {
    switch (PlannedAt(path)) {
    case Planned::kNothing: {
        platform::FoundEntry entry;
        return LookUp(path, entry);
    }
    case Planned::kAbsent:
        return false;
    default:
        return true;
    }
}

std::string LocalTree::ListEntries(const std::string& directory, Listing listing, SearchHandle& handle,
                                   EntryKind* kind) {
    // A folder the dry run made or removed holds nothing on disk that counts. The passes list no other
    // folder after a change in it that a listing would show (a removal they make while they list
    // concerns a name already listed).
    if (!directory.empty() && PlannedAt(directory) != Planned::kNothing) {
        CloseSearch(handle);
        return {};
    }
    if (directory.empty())
        return brenvale::ListEntries(directory, listing, handle, kind);
    std::vector<platform::FoundEntry> entries;
    const std::shared_ptr<platform::HeldFolder> folder = FolderNamed(directory);
    const bool listed = folder && folder->List(entries);
    return brenvale::ListEntries(listed, std::move(entries), listing, handle, kind);
}

std::optional<LocalTree::Entry> LocalTree::EntryAt(const std::string& path) const {
    PlannedFile planned;
    switch (PlannedAt(path, &planned)) {
    case Planned::kNothing:
        break;
    case Planned::kFolder:
        return Entry{EntryKind::kFolder, 0, 0, {}};
    case Planned::kFile:
        return Entry{EntryKind::kFile, planned.size, planned.modified, {}};
    default:
        return std::nullopt;
    }
    const Parent parent = ParentOf(path);
    if (parent.root)
        return root_ ? std::optional<Entry>(Entry{EntryKind::kFolder, 0, 0, {}}) : std::nullopt;
    platform::FoundEntry found;
    if (!parent.folder || !parent.folder->LookUp(parent.name, found))
        return std::nullopt;
    Entry entry{found.kind, found.size, found.modified, {}};
    platform::LinkTarget target;
    if (entry.kind == EntryKind::kLink &&
        parent.folder->ReadLinkTarget(parent.name, target) == platform::ReadStatus::kRead)
        entry.target = std::move(target.text);
    return entry;
}

bool LocalTree::IsDirectory(const std::string& path) const {
    switch (PlannedAt(path)) {
    case Planned::kNothing: {
        platform::FoundEntry entry;
        return LookUp(path, entry) && entry.kind == EntryKind::kFolder;
    }
    case Planned::kFolder:
        return true;
    default:
        return false;
    }
}

bool LocalTree::IsListableDirectory(const std::string& path) const {
    switch (PlannedAt(path)) {
    case Planned::kNothing: {
        std::vector<platform::FoundEntry> entries;
        const std::shared_ptr<platform::HeldFolder> folder = FolderNamed(path);
        return folder && folder->List(entries);
    }
    case Planned::kFolder:
        return true;
    default:
        return false;
    }
}

DirectoryNames LocalTree::Names(const std::string& directory) const {
    Components folder = RelativeComponents(directory);
    std::shared_ptr<const platform::HeldFolder> held = FolderAt(folder);
    if (!dry_run_ || removed_.empty())
        return DirectoryNames(std::move(held));
    return DirectoryNames(std::move(held), [this, folder](const std::string& name) mutable {
        folder.push_back(name);
        const bool kept = PlannedAt(folder) != Planned::kAbsent;
        folder.pop_back();
        return kept;
    });
}

bool LocalTree::MakeDirectory(const std::string& path, std::string* reason) {
    bool made;
    if (dry_run_) {
        // Made when nothing is there and the folder above is one, as the system would.
        Components relative = RelativeComponents(path);
        made = !PlannedExists(path) && (relative.empty() || IsDirectory(platform::FolderAbove(path)));
        if (made)
            created_.insert(std::move(relative));
    } else {
        const Parent parent = ParentOf(path);
        if (parent.root && !root_) {
            made = brenvale::MakeDirectory(path); // the local folder itself, before it is held
        } else if (parent.root) {
            made = false; // it exists: it is held
        } else {
            made = parent.folder && parent.folder->CreateFolder(parent.name);
            if (made)
                Changed(RelativeComponents(path));
        }
    }
    if (made)
        Report(ChangeKind::kCreatedFolder, path);
    else if (reason != nullptr)
        *reason = dry_run_ ? std::string() : platform::LastErrorText();
    return made;
}

bool LocalTree::RemoveFile(const std::string& path, std::string* reason) {
    bool removed;
    if (dry_run_) {
        removed = PlannedExists(path);
        if (removed)
            removed_.insert(RelativeComponents(path));
    } else {
        const Parent parent = ParentOf(path);
        removed = parent.folder && disposal_->Take(*parent.folder, parent.name, RelativeComponents(path), 0);
        if (removed)
            Changed(RelativeComponents(path));
    }
    if (removed)
        Report(ChangeKind::kDeletedFile, path);
    else if (reason != nullptr)
        *reason = dry_run_ ? std::string() : platform::LastErrorText();
    return removed;
}

bool LocalTree::RemoveDirectoryTree(const std::string& path, const std::function<bool()>& stop_requested) {
    Remover remover(*this);
    const Parent parent = ParentOf(path);
    if (parent.root)
        return false; // never the local folder itself
    if (!parent.folder) {
        remover.Stayed(path, true);
        return false;
    }
    const bool removed = brenvale::RemoveDirectoryTree(*parent.folder, parent.name, stop_requested, remover);
    Changed(RelativeComponents(path));
    return removed;
}

bool LocalTree::IsDisposalFolder(const std::string& path) const {
    if (!disposal_->kept_folder())
        return false;
    const Parent parent = ParentOf(path);
    return parent.folder && IsDisposalFolder(*parent.folder, parent.name);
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

LocalTree::Place LocalTree::PlaceOf(const std::string& path) const {
    if (dry_run_)
        return {}; // a dry run's copies are records only
    Parent parent = ParentOf(path);
    Place place{std::move(parent.folder), std::move(parent.name), {}};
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

std::unique_ptr<platform::WrittenCopy> LocalTree::WriteCopy(const RemoteSource& source, const Place& place,
                                                            const std::string& destination,
                                                            CopyProgressRoutine routine, void* data,
                                                            EntryKind source_kind, std::int64_t size,
                                                            std::int64_t modified, std::string* reason) {
    if (dry_run_) {
        copied_[RelativeComponents(destination)] = {size, modified};
        if (routine == nullptr || routine(size, size, data) == 0)
            return std::make_unique<RecordedCopy>();
        return nullptr;
    }
    if (!place.folder || !source.folder) {
        // Nothing is ever written through anything but a folder the run holds, nor read through
        // anything but a remote folder it holds.
        if (reason != nullptr)
            *reason = place.folder ? source.reason : place.reason;
        return nullptr;
    }
    std::unique_ptr<platform::WrittenCopy> written = brenvale::WriteCopy(
        *source.folder, source.name, *place.folder, place.name, routine, data, source_kind);
    if (!written && reason != nullptr)
        *reason = platform::LastErrorText();
    return written;
}

std::string LocalTree::ToldPath(const std::string& path, bool failure) const {
    std::string relative = RelativePath(path);
    // A failure about a folder's own level (its path as the passes write it, with its separator)
    // ends with "/": the line says a folder could not be made, listed or read.
    if (failure && !relative.empty() && !path.empty() && path.back() == platform::kSeparator)
        relative += '/';
    if (relative.empty())
        relative.push_back('.'); // the local folder itself
    return relative;
}

void LocalTree::Report(ChangeKind kind, const std::string& path, std::int64_t bytes, std::string reason,
                       const std::string& replaced_at, ProgramReason why) {
    const bool failure = kind == ChangeKind::kFailed || kind == ChangeKind::kRemoteUnreadable;
    const bool copy = kind == ChangeKind::kCopiedNew || kind == ChangeKind::kCopiedReplacing;
    Count(kind, bytes);
    if (observer_ == nullptr && !failure && !(copy && !failures_.empty()))
        return;
    std::string relative = ToldPath(path, failure);
    if (failure)
        failures_.Failed(Change{kind, relative, bytes, reason, why},
                         replaced_at.empty() ? std::string() : ToldPath(replaced_at, false));
    else if (copy)
        failures_.Replaced(relative);
    if (observer_ != nullptr)
        observer_->OnChange(Change{kind, std::move(relative), bytes, std::move(reason), why});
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
