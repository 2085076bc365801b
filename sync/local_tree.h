// The local tree as the passes ask about it and change it, through the file-system operations.
// The run holds the local folder open, and every question and change reaches an entry from there,
// one name at a time, through the held folder that holds it: a path only names an entry for the
// passes, the display and the observer, never for the system. Each change is told to the job's
// change observer, if it has one. In a dry run nothing changes on disk: each change is recorded
// instead, and every later question is answered as if it had been made, so that the passes do
// exactly what a run would do on the same trees.
#pragma once

#include "sync/changes.h"
#include "sync/disposal.h"
#include "sync/failure_ledger.h"
#include "sync/file_ops.h"
#include "sync/folder_chain.h"
#include "sync/program_reason.h"
#include "sync/remote_snapshot.h"
#include "sync/run_events.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brenvale {

class Exclusions;

class LocalTree {
  public:
    // root: the local folder's path as the job holds it. observer may be null.
    LocalTree(const std::string& root, ChangeObserver* observer, bool dry_run);

    bool dry_run() const { return dry_run_; }

    // Where the entries the run deletes go; for good until one is given. A dry run never moves
    // anything: it records, and tells what the disposal's mode would do.
    void Dispose(std::unique_ptr<Disposal> disposal) { disposal_ = std::move(disposal); }
    DeletionMode deletion_mode() const { return disposal_->mode(); }
    // Whether the path names the folder the disposal keeps its entries in (a trash or backup folder
    // inside the local tree), which the run leaves alone.
    bool IsDisposalFolder(const std::string& path) const;
    bool IsDisposalFolder(const platform::HeldFolder& parent, const std::string& name) const;

    // What the run leaves alone; nothing until given. A folder the run removes keeps the excluded
    // entries in it (and so stays, not counted as a failure).
    void Exclude(const Exclusions* exclusions) { exclusions_ = exclusions; }
    const Exclusions* exclusions() const { return exclusions_; }
    // The relative path ("/" between names, "" for the local folder itself) of the entry or folder
    // a path the passes built names.
    std::string RelativePath(const std::string& path) const;
    // Whether an entry of a folder (its relative path) is excluded.
    bool IsExcluded(const std::string& relative_folder, const std::string& name, bool folder) const;
    // One more local entry left out for its exclusion, counted in the totals.
    void CountExcluded() { ++totals_.excluded; }

    // Holds the local folder for the rest of the run. Null: it could not be opened, and every
    // question below it finds nothing, every change fails, with the error of that open as reason.
    void Hold(std::shared_ptr<platform::HeldFolder> root);
    const std::shared_ptr<platform::HeldFolder>& held_root() const { return root_; }
    // Whether the local file system takes names equal but for letter case for one entry.
    bool FoldsCase() const { return folds_case_; }

    // Where a copy to a path lands: the held folder above it and its name. The folder is null when
    // it could not be made or opened (a link, a file, a refusal), and reason then says why; a copy
    // there fails untried. In a dry run the folder is always null.
    struct Place {
        std::shared_ptr<const platform::HeldFolder> folder;
        std::string name;
        std::string reason;
    };
    Place PlaceOf(const std::string& path) const;

    // ---- Questions, on the worker thread
    std::string ListEntries(const std::string& directory, Listing listing, SearchHandle& handle,
                            EntryKind* kind = nullptr);
    // What is at a path, a link not followed: its kind, its size and modification time and, for a
    // link, its target; nothing when nothing is there or it cannot be read. A file a dry run copied
    // has the remote file's size and time.
    struct Entry {
        EntryKind kind;
        std::int64_t size;
        std::int64_t modified; // ns since 1970-01-01 UTC, as platform::FoundEntry's
        std::string target;
    };
    std::optional<Entry> EntryAt(const std::string& path) const;
    bool IsDirectory(const std::string& path) const;
    bool IsListableDirectory(const std::string& path) const;
    DirectoryNames Names(const std::string& directory) const;

    // ---- Changes, on the worker thread. A failure's reason is the system's words for it, read
    // right after it failed.
    bool MakeDirectory(const std::string& path, std::string* reason = nullptr);
    bool RemoveFile(const std::string& path, std::string* reason);
    // As RemoveDirectoryTree; each entry that goes is told, and each that should have gone and
    // could not is told as a failure.
    bool RemoveDirectoryTree(const std::string& path, const std::function<bool()>& stop_requested);

    // ---- A copy, on any thread (in a dry run, on the worker thread only), of the remote file source
    // names, to the place PlaceOf gave for destination: its data written, to be flushed and given its
    // name by the caller. Null on failure, with the reason. In a dry run it is recorded, and what it
    // returns lands nothing. size and modified are the source's, as listed.
    std::unique_ptr<platform::WrittenCopy> WriteCopy(const RemoteSource& source, const Place& place,
                                                     const std::string& destination,
                                                     CopyProgressRoutine routine, void* data,
                                                     EntryKind source_kind, std::int64_t size,
                                                     std::int64_t modified, std::string* reason);

    // Counts the change (a failure in the run's ledger) and tells the observer, with the path made
    // relative to the local folder ("/" after a folder's name in a failure whose path ends with a
    // separator); on the worker thread. replaced_at: for a failure, as FailureLedger::Failed's, the
    // path the passes built. reason and why as Change's.
    void Report(ChangeKind kind, const std::string& path, std::int64_t bytes = 0, std::string reason = {},
                const std::string& replaced_at = {}, ProgramReason why = ProgramReason::kNone);
    ChangeObserver* observer() const { return observer_; }
    // What Report was told so far, the failures as the ledger counts them.
    ChangeTotals totals() const;
    const FailureLedger& failures() const { return failures_; }

  private:
    using Components = std::vector<std::string>;
    struct ComponentsLess {
        bool operator()(const Components& a, const Components& b) const;
    };
    enum class Planned { kNothing, kAbsent, kFolder, kFile };
    class Remover;

    Components RelativeComponents(const std::string& path) const;
    void Count(ChangeKind kind, std::int64_t bytes); // into totals_, but for failures
    // The path Report tells for a path the passes built.
    std::string ToldPath(const std::string& path, bool failure) const;
    // The held folder at a place below the root, opened one name at a time from the nearest folder
    // already held on the way; null (and the last error says why) when one cannot be opened.
    std::shared_ptr<platform::HeldFolder> FolderAt(const Components& relative) const;
    // The held folder that holds the entry a path names, and the entry's name; root when the path
    // names the local folder itself. The folder is null (and the last error says why) when it
    // cannot be opened. The folder of the last path asked about is kept, so that the questions
    // about one folder's entries split no path.
    struct Parent {
        std::shared_ptr<platform::HeldFolder> folder;
        std::string name;
        bool root = false;
    };
    Parent ParentOf(const std::string& path) const;
    // The entry a path names, a link not followed, through the folder that holds it.
    bool LookUp(const std::string& path, platform::FoundEntry& entry) const;
    // A change at a place: the folders held at it and below it are no longer the ones there.
    void Changed(const Components& relative);
    // A file a dry run copied: the source's size and time.
    struct PlannedFile {
        std::int64_t size = -1;
        std::int64_t modified = 0;
    };
    // What the dry run says is at the path: nothing (ask the file system), or what it made it.
    Planned PlannedAt(const std::string& path, PlannedFile* file = nullptr) const;
    Planned PlannedAt(const Components& relative, PlannedFile* file = nullptr) const;
    bool PlannedExists(const std::string& path) const;

    std::string root_text_; // the local folder's path as the job holds it: every path begins so
    std::size_t root_depth_;
    std::shared_ptr<platform::HeldFolder> root_;
    std::uint32_t root_error_ = 0;
    bool folds_case_ = false;
    // The folders held along the last place asked about. The passes walk depth first, so each
    // folder is opened once per pass.
    mutable FolderChain chain_;
    // The held folder a folder's path names (the path ends with a separator), as FolderAt gives
    // it; the last two are kept by their text as the passes wrote it, so that the questions about
    // one folder and its parent's split no path.
    std::shared_ptr<platform::HeldFolder> FolderNamed(std::string_view text) const;
    std::shared_ptr<platform::HeldFolder> KeptFolder(std::string_view text) const;
    void KeepFolder(std::string_view text, Components relative,
                    const std::shared_ptr<platform::HeldFolder>& folder) const;
    struct NamedFolder {
        std::string text;
        Components relative;
        std::shared_ptr<platform::HeldFolder> folder;
    };
    mutable NamedFolder named_[2];
    ChangeObserver* observer_;
    bool dry_run_;
    std::unique_ptr<Disposal> disposal_ = PermanentDisposal();
    std::set<Components, ComponentsLess> removed_, created_;
    std::map<Components, PlannedFile, ComponentsLess> copied_;
    ChangeTotals totals_;
    const Exclusions* exclusions_ = nullptr;
    FailureLedger failures_;
};

} // namespace brenvale
