// What the threads a run keeps for its requests in flight cost: the time to start N of them, each
// waiting as a reading or copy thread waits, and the memory the process holds for them.
// usage: bench_thread_cost [N...]   (default: 8 64 256)
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The process's resident memory in KiB, from the kernel's own count.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void Measure(int count) {
    std::mutex mutex;
    std::condition_variable go;
    bool done = false;
    const long before = ResidentKiB();
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&] {
            std::unique_lock lock(mutex);
            go.wait(lock, [&] { return done; });
        });
    const auto started = std::chrono::steady_clock::now();
    const long held = ResidentKiB();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    go.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    const auto joined = std::chrono::steady_clock::now();
    std::printf("%4d threads: started in %.2f ms, joined in %.2f ms, %ld KiB more resident (%.1f KiB each)\n",
                count, std::chrono::duration<double, std::milli>(started - began).count(),
                std::chrono::duration<double, std::milli>(joined - started).count(), held - before,
                static_cast<double>(held - before) / count);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {8, 64, 256};
    for (const int count : counts)
        Measure(count);
}
