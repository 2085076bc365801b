// What reading a remote tree into a snapshot costs: time, entries, and memory per entry, counted
// two ways: the snapshot's own sum of what it holds, and the heap's growth while it is held.
// usage: snapshot_read DIR [THREADS]   (default: the engine's number of reading threads)
#include "sync/remote_snapshot.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

std::size_t HeapInUse() { return mallinfo2().uordblks; }

std::size_t CountEntries(const brenvale::RemoteSnapshot& snapshot, const brenvale::RemoteDirectory& directory,
                         std::size_t& name_bytes) {
    std::size_t count = directory.entries().size();
    for (const brenvale::RemoteEntry& entry : directory.entries()) {
        name_bytes += entry.name_length;
        if (brenvale::RemoteSnapshot::IsWalkedDirectory(entry))
            count += CountEntries(snapshot, snapshot.Child(entry), name_bytes);
    }
    return count;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [THREADS]\n", argv[0]);
        return 2;
    }
    const int threads = argc > 2 ? std::atoi(argv[2]) : brenvale::kRemoteReadThreads;
    const std::size_t heap_before = HeapInUse();
    const auto start = std::chrono::steady_clock::now();
    brenvale::RemoteSnapshot snapshot;
    snapshot.Read(argv[1], threads, {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    malloc_trim(0);
    const std::size_t heap_held = HeapInUse() - heap_before;

    std::size_t name_bytes = 0;
    const std::size_t entries = CountEntries(snapshot, snapshot.Root(), name_bytes);
    if (entries == 0) {
        std::fprintf(stderr, "nothing read from %s\n", argv[1]);
        return 1;
    }
    const double names = static_cast<double>(name_bytes) / static_cast<double>(entries);
    const auto per_entry = [&](std::size_t bytes) {
        return static_cast<double>(bytes) / static_cast<double>(entries) - names;
    };
    std::printf("%zu entries in %zu directories, %d threads, %.3f s; names %.1f bytes per entry\n", entries,
                snapshot.directory_count(), threads, seconds, names);
    std::printf("bytes per entry beyond its name: %.1f held by the snapshot, %.1f on the heap\n",
                per_entry(snapshot.MemoryBytes()), per_entry(heap_held));
    return snapshot.complete() && snapshot.unreadable_places() == 0 ? 0 : 1;
}
