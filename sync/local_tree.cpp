// The local tree of one run: the file-system operations, each change told to the observer, and in a
// plan the record of the changes that answers later questions instead of the disk.
#include "sync/local_tree.h"

#include "platform/platform.h"

#include <algorithm>

namespace brenvale {

bool LocalTree::ComponentsLess::operator()(const Components& a, const Components& b) const {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const std::string& x, const std::string& y) { return platform::CompareEntryNames(x, y) < 0; });
}

// Takes tree entries away for a tree removal and tells the observer; in a plan it only records.
class LocalTree::Remover final : public EntryRemover {
  public:
    explicit Remover(LocalTree& tree) : tree_(tree) {}
    bool Remove(const std::string& path, std::uint32_t attributes) override {
        if (!tree_.plan_)
            return EntryRemover::Remove(path, attributes);
        tree_.removed_.insert(tree_.RelativeComponents(path));
        return true;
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

LocalTree::LocalTree(const std::string& root, ChangeObserver* observer, bool plan)
    : root_depth_(platform::SplitPath(root).size()), observer_(observer), plan_(plan) {}

LocalTree::Components LocalTree::RelativeComponents(const std::string& path) const {
    Components components = platform::SplitPath(path);
    components.erase(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(
                                                                  std::min(root_depth_, components.size())));
    return components;
}

LocalTree::Planned LocalTree::PlannedAt(const std::string& path, std::int64_t* size) const {
    // Outside a plan, or before it changed anything, the file system answers: no path is split.
    if (!plan_ || (removed_.empty() && created_.empty() && copied_.empty()))
        return Planned::kNothing;
    return PlannedAt(RelativeComponents(path), size);
}

LocalTree::Planned LocalTree::PlannedAt(const Components& relative, std::int64_t* size) const {
    // The deepest place on the way to the path that the plan changed decides: below a removed
    // entry, a new folder or a new file there is nothing the plan did not make itself.
    Components prefix = relative;
    for (std::size_t depth = relative.size(); depth > 0; --depth, prefix.pop_back()) {
        const bool whole = depth == relative.size();
        if (const auto copied = copied_.find(prefix); copied != copied_.end()) {
            if (whole && size != nullptr)
                *size = copied->second;
            return whole ? Planned::kFile : Planned::kAbsent;
        }
        if (created_.count(prefix))
            return whole ? Planned::kFolder : Planned::kAbsent;
        if (removed_.count(prefix))
            return Planned::kAbsent;
    }
    // The local folder itself, which the plan may have made (and then holds only what it made).
    if (created_.count(prefix))
        return relative.empty() ? Planned::kFolder : Planned::kAbsent;
    return Planned::kNothing;
}

bool LocalTree::PlannedExists(const std::string& path) const {
    switch (PlannedAt(path)) {
    case Planned::kNothing:
        return EntryExists(EntryPath(path));
    case Planned::kAbsent:
        return false;
    default:
        return true;
    }
}

std::string LocalTree::ListEntries(const std::string& directory, std::uint32_t attribute,
                                   bool attribute_given, SearchHandle& handle, std::uint32_t* attributes) {
    // A folder the plan made or removed holds nothing on disk that counts. The passes list no other
    // folder after a change in it that a listing would show (a removal they make while they list
    // concerns a name already listed).
    if (!directory.empty() && PlannedAt(directory) != Planned::kNothing) {
        CloseSearch(handle);
        return {};
    }
    return brenvale::ListEntries(directory, attribute, attribute_given, handle, attributes);
}

std::int64_t LocalTree::QueryFileSize(const std::string& path) const {
    std::int64_t size = -1;
    switch (PlannedAt(path, &size)) {
    case Planned::kNothing:
        return brenvale::QueryFileSize(path);
    case Planned::kFolder:
        return 0;
    default:
        return size;
    }
}

bool LocalTree::IsDirectory(const std::string& path) const {
    switch (PlannedAt(path)) {
    case Planned::kNothing:
        return brenvale::IsDirectory(path);
    case Planned::kFolder:
        return true;
    default:
        return false;
    }
}

bool LocalTree::IsListableDirectory(const std::string& path) const {
    switch (PlannedAt(path)) {
    case Planned::kNothing:
        return platform::IsListableDirectory(path);
    case Planned::kFolder:
        return true;
    default:
        return false;
    }
}

DirectoryNames LocalTree::Names(const std::string& directory) const {
    if (!plan_ || removed_.empty())
        return DirectoryNames(directory);
    Components folder = RelativeComponents(directory);
    return DirectoryNames(directory, [this, folder](const std::string& name) mutable {
        folder.push_back(name);
        const bool kept = PlannedAt(folder) != Planned::kAbsent;
        folder.pop_back();
        return kept;
    });
}

bool LocalTree::MakeDirectory(const std::string& path, std::string* reason) {
    bool made;
    if (plan_) {
        // Made when nothing is there and the folder above is one, as the system would.
        Components relative = RelativeComponents(path);
        std::string parent = EntryPath(path);
        const std::size_t separator = platform::FindLastSeparator(parent);
        parent = separator == std::string::npos ? std::string() : parent.substr(0, separator + 1);
        made = !PlannedExists(path) && (relative.empty() || IsDirectory(parent));
        if (made)
            created_.insert(std::move(relative));
    } else {
        made = brenvale::MakeDirectory(path);
    }
    if (made)
        Report(ChangeKind::kCreatedFolder, path);
    else if (reason != nullptr)
        *reason = plan_ ? std::string() : platform::LastErrorText();
    return made;
}

bool LocalTree::RemoveFile(const std::string& path, std::string* reason) {
    bool removed;
    if (plan_) {
        removed = PlannedExists(path);
        if (removed)
            removed_.insert(RelativeComponents(path));
    } else {
        removed = brenvale::RemoveFile(path);
    }
    if (removed)
        Report(ChangeKind::kDeletedFile, path);
    else if (reason != nullptr)
        *reason = plan_ ? std::string() : platform::LastErrorText();
    return removed;
}

bool LocalTree::RemoveDirectoryTree(const std::string& path, std::int32_t* failed,
                                    const std::function<bool()>& stop_requested) {
    Remover remover(*this);
    return brenvale::RemoveDirectoryTree(path, failed, stop_requested, remover);
}

bool LocalTree::CopyFile(const std::string& source, const std::string& destination,
                         CopyProgressRoutine routine, void* data, std::uint32_t source_attributes,
                         std::int64_t size, std::string* reason) {
    if (plan_) {
        copied_[RelativeComponents(destination)] = size;
        return routine == nullptr || routine(size, size, data) == 0;
    }
    if (CopyFileWithProgress(source, destination, routine, data, source_attributes))
        return true;
    if (reason != nullptr)
        *reason = platform::LastErrorText();
    return false;
}

void LocalTree::Report(ChangeKind kind, const std::string& path, std::int64_t bytes, std::string reason) {
    if (observer_ == nullptr)
        return;
    std::string relative;
    for (const std::string& name : RelativeComponents(path))
        relative += (relative.empty() ? "" : "/") + name;
    observer_->OnChange(Change{kind, relative.empty() ? "." : std::move(relative), bytes, std::move(reason)});
}

} // namespace brenvale
