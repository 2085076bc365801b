// The local tree of one run: the file-system operations, each change told to the observer, and in a
// dry run the record of the changes that answers later questions instead of the disk.
#include "sync/local_tree.h"

#include "platform/errors.h"
#include "platform/held_folder.h"
#include "platform/paths.h"
#include "sync/exclusions.h"

#include <algorithm>

namespace brenvale {

namespace {

// The key of a place joined with "/": its names' keys, joined the same way. No system folds another
// character to "/", so the key's "/" are the place's.
std::string KeyOf(std::string_view path) {
    // Builds the key one name at a time, each name's key followed by "/" unless it is the last;
    // "a/B" gives the key of "a", "/", then the key of "B". When find returns npos, substr takes
    // the rest of the path, so the last name (or the whole of a path with no "/") is keyed too.
    std::string key;
    key.reserve(path.size());
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('/', start);
        platform::AppendNameKey(key, path.substr(start, end - start));
        if (end == std::string_view::npos)
            return key;
        key += '/';
        start = end + 1;
    }
}

} // namespace

// Only a newly made record can make the cached levels wrong: a level cached at this key holds a
// null record. So cut the levels at the new place's depth and below, with the key that goes with
// them. For "a/b" the depth is 2: with two or more levels cached, one is kept and chain_key_ is
// cut to where that level's key ends. The kept levels' record pointers stay valid, since
// std::unordered_map keeps its elements' addresses when it inserts.
PlannedChanges::Record& PlannedChanges::RecordAt(std::string_view path) {
    const auto [record, made] = records_.try_emplace(KeyOf(path));
    if (made) {
        // The levels at the new place's depth and below may lead to it; those above cannot.
        const std::size_t depth = static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) + 1;
        if (levels_.size() >= depth) {
            levels_.resize(depth - 1);
            chain_key_.resize(levels_.empty() ? 0 : levels_.back().key_end);
        }
    }
    return record->second;
}

void PlannedChanges::Removed(std::string_view path) {
    // removed_any_ lets Names skip its per-name filter until the dry run has removed something.
    RecordAt(path).removed = true;
    removed_any_ = true;
}

void PlannedChanges::Created(std::string_view path) {
    // The local folder itself has no key of its own; a flag stands for it, and At checks it when
    // nothing deeper decides.
    if (path.empty())
        root_created_ = true;
    else
        RecordAt(path).created = true;
}

void PlannedChanges::Copied(std::string_view path, PlannedFile file) {
    Record& record = RecordAt(path);
    // A record that is copied reads as a file in Whole, whatever else was done at the place
    // before.
    record.copied = true;
    record.file = file;
}

// Keeps the leading levels whose names match the folder's and rebuilds only the rest. After a/b/c,
// asking a/b/d keeps two levels and appends "/d". If all the folder's names already match, deeper
// cached levels stay; At reads only up to depth - 1 and slices the key there.
void PlannedChanges::Follow(const RelativePlace& folder) const {
    const std::size_t depth = folder.depth();
    std::size_t shared = 0;
    while (shared < levels_.size() && shared < depth && levels_[shared].name == folder.name(shared))
        ++shared;
    if (shared == depth)
        return;
    levels_.resize(shared);
    chain_key_.resize(shared == 0 ? 0 : levels_.back().key_end);
    for (std::size_t level = shared; level < depth; ++level) {
        const std::string_view name = folder.name(level);
        if (level > 0)
            chain_key_ += '/';
        platform::AppendNameKey(chain_key_, name);
        const auto found = records_.find(chain_key_);
        const Record* record = found == records_.end() ? nullptr : &found->second;
        // A change at any place on the way marks every level below it, so At learns about changes
        // above the folder from a single level.
        const bool above = level > 0 && levels_.back().changed_at_or_above;
        levels_.push_back(Level{std::string(name), chain_key_.size(), record, above || record != nullptr});
    }
}

PlannedChanges::Planned PlannedChanges::Whole(const Record& record, PlannedFile* file) {
    // Copied comes first, then created; a record that was only removed is absent.
    if (record.copied) {
        if (file != nullptr)
            *file = record.file;
        return Planned::kFile;
    }
    return record.created ? Planned::kFolder : Planned::kAbsent;
}

PlannedChanges::Planned PlannedChanges::At(const RelativePlace& folder, std::string_view name,
                                           PlannedFile* file) const {
    // With nothing recorded there is nothing to follow, and every answer is to ask the file
    // system.
    if (empty())
        return Planned::kNothing;
    Follow(folder);
    const std::size_t depth = folder.depth();
    const Record* const own = depth == 0 ? nullptr : levels_[depth - 1].record;
    // Any change above the entry leaves nothing there the dry run did not make itself.
    const bool above = depth > 1 && levels_[depth - 2].changed_at_or_above;
    if (!name.empty()) {
        // chain_key_ may reach deeper than this folder after Follow returned early, so only the
        // folder's prefix is copied into probe_.
        probe_.assign(chain_key_, 0, depth == 0 ? 0 : levels_[depth - 1].key_end);
        if (depth > 0)
            probe_ += '/';
        platform::AppendNameKey(probe_, name);
        if (const auto found = records_.find(probe_); found != records_.end())
            return Whole(found->second, file);
        // No record at the entry. If the folder itself, a place above it, or the local folder was
        // made or removed by the dry run, nothing unrecorded is there. With "a" removed, asking
        // for "c" in a/b finds above set and gives kAbsent.
        return own != nullptr || above || root_created_ ? Planned::kAbsent : Planned::kNothing;
    }
    if (own != nullptr)
        return Whole(*own, file);
    if (above)
        return Planned::kAbsent;
    // The local folder itself, which the dry run may have made (and then holds only what it made).
    if (root_created_)
        return depth == 0 ? Planned::kFolder : Planned::kAbsent;
    return Planned::kNothing;
}

// Takes tree entries away for a tree removal and tells the observer; in a dry run it only records.
class LocalTree::Remover final : public EntryRemover {
  public:
    explicit Remover(LocalTree& tree) : tree_(tree) {}
    bool Remove(const platform::HeldFolder& folder, const RelativePlace& place, const std::string& name,
                bool folder_entry) override {
        // Outside a dry run the disposal takes the entry; in a dry run the removal is only
        // recorded, and it always succeeds.
        if (!tree_.dry_run_)
            return tree_.disposal_->Take(folder, name, place, folder_entry);
        tree_.planned_.Removed(place.PathOf(name));
        return true;
    }
    bool TakesFoldersWhole() const override {
        // In a dry run this is false, whatever the disposal's mode.
        return !tree_.dry_run_ && tree_.disposal_->TakesFoldersWhole();
    }
    bool Keeps(const platform::HeldFolder& folder, const RelativePlace& place,
               const platform::FoundEntry& entry) override {
        // The base rules decide first, then exclusions, then the disposal's own folder, which is
        // opened only for folders.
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
        // The error text is read right away, so it is the one left by the removal that failed.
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
    // A failed open's error code is kept so that FolderAt can restore it for each later question.
    root_error_ = root ? 0 : platform::LastErrorCode();
    folds_case_ = root && root->FoldsCase();
    root_ = std::move(root);
    // Folders held in the chain came from the earlier root, so they are dropped.
    chain_.Clear();
}

std::shared_ptr<platform::HeldFolder> LocalTree::FolderAt(const RelativePlace& place,
                                                          std::size_t depth) const {
    if (!root_) {
        // Callers read the last error after a null result; restoring the error here makes that
        // read the failure of the root's open.
        platform::RestoreLastError(root_error_);
        return nullptr;
    }
    // The chain opens each missing name on the way from its parent; a failed open's status is
    // dropped, and the null result stands for it.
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
    // A folder's own questions go through its parent: a/b asks the folder "a" about the name "b".
    const std::size_t above = folder.depth() - 1;
    return {FolderAt(folder, above), std::string(folder.name(above)), false};
}

bool LocalTree::LookUp(const RelativePlace& folder, std::string_view name,
                       platform::FoundEntry& entry) const {
    const Parent parent = ParentOf(folder, name);
    if (parent.root) {
        if (!root_)
            return false;
        // The local folder has no parent to look it up in, so a held root stands as a folder entry
        // named ".".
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
    // Outside a dry run the file system answers.
    return dry_run_ ? planned_.At(folder, name, file) : Planned::kNothing;
}

bool LocalTree::PlannedExists(const RelativePlace& folder, std::string_view name) const {
    // kNothing falls back to the disk; kFolder and kFile count as there.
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
        // The handle's search is ended and an empty string is returned at once, with no disk
        // access.
        CloseSearch(handle);
        return {};
    }
    std::vector<platform::FoundEntry> entries;
    const std::shared_ptr<platform::HeldFolder> held = FolderAt(folder);
    // A folder that cannot be opened or listed is passed on as not listed, with no entries.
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
        // A planned folder has no size or time; a planned file takes the remote file's size and
        // time as recorded.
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
    // A link whose target cannot be read is still returned, with an empty target.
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
        // The folder is listed in full: being able to open it does not show that it can be listed.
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
    // The filter is only needed when the dry run has removed something that the disk still shows.
    if (!dry_run_ || !planned_.removed_any())
        return DirectoryNames(std::move(held));
    // The filter captures this, so the names must not be read after this tree is gone.
    return DirectoryNames(std::move(held), [this, folder](const std::string& name) {
        return PlannedAt(folder, name) != Planned::kAbsent;
    });
}

bool LocalTree::MadeByThisRun(const RelativePlace& folder) const {
    // made_ is only filled outside a dry run; the empty check saves building the path on most
    // calls.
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
            planned_.Created(folder.path());
    } else {
        const Parent parent = ParentOf(folder);
        if (parent.root && !root_) {
            // The local folder is made by its path only while it is not held; once it is held it
            // already exists.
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
        // The pass has just listed the name: it is there unless the dry run took it away already.
        removed = PlannedAt(folder, name) != Planned::kAbsent;
        if (removed)
            planned_.Removed(folder.PathOf(name));
    } else {
        const std::shared_ptr<platform::HeldFolder> held = FolderAt(folder);
        // A file is always taken as a single entry (folder_entry false).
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
        // The folder that holds the tree cannot be opened, so the tree is reported as one failure,
        // with the error of that open.
        remover.Stayed(folder.PathOf(name), true);
        return false;
    }
    const bool removed = brenvale::RemoveDirectoryTree(*held, folder, name, stop_requested, remover);
    // Held folders are dropped even after a partial failure, since some entries may be gone.
    Changed(folder, name);
    if (!made_.empty()) {
        // A folder this run made and removed again is no longer known to be there, nor what is below it.
        const std::string path = folder.PathOf(name);
        // Matching stops at a name boundary: for "a/b" this erases "a/b" and "a/b/c" but keeps
        // "a/bc".
        std::erase_if(made_, [&](const std::string& made) {
            return made.compare(0, path.size(), path) == 0 &&
                   (made.size() == path.size() || made[path.size()] == '/');
        });
    }
    return removed;
}

bool LocalTree::IsDisposalFolder(const RelativePlace& folder, const std::string& name) const {
    // With no kept folder, nothing needs to be opened.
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
    // A child that cannot be opened or whose identity cannot be read is not the disposal's folder.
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
        // The copy is recorded before the progress routine runs, and it stays recorded whatever
        // the routine answers.
        planned_.Copied(destination, {size, modified});
        // Progress is reported once, as complete; a non-zero answer from the routine gives null.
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
    // A source that changed while it was read is a program reason, given with no system text.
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
    // Count runs first, so the totals always include the change. The rest can be skipped only with
    // no observer, no failure, and no copy that might replace a failure in the ledger.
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
    // The failure count comes from the ledger, which counts each path once; Count never adds
    // failures to totals_.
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
    // Excluded entries are counted separately, through CountExcluded.
    case ChangeKind::kSkippedLink:
        ++totals_.skipped;
        break;
    case ChangeKind::kFailed:
    case ChangeKind::kRemoteUnreadable:
        break; // counted by path, once each
    }
}

} // namespace brenvale
