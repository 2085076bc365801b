// The file-system operations of the passes, written once over the platform layer.
#include "sync/file_ops.h"

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/tree_reading.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace brenvale {
namespace {

// A folder of that name, for what is known to be one (or must go as one) without a lookup.
platform::FoundEntry FolderNamed(const std::string& name) {
    platform::FoundEntry entry;
    entry.name = name;
    entry.kind = EntryKind::kFolder;
    return entry;
}

// What one removal of a tree obeys and uses to take entries away.
struct TreeRemoval {
    const std::function<bool()>& stop_requested;
    EntryRemover& remover;
    bool Stopped() const { return stop_requested && stop_requested(); }
    // Tells the remover of an entry that should have gone and stayed; the last error says why.
    void Stayed(const RelativePlace& place, const std::string& name, bool folder) const {
        remover.Stayed(place.PathOf(name), folder);
    }
    // Removes the entry itself, never what a link points to, and tells the remover how it went.
    bool Remove(const platform::HeldFolder& folder, const RelativePlace& place,
                const platform::FoundEntry& entry) const {
        const bool is_folder = entry.kind == EntryKind::kFolder;
        if (remover.Remove(folder, place, entry.name, platform::IsFolderEntry(entry))) {
            remover.Removed(place.PathOf(entry.name), is_folder);
            return true;
        }
        Stayed(place, entry.name, is_folder);
        return false;
    }
};

// What emptying a folder left in it.
enum class Emptied {
    kEmpty,      // nothing: the folder itself can go
    kKeptByRule, // entries whose names begin with ".", or folders that hold them
    kFailed,     // something that could not go, counted where it stayed
    kStopped,    // a stop request ended the removal
};

// Empties directory, the entry name of the folder at place.
Emptied EmptyDirectory(const platform::HeldFolder& directory, const RelativePlace& place,
                       const std::string& name, const TreeRemoval& removal);

// What a removal of the folder (at place) would take, in the order it would tell it (each folder
// after what it holds), with paths; false when anything in it stays or cannot be looked at, or a
// stop came.
bool LookThrough(const platform::HeldFolder& directory, const RelativePlace& place,
                 const TreeRemoval& removal, std::vector<std::pair<std::string, bool>>& taken) {
    std::vector<platform::FoundEntry> listed;
    if (!directory.List(listed))
        return false;
    for (const platform::FoundEntry& entry : listed) {
        if (removal.Stopped() || removal.remover.Keeps(directory, place, entry))
            return false;
        if (entry.kind == EntryKind::kFolder) {
            platform::ReadStatus status;
            const std::shared_ptr<platform::HeldFolder> child = directory.OpenChild(entry.name, status);
            if (!child || !LookThrough(*child, place.Child(entry.name), removal, taken))
                return false;
        }
        taken.emplace_back(place.PathOf(entry.name), entry.kind == EntryKind::kFolder);
    }
    return true;
}

// Takes a folder in one piece when nothing in it stays: what it held is told as gone, each entry
// as an entry-by-entry removal would have told it. False: it must be emptied entry by entry (or it
// went nowhere, and the caller's removal tells why).
bool TakeWhole(const platform::HeldFolder& parent, const RelativePlace& place, const std::string& name,
               const platform::HeldFolder& folder, const TreeRemoval& removal) {
    std::vector<std::pair<std::string, bool>> taken;
    if (!removal.remover.TakesFoldersWhole() || !LookThrough(folder, place.Child(name), removal, taken))
        return false;
    if (!removal.remover.Remove(parent, place, name, true))
        return false;
    for (const auto& [path, is_folder] : taken)
        removal.remover.Removed(path, is_folder);
    removal.remover.Removed(place.PathOf(name), true);
    return true;
}

// Removes the entry of parent (at place), a subfolder with all it holds, reaching it only through
// parent: a folder that is a link by the time it is opened goes as a link. A folder that keeps
// what the rule keeps, or what failed inside it, is not a failure of its own.
Emptied RemoveSubtree(const platform::HeldFolder& parent, const RelativePlace& place,
                      const platform::FoundEntry& entry, const TreeRemoval& removal) {
    const std::string& name = entry.name;
    if (entry.kind != EntryKind::kFolder)
        return removal.Remove(parent, place, entry) ? Emptied::kEmpty : Emptied::kFailed;
    platform::ReadStatus status;
    const std::shared_ptr<platform::HeldFolder> folder = parent.OpenChild(name, status);
    if (!folder) {
        if (status == platform::ReadStatus::kMissing)
            return Emptied::kEmpty; // gone already
        // No longer a folder (a link took its place, say): the entry goes as it is now.
        platform::FoundEntry now;
        if (parent.LookUp(name, now) && now.kind != EntryKind::kFolder)
            return removal.Remove(parent, place, now) ? Emptied::kEmpty : Emptied::kFailed;
        removal.Stayed(place, name, true);
        return Emptied::kFailed;
    }
    if (TakeWhole(parent, place, name, *folder, removal))
        return Emptied::kEmpty;
    const Emptied emptied = EmptyDirectory(*folder, place, name, removal);
    if (emptied != Emptied::kEmpty)
        return emptied; // it holds what stayed, so it stays too
    return removal.Remove(parent, place, FolderNamed(name)) ? Emptied::kEmpty : Emptied::kFailed;
}

Emptied EmptyDirectory(const platform::HeldFolder& directory, const RelativePlace& place,
                       const std::string& name, const TreeRemoval& removal) {
    std::vector<platform::FoundEntry> listed;
    if (!directory.List(listed)) {
        removal.Stayed(place, name, true);
        return Emptied::kFailed;
    }
    // The listing is complete before anything is deleted.
    const RelativePlace inside = place.Child(name);
    bool kept = false, failed = false;
    for (const platform::FoundEntry& entry : listed) {
        if (removal.remover.Keeps(directory, inside, entry)) {
            kept = true;
            continue;
        }
        if (removal.Stopped())
            return Emptied::kStopped;
        const Emptied child = RemoveSubtree(directory, inside, entry, removal);
        if (child == Emptied::kStopped)
            return Emptied::kStopped;
        kept = kept || child == Emptied::kKeptByRule;
        failed = failed || child == Emptied::kFailed;
    }
    return failed ? Emptied::kFailed : kept ? Emptied::kKeptByRule : Emptied::kEmpty;
}

std::string TemporaryName() {
    static std::atomic<std::uint32_t> counter{0};
    char unique[32];
    static const auto process = static_cast<unsigned>(platform::CurrentProcessId());
    std::snprintf(unique, sizeof unique, "%08x-%u.partial", process,
                  static_cast<unsigned>(counter.fetch_add(1, std::memory_order_relaxed)));
    return kTemporaryFilePrefix + std::string(unique);
}

} // namespace

bool EntryMatches(const platform::FoundEntry& entry, Listing listing) {
    return platform::IsFolderEntry(entry) == (listing == Listing::kFolders);
}

const char kTemporaryFilePrefix[] = "~brenvale-";

namespace {

// The next entry of the handle's listing that the listing yields.
std::string NextEntry(Listing listing, SearchHandle& handle, EntryKind* kind) {
    while (handle.open && handle.next < handle.entries.size()) {
        platform::FoundEntry& entry = handle.entries[handle.next++];
        if (EntryMatches(entry, listing)) {
            if (kind != nullptr)
                *kind = entry.kind;
            return std::move(entry.name);
        }
    }
    handle.open = false; // its entries stay, for ListAgain
    return {};
}

} // namespace

std::string ListEntries(const std::string& directory, Listing listing, SearchHandle& handle,
                        EntryKind* kind) {
    if (!directory.empty()) {
        CloseSearch(handle);
        platform::DirectorySearch search;
        platform::FoundEntry entry;
        for (bool found = search.Start(directory, entry); found; found = search.Next(entry))
            handle.entries.push_back(std::move(entry));
        handle.open = !handle.entries.empty();
    }
    return NextEntry(listing, handle, kind);
}

std::string ListEntries(bool listed, std::vector<platform::FoundEntry> entries, Listing listing,
                        SearchHandle& handle, EntryKind* kind) {
    CloseSearch(handle);
    if (listed) {
        handle.entries.reserve(entries.size() + 2);
        handle.entries.push_back(FolderNamed("."));
        handle.entries.push_back(FolderNamed(".."));
        for (platform::FoundEntry& entry : entries)
            handle.entries.push_back(std::move(entry));
        handle.open = true;
    }
    return NextEntry(listing, handle, kind);
}

void ListAgain(SearchHandle& handle) {
    handle.next = 0;
    handle.open = !handle.entries.empty();
}

void CloseSearch(SearchHandle& handle) {
    handle.entries.clear();
    handle.next = 0;
    handle.open = false;
}

bool EntryExists(const std::string& path) {
    platform::FoundEntry entry;
    return platform::LookUpEntry(path, entry);
}

DirectoryNames::DirectoryNames(std::shared_ptr<const platform::HeldFolder> folder,
                               const std::function<bool(const std::string&)>& keep)
    : folder_(std::move(folder)), keep_(keep) {
    std::vector<platform::FoundEntry> entries;
    listed_ = folder_ == nullptr || folder_->List(entries);
    for (platform::FoundEntry& entry : entries)
        if (!keep || keep(entry.name))
            names_.push_back(std::move(entry.name));
    const auto less = [](const std::string& a, const std::string& b) {
        return platform::CompareEntryNames(a, b) < 0;
    };
    if (!std::is_sorted(names_.begin(), names_.end(), less))
        std::sort(names_.begin(), names_.end(), less);
}

bool DirectoryNames::Contains(const std::string& name) const {
    if (!listed_) {
        platform::FoundEntry entry;
        return (!keep_ || keep_(name)) && folder_->LookUp(name, entry);
    }
    const auto place =
        std::lower_bound(names_.begin(), names_.end(), name, [](const std::string& a, const std::string& b) {
            return platform::CompareEntryNames(a, b) < 0;
        });
    return place != names_.end() && platform::CompareEntryNames(*place, name) == 0;
}

bool MakeDirectory(const std::string& path) { return platform::CreateOneDirectory(path); }

bool RemoveEntry(const platform::HeldFolder& folder, const std::string& name, bool folder_entry) {
    // A link to a directory is removed as a directory entry, anything else deleted as a file.
    return folder_entry ? folder.RemoveFolder(name) : folder.DeleteEntry(name);
}

bool EntryRemover::Remove(const platform::HeldFolder& folder, const RelativePlace&, const std::string& name,
                          bool folder_entry) {
    return RemoveEntry(folder, name, folder_entry);
}

bool EntryRemover::Keeps(const platform::HeldFolder&, const RelativePlace&,
                         const platform::FoundEntry& entry) {
    return !entry.name.empty() && entry.name[0] == '.'; // never deleted, at any depth
}

bool RemoveDirectoryTree(const platform::HeldFolder& parent, const RelativePlace& place,
                         const std::string& name, const std::function<bool()>& stop_requested,
                         EntryRemover& remover) {
    const TreeRemoval removal{stop_requested, remover};
    platform::FoundEntry self;
    if (!parent.LookUp(name, self))
        return removal.Remove(parent, place, FolderNamed(name)); // fails as the system says why
    if (self.kind != EntryKind::kFolder)
        return removal.Remove(parent, place, self); // a link goes as a link
    if (removal.Stopped())
        return false;
    return RemoveSubtree(parent, place, self, removal) == Emptied::kEmpty;
}

std::unique_ptr<platform::WrittenCopy> WriteCopy(const platform::OpenDirectory& source_folder,
                                                 const std::string& source_name,
                                                 const platform::HeldFolder& folder, const std::string& name,
                                                 CopyProgressRoutine routine, void* data,
                                                 const platform::CopyOptions& options) {
    return folder.WriteCopy(source_folder, source_name, name, TemporaryName(), routine, data, options);
}

} // namespace brenvale
