// What the file system says about one entry, in the words every reader of it shares: the
// attribute word, the entry found by a listing or a lookup, whether a read found anything, and
// where a link points.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Attribute bits as Windows reports them. The POSIX layer reports 16 for a directory, 32 for
// anything else, 1024 in addition for a symbolic link, 64 in addition for a FIFO, socket or device,
// and 2 for a name that begins with ".".
enum Attribute : std::uint32_t {
    kReadOnly = 1,
    kHidden = 2,
    kSystem = 4,
    kDirectory = 16,
    kArchive = 32,
    kDevice = 64, // POSIX: a FIFO, socket or device node, never opened for its data
    kNormal = 128,
    // A name surrogate: a symbolic link, junction, mount point or other link, file or folder alike,
    // never entered as a directory. A reparse point that holds its own data (a cloud placeholder, a
    // deduplicated file) does not carry this bit: it is an ordinary file or folder.
    kReparsePoint = 1024,
};
// No attribute word at hand: whoever needs one looks the entry up.
constexpr std::uint32_t kAttributesNotKnown = 0xFFFFFFFF;

struct FoundEntry {
    std::string name; // the entry's own name, without its directory
    std::uint32_t attributes = 0;
    std::int64_t size = 0; // a directory reports 0; a link reports its own size
    bool complete = true;  // false: a listing gave the name only; ReadDetails gives the rest
};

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
