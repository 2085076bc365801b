// The copies of one run's copy pass, up to N at once. The pass decides what to copy and in which
// order, and hands each copy over ready to start (its remote source and its local folder found on
// the pass's thread); threads of the pool's own each take the next ready copy themselves as soon as
// fewer than N are in flight, so one large file never holds back the small ones behind it and no
// copy waits for the pass's thread to start it. The listener is told only on the pass's thread, in
// batches: each copy's start (its folder and name) in the order the copies started, the percentage
// of the copy started last, and each copy's end, in the order they end. Written copies are flushed
// and given their names by a thread of their own, batch by batch, while the next copies are written.
// With N = 1 every copy runs on the pass's thread as it is handed over, so the events come exactly
// as for one copy after another.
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
#include <optional>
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
    // Time spent waiting for the run's bandwidth limit: the limit's, not the share's.
    std::chrono::steady_clock::duration held_back{};
    // Tells the observer the bytes moved since the last call, and waits for the run's bandwidth
    // limit to pay for them.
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
// any of them takes its name, at least this often and at most this many at once. Each flush costs
// the disk a cache flush of its own, so few large batches beat many small ones. While a batch lands
// the next grows, up to as many again; each copy waiting holds an open file, so the batches are
// smaller where the process may hold few.
constexpr auto kLandingInterval = std::chrono::milliseconds(1000);
constexpr std::size_t kLandingBatch = 1024;

class CopyPool {
  public:
    // transfers: 1 to kMaxTransfers fixes the number of copies in flight; kAdaptiveTransfers learns it.
    CopyPool(RunState& run, std::int32_t transfers);
    ~CopyPool(); // finishes first: no copy outlives the pool
    CopyPool(const CopyPool&) = delete;
    CopyPool& operator=(const CopyPool&) = delete;

    // Hands over the copy of source (found on the pass's thread, as the place it lands in) to the
    // entry name of the local folder at local, once fewer than a few dozen wait to start; the
    // listener hears its start (directory, the folder as the display names it, and name) when a
    // thread starts it. The entry's kind is the remote listing's, so the copy need not look again.
    // replacing: there is a local entry of the name.
    void Copy(const std::string& directory, const std::string& name, RemoteSource source,
              const RelativePlace& local, const RemoteEntry& entry, bool replacing);
    // Tells what the copies did since the last call. Cheap when nothing happened.
    void TellProgress();
    // Waits for every copy to end and land, telling each, and ends the pool's threads.
    void Finish();

  private:
    struct Pending {
        std::string directory;   // as the display names the folder
        std::string name;        // the entry's
        RemoteSource source;     // the remote folder held that the copy reads from, and the name
        std::string destination; // as CopyOutcome's
        LocalTree::Place place;  // the held folder the copy lands in, found on the pass's thread
        EntryKind source_kind;
        std::int64_t size;
        std::int64_t modified; // a file's, as listed; 0 for a link
        bool replacing;
    };
    struct Started {
        std::string directory, name;
    };
    struct Progress {
        CopyProgress copy;
        CopyPool* pool;
        std::uint64_t id;
    };

    static std::uint32_t OnProgress(std::int64_t total_size, std::int64_t transferred, void* data);
    // Runs the copy on the calling thread with the given progress routine.
    CopyOutcome RunCopy(const Pending& copy, platform::CopyProgressRoutine routine, void* data);
    void CopyOnThisThread(const Pending& copy); // tells its start, runs it, and tells its end
    void CopyThread();
    void LandingThread();
    // With the lock held: a thread for the copies ready, when none is idle and fewer than the limit
    // run. False when there is none at all and none could be made.
    bool StartThreadIfNeeded();
    // How many copies may wait ready to start: enough that a thread that ends a copy finds the next.
    std::size_t ReadyAhead() const;
    // With the lock held, on a copy thread: wakes the pass's thread when what it waits for may have
    // come (room for more copies, or the last copy's end).
    void WakePassIfWaiting();
    // Tells what the copies reported until done() holds, waiting for copies to end meanwhile. The
    // lock is held on entry and exit.
    template <typename Done> void TellUntil(std::unique_lock<std::mutex>& lock, Done done);
    // Tells, on the pass's thread, what the copies reported; the lock is held on entry and exit.
    void TellReported(std::unique_lock<std::mutex>& lock);
    // On the pass's thread: a copy ended; its end is told now (TellCopyEnded) and it waits to land.
    void Ended(CopyOutcome outcome);
    bool LandingDue() const; // enough copies wait, or the first has waited long enough
    // On the pass's thread, without the lock: when a batch is due, hands it to the landing thread
    // (busy: the batch grows meanwhile), or lands it here where nothing needs a flush, copies run one
    // at a time, or no landing thread could be made.
    void LandWhenDue();
    // Flushes the file systems of the written copies of a batch (a copy that needs no flush says so
    // itself) and gives each its name (any thread; tells nothing). A stop lands none: each written
    // copy goes unnamed, and the batch is told as not landed.
    void Land(std::vector<CopyOutcome>& batch) const;
    // On the pass's thread: tells each landing or failure of a landed batch, in order.
    void TellLanded(std::vector<CopyOutcome>& batch);

    RunState& run_;
    std::optional<InFlightLimit> fixed_limit_; // when the run's view of the link does not decide
    InFlightLimit& limit_;                     // the number of copies in flight
    const bool one_at_a_time_;                 // fixed at 1: every copy on the pass's thread
    const bool durable_;                       // copies are flushed before they land, in batches

    std::mutex mutex_;
    std::condition_variable work_;         // copy threads wait here for a copy or the end
    std::condition_variable waiting_;      // the pass's thread waits here for room or the end
    std::condition_variable landing_work_; // the landing thread waits here for a batch or the end
    std::deque<Pending> ready_;            // handed over, not yet started
    std::vector<Started> started_;         // started and not told yet, in that order
    std::vector<CopyOutcome> outcomes_;    // of the copies that ended and are not told yet, in that order
    std::vector<CopyOutcome> to_land_;     // a batch for the landing thread
    std::vector<CopyOutcome> landed_;      // landed by it, not told yet
    std::int32_t running_ = 0;             // started and not yet ended
    std::int32_t idle_threads_ = 0;
    bool landing_busy_ = false;
    bool pass_waits_ = false; // the pass's thread waits on waiting_
    bool closing_ = false;
    std::atomic<bool> any_reported_{false}; // something to tell: the pass need not lock to know
    // The copy started last and the progress it reported, kept without the lock: progress comes
    // often and must not make the copies wait for each other. progress_ holds the copy's id in its
    // high half and the percentage in its low half; 0 when there is nothing new.
    std::atomic<std::uint64_t> latest_{0};
    std::atomic<std::uint64_t> progress_{0};
    std::vector<std::thread> threads_;
    std::thread landing_thread_;
    // The pass's thread's alone: copies that ended and wait to land, since when, and how many ended
    // and are not yet told landed (each holds an open file until then).
    std::vector<CopyOutcome> landing_;
    std::chrono::steady_clock::time_point landing_since_{};
    std::size_t unlanded_ = 0;
    bool finished_ = false;
    const std::size_t landing_batch_; // kLandingBatch, or fewer where few files may be open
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
