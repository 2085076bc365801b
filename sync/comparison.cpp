// The rules by which a run compares the two trees.
#include "sync/comparison.h"

#include "platform/paths.h"

#include <memory>
#include <utility>

namespace brenvale {

bool IsFileLoopEntry(const RemoteEntry& entry) {
    return entry.state == RemoteEntryState::kRead && entry.kind != EntryKind::kFolder;
}

FoldedNames::FoldedNames(const RemoteDirectory& directory, bool folds)
    : directory_(directory), folds_(folds) {
    if (!folds)
        return;
    for (const RemoteEntry& entry : directory.entries())
        if (entry.state != RemoteEntryState::kVanished)
            first_.emplace(platform::FoldedName(directory.Name(entry)), &entry); // the first stays
}

const RemoteEntry* FoldedNames::Find(std::string_view local_name) const {
    if (!folds_)
        return directory_.FindFile(local_name);
    const auto found = first_.find(platform::FoldedName(local_name));
    return found == first_.end() ? nullptr : found->second;
}

const RemoteEntry* FoldedNames::CollidesWith(const RemoteEntry& entry) const {
    if (!folds_ || entry.state == RemoteEntryState::kVanished || entry.state == RemoteEntryState::kExcluded)
        return nullptr;
    const RemoteEntry* first = first_.at(platform::FoldedName(directory_.Name(entry)));
    return first == &entry ? nullptr : first;
}

namespace {

// Whether two modification times are the same to the tolerance; a time not known (0) differs from
// none, so that only the size decides.
bool SameTime(std::int64_t a, std::int64_t b) {
    if (a == 0 || b == 0)
        return true;
    if (a < b)
        std::swap(a, b);
    // The difference of any two times fits an unsigned number.
    return static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b) <= kTimeTolerance;
}

} // namespace

bool SameEntry(const RemoteSnapshot& snapshot, const RemoteEntry& remote,
               const std::optional<LocalTree::Entry>& local, bool compare_times) {
    const EntryKind kind = remote.kind;
    if (!local || local->kind != kind)
        return false;
    switch (kind) {
    case EntryKind::kFile:
        return local->size == remote.size && (!compare_times || SameTime(local->modified, remote.modified));
    case EntryKind::kLink:
        return local->target == snapshot.LinkTarget(remote);
    default:
        return true; // a folder is walked; a special entry is never copied
    }
}

RemoteAnswer RemoteDirectoryExists(const RemoteSnapshot& snapshot, const RemoteEntry* entry) {
    if (entry == nullptr)
        return RemoteAnswer::kNo;
    if (RemoteSnapshot::KeepsLocalNamesake(*entry))
        return RemoteAnswer::kUnknown; // a link left out keeps the local folder of its name too
    if (!RemoteSnapshot::IsWalkedDirectory(*entry))
        return RemoteAnswer::kNo;
    return snapshot.Child(*entry).status() == RemoteDirectory::Status::kListed ? RemoteAnswer::kYes
                                                                               : RemoteAnswer::kUnknown;
}

bool LocalFoldsCase(const std::string& local, const platform::HeldFolder* held) {
    if (held != nullptr)
        return held->FoldsCase();
    platform::ReadStatus status;
    const std::shared_ptr<platform::HeldFolder> parent =
        platform::HeldFolder::Open(platform::FolderAbove(platform::CanonicalPath(local)), true, status);
    return parent && parent->FoldsCase();
}

} // namespace brenvale
