// The copies of one run's copy pass, up to N at once. The pass decides what to copy and in which
// order; the pool starts each copy as soon as fewer than N are in flight, on threads of its own, so
// one large file never holds back the small ones behind it. The display is written by the pass's
// thread only: 标签7 and 标签8 name the copy started last, whose progress 进度条2 and 标签6 follow,
// and 进度条1 and 标签5 step as each copy ends, in the order they end. With N = 1 every copy runs on
// the pass's thread as it is handed over, so the display is written exactly as for one copy after
// another.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brenvale {

struct SyncRun;

// The default number of copies in flight: enough to hide a network share's round trips behind one
// another, few enough not to thrash a local disk (see the README for the measurements).
constexpr std::int32_t kDefaultTransfers = 8;
constexpr std::int32_t kMaxTransfers = 64;

class CopyPool {
  public:
    CopyPool(SyncRun& run, std::int32_t transfers);
    ~CopyPool(); // finishes first: no copy outlives the pool
    CopyPool(const CopyPool&) = delete;
    CopyPool& operator=(const CopyPool&) = delete;

    // Once fewer than N copies are in flight, shows the copy (标签7 := directory, 标签8 := name) and
    // starts it. source_attributes are the remote listing's, so the copy need not look again.
    void Copy(const std::string& directory, const std::string& name, std::string source,
              std::string destination, std::uint32_t source_attributes);
    // Shows what the copies in flight did since the last call. Cheap when nothing happened.
    void ShowProgress();
    // Waits for every copy in flight to end, showing each end, and ends the pool's threads.
    void Finish();

  private:
    struct Pending {
        std::uint64_t id;
        std::string source, destination;
        std::uint32_t source_attributes;
    };
    struct Progress {
        CopyPool* pool;
        std::uint64_t id;
    };

    static std::uint32_t OnProgress(std::int64_t total_size, std::int64_t transferred, void* data);
    void CopyOnThisThread(const Pending& copy);
    void CopyThread();
    bool StartThreadIfNeeded(); // false when no thread could take the copy
    // Shows, on the pass's thread, what the copies reported; the lock is held on entry and exit.
    void ShowReported(std::unique_lock<std::mutex>& lock);

    SyncRun& run_;
    const std::int32_t transfers_;

    std::mutex mutex_;
    std::condition_variable work_;     // copy threads wait here for a copy or the end
    std::condition_variable reported_; // the pass's thread waits here for news from the copies
    std::deque<Pending> pending_;
    std::vector<bool> ended_;          // the outcome of each copy that ended and is not shown yet
    std::uint64_t latest_ = 0;         // the id of the copy started last
    std::int32_t latest_percent_ = -1; // its progress not shown yet, or -1
    std::int32_t in_flight_ = 0;       // handed over and not yet ended
    std::int32_t idle_threads_ = 0;
    bool closing_ = false;
    std::atomic<bool> news_{false}; // something to show: lets ShowProgress skip the lock
    std::vector<std::thread> threads_;
};

} // namespace brenvale
