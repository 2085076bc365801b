// Local folders held open for a run's changes: every entry is reached by its name relative to a
// folder held, never by a full path, so that nothing outside the local tree changes even when a
// folder is swapped for a link mid-run; and copies that land whole or not at all.
// Failures follow the error rule of platform/errors.h.
#pragma once

#include "platform/entries.h"
#include "platform/identity.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Called on the copying thread once before any data moves (transferred 0) and after each chunk.
// A result other than 0 cancels the copy.
using CopyProgressRoutine = std::uint32_t (*)(std::int64_t total_size, std::int64_t transferred, void* data);

// A folder of the local tree held open by a run. Every entry in it is reached by its own name
// relative to the held folder (POSIX: a descriptor and the *at calls, O_NOFOLLOW; Windows: a handle,
// NtCreateFile with RootDirectory and FILE_OPEN_REPARSE_POINT), so no folder on the way is looked up
// again by a path and no link is followed: a link, junction or other name surrogate inside it is an
// entry to delete, never a folder to enter or write through. Names are used exactly as given (no
// trimming of spaces or dots, no device names). Methods may run on several threads at once. The test
// seam is asked with the entry's path (Path() and the name).
enum class FileOperation; // the test seam's (platform/test_seams.h)
class OpenDirectory;      // platform/tree_reading.h

// A copy whose data is all written and that has no name yet (HeldFolder::WriteCopy): until Place,
// nothing shows under the name, and one dropped unplaced leaves nothing behind. Flush puts its data
// on the disk, and with it that of every copy written before on the same file system (POSIX:
// syncfs), so that one flush serves a whole batch of copies before they take their names: after a
// power cut no copy of the right size holds zeros. Used by one thread at a time.
class WrittenCopy {
  public:
    virtual ~WrittenCopy() = default;
    // The file system the copy lies on: copies of one volume share a flush.
    virtual std::uint64_t Volume() const = 0;
    virtual bool Flush() = 0;
    // Gives the copy its name in one step, replacing what is there (the seam is asked kReplace).
    virtual bool Place() = 0;
};

// How a copy is made, beyond what it copies and where to.
struct CopyOptions {
    // The source's kind as a listing of its folder saw it, when known: spares the copy a lookup of
    // its own. The entry is opened as that kind, and the copy still fails safely should it have
    // become something else since.
    std::optional<EntryKind> source_kind;
    // The copy's data goes to the disk as it is written, and is flushed before the copy takes its
    // name (WrittenCopy::Flush; on Windows within the copy). False leaves it to the system's
    // write-back: faster, but after a power cut a copy may hold zeros under its name.
    bool durable = true;
    // The most bytes moved between two calls of the progress routine; 0: the copy's own size of
    // piece. A run held to a rate asks for small pieces, so that no request runs far ahead of it.
    std::size_t chunk_bytes = 0;
};

class HeldFolder {
  public:
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // The folder a path names, the way the user gave it: links on the way are followed, and the
    // last name's too unless follow_last is false (then a link there fails). kMissing: nothing there.
    static std::shared_ptr<HeldFolder> Open(const std::string& path, bool follow_last, ReadStatus& status);
    // The subfolder of that name, only when it is a real folder: kMissing when nothing is there,
    // kFailed for a link, junction or anything else that is not a folder (the last error says why).
    std::shared_ptr<HeldFolder> OpenChild(const std::string& name, ReadStatus& status) const;

    // The identity of the folder held (not of whatever its path names now).
    ReadStatus Identity(EntryIdentity& identity) const;
    // Whether the folder's file system takes names that differ only in letter case for one entry
    // (Windows; on Linux vfat, exFAT and folders with the case-folding flag).
    bool FoldsCase() const;
    // Every entry but "." and "..": its kind and flags, and its size where the listing gives one (an
    // entry the listing leaves incomplete has size -1; LookUp gives it). POSIX: in byte order of the
    // names. Asks the seam kListDirectory with Path().
    bool List(std::vector<FoundEntry>& entries) const;
    // One entry by its name, a link not followed; false when nothing is there or it cannot be read.
    // Only an entry of exactly that name answers (letter case aside where the file system folds
    // it): never one a short (8.3) name reaches.
    bool LookUp(const std::string& name, FoundEntry& entry) const;
    // Where a link entry of this folder points, as the link holds it (as OpenDirectory's).
    ReadStatus ReadLinkTarget(const std::string& name, LinkTarget& target) const;

    // Creates the subfolder name (kCreateDirectory).
    bool CreateFolder(const std::string& name) const;
    // Deletes a file, or a link of any kind as a link; never a folder (kDeleteFile). A read-only
    // file goes too: a file the run must delete or replace never locks it out (Windows).
    bool DeleteEntry(const std::string& name) const;
    // Removes an empty subfolder, or a link to a folder as a link (kRemoveDirectory), read-only or
    // not.
    bool RemoveFolder(const std::string& name) const;

    // Copies the entry source_name of source_folder (a folder of the remote tree, held open) into
    // this folder as name, so that the entry there is either as it was or the whole new copy: the
    // source is opened relative to its folder (openat / NtCreateFile with RootDirectory), never by a
    // path and never through a link, so a folder swapped for a link after it was opened leads nowhere
    // else; the data goes to an unnamed file (POSIX, where the file system allows) or to the file
    // `temporary` made in this folder, which then takes name's place in one step (renameat / a rename
    // relative to this folder's handle; kReplace). On failure nothing is left under the temporary
    // name. Carries modification time and permissions (Windows: times and attributes). A link is
    // copied as a link (Windows: a symbolic link, where the system lets links be made); on POSIX any
    // other entry that is not a regular file fails at once without being opened in a way that could
    // block. A sparse source gives a sparse copy: only its data is written, its holes stay holes, and
    // the routine is told the bytes passed, holes included. A file is read through one handle to its
    // end, and that handle is asked again then: when its size or modification time is no longer what
    // it was when opened, the file changed while it was read and the copy fails with
    // LastErrorIsSourceChanged (nothing lands: a torn copy never takes the name). The entry there is
    // replaced even when read-only, and the copy is made read-only (Windows) only once it is in
    // place. The seam is asked kCopy with the source's path (source_folder.ChildPath).
    bool CopyInto(const OpenDirectory& source_folder, const std::string& source_name, const std::string& name,
                  const std::string& temporary, CopyProgressRoutine routine, void* data,
                  const CopyOptions& options = {}) const;
    // CopyInto up to the moment the copy would take its name: its data all written, not yet on
    // the disk for sure, and nothing under the name yet. Null on failure (the last error says why).
    // The folder must outlive what it returns; the source folder need not.
    std::unique_ptr<WrittenCopy> WriteCopy(const OpenDirectory& source_folder, const std::string& source_name,
                                           const std::string& name, const std::string& temporary,
                                           CopyProgressRoutine routine, void* data,
                                           const CopyOptions& options = {}) const;

    // Moves the entry name (a file, a link as a link, or a folder with all it holds) into the held
    // folder target as target_name, in one rename on one file system (renameat2 with
    // RENAME_NOREPLACE; a rename of the entry's own handle relative to target's). Never replaces:
    // an entry of that name there fails it (EEXIST / ERROR_ALREADY_EXISTS), and so does another
    // file system (EXDEV / ERROR_NOT_SAME_DEVICE). The seam is asked kMoveEntry with the entry's path.
    bool MoveEntryTo(const std::string& name, const HeldFolder& target, const std::string& target_name) const;

    // The path it was reached by, for messages and the test seam; never used to act.
    const std::string& Path() const { return path_; }
    // The path of an entry of this folder, for messages and the test seam.
    std::string ChildPath(const std::string& name) const;
    // HookRefuses for an entry of this folder; its path is built only when a hook is set.
    bool RefusedAt(FileOperation operation, const std::string& name) const;

    struct Handle; // the system's handle of the folder; platform/ only

    HeldFolder(std::string path, std::unique_ptr<Handle> handle);
    const Handle& handle() const { return *handle_; }

  private:
    std::string path_;
    std::unique_ptr<Handle> handle_;
};

} // namespace platform
