// What a reparse point is, from its tag and data alone: the one rule that tells a link from a
// reparse point that holds its own data, and the reading of a link's target. No system calls, so
// tests give them any tag or data.
#pragma once

#include "platform/entries.h"

#include <cstddef>
#include <cstdint>

namespace platform::win32 {

constexpr std::uint32_t kTagNotKnown = 0; // IO_REPARSE_TAG_RESERVED_ZERO: no real tag is 0

// Whether an entry of these attributes and reparse tag is a link of any kind: a reparse point
// whose tag names another place (a name surrogate: symbolic links, junctions, mount points). A tag
// not known counts as a link, so that such an entry is never entered or followed.
bool IsLink(std::uint32_t attributes, std::uint32_t tag);

// The kind, hidden flag and folder-link flag an entry of these attributes and reparse tag is
// reported with: a link only when IsLink says so, so that a cloud placeholder, a deduplicated or
// compressed file is an ordinary file or folder; special for a device entry.
void DescribeEntry(std::uint32_t attributes, std::uint32_t tag, FoundEntry& entry);

// Where reparse data (as FSCTL_GET_REPARSE_POINT gives it) points. A tag that names no other place
// gives is_link false; a junction names a place of its own, a symbolic link is relative when its
// flag says so and its text names no root or drive. False when the data is cut short.
bool ParseLinkTarget(const unsigned char* data, std::size_t length, LinkTarget& target);

} // namespace platform::win32
