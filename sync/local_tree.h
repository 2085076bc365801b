// The local tree as the passes ask about it and change it, through the file-system operations.
// The run holds the local folder open, and every question and change reaches an entry from there,
// one name at a time, through the held folder that holds it. The passes name an entry by the place
// of its folder below the local folder and its name (a folder's own questions by its place alone),
// never by a path. Each change is told to the run's change observer, if it has one. In a dry run nothing
// changes on disk: each change is recorded instead, and every later question is answered as if it had been
// made, so that the passes do exactly what a run would do on the same trees.
#pragma once

#include "sync/changes.h"
#include "sync/disposal.h"
#include "sync/failure_ledger.h"
#include "sync/file_ops.h"
#include "sync/folder_chain.h"
#include "sync/program_reason.h"
#include "sync/relative_place.h"
#include "sync/remote_snapshot.h"
#include "sync/run_events.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace brenvale {

class Exclusions;

// What a dry run changed, answering in the place of the disk: the entries it removed, the folders
// it made (the local folder itself as "") and the files it copied, each by its place joined with
// "/", names the system takes for one being one place. At an entry, the deepest place on the way
// that was changed decides: below a removed entry, a new folder or a new file there is nothing the
// dry run did not make itself. Keyed by the places' name keys (platform::AppendNameKey), with the
// places along the folder asked about last kept, so that a walk asking about one folder's entries
// in a row looks up each entry once and its folders only when it moves to another.
class PlannedChanges {
  public:
    enum class Planned { kNothing, kAbsent, kFolder, kFile };
    // A file a dry run copied: the source's size and time.
    struct PlannedFile {
        std::int64_t size = -1;
        std::int64_t modified = 0;
    };

    void Removed(std::string_view path);
    void Created(std::string_view path);
    void Copied(std::string_view path, PlannedFile file);
    bool empty() const { return records_.empty() && !root_created_; }
    bool removed_any() const { return removed_any_; }
    // What the dry run says is at the entry name of a folder, or, with no name, at the folder itself:
    // nothing (ask the file system), or what it made it. file: a copied file's size and time.
    Planned At(const RelativePlace& folder, std::string_view name = {}, PlannedFile* file = nullptr) const;

  private:
    // What was done at one place; a file removed and then copied there is the copy.
    struct Record {
        bool removed = false, created = false, copied = false;
        PlannedFile file;
    };
    // One name on the way to the folder asked about last: where its key ends in chain_key_, its
    // record, and whether any place at it or above it was changed.
    struct Level {
        std::string name;
        std::size_t key_end;
        const Record* record;
        bool changed_at_or_above;
    };
    Record& RecordAt(std::string_view path);
    // Makes the first depth levels those of the folder.
    void Follow(const RelativePlace& folder) const;
    static Planned Whole(const Record& record, PlannedFile* file);

    std::unordered_map<std::string, Record> records_; // the local folder itself is root_created_
    bool root_created_ = false, removed_any_ = false;
    mutable std::vector<Level> levels_;
    mutable std::string chain_key_, probe_;
};

class LocalTree {
  public:
    // root: the local folder's path as the request gives it, to make it while it is missing. observer
    // may be null.
    LocalTree(const std::string& root, ChangeObserver* observer, bool dry_run);

    bool dry_run() const { return dry_run_; }

    // Where the entries the run deletes go; for good until one is given. A dry run never moves
    // anything: it records, and tells what the disposal's mode would do.
    void Dispose(std::unique_ptr<Disposal> disposal) { disposal_ = std::move(disposal); }
    DeletionMode deletion_mode() const { return disposal_->mode(); }
    Disposal& disposal() const { return *disposal_; }
    // Whether the entry name of the folder is the folder the disposal keeps its entries in (a trash
    // or backup folder inside the local tree), which the run leaves alone.
    bool IsDisposalFolder(const RelativePlace& folder, const std::string& name) const;
    bool IsDisposalFolder(const platform::HeldFolder& parent, const std::string& name) const;

    // What the run leaves alone; nothing until given. A folder the run removes keeps the excluded
    // entries in it (and so stays, not counted as a failure).
    void Exclude(const Exclusions* exclusions) { exclusions_ = exclusions; }
    const Exclusions* exclusions() const { return exclusions_; }
    // Whether an entry of a folder (its place joined, RelativePlace::path) is excluded.
    bool IsExcluded(const std::string& relative_folder, const std::string& name, bool folder) const;
    // One more local entry left out for its exclusion, counted in the totals.
    void CountExcluded() { ++totals_.excluded; }

    // Holds the local folder for the rest of the run. Null: it could not be opened, and every
    // question below it finds nothing, every change fails, with the error of that open as reason.
    void Hold(std::shared_ptr<platform::HeldFolder> root);
    const std::shared_ptr<platform::HeldFolder>& held_root() const { return root_; }
    // Whether the local file system takes names equal but for letter case for one entry.
    bool FoldsCase() const { return folds_case_; }

    // Where a copy to the entry name of a folder lands: the held folder and the name. The folder is
    // null when it could not be made or opened (a link, a file, a refusal), and reason then says
    // why; a copy there fails untried. In a dry run the folder is always null.
    struct Place {
        std::shared_ptr<const platform::HeldFolder> folder;
        std::string name;
        std::string reason;
    };
    Place PlaceOf(const RelativePlace& folder, const std::string& name) const;

    // ---- Questions, on the worker thread
    // As brenvale::ListEntries: starts listing the folder; the second form continues the listing.
    std::string ListEntries(const RelativePlace& folder, Listing listing, SearchHandle& handle,
                            EntryKind* kind = nullptr);
    std::string ListEntries(Listing listing, SearchHandle& handle, EntryKind* kind = nullptr);
    // What the entry name of a folder is, a link not followed: its kind, its size and modification
    // time and, for a link, its target; nothing when nothing is there or it cannot be read. A file
    // a dry run copied has the remote file's size and time.
    struct Entry {
        EntryKind kind;
        std::int64_t size;
        std::int64_t modified; // ns since 1970-01-01 UTC, as platform::FoundEntry's
        std::string target;
    };
    std::optional<Entry> EntryAt(const RelativePlace& folder, const std::string& name) const;
    // Questions about the folder at a place itself.
    bool IsDirectory(const RelativePlace& folder) const;
    // Whether the folder at the place is one this run made: empty then, it holds only what the run
    // has put in it since, so a name the run has not copied there needs no lookup. Never in a dry run.
    bool MadeByThisRun(const RelativePlace& folder) const;
    bool IsListableDirectory(const RelativePlace& folder) const;
    DirectoryNames Names(const RelativePlace& folder) const;

    // ---- Changes, on the worker thread. A failure's reason is the system's words for it, read
    // right after it failed.
    // Makes the folder at the place (the local folder itself at the top). A folder this run made
    // already is not made again: false, with no reason.
    bool MakeDirectory(const RelativePlace& folder, std::string* reason = nullptr);
    // Deletes a file or link the pass has just listed (in a dry run, taken to be there unless the
    // dry run took it away already).
    bool RemoveFile(const RelativePlace& folder, const std::string& name, std::string* reason);
    // As RemoveDirectoryTree; each entry that goes is told, and each that should have gone and
    // could not is told as a failure.
    bool RemoveDirectoryTree(const RelativePlace& folder, const std::string& name,
                             const std::function<bool()>& stop_requested);

    // ---- A copy, on any thread (in a dry run, on the worker thread only), of the remote file source
    // names, to the place PlaceOf gave for destination (RelativePlace::PathOf of the entry): its
    // data written, to be flushed and given its name by the caller. Null on failure, with the
    // system's reason, or the program's (why: the source changed while it was read). In a dry run
    // it is recorded, and what it returns lands nothing. size and modified are the source's, as
    // listed.
    struct CopyFailure {
        std::string reason;
        ProgramReason why = ProgramReason::kNone;
    };
    std::unique_ptr<platform::WrittenCopy> WriteCopy(const RemoteSource& source, const Place& place,
                                                     const std::string& destination,
                                                     CopyProgressRoutine routine, void* data,
                                                     const platform::CopyOptions& options, std::int64_t size,
                                                     std::int64_t modified, CopyFailure& failure);

    // Counts the change (a failure in the run's ledger) and tells the observer, on the worker
    // thread. relative: the entry's place joined with "/" (RelativePlace::PathOf), told as it is.
    // replaced_at: for a failure, as FailureLedger::Failed's, the same for the entry that replaces it.
    // reason and why as Change's.
    void Report(ChangeKind kind, std::string relative, std::int64_t bytes = 0, std::string reason = {},
                const std::string& replaced_at = {}, ProgramReason why = ProgramReason::kNone);
    // The same about the level of the folder at a place itself: told as its place ("." for the
    // local folder itself), a failure with "/" after it, since the line says a folder could not be
    // made, listed or read.
    void ReportFolder(ChangeKind kind, const RelativePlace& folder, std::string reason = {});
    ChangeObserver* observer() const { return observer_; }
    // What Report was told so far, the failures as the ledger counts them.
    ChangeTotals totals() const;
    const FailureLedger& failures() const { return failures_; }

  private:
    using Planned = PlannedChanges::Planned;
    using PlannedFile = PlannedChanges::PlannedFile;
    class Remover;

    void Count(ChangeKind kind, std::int64_t bytes); // into totals_, but for failures
    // The held folder at the first depth names of a place, opened one name at a time from the
    // nearest folder already held on the way; null (and the last error says why) when one cannot
    // be opened.
    std::shared_ptr<platform::HeldFolder> FolderAt(const RelativePlace& place, std::size_t depth) const;
    std::shared_ptr<platform::HeldFolder> FolderAt(const RelativePlace& place) const {
        return FolderAt(place, place.depth());
    }
    // The held folder that holds the entry name of a folder, or, with no name, the folder itself
    // (root when it is the local folder). The folder is null (and the last error says why) when it
    // cannot be opened.
    struct Parent {
        std::shared_ptr<platform::HeldFolder> folder;
        std::string name;
        bool root = false;
    };
    Parent ParentOf(const RelativePlace& folder, std::string_view name = {}) const;
    // The entry (as ParentOf names it), a link not followed, through the folder that holds it.
    bool LookUp(const RelativePlace& folder, std::string_view name, platform::FoundEntry& entry) const;
    // A change at an entry (as ParentOf names it): the folders held at it and below it are no
    // longer the ones there.
    void Changed(const RelativePlace& folder, std::string_view name = {});
    // What the dry run says is at the entry (as ParentOf names it): nothing (ask the file system), or
    // what it made it.
    Planned PlannedAt(const RelativePlace& folder, std::string_view name = {},
                      PlannedFile* file = nullptr) const;
    bool PlannedExists(const RelativePlace& folder, std::string_view name = {}) const;

    std::string root_path_; // only to make the local folder while it is missing
    std::shared_ptr<platform::HeldFolder> root_;
    std::uint32_t root_error_ = 0;
    bool folds_case_ = false;
    // The folders held along the last place asked about. The passes walk depth first, so each
    // folder is opened once per pass.
    mutable FolderChain chain_;
    ChangeObserver* observer_;
    bool dry_run_;
    std::unique_ptr<Disposal> disposal_ = PermanentDisposal();
    PlannedChanges planned_;
    std::unordered_set<std::string> made_; // the folders this run made, by place joined with "/"
    ChangeTotals totals_;
    const Exclusions* exclusions_ = nullptr;
    FailureLedger failures_;
};

} // namespace brenvale
