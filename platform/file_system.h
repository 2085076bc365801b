// The file system reached by paths: listing a directory, looking up one entry, and the three
// changes by path (a folder made, a file deleted, an empty folder removed). A name is never a
// pattern. A run's changes to the local tree go through platform/held_folder.h instead.
// Failures follow the error rule of platform/errors.h.
#pragma once

#include "platform/entries.h"

#include <memory>
#include <string>

namespace platform {

// One listing in progress (FindFirstFileW, FindNextFileW, FindClose) of a directory: "." and ".."
// first, then the entries (POSIX: in byte order of their names). The directory's path is never
// taken as a pattern.
class DirectorySearch {
  public:
    DirectorySearch();
    ~DirectorySearch();
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    // Closes any search still open, then lists the directory (a separator at its end is allowed).
    // False, with no search open, when the directory cannot be listed.
    bool Start(const std::string& directory, FoundEntry& first);
    // The next entry; false (the search stays open until Close) when there is none.
    bool Next(FoundEntry& next);
    void Close();
    bool IsOpen() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The one entry the path names, the link itself when it is a link; "*" and "?" are ordinary
// characters of its name (lstat; GetFileAttributesExW). False when nothing is found there, or the
// path ends with a separator.
bool LookUpEntry(const std::string& path, FoundEntry& entry);

// True when the directory exists and can be listed, empty or not (an empty drive root included).
bool IsListableDirectory(const std::string& directory);

// Creates the last level of the path only (CreateDirectoryW / mkdir).
bool CreateOneDirectory(const std::string& path);
// Deletes a file, or a link as a link (DeleteFileW / unlink). Never a directory; no attribute is
// changed first, so Windows refuses a read-only file.
bool DeleteOneFile(const std::string& path);
// Removes an empty directory, or a link to a directory as a link (RemoveDirectoryW / rmdir).
bool RemoveEmptyDirectory(const std::string& path);

} // namespace platform
