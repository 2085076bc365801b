// What the file system says about one entry, in the words every reader of it shares: the
// entry's kind, the entry found by a listing or a lookup, whether a read found anything, and
// where a link points. The engine decides by these words only; what each system reports of an
// entry is turned into them inside platform/.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What an entry is. A link is any entry that names another place (POSIX: a symbolic link; Windows:
// a symbolic link, junction, mount point or other name surrogate), to a file or a folder alike: it
// is never entered as a folder. A Windows reparse point that holds its own data (a cloud
// placeholder, a deduplicated file) is an ordinary file or folder. Special: POSIX FIFOs, sockets
// and device nodes, and Windows device entries, never opened for their data.
enum class EntryKind : std::uint8_t { kFile, kFolder, kLink, kSpecial };

struct FoundEntry {
    std::string name; // the entry's own name, without its directory
    EntryKind kind = EntryKind::kFile;
    bool hidden = false; // POSIX: the name begins with "."; Windows: the hidden attribute
    // A link the system keeps among the folders (Windows: a junction or a folder's symbolic link),
    // listed with the folders and removed as a folder. Never on POSIX, where a link is only a link.
    bool folder_link = false;
    std::int64_t size = 0;     // a folder reports 0; a link reports its own size
    std::int64_t modified = 0; // the last write, in nanoseconds since 1970-01-01 UTC; 0 when not known
    bool complete = true;      // false: a listing gave the name only; ReadDetails gives the rest
};

// Whether the system keeps the entry among its folders: a folder, or a folder link.
inline bool IsFolderEntry(const FoundEntry& entry) {
    return entry.kind == EntryKind::kFolder || entry.folder_link;
}

// What a read of a directory or an entry found: the answer, nothing there (it does not exist, or
// no longer), or a failure that says nothing about whether it exists.
enum class ReadStatus { kRead, kMissing, kFailed };

// What a link points at. A target that is not relative (POSIX: it begins with "/"; Windows: a
// drive, a root or a share, or any link that is no relative symbolic link) names a place of its own.
struct LinkTarget {
    bool is_link = false;  // false: a reparse point that holds its own data (Windows), copied as a file
    bool relative = false; // taken relative to the link's directory
    std::string text;      // the target, with the platform's own separators
};

} // namespace platform
