// Reading a tree relative to open directories (the remote snapshot's walk): each subdirectory is
// opened relative to its parent, so no path length limits a walk and no link is followed into.
// Only reads; every answer says whether it read, found nothing, or failed (ReadStatus).
#pragma once

#include "platform/entries.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// A directory held open for reading: its entries, the details of each, its subdirectories, which
// are opened relative to it so that no path length limits a walk, and the files a copy reads
// (HeldFolder::WriteCopy), opened relative to it too (POSIX: a descriptor and openat; Windows: a
// handle and NtCreateFile with RootDirectory). Its methods may run on several threads at once.
class OpenDirectory {
  public:
    ~OpenDirectory();
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;

    // A directory named by a path; a link there is followed.
    static std::unique_ptr<OpenDirectory> Open(const std::string& path, ReadStatus& status);
    // The subdirectory of that name; a link there is not followed (the result is kFailed).
    std::unique_ptr<OpenDirectory> OpenChild(const std::string& name, ReadStatus& status) const;

    // Every entry but "." and "..", in the platform's listing order (POSIX: byte order of the
    // names), read once per object. Where the listing leaves an entry's kind or size unknown, the
    // entry is incomplete.
    ReadStatus ReadEntries(std::vector<FoundEntry>& entries) const;
    // Completes an entry of this directory: its kind, flags and size, a link not followed.
    ReadStatus ReadDetails(FoundEntry& entry) const;
    // Where a link entry of this directory points, as the link holds it (readlinkat; on Windows the
    // reparse data of a symbolic link, read without following it).
    ReadStatus ReadLinkTarget(const std::string& name, LinkTarget& target) const;

    // Whether a fresh listing of this directory still holds an entry of that name: an entry that
    // could not be opened is taken as gone only when it is no longer listed (kMissing); kRead when it
    // is, kFailed when the listing fails.
    ReadStatus StillLists(const std::string& name) const;

    // The path it was opened by, for messages and the test seam; never used to act.
    const std::string& Path() const { return path_; }
    // The path of an entry of this directory, for messages and the test seam.
    std::string ChildPath(const std::string& name) const;

    struct Handle; // the system's handle of the directory; platform/ only
    const Handle& handle() const { return *handle_; }

  private:
    OpenDirectory(std::string path, std::unique_ptr<Handle> handle);
    std::string path_;
    std::unique_ptr<Handle> handle_;
};

} // namespace platform
