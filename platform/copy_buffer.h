// The buffer a copy moves its data through where the system cannot move it for us. Most files are
// far smaller than a chunk, and a run copies thousands of them at once on many threads: a buffer
// of a whole chunk for each, filled with zeros first, cost more processor time than the copies
// themselves. So the buffer is no larger than the file, and left unfilled, since every byte is
// read into before it is written out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// The most a copy of `total` bytes moves at once: the system's piece (`most`), or the smaller one
// the run asked for (`asked`, CopyOptions::chunk_bytes; 0: none), but never more than the file
// needs, nor less than a small read's worth (a file may grow while it is copied).
inline std::size_t CopyChunkBytes(std::int64_t total, std::size_t asked, std::size_t most) {
    constexpr std::size_t kLeast = std::size_t{64} << 10;
    if (asked > 0)
        most = std::min(most, asked);
    const std::size_t wanted = total > 0 ? static_cast<std::size_t>(total) : 0;
    return std::min(most, std::max(wanted, kLeast));
}

// bytes of storage, not filled.
inline std::unique_ptr<char[]> UnfilledBuffer(std::size_t bytes) {
    return std::unique_ptr<char[]>(new char[bytes]);
}

} // namespace platform
