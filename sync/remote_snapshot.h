// A picture of the remote tree, read once per run before anything changes locally: every directory
// listed once, every entry with its name (the bytes the system gave), kind, size and, for a file,
// modification time, for a link its target. The passes ask it, not the file system, about the
// remote side, so a share that changes or goes away during the run cannot make them delete
// anything, and each remote question costs no round trip. It keeps the remote root open as its
// reading opened it, and the copies read through folders opened from there (RootFolder).
//
// Reading keeps several requests in flight (a share answers each one after a round trip). What could
// not be read, what the exclusions name, a trash folder and a link whose target leaves the tree are
// marked so: the passes leave the local entry of that name alone.
#pragma once

#include "platform/entries.h"
#include "platform/tree_reading.h"
#include "sync/in_flight.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brenvale {

class Exclusions;

// Threads that read the remote tree: enough requests in flight to hide a near share's round trip at
// first; a run's reading starts where its first round trip says and climbs from there while the
// rate of listings grows with the number, up to kMaxRemoteReaders (sync/in_flight.h).
constexpr int kRemoteReadThreads = kFirstInFlight;
constexpr int kMaxRemoteReaders = kMostInFlight;
// RemoteSnapshot::Read's number of threads when it is learned, not fixed.
constexpr int kAdaptiveReaders = 0;

enum class RemoteEntryState : std::uint8_t {
    kRead,        // kind and size are the entry's
    kUnreadable,  // its kind or size could not be read: nothing of that name is touched locally
    kVanished,    // it went away between the listing and its lookup: it counts as absent
    kUnsafeLink,  // a link whose target leaves the remote tree: left out, and nothing of that name
                  // is touched locally
    kSystemTrash, // a trash folder of the system at the top of the tree: neither read nor synced,
                  // and nothing of that name is touched locally
    kExcluded,    // excluded (sync/exclusions.h): neither read nor entered nor synced, and nothing
                  // of that name is touched locally
};

// One per remote entry, in a snapshot of every remote file: kept small. Only a file has a time that
// counts and only a folder or a link a child, so the two share their place: modified is the one in
// use for a file, child for a folder or a link.
struct RemoteEntry {
    std::int64_t size = 0; // a directory's is 0
    union {
        std::int64_t modified = 0; // a file's last write, ns since 1970-01-01 UTC; 0 when not known
        std::uint32_t child;       // a walked directory's place in the snapshot; a link's target's
    };
    std::uint32_t name_offset = 0;
    std::uint16_t name_length = 0; // a listing with a name of more bytes is unreadable
    platform::EntryKind kind = platform::EntryKind::kFile;
    RemoteEntryState state = RemoteEntryState::kRead;
};

class RemoteDirectory {
  public:
    enum class Status : std::uint8_t {
        kListed,     // every entry is here
        kUnreadable, // it could not be listed: nothing below its local counterpart is touched
        kNotRead,    // a stop ended the reading first
    };

    Status status() const { return status_; }
    // Why it could not be listed, in the system's words; empty when it was, or no reason is known.
    std::string Reason() const;
    // Entries in the platform's listing order, vanished ones included (the loops skip them).
    const std::vector<RemoteEntry>& entries() const { return entries_; }
    std::string_view Name(const RemoteEntry& entry) const {
        return std::string_view(names_).substr(entry.name_offset, entry.name_length);
    }

    // The entry a lookup of the name finds, as the system's own lookup would (letter case ignored on
    // Windows; the exact spelling first), vanished ones never; null when there is none.
    const RemoteEntry* FindFile(std::string_view name) const;
    // The entry of exactly this name, byte for byte; null when there is none.
    const RemoteEntry* FindExact(std::string_view name) const;

    // Heap and object bytes, for measuring what a snapshot costs.
    std::size_t MemoryBytes() const;

  private:
    friend class RemoteSnapshotReader;
    void Fill(std::vector<platform::FoundEntry>& found); // names and kinds, in listing order
    void BuildIndex();                                   // once every entry is final
    // The first and one-past-last places in by_name_ whose entries name the same entry as name.
    std::pair<std::size_t, std::size_t> SameNameRange(std::string_view name) const;

    std::string names_; // every entry's name, one after the other
    std::vector<RemoteEntry> entries_;
    std::vector<std::uint32_t> by_name_; // entries in the order of platform::CompareEntryNames
    Status status_ = Status::kNotRead;
    std::uint32_t error_ = 0; // kUnreadable: the system's error (platform::LastErrorCode)
};

class RemoteSnapshot {
  public:
    // Reads the tree whose root is the directory at root (itself followed when it is a link; nothing
    // below is) with the given number of threads, or with as many as pay (kAdaptiveReaders).
    // stop_requested is asked before every request, from any of the threads; once it answers true
    // the reading ends early. Entries the exclusions name (if given) are marked so, and an excluded
    // folder is not read. link, with kAdaptiveReaders: the run's view of the link, which the reading
    // learns on and the copies go on from; null: a view of the reading's own.
    void Read(const std::string& root, int threads, const std::function<bool()>& stop_requested,
              const Exclusions* exclusions = nullptr, InFlightLimit* link = nullptr);

    const RemoteDirectory& Root() const { return directories_.front(); }
    // The root as the reading opened it, held for the run: every remote file a copy reads is
    // reached from here, one name at a time (RemoteFolderOnTheWay). Null when it could not be listed.
    const std::shared_ptr<const platform::OpenDirectory>& RootFolder() const { return root_folder_; }
    // The directory a walked subdirectory entry stands for.
    const RemoteDirectory& Child(const RemoteEntry& entry) const { return directories_[entry.child]; }
    // True when an entry of a listed directory is a subdirectory the snapshot holds (not a link).
    static bool IsWalkedDirectory(const RemoteEntry& entry);
    // The target text of a link entry that was read and stays inside the tree.
    std::string_view LinkTarget(const RemoteEntry& entry) const { return link_targets_[entry.child]; }
    // True for an entry whose local namesake is left alone whatever it is: one that could not be
    // read, or a link that is left out.
    static bool KeepsLocalNamesake(const RemoteEntry& entry) {
        return entry.state == RemoteEntryState::kUnreadable || entry.state == RemoteEntryState::kUnsafeLink ||
               entry.state == RemoteEntryState::kSystemTrash || entry.state == RemoteEntryState::kExcluded;
    }

    // False when a stop ended the reading before everything was read.
    bool complete() const { return complete_; }
    // Directories that could not be listed and entries that could not be read. (A run counts its
    // failures in its own ledger, each of these as the count pass meets it.)
    std::int32_t unreadable_places() const { return unreadable_places_; }
    // Links left out because their targets leave the remote tree.
    std::int32_t unsafe_links() const { return unsafe_links_; }
    // Entries left out because they are excluded.
    std::int32_t excluded_entries() const { return excluded_entries_; }
    // Whether a link's target, taken relative to a folder depth levels below the remote root, stays
    // inside the tree, judged by its text alone as rsync judges it: it is relative, its ".." steps
    // never climb above the root, and no ".." follows another name (that name may itself be a link,
    // so the step back may lead anywhere).
    static bool LinkStaysInside(const platform::LinkTarget& target, std::size_t depth);
    std::size_t directory_count() const { return directories_.size(); }
    std::size_t MemoryBytes() const;
    // Whether the reading's requests (listings, detail reads) took less than kQuickRequest on
    // average: the remote tree answers as a disk of this machine does, with no round trip to wait
    // on, and its copies are bound by the processors and the disks, not by the link.
    bool RequestsAreQuick() const { return requests_are_quick_; }
    static constexpr std::chrono::microseconds kQuickRequest{250};

  private:
    friend class RemoteSnapshotReader;
    std::deque<RemoteDirectory> directories_; // the root first
    std::shared_ptr<const platform::OpenDirectory> root_folder_;
    std::vector<std::string> link_targets_; // of the links kept, by RemoteEntry::child
    bool complete_ = false;
    std::int32_t unreadable_places_ = 0;
    std::int32_t unsafe_links_ = 0;
    std::int32_t excluded_entries_ = 0;
    bool requests_are_quick_ = false;
};

// Where a copy reads a remote file: the folder that holds it, held open, and its name there. The
// folder is null when it could not be opened, and reason then says why: the copy fails untried.
struct RemoteSource {
    std::shared_ptr<const platform::OpenDirectory> folder;
    std::string name;
    std::string reason;
};

// A remote folder on the way of a depth-first walk that reads files (the copy pass), opened again
// for the reading from the folder above it, one name at a time from the root the snapshot holds,
// never through a link (a folder swapped for one since it was listed fails to open), and only when
// a file in it is asked for. Each lives while the walk is in its folder, so the walk holds only the
// folders on its way (and the copies in flight the ones they read from), each opened once, however
// many folders the tree has. On the walk's thread only.
class RemoteFolderOnTheWay {
  public:
    explicit RemoteFolderOnTheWay(const RemoteSnapshot& snapshot); // the root
    RemoteFolderOnTheWay(RemoteFolderOnTheWay& above, std::string_view name);
    RemoteFolderOnTheWay(const RemoteFolderOnTheWay&) = delete;
    RemoteFolderOnTheWay& operator=(const RemoteFolderOnTheWay&) = delete;

    // The entry of that name in this folder, the folder opened at the first call.
    RemoteSource SourceOf(std::string_view name);

  private:
    // Null when it could not be opened: reason_ says why.
    const std::shared_ptr<const platform::OpenDirectory>& Folder();

    const RemoteSnapshot* snapshot_ = nullptr; // the root's only
    RemoteFolderOnTheWay* above_ = nullptr;
    std::string name_;
    bool tried_ = false;
    std::shared_ptr<const platform::OpenDirectory> folder_;
    std::string reason_;
};

} // namespace brenvale
