// Reading the remote tree into a snapshot with a small pool of threads. Two kinds of work: listing
// a directory, and reading the details of a run of its entries (POSIX listings carry no sizes).
// Details go first and directories are taken last-in first-out, so that few directories are held
// open at once; each subdirectory is opened relative to its parent, whatever the path's length.
#include "sync/remote_snapshot.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/tree_reading.h"
#include "sync/disposal.h"
#include "sync/exclusions.h"
#include "sync/in_flight.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace brenvale {

namespace {

// Entries whose details one task reads: small enough to share a large directory among the
// threads, large enough that the queue is not the cost.
constexpr std::uint32_t kDetailsPerTask = 32;
// A listing is two requests: the folder's opening and the reading of its names.
constexpr double kRequestsPerListing = 2;

static_assert(sizeof(RemoteEntry) <= 24, "one per remote entry: a snapshot of many files must stay small");

bool NameLess(std::string_view a, std::string_view b) { return platform::CompareEntryNames(a, b) < 0; }

} // namespace

// ---- One directory ------------------------------------------------------------------------------

void RemoteDirectory::Fill(std::vector<platform::FoundEntry>& found) {
    std::size_t name_bytes = 0;
    for (const platform::FoundEntry& entry : found)
        name_bytes += entry.name.size();
    names_.reserve(name_bytes);
    entries_.reserve(found.size());
    for (const platform::FoundEntry& item : found) {
        RemoteEntry entry;
        entry.name_offset = static_cast<std::uint32_t>(names_.size());
        entry.name_length = static_cast<std::uint16_t>(item.name.size()); // List checked it fits
        entry.kind = item.kind;
        entry.size = item.complete ? item.size : -1;
        entry.modified = item.complete ? item.modified : 0;
        // Until its details are read, an incomplete entry is unreadable: so it stays if they never are.
        entry.state = item.complete ? RemoteEntryState::kRead : RemoteEntryState::kUnreadable;
        names_ += item.name;
        entries_.push_back(entry);
    }
}

std::string RemoteDirectory::Reason() const {
    if (status_ != Status::kUnreadable || error_ == 0)
        return {};
    const std::uint32_t kept = platform::LastErrorCode();
    platform::RestoreLastError(error_);
    std::string reason = platform::LastErrorText();
    platform::RestoreLastError(kept);
    return reason;
}

void RemoteDirectory::BuildIndex() {
    const auto less = [this](std::uint32_t a, std::uint32_t b) {
        return NameLess(Name(entries_[a]), Name(entries_[b]));
    };
    std::vector<std::uint32_t> order(entries_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // A listing already in name order (every POSIX listing) needs no index of its own.
    if (std::is_sorted(order.begin(), order.end(), less))
        return;
    std::stable_sort(order.begin(), order.end(), less);
    by_name_ = std::move(order);
}

std::pair<std::size_t, std::size_t> RemoteDirectory::SameNameRange(std::string_view name) const {
    const auto name_at = [this](std::size_t position) {
        return Name(entries_[by_name_.empty() ? position : by_name_[position]]);
    };
    std::size_t low = 0, high = entries_.size();
    while (low < high) { // the first position not before name
        const std::size_t middle = low + (high - low) / 2;
        if (NameLess(name_at(middle), name))
            low = middle + 1;
        else
            high = middle;
    }
    std::size_t end = low;
    while (end < entries_.size() && platform::CompareEntryNames(name_at(end), name) == 0)
        ++end;
    return {low, end};
}

const RemoteEntry* RemoteDirectory::FindExact(std::string_view name) const {
    const auto [first, last] = SameNameRange(name);
    for (std::size_t position = first; position < last; ++position) {
        const RemoteEntry& entry = entries_[by_name_.empty() ? position : by_name_[position]];
        if (entry.state != RemoteEntryState::kVanished && Name(entry) == name)
            return &entry;
    }
    return nullptr;
}

const RemoteEntry* RemoteDirectory::FindFile(std::string_view name) const {
    if (const RemoteEntry* exact = FindExact(name))
        return exact;
    // Another spelling of the same name (Windows): the first in listing order, as a search finds it.
    const auto [first, last] = SameNameRange(name);
    const RemoteEntry* found = nullptr;
    for (std::size_t position = first; position < last; ++position) {
        const RemoteEntry& entry = entries_[by_name_.empty() ? position : by_name_[position]];
        if (entry.state != RemoteEntryState::kVanished && (found == nullptr || &entry < found))
            found = &entry;
    }
    return found;
}

std::size_t RemoteDirectory::MemoryBytes() const {
    const std::size_t own_names = names_.capacity() > 15 ? names_.capacity() + 1 : 0; // beyond the object
    return sizeof(RemoteDirectory) + own_names + entries_.capacity() * sizeof(RemoteEntry) +
           by_name_.capacity() * sizeof(std::uint32_t);
}

// ---- The tree -------------------------------------------------------------------------------------

bool RemoteSnapshot::LinkStaysInside(const platform::LinkTarget& target, std::size_t depth) {
    if (!target.relative || target.text.empty())
        return false;
    // The levels below the root at each step; "." stays, ".." climbs one, and only before any name.
    bool after_name = false;
    for (const std::string& name : platform::SplitPath(target.text)) {
        if (name == ".")
            continue;
        if (name != "..") {
            ++depth;
            after_name = true;
        } else if (after_name || depth-- == 0) {
            return false;
        }
    }
    return true;
}

bool RemoteSnapshot::IsWalkedDirectory(const RemoteEntry& entry) {
    return entry.state == RemoteEntryState::kRead && entry.kind == platform::EntryKind::kFolder;
}

std::size_t RemoteSnapshot::MemoryBytes() const {
    std::size_t bytes = sizeof(RemoteSnapshot);
    for (const RemoteDirectory& directory : directories_)
        bytes += directory.MemoryBytes();
    return bytes;
}

class RemoteSnapshotReader {
  public:
    RemoteSnapshotReader(RemoteSnapshot& snapshot, const std::function<bool()>& stop_requested,
                         const Exclusions* exclusions)
        : snapshot_(snapshot), stop_requested_(stop_requested), exclusions_(exclusions) {}

    void Read(const std::string& root, int threads, InFlightLimit* link) {
        snapshot_.directories_.clear();
        snapshot_.link_targets_.clear();
        snapshot_.root_folder_.reset();
        snapshot_.directories_.emplace_back();
        lists_.push_back({&snapshot_.directories_.front(), nullptr, nullptr, root, 0, {}});
        if (threads != kAdaptiveReaders)
            limit_ = &own_limit_.emplace(threads, threads);
        else if (link != nullptr)
            limit_ = link;
        else
            limit_ = &own_limit_.emplace(kRemoteReadThreads, kMaxRemoteReaders);
        {
            std::lock_guard lock(mutex_);
            while (threads_ < limit_->value() && AddThread()) {
            }
        }
        Work();
        // Nothing is left to read and no thread is busy: none starts another now.
        for (std::thread& helper : helpers_)
            helper.join();
        snapshot_.complete_ = !stopped_;
        snapshot_.unreadable_places_ = unreadable_places_.load();
        snapshot_.unsafe_links_ = unsafe_links_.load();
        snapshot_.excluded_entries_ = excluded_entries_.load();
        snapshot_.requests_are_quick_ =
            requests_ > 0 &&
            requests_time_ < requests_ * std::chrono::duration_cast<InFlightLimit::Clock::duration>(
                                             RemoteSnapshot::kQuickRequest);
    }

  private:
    struct ListTask {
        RemoteDirectory* directory;
        std::shared_ptr<const platform::OpenDirectory> parent; // null for the root
        RemoteEntry* entry_in_parent;                          // null for the root
        std::string name;                                      // the root's path, or the name in parent
        std::uint32_t depth;                                   // levels below the root: 0 for the root
        std::string relative; // the directory's path below the root, names joined by "/"; "" for the root
    };
    struct DetailsTask {
        RemoteDirectory* directory;
        std::shared_ptr<const platform::OpenDirectory> open;
        std::vector<std::uint32_t> entries;
        std::shared_ptr<std::atomic<std::uint32_t>> tasks_left; // the last one builds the index
        std::uint32_t depth;                                    // of the directory
        std::string relative;                                   // of the directory, as ListTask's
    };

    // With mutex_ held: one more reading thread. False when none could be made (fewer requests in
    // flight, the same result).
    bool AddThread() {
        try {
            helpers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            return false;
        }
        ++threads_;
        return true;
    }

    void Work() {
        for (;;) {
            std::unique_lock lock(mutex_);
            work_or_end_.wait(lock, [this] {
                const bool work = !details_.empty() || !lists_.empty();
                return stopped_ || (work && busy_ < limit_->value()) || (!work && busy_ == 0);
            });
            if (stopped_ || (details_.empty() && lists_.empty()))
                break;
            ++busy_;
            // The limit has climbed above the threads there are, and work waits for them.
            if (busy_ == threads_ && threads_ < limit_->value() && details_.size() + lists_.size() > 1)
                AddThread();
            const InFlightLimit::Clock::time_point began = InFlightLimit::Clock::now();
            double requests_made;
            if (!details_.empty()) {
                DetailsTask task = std::move(details_.back());
                details_.pop_back();
                lock.unlock();
                requests_made = static_cast<double>(task.entries.size());
                ReadDetails(task);
            } else {
                ListTask task = std::move(lists_.back());
                lists_.pop_back();
                lock.unlock();
                requests_made = kRequestsPerListing;
                List(task);
            }
            const InFlightLimit::Clock::time_point ended = InFlightLimit::Clock::now();
            lock.lock();
            const bool work_waited = !details_.empty() || !lists_.empty();
            ++requests_;
            requests_time_ += ended - began;
            if (--busy_ == 0)
                work_or_end_.notify_all();
            else
                work_or_end_.notify_one(); // a place in flight is free
            lock.unlock();
            limit_->Ended(ended - began, ended, requests_made, work_waited);
        }
        work_or_end_.notify_all();
    }

    // Asked before every request: once a stop is seen, no thread starts another.
    bool Stopped() {
        if (stopped_flag_.load(std::memory_order_relaxed))
            return true;
        if (!stop_requested_ || !stop_requested_())
            return false;
        stopped_flag_.store(true, std::memory_order_relaxed);
        std::lock_guard lock(mutex_);
        stopped_ = true;
        work_or_end_.notify_all();
        return true;
    }

    void List(ListTask& task) {
        RemoteDirectory& directory = *task.directory;
        if (Stopped())
            return;
        platform::ReadStatus status;
        std::unique_ptr<platform::OpenDirectory> opened =
            task.parent ? task.parent->OpenChild(task.name, status)
                        : platform::OpenDirectory::Open(task.name, status);
        std::vector<platform::FoundEntry> found;
        if (status == platform::ReadStatus::kRead) {
            if (Stopped())
                return;
            status = opened->ReadEntries(found);
        }
        // No file system gives a name of more than 255 characters (765 bytes): a listing that does
        // is not believed, and nothing below the local folder of its name is touched.
        if (status == platform::ReadStatus::kRead &&
            std::any_of(found.begin(), found.end(), [](const platform::FoundEntry& entry) {
                return entry.name.size() > std::numeric_limits<std::uint16_t>::max();
            }))
            status = platform::ReadStatus::kFailed;
        if (status != platform::ReadStatus::kRead)
            directory.error_ = platform::LastErrorCode(); // before the parent is asked again
        // Gone since its parent was listed only when the parent, asked again, no longer has it: a
        // share that dropped may answer "not found" too.
        if (status == platform::ReadStatus::kMissing && task.entry_in_parent != nullptr &&
            task.parent->StillLists(task.name) == platform::ReadStatus::kMissing) {
            task.entry_in_parent->state = RemoteEntryState::kVanished;
            directory.status_ = RemoteDirectory::Status::kUnreadable;
            return;
        }
        if (status != platform::ReadStatus::kRead) {
            directory.status_ = RemoteDirectory::Status::kUnreadable;
            ++unreadable_places_;
            return;
        }

        // Entries the listing left incomplete, and links, whose targets are read; the system's
        // trash folders at the top are left out unread.
        // Excluded entries are left out at once.
        std::vector<std::uint32_t> incomplete;
        std::vector<bool> excluded(found.size(), false);
        for (std::uint32_t i = 0; i < found.size(); ++i) {
            const platform::FoundEntry& entry = found[i];
            if (task.depth == 0 && IsTrashFolderName(entry.name))
                continue;
            // Asked with the kind the listing gave: only a folder can be excluded where another kind
            // is not, so an entry whose details show it is a folder after all is asked again then.
            if (Excluded(task.relative, entry.name, entry.kind))
                excluded[i] = true;
            else if (!entry.complete || entry.kind == platform::EntryKind::kLink)
                incomplete.push_back(i);
        }
        directory.Fill(found);
        directory.status_ = RemoteDirectory::Status::kListed;
        for (std::uint32_t i = 0; i < directory.entries_.size(); ++i) {
            RemoteEntry& entry = directory.entries_[i];
            if (task.depth == 0 && IsTrashFolderName(directory.Name(entry)))
                entry.state = RemoteEntryState::kSystemTrash;
            else if (excluded[i])
                Exclude(entry);
        }

        std::shared_ptr<const platform::OpenDirectory> open = std::move(opened);
        if (task.parent == nullptr)
            snapshot_.root_folder_ = open; // the copies reach every remote file from it
        std::vector<std::uint32_t> subdirectories;
        for (std::uint32_t i = 0; i < directory.entries_.size(); ++i)
            if (directory.entries_[i].state == RemoteEntryState::kRead &&
                directory.entries_[i].kind == platform::EntryKind::kFolder)
                subdirectories.push_back(i);

        const auto chunks =
            static_cast<std::uint32_t>((incomplete.size() + kDetailsPerTask - 1) / kDetailsPerTask);
        if (chunks == 0)
            directory.BuildIndex();
        std::lock_guard lock(mutex_);
        QueueSubdirectories(directory, subdirectories, open, task.depth, task.relative);
        if (chunks > 0) {
            auto tasks_left = std::make_shared<std::atomic<std::uint32_t>>(chunks);
            for (std::uint32_t chunk = 0; chunk < chunks; ++chunk) {
                const auto begin = incomplete.begin() + chunk * kDetailsPerTask;
                const auto end = chunk + 1 == chunks ? incomplete.end() : begin + kDetailsPerTask;
                details_.push_back({&directory, open, std::vector<std::uint32_t>(begin, end), tasks_left,
                                    task.depth, task.relative});
            }
        }
        work_or_end_.notify_all();
    }

    void ReadDetails(DetailsTask& task) {
        RemoteDirectory& directory = *task.directory;
        std::vector<std::uint32_t> subdirectories;
        for (const std::uint32_t index : task.entries) {
            if (Stopped())
                return; // the entry stays unreadable; the snapshot is incomplete anyway
            RemoteEntry& entry = directory.entries_[index];
            if (entry.state != RemoteEntryState::kRead) { // the listing left its details out
                platform::FoundEntry found;
                found.name = std::string(directory.Name(entry));
                switch (task.open->ReadDetails(found)) {
                case platform::ReadStatus::kRead:
                    entry.kind = found.kind;
                    entry.size = found.size;
                    entry.modified = found.modified;
                    entry.state = RemoteEntryState::kRead;
                    if (entry.kind == platform::EntryKind::kFolder &&
                        Excluded(task.relative, directory.Name(entry), entry.kind))
                        Exclude(entry);
                    else if (entry.kind == platform::EntryKind::kFolder)
                        subdirectories.push_back(index); // a listing that could not tell the kind
                    break;
                case platform::ReadStatus::kMissing:
                    entry.state = RemoteEntryState::kVanished;
                    break;
                case platform::ReadStatus::kFailed:
                    ++unreadable_places_;
                    break;
                }
            }
            // A link, to a file or a folder: made again as a link when its target stays inside the tree.
            if (entry.state == RemoteEntryState::kRead && entry.kind == platform::EntryKind::kLink)
                JudgeLink(*task.open, directory.Name(entry), task.depth, entry);
        }
        // Only the names decide the index, and they are final: the index can be built while
        // subdirectories found just now are read.
        if (task.tasks_left->fetch_sub(1, std::memory_order_acq_rel) == 1)
            directory.BuildIndex();
        if (!subdirectories.empty()) {
            std::lock_guard lock(mutex_);
            QueueSubdirectories(directory, subdirectories, task.open, task.depth, task.relative);
            work_or_end_.notify_all();
        }
    }

    // Reads where a link points: one whose target leaves the tree is marked to be left out, one
    // whose target cannot be read is unreadable, as any entry would be.
    void JudgeLink(const platform::OpenDirectory& open, std::string_view name, std::uint32_t depth,
                   RemoteEntry& entry) {
        platform::LinkTarget target;
        switch (open.ReadLinkTarget(std::string(name), target)) {
        case platform::ReadStatus::kRead:
            if (target.is_link && !RemoteSnapshot::LinkStaysInside(target, depth)) {
                entry.state = RemoteEntryState::kUnsafeLink;
                ++unsafe_links_;
            } else {
                // Kept: its target is compared with the local link's.
                std::lock_guard lock(mutex_);
                entry.child = static_cast<std::uint32_t>(snapshot_.link_targets_.size());
                snapshot_.link_targets_.push_back(std::move(target.text));
            }
            break;
        case platform::ReadStatus::kMissing:
            entry.state = RemoteEntryState::kVanished;
            break;
        case platform::ReadStatus::kFailed:
            entry.state = RemoteEntryState::kUnreadable;
            ++unreadable_places_;
            break;
        }
    }

    // With mutex_ held: a place in the snapshot and a listing task for each subdirectory.
    void QueueSubdirectories(RemoteDirectory& directory, const std::vector<std::uint32_t>& subdirectories,
                             const std::shared_ptr<const platform::OpenDirectory>& open, std::uint32_t depth,
                             const std::string& relative_of_parent) {
        for (const std::uint32_t index : subdirectories) {
            RemoteEntry& entry = directory.entries_[index];
            entry.child = static_cast<std::uint32_t>(snapshot_.directories_.size());
            RemoteDirectory& child = snapshot_.directories_.emplace_back();
            std::string name(directory.Name(entry));
            std::string relative = relative_of_parent.empty() ? name : relative_of_parent + "/" + name;
            lists_.push_back({&child, open, &entry, std::move(name), depth + 1, std::move(relative)});
        }
    }

    bool Excluded(const std::string& folder, std::string_view name, platform::EntryKind kind) const {
        return exclusions_ != nullptr &&
               exclusions_->Excludes(folder, name, kind == platform::EntryKind::kFolder);
    }

    void Exclude(RemoteEntry& entry) {
        entry.state = RemoteEntryState::kExcluded;
        ++excluded_entries_;
    }

    RemoteSnapshot& snapshot_;
    const std::function<bool()>& stop_requested_;
    std::mutex mutex_;
    std::condition_variable work_or_end_;
    std::vector<ListTask> lists_;
    std::vector<DetailsTask> details_;
    std::optional<InFlightLimit> own_limit_; // when the reading is not given the run's
    InFlightLimit* limit_ = nullptr;         // how many requests at once
    std::int64_t requests_ = 0;              // made, and their time in flight, with mutex_ held
    InFlightLimit::Clock::duration requests_time_{};
    std::vector<std::thread> helpers_; // the threads besides the one that reads
    std::int32_t threads_ = 1;         // helpers_ and that one
    std::int32_t busy_ = 0;
    bool stopped_ = false;
    std::atomic<bool> stopped_flag_{false};
    std::atomic<std::int32_t> unreadable_places_{0};
    std::atomic<std::int32_t> unsafe_links_{0};
    std::atomic<std::int32_t> excluded_entries_{0};
    const Exclusions* const exclusions_;
};

// ---- Folders reopened for reading ------------------------------------------------------------------

RemoteFolderOnTheWay::RemoteFolderOnTheWay(const RemoteSnapshot& snapshot) : snapshot_(&snapshot) {}

RemoteFolderOnTheWay::RemoteFolderOnTheWay(RemoteFolderOnTheWay& above, std::string_view name)
    : above_(&above), name_(name) {}

RemoteSource RemoteFolderOnTheWay::SourceOf(std::string_view name) {
    const std::shared_ptr<const platform::OpenDirectory>& folder = Folder();
    return {folder, std::string(name), folder ? std::string() : reason_};
}

const std::shared_ptr<const platform::OpenDirectory>& RemoteFolderOnTheWay::Folder() {
    if (tried_)
        return folder_;
    tried_ = true;
    if (above_ == nullptr) {
        folder_ = snapshot_->RootFolder();
        if (!folder_)
            reason_ = snapshot_->Root().Reason();
    } else if (const std::shared_ptr<const platform::OpenDirectory>& above = above_->Folder()) {
        // Never through a link: one that took the listed folder's place since fails here.
        platform::ReadStatus status;
        folder_ = above->OpenChild(name_, status);
        if (!folder_)
            reason_ = platform::LastErrorText();
    } else {
        reason_ = above_->reason_;
    }
    return folder_;
}

void RemoteSnapshot::Read(const std::string& root, int threads, const std::function<bool()>& stop_requested,
                          const Exclusions* exclusions, InFlightLimit* link) {
    RemoteSnapshotReader(*this, stop_requested, exclusions)
        .Read(root, threads, link); // the limit keeps 1 at least
}

} // namespace brenvale
