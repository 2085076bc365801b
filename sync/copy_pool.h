// The copies of one run's copy pass, up to N at once. The pass decides what to copy and in which
// order; the pool starts each copy as soon as fewer than N are in flight, on threads of its own, so
// one large file never holds back the small ones behind it. The listener is told only on the
// pass's thread: each copy's start (its folder and name), the percentage of the copy started last,
// and each copy's end, in the order they end. With N = 1 every copy runs on the pass's thread as it
// is handed over, so the events come exactly as for one copy after another.
#pragma once

#include "platform/held_folder.h"
#include "sync/in_flight.h"
#include "sync/local_tree.h"
#include "sync/relative_place.h"
#include "sync/remote_snapshot.h"
#include "sync/run_request.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brenvale {

struct RunState;
struct RemoteEntry;

// One copy's progress as its routine sees it: the run, and the bytes told to the observer so far.
struct CopyProgress {
    RunState& run;
    std::int64_t told = 0;
    void TellBytes(std::int64_t transferred);
};

// How one copy ended, as the copy pass tells it.
struct CopyOutcome {
    bool copied = false;
    bool replacing = false; // there was a local entry of the name
    std::int64_t size = 0;
    std::string destination; // its place joined with "/", as the observer is told it
    std::string reason;      // a failure's: the system's words, or empty with the program's reason
    ProgramReason why = ProgramReason::kNone;
    // Written and waiting to land: flushed and given its name by the pass's thread, in a batch.
    std::unique_ptr<platform::WrittenCopy> written;
    std::shared_ptr<const platform::HeldFolder> folder; // held until the copy has landed
};

// Written copies land in batches: one flush of the file system makes a whole batch durable before
// any of them takes its name, at least this often and at most this many at once.
constexpr auto kLandingInterval = std::chrono::milliseconds(200);
constexpr std::size_t kLandingBatch = 128;

class CopyPool {
  public:
    // transfers: 1 to kMaxTransfers fixes the number of copies in flight; kAdaptiveTransfers learns it.
    CopyPool(RunState& run, std::int32_t transfers);
    ~CopyPool(); // finishes first: no copy outlives the pool
    CopyPool(const CopyPool&) = delete;
    CopyPool& operator=(const CopyPool&) = delete;

    // Once fewer copies than the limit are in flight, tells the listener the copy's start (directory,
    // the folder as the display names it, and name) and starts it, from source (found on the pass's
    // thread, as the place it lands in) to the entry name of the local folder at local. The entry's
    // kind is the remote listing's, so the copy need not look again. replacing: there is a local
    // entry of the name.
    void Copy(const std::string& directory, const std::string& name, RemoteSource source,
              const RelativePlace& local, const RemoteEntry& entry, bool replacing);
    // Tells what the copies in flight did since the last call. Cheap when nothing happened.
    void TellProgress();
    // Waits for every copy in flight to end, telling each end, and ends the pool's threads.
    void Finish();

  private:
    struct Pending {
        std::uint64_t id;
        RemoteSource source;     // the remote folder held that the copy reads from, and the name
        std::string destination; // as CopyOutcome's
        LocalTree::Place place;  // the held folder the copy lands in, found on the pass's thread
        EntryKind source_kind;
        std::int64_t size;
        std::int64_t modified; // a file's, as listed; 0 for a link
        bool replacing;
    };
    struct Progress {
        CopyProgress copy;
        CopyPool* pool;
        std::uint64_t id;
    };

    static std::uint32_t OnProgress(std::int64_t total_size, std::int64_t transferred, void* data);
    void CopyOnThisThread(const Pending& copy);
    // Runs the copy on the calling thread with the given progress routine.
    CopyOutcome RunCopy(const Pending& copy, platform::CopyProgressRoutine routine, void* data);
    void CopyThread();
    bool StartThreadIfNeeded(); // false when no thread could take the copy
    // Tells what the copies reported until done() holds, waiting for copies to end meanwhile. The
    // lock is held on entry and exit.
    template <typename Done> void TellUntil(std::unique_lock<std::mutex>& lock, Done done);
    // Tells, on the pass's thread, what the copies reported; the lock is held on entry and exit.
    void TellReported(std::unique_lock<std::mutex>& lock);
    // On the pass's thread: a copy ended; its end is told now (TellCopyEnded) and it waits to land.
    void Ended(CopyOutcome outcome);
    bool LandingDue() const; // enough copies wait, or the first has waited long enough
    // On the pass's thread: flushes the file systems of the written copies waiting, gives each its
    // name and tells each landing or failure, in the order the copies ended. A stop lands none.
    void Land();

    RunState& run_;
    InFlightLimit limit_;
    const bool one_at_a_time_; // fixed at 1: every copy on the pass's thread

    std::mutex mutex_;
    std::condition_variable work_;  // copy threads wait here for a copy or the end
    std::condition_variable ended_; // the pass's thread waits here for a copy to end
    std::deque<Pending> pending_;
    std::vector<CopyOutcome> outcomes_; // of the copies that ended and are not told yet, in that order
    std::int32_t in_flight_ = 0;        // handed over and not yet ended
    std::int32_t idle_threads_ = 0;
    bool pass_waits_ = false; // the pass's thread waits on ended_
    bool closing_ = false;
    std::atomic<bool> any_ended_{false}; // outcomes_ holds something: the pass need not lock to know
    // The copy started last and the progress it reported, kept without the lock: progress comes
    // often and must not make the copies wait for each other. progress_ holds the copy's id in its
    // high half and the percentage in its low half; 0 when there is nothing new.
    std::atomic<std::uint64_t> latest_{0};
    std::atomic<std::uint64_t> progress_{0};
    std::vector<std::thread> threads_;
    // The pass's thread's alone: copies that ended and wait to land, since when.
    std::vector<CopyOutcome> landing_;
    std::chrono::steady_clock::time_point landing_since_{};
};

// The copy's progress routine: the percentage told to the listener, the bytes to the observer.
// data is the copy's CopyProgress.
std::uint32_t OnCopyProgress(std::int64_t total_size, std::int64_t transferred, void* data);

// A copy ended (its data written, or its failure known): the count of copies ended is told to the
// observer and the listener, unless a stop has come. On the pass's thread only, as every event of
// the copy pass.
void TellCopyEnded(RunState& run);
// A copy landed or failed: it is told to the local tree, which counts a failure.
void TellCopyLanded(RunState& run, const CopyOutcome& outcome);

} // namespace brenvale
