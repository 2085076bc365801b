// The file-system operations of the passes, written once over the platform layer.
#include "sync/file_ops.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace brenvale {
namespace {

constexpr std::uint32_t kGivenMaskBits = 55; // read-only, hidden, system, directory, archive

bool IsRealDirectory(std::uint32_t attributes) {
    return (attributes & platform::kDirectory) != 0 && !IsLink(attributes);
}

// What one removal of a tree counts, obeys and uses to take entries away.
struct TreeRemoval {
    std::int32_t* failed;
    const std::function<bool()>& stop_requested;
    EntryRemover& remover;
    bool Stopped() const { return stop_requested && stop_requested(); }
    // Removes the entry itself, never what a link points to, and tells the remover how it went.
    bool Remove(const std::string& path, std::uint32_t attributes) const {
        const bool folder = IsRealDirectory(attributes);
        if (remover.Remove(path, attributes)) {
            remover.Removed(path, folder);
            return true;
        }
        remover.Stayed(path, folder);
        if (failed != nullptr)
            ++*failed;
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

// Removes a folder that was emptied, and says how that went: a folder that keeps what the rule
// keeps, or what failed inside it, is not a failure of its own.
Emptied RemoveEmptied(const std::string& directory, Emptied emptied, const TreeRemoval& removal) {
    if (emptied != Emptied::kEmpty)
        return emptied; // it holds what stayed, so it stays too
    return removal.Remove(directory, platform::kDirectory) ? Emptied::kEmpty : Emptied::kFailed;
}

Emptied EmptyDirectory(const std::string& directory, const TreeRemoval& removal) {
    struct Noted {
        std::string path;
        std::uint32_t attributes;
    };
    std::vector<Noted> noted;
    bool kept = false;
    {
        platform::DirectorySearch search;
        platform::FoundEntry entry;
        const std::string prefix = directory + platform::kSeparator;
        for (bool found = search.Start(prefix, entry); found; found = search.Next(entry)) {
            if (entry.name == "." || entry.name == "..")
                continue;
            if (!entry.name.empty() && entry.name[0] == '.')
                kept = true; // never deleted, at any depth
            else
                noted.push_back({prefix + entry.name, entry.attributes});
        }
    } // the listing is complete and closed before anything is deleted
    bool failed = false;
    for (const Noted& item : noted) {
        if (removal.Stopped())
            return Emptied::kStopped;
        if (IsRealDirectory(item.attributes)) {
            const Emptied child = RemoveEmptied(item.path, EmptyDirectory(item.path, removal), removal);
            if (child == Emptied::kStopped)
                return Emptied::kStopped;
            kept = kept || child == Emptied::kKeptByRule;
            failed = failed || child == Emptied::kFailed;
        } else if (!removal.Remove(item.path, item.attributes)) {
            failed = true;
        }
    }
    return failed ? Emptied::kFailed : kept ? Emptied::kKeptByRule : Emptied::kEmpty;
}

std::string TemporaryNameFor(const std::string& destination) {
    static std::atomic<std::uint32_t> counter{0};
    const std::size_t separator = platform::FindLastSeparator(destination);
    std::string name = separator == std::string::npos ? std::string() : destination.substr(0, separator + 1);
    char unique[32];
    static const auto process = static_cast<unsigned>(platform::CurrentProcessId());
    std::snprintf(unique, sizeof unique, "%08x-%u.partial", process,
                  static_cast<unsigned>(counter.fetch_add(1, std::memory_order_relaxed)));
    return name + kTemporaryFilePrefix + unique;
}

} // namespace

bool IsRootOrBareDrive(std::string_view path) {
    // A run of separators means one: "D:", "D:\\" and "D:\\\\" are the same bare drive.
    const std::size_t last = path.find_last_not_of(platform::kSeparator);
    return last == std::string_view::npos || (last == 1 && path[1] == ':');
}

bool EntryMatches(std::uint32_t attributes, std::uint32_t attribute, bool attribute_given) {
    if (!attribute_given)
        return (attributes & platform::kDirectory) == 0;
    const std::uint32_t mask = attribute & kGivenMaskBits;
    if (mask == 0)
        return attributes == 0;
    return (attributes & mask) != 0;
}

const char kTemporaryFilePrefix[] = "~brenvale-";

std::string ListEntries(const std::string& directory, std::uint32_t attribute, bool attribute_given,
                        SearchHandle& handle, std::uint32_t* attributes) {
    platform::FoundEntry entry;
    bool found;
    if (directory.empty())
        found = handle.search.IsOpen() && handle.search.Next(entry);
    else
        found = handle.search.Start(directory, entry);
    while (found) {
        if (EntryMatches(entry.attributes, attribute, attribute_given)) {
            if (attributes != nullptr)
                *attributes = entry.attributes;
            return std::move(entry.name);
        }
        found = handle.search.Next(entry);
    }
    handle.search.Close();
    return {};
}

void CloseSearch(SearchHandle& handle) { handle.search.Close(); }

std::int64_t QueryFileSize(const std::string& path) {
    platform::FoundEntry entry;
    return platform::LookUpEntry(path, entry) ? entry.size : -1;
}

bool EntryExists(const std::string& path) {
    platform::FoundEntry entry;
    return platform::LookUpEntry(path, entry);
}

DirectoryNames::DirectoryNames(const std::string& directory,
                               const std::function<bool(const std::string&)>& keep)
    : directory_(directory), keep_(keep) {
    platform::DirectorySearch search;
    platform::FoundEntry entry;
    for (bool found = listed_ = search.Start(directory, entry); found; found = search.Next(entry))
        if (entry.name != "." && entry.name != ".." && (!keep || keep(entry.name)))
            names_.push_back(std::move(entry.name));
    const auto less = [](const std::string& a, const std::string& b) {
        return platform::CompareEntryNames(a, b) < 0;
    };
    if (!std::is_sorted(names_.begin(), names_.end(), less))
        std::sort(names_.begin(), names_.end(), less);
}

bool DirectoryNames::Contains(const std::string& name) const {
    if (!listed_)
        return (!keep_ || keep_(name)) && EntryExists(directory_ + name);
    const auto place =
        std::lower_bound(names_.begin(), names_.end(), name, [](const std::string& a, const std::string& b) {
            return platform::CompareEntryNames(a, b) < 0;
        });
    return place != names_.end() && platform::CompareEntryNames(*place, name) == 0;
}

std::string EntryPath(const std::string& path) {
    std::string entry = path;
    while (entry.size() > 1 && platform::FindLastSeparator(entry) == entry.size() - 1 &&
           entry[entry.size() - 2] != ':')
        entry.pop_back();
    return entry;
}

bool IsDirectory(const std::string& path) {
    platform::FoundEntry found;
    return platform::LookUpEntry(EntryPath(path), found) && IsRealDirectory(found.attributes);
}

bool MakeDirectory(const std::string& path) { return platform::CreateOneDirectory(path); }

bool RemoveFile(const std::string& path) { return platform::DeleteOneFile(path); }

bool EntryRemover::Remove(const std::string& path, std::uint32_t attributes) {
    // A link to a directory is removed as a directory entry, anything else deleted as a file.
    return (attributes & platform::kDirectory) != 0 ? platform::RemoveEmptyDirectory(path)
                                                    : platform::DeleteOneFile(path);
}

bool RemoveDirectoryTree(const std::string& path, std::int32_t* failed,
                         const std::function<bool()>& stop_requested) {
    EntryRemover remover;
    return RemoveDirectoryTree(path, failed, stop_requested, remover);
}

bool RemoveDirectoryTree(const std::string& path, std::int32_t* failed,
                         const std::function<bool()>& stop_requested, EntryRemover& remover) {
    const std::size_t start = path.find_first_not_of(' ');
    if (start == std::string::npos)
        return false;
    std::string directory = path.substr(start);
    if (IsRootOrBareDrive(directory))
        return false;
    // Without trailing separators the path names the entry itself, so a link is seen as a link.
    while (platform::FindLastSeparator(directory) == directory.size() - 1)
        directory.pop_back();
    const TreeRemoval removal{failed, stop_requested, remover};
    platform::FoundEntry self;
    if (platform::LookUpEntry(directory, self) && IsLink(self.attributes))
        return removal.Remove(directory, self.attributes);
    if (removal.Stopped())
        return false;
    return RemoveEmptied(directory, EmptyDirectory(directory, removal), removal) == Emptied::kEmpty;
}

bool CopyFileWithProgress(const std::string& source, const std::string& destination,
                          CopyProgressRoutine routine, void* data, std::uint32_t source_attributes) {
    return platform::CopyFileWhole(source, destination, TemporaryNameFor(destination), routine, data,
                                   source_attributes);
}

} // namespace brenvale
