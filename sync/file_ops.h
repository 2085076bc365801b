// The file-system operations the local tree builds on: listings in the form the passes' loops take
// them, the names of a held folder for many questions at once, the local folder made by its path,
// a tree removed through the held folder above it, and a copy written into a held folder. Failures
// are answered, never reported: a listing that cannot start yields nothing, and creations,
// deletions and copies return false.
#pragma once

#include "platform/entries.h"
#include "platform/held_folder.h"
#include "platform/tree_reading.h"
#include "sync/relative_place.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brenvale {

// What an entry is, as a comparison of the two trees sees it: the same name on both sides is the
// same entry only when it is of the same kind. A link of any kind is never walked into, and is
// removed as a link.
using platform::EntryKind;

// Which entries of a directory a listing yields: those the system keeps among its folders (folders,
// and on Windows links to folders), "." and ".." first; or every other entry (files, special
// entries, and links to files; on POSIX every link).
enum class Listing { kNonFolders, kFolders };

// One listing in progress, owned by one invocation of a pass and closed on every way out: the
// entries of one directory, "." and ".." first, taken whole when the listing starts.
struct SearchHandle {
    std::vector<platform::FoundEntry> entries;
    std::size_t next = 0;
    bool open = false;
};

// With a directory, closes whatever the handle holds and starts listing that directory (its path is
// never a pattern); with the empty text, continues the handle's listing. Returns the name of the
// next entry the listing yields, or the empty text (and the handle's search is over) when there is
// none. When kind is given it receives the yielded entry's kind.
std::string ListEntries(const std::string& directory, Listing listing, SearchHandle& handle,
                        EntryKind* kind = nullptr);
void CloseSearch(SearchHandle& handle);
// Starts the handle's last listing over, as it was taken, for the entries of the other kind: a pass
// that takes a folder's files and then its folders lists it once. (The entries already yielded
// are spent, and no listing yields them again.)
void ListAgain(SearchHandle& handle);
// ListEntries over a listing already made (of a held folder, say): entries without "." and "..",
// which the handle yields first. A false listed starts nothing: the empty text.
std::string ListEntries(bool listed, std::vector<platform::FoundEntry> entries, Listing listing,
                        SearchHandle& handle, EntryKind* kind = nullptr);

// Whether a listing of ListEntries yields the entry.
bool EntryMatches(const platform::FoundEntry& entry, Listing listing);

// True when the path names an entry of any kind, a directory or a link included.
bool EntryExists(const std::string& path);

// The names in one held folder, listed once, for many existence questions about it: a listing
// costs far less than a lookup per name. Each answer is whether the folder has an entry of the
// name, as the listing found it (letter case ignored on Windows).
class DirectoryNames {
  public:
    // A null folder (one that could not be made or opened) holds nothing. When the folder cannot be
    // listed, each question looks the name up. Names keep() refuses are left out, as if they were
    // not there.
    explicit DirectoryNames(std::shared_ptr<const platform::HeldFolder> folder,
                            const std::function<bool(const std::string&)>& keep = {});
    bool Contains(const std::string& name) const;

  private:
    std::shared_ptr<const platform::HeldFolder> folder_;
    std::function<bool(const std::string&)> keep_;
    bool listed_ = false;
    std::vector<std::string> names_; // in the order of platform::CompareEntryNames
};

// Creates the last level of the path; an existing directory or a missing parent changes nothing.
bool MakeDirectory(const std::string& path);
// Deletes one entry of a held folder for good: a file or link, or an empty folder (a link to a
// folder as a link). folder_entry: the system keeps it among its folders (platform::IsFolderEntry),
// so it goes as a folder does.
bool RemoveEntry(const platform::HeldFolder& folder, const std::string& name, bool folder_entry);

// How RemoveDirectoryTree takes entries away. This one deletes them on the file system. Each folder
// of the removal comes with its place, below the place the caller gave for the folder above the tree.
class EntryRemover {
  public:
    virtual ~EntryRemover() = default;
    // Removes one file or link of the folder, or one subfolder the removal has emptied (a link to a
    // folder as a link); folder_entry as RemoveEntry's.
    virtual bool Remove(const platform::HeldFolder& folder, const RelativePlace& place,
                        const std::string& name, bool folder_entry);
    // Whether a folder may go in one Remove, all it holds with it, once a look through it found
    // nothing that stays; otherwise it is emptied entry by entry first.
    virtual bool TakesFoldersWhole() const { return false; }
    // Whether an entry of the folder stays, with the folders above it: one whose name begins
    // with ".", at any depth.
    virtual bool Keeps(const platform::HeldFolder& folder, const RelativePlace& place,
                       const platform::FoundEntry& entry);
    // Told after each entry that went, and right after each one that should have gone and stayed
    // (the system's reason for it is still the last error then), with the entry's place joined
    // with "/" (RelativePlace::PathOf): a file or link the system refused, a folder that stayed
    // though nothing the rule keeps was left in it (a folder that stays only because something
    // inside failed is not told again).
    virtual void Removed(const std::string&, bool /*folder*/) {}
    virtual void Stayed(const std::string&, bool /*folder*/) {}
};
// Deletes the tree name inside a held folder, which lies at place, except what the remover keeps
// (every entry whose name begins with ".", by default) and the folders above such entries. The name
// is used as it is, spaces included; each folder inside is reached through its parent, so a link
// inside the tree, or name itself when it is a link, is removed as a link and its target never
// touched, even when a folder is swapped for a link meanwhile. When stop_requested is given and
// answers true, nothing more is deleted and the result is false.
bool RemoveDirectoryTree(const platform::HeldFolder& parent, const RelativePlace& place,
                         const std::string& name, const std::function<bool()>& stop_requested,
                         EntryRemover& remover);
using CopyProgressRoutine = platform::CopyProgressRoutine;

// The entry source_name of the remote folder held as source_folder copied into a held folder, as
// name, up to the moment the copy would take its name (see platform::WrittenCopy): null on
// failure, the reason then the last error.
std::unique_ptr<platform::WrittenCopy> WriteCopy(const platform::OpenDirectory& source_folder,
                                                 const std::string& source_name,
                                                 const platform::HeldFolder& folder, const std::string& name,
                                                 CopyProgressRoutine routine, void* data,
                                                 const platform::CopyOptions& options);

// The name part of the temporary files WriteCopy makes, for anything that must know them.
extern const char kTemporaryFilePrefix[];

} // namespace brenvale
