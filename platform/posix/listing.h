// Reading directories through descriptors, shared by the tree reader and the held folders. Only
// platform/posix uses this.
#pragma once

#include "platform/entries.h"
#include "platform/tree_reading.h"

#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace platform {

struct OpenDirectory::Handle {
    int fd = -1; // O_RDONLY | O_DIRECTORY: listed, and every entry in it reached by openat
    ~Handle();
};

namespace posix {

bool IsDotOrDotDot(std::string_view name);

// An entry's kind, hidden flag, size and modification time, made from a stat.
FoundEntry MakeEntry(std::string name, const struct stat& status);

// Reads every entry of an open directory but "." and "..", sorted by name, with the kind the
// listing gives; every entry but a directory (whose size is 0) is incomplete, its size -1 and its
// time 0 until a stat gives them. kind_unknown, when given, tells for each entry whether the
// listing left its kind out too. Reads the descriptor from its current position to the end.
ReadStatus ReadOpenDirectory(int fd, std::vector<FoundEntry>& entries,
                             std::vector<bool>* kind_unknown = nullptr);

// kMissing for "no such entry", kFailed for any other error.
ReadStatus StatusOfError(int error);

// Where the link name in the directory points, as the link holds it.
ReadStatus ReadLinkAt(int directory_fd, const std::string& name, LinkTarget& target);

// Fills in what a listing left out, with one stat of the entry relative to its directory.
ReadStatus CompleteEntry(int directory_fd, FoundEntry& entry);

} // namespace posix
} // namespace platform
