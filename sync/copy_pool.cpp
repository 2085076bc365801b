// The copy pool: threads that each take the next ready copy themselves, a landing thread that
// flushes and names written copies, and the pass's thread, which alone tells the listener and the
// observer what they report.
#include "sync/copy_pool.h"

#include "platform/errors.h"
#include "platform/process.h"
#include "sync/file_ops.h"
#include "sync/progress_numbers.h"
#include "sync/run_state.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

namespace brenvale {
namespace {

// While the pass's thread waits for a copy to end, it tells the progress of the copy started last
// this often; a copy's progress never wakes it.
constexpr auto kProgressInterval = std::chrono::milliseconds(20);

// A copy weighs the requests it makes: its opening and its first read, and one more read for each
// this many bytes beyond the first.
constexpr double kRequestsPerCopy = 2;
constexpr double kBytesPerRead = 1024.0 * 1024.0;

// Copies ready to start beyond those in flight, at the least: a thread that ends a small file's copy
// takes the next at once, and the pass's thread, woken when half are gone, hands over many at a time.
constexpr std::int32_t kReadyAtLeast = 16;

// Files a run holds open besides the written copies that wait to land: the copies in flight (a
// source and a copy each), the folders held on the way, the log, and some to spare.
constexpr std::size_t kOtherOpenFiles = 2 * kMaxTransfers + 192;

// Copies landed at once: two batches wait at most, within what the process may hold open.
std::size_t LandingBatch() {
    const std::size_t budget = platform::OpenFileBudget();
    const std::size_t fits = budget > kOtherOpenFiles ? (budget - kOtherOpenFiles) / 2 : 0;
    return std::clamp<std::size_t>(fits, 16, kLandingBatch);
}

// Copies from a remote tree that answers as a disk of this machine does are bound by the processors
// and the disks: one per processor at once (two at least), and no climbing, since more only contend
// and each holds written data the next flush must wait for.
std::int32_t CopiesForALocalTree() {
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp<std::int32_t>(static_cast<std::int32_t>(processors), 2, kDefaultTransfers);
}

// The number of copies in flight when the run's view of the link does not decide it: the run's
// own number, or one for a remote tree that is this machine's; 0 when the link decides.
std::int32_t FixedCopies(const RunState& run, std::int32_t transfers) {
    if (transfers != kAdaptiveTransfers)
        return transfers;
    return run.snapshot.RequestsAreQuick() ? CopiesForALocalTree() : 0;
}

// The link's view, learned while the remote tree was read, goes on with the copies.
InFlightLimit& CopyLimit(RunState& run, std::optional<InFlightLimit>& fixed, std::int32_t transfers) {
    if (const std::int32_t copies = FixedCopies(run, transfers); copies != 0)
        return fixed.emplace(copies, copies);
    run.link.BeginOtherWork();
    return run.link;
}

constexpr std::uint64_t ProgressOf(std::uint64_t id, std::int32_t percent) {
    return id << 32 | static_cast<std::uint32_t>(percent);
}

} // namespace

CopyPool::CopyPool(RunState& run, std::int32_t transfers)
    : run_(run), limit_(CopyLimit(run, fixed_limit_, transfers)), one_at_a_time_(transfers == 1),
      durable_(run.request.Options.durable_copies), landing_batch_(LandingBatch()) {}

CopyPool::~CopyPool() { Finish(); }

void CopyPool::Copy(const std::string& directory, const std::string& name, RemoteSource source,
                    const RelativePlace& local, const RemoteEntry& entry, bool replacing) {
    const std::int64_t modified = entry.kind == EntryKind::kFile ? entry.modified : 0; // a file's only
    if (one_at_a_time_) {
        run_.listener.OnCopyStarted(directory, name);
        CopyOnThisThread(Pending{{},
                                 {},
                                 std::move(source),
                                 local.PathOf(name),
                                 run_.local.PlaceOf(local, name),
                                 entry.kind,
                                 entry.size,
                                 modified,
                                 replacing});
        return;
    }
    std::unique_lock lock(mutex_);
    TellUntil(lock, [this] {
        return run_.Halt() || (ready_.size() < ReadyAhead() && unlanded_ < 2 * landing_batch_);
    });
    lock.unlock();
    Pending copy{
        directory,  name,       std::move(source), local.PathOf(name), run_.local.PlaceOf(local, name),
        entry.kind, entry.size, modified,          replacing};
    lock.lock();
    ready_.push_back(std::move(copy));
    if (!StartThreadIfNeeded()) {
        // No thread could be made: this copy runs here, as with one copy at a time.
        copy = std::move(ready_.back());
        ready_.pop_back();
        lock.unlock();
        run_.listener.OnCopyStarted(copy.directory, copy.name);
        CopyOnThisThread(copy);
        return;
    }
    if (idle_threads_ > 0 && running_ < limit_.value())
        work_.notify_one();
}

void CopyPool::TellProgress() {
    if (!any_reported_.load(std::memory_order_relaxed) && progress_.load(std::memory_order_relaxed) == 0 &&
        !LandingDue())
        return;
    std::unique_lock lock(mutex_);
    TellReported(lock);
}

void CopyPool::Finish() {
    if (finished_)
        return;
    finished_ = true;
    std::unique_lock lock(mutex_);
    TellUntil(lock, [this] { return ready_.empty() && running_ == 0; });
    // The last batch lands once the landing thread has landed the one before it.
    const auto landed = [this] { return !landing_busy_ && to_land_.empty(); };
    TellUntil(lock, landed);
    lock.unlock();
    std::vector<CopyOutcome> last = std::exchange(landing_, {});
    Land(last);
    TellLanded(last);
    lock.lock();
    TellReported(lock);
    closing_ = true;
    work_.notify_all();
    landing_work_.notify_all();
    lock.unlock();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
    if (landing_thread_.joinable())
        landing_thread_.join();
}

template <typename Done> void CopyPool::TellUntil(std::unique_lock<std::mutex>& lock, Done done) {
    for (;;) {
        TellReported(lock);
        if (done())
            return;
        pass_waits_ = true;
        waiting_.wait_for(lock, kProgressInterval, done);
        pass_waits_ = false;
    }
}

void CopyPool::CopyOnThisThread(const Pending& copy) {
    CopyProgress progress{run_};
    Ended(RunCopy(copy, OnCopyProgress, &progress));
    LandWhenDue();
}

void CopyPool::Ended(CopyOutcome outcome) {
    TellCopyEnded(run_); // each copy's end is told as it ends; the observer hears its name when it lands
    if (landing_.empty())
        landing_since_ = std::chrono::steady_clock::now();
    landing_.push_back(std::move(outcome));
    ++unlanded_;
}

bool CopyPool::LandingDue() const {
    // Copies that need no flush wait for nothing.
    return !landing_.empty() && (!durable_ || landing_.size() >= landing_batch_ ||
                                 std::chrono::steady_clock::now() - landing_since_ >= kLandingInterval);
}

void CopyPool::LandWhenDue() {
    if (!LandingDue())
        return;
    if (run_.Halt()) {
        unlanded_ -= landing_.size();
        landing_.clear(); // a stop lands nothing more: each written copy goes unnamed
        return;
    }
    if (!one_at_a_time_ && durable_) {
        std::lock_guard lock(mutex_);
        if (landing_busy_ || !to_land_.empty())
            return; // the landing thread takes it when it is done with the batch before
        if (!landing_thread_.joinable()) {
            try {
                landing_thread_ = std::thread([this] { LandingThread(); });
            } catch (const std::system_error&) {
            }
        }
        if (landing_thread_.joinable()) {
            to_land_ = std::exchange(landing_, {});
            landing_work_.notify_one();
            return;
        }
    }
    // Nothing to flush, one copy at a time, or no thread to land them: they land here.
    std::vector<CopyOutcome> batch = std::exchange(landing_, {});
    Land(batch);
    TellLanded(batch);
}

CopyOutcome CopyPool::RunCopy(const Pending& copy, platform::CopyProgressRoutine routine, void* data) {
    CopyOutcome outcome{false, copy.replacing, copy.size,        copy.destination, {},
                        {},    nullptr,        copy.place.folder};
    LocalTree::CopyFailure failure;
    outcome.written = run_.local.WriteCopy(
        copy.source, copy.place, copy.destination, routine, data,
        {copy.source_kind, durable_, run_.bandwidth ? run_.bandwidth->ChunkBytes() : std::size_t{0}},
        copy.size, copy.modified, failure);
    outcome.reason = std::move(failure.reason);
    outcome.why = failure.why;
    return outcome;
}

void CopyPool::Land(std::vector<CopyOutcome>& batch) const {
    if (run_.StopRequested()) {
        for (CopyOutcome& outcome : batch)
            outcome.written.reset(); // a stop lands nothing more: each written copy goes unnamed
        return;
    }
    // One flush per file system, before any copy of it takes its name.
    std::vector<std::pair<std::uint64_t, std::string>> flushed; // volume, and why its flush failed
    for (CopyOutcome& outcome : batch) {
        if (!outcome.written)
            continue;
        const std::uint64_t volume = outcome.written->Volume();
        auto done =
            std::find_if(flushed.begin(), flushed.end(), [&](const auto& f) { return f.first == volume; });
        if (done == flushed.end())
            done =
                flushed.insert(flushed.end(), {volume, outcome.written->Flush() ? std::string()
                                                                                : platform::LastErrorText()});
        if (!done->second.empty()) {
            outcome.reason = done->second; // its data may not be on the disk: it takes no name
            outcome.written.reset();
        }
    }
    for (CopyOutcome& outcome : batch) {
        if (outcome.written) {
            outcome.copied = outcome.written->Place();
            if (!outcome.copied)
                outcome.reason = platform::LastErrorText();
            outcome.written.reset();
        }
        outcome.folder.reset(); // landed: its folder need not stay held
    }
}

void CopyPool::TellLanded(std::vector<CopyOutcome>& batch) {
    unlanded_ -= batch.size();
    // After a stop only what took its name is told: the rest went unnamed, and the run ends stopped.
    const bool stopped = run_.Halt();
    for (const CopyOutcome& outcome : batch)
        if (outcome.copied || !stopped)
            TellCopyLanded(run_, outcome);
    batch.clear();
}

void CopyPool::LandingThread() {
    std::unique_lock lock(mutex_);
    for (;;) {
        landing_work_.wait(lock, [this] { return closing_ || !to_land_.empty(); });
        if (to_land_.empty())
            return;
        std::vector<CopyOutcome> batch = std::exchange(to_land_, {});
        landing_busy_ = true;
        lock.unlock();
        Land(batch);
        lock.lock();
        landing_busy_ = false;
        for (CopyOutcome& outcome : batch)
            landed_.push_back(std::move(outcome));
        any_reported_.store(true, std::memory_order_relaxed);
        if (pass_waits_)
            waiting_.notify_one();
    }
}

std::uint32_t CopyPool::OnProgress(std::int64_t total_size, std::int64_t transferred, void* data) {
    Progress& progress = *static_cast<Progress*>(data);
    CopyPool& pool = *progress.pool;
    progress.copy.TellBytes(transferred);
    // A copy that is no longer the latest reports nothing; should it have been overtaken just now,
    // the pass's thread sees the old id and tells nothing.
    if (progress.id == pool.latest_.load(std::memory_order_relaxed))
        pool.progress_.store(ProgressOf(progress.id, FilePercent(total_size, transferred)),
                             std::memory_order_relaxed);
    return pool.run_.StopRequested() ? 1 : 0; // a stop cancels the copy, which then lands nothing
}

std::size_t CopyPool::ReadyAhead() const {
    return static_cast<std::size_t>(std::max<std::int32_t>(limit_.value(), kReadyAtLeast));
}

void CopyPool::WakePassIfWaiting() {
    if (pass_waits_ && (ready_.size() <= ReadyAhead() / 2 || (ready_.empty() && running_ == 0)))
        waiting_.notify_one();
}

void CopyPool::CopyThread() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (ready_.empty() || running_ >= limit_.value()) {
            if (closing_)
                return;
            ++idle_threads_;
            work_.wait(lock);
            --idle_threads_;
            continue;
        }
        const Pending copy = std::move(ready_.front());
        ready_.pop_front();
        ++running_;
        const std::uint64_t id = latest_.load(std::memory_order_relaxed) + 1;
        latest_.store(id, std::memory_order_relaxed);
        progress_.store(0, std::memory_order_relaxed); // an earlier copy's progress is no longer told
        started_.push_back({copy.directory, copy.name});
        any_reported_.store(true, std::memory_order_relaxed);
        WakePassIfWaiting();
        lock.unlock();
        Progress progress{CopyProgress{run_}, this, id};
        CopyOutcome outcome{false, copy.replacing, copy.size, copy.destination, {}, {}, nullptr, nullptr};
        const InFlightLimit::Clock::time_point began = InFlightLimit::Clock::now();
        try {
            if (!run_.StopRequested()) // a stop starts no new copy
                outcome = RunCopy(copy, OnProgress, &progress);
        } catch (const std::exception& error) {
            outcome.copied = false; // out of memory: a failed copy, counted like any other
            outcome.reason = error.what();
        }
        // A large file's copy is as much work as a small file's round trips and then some. Time
        // held back by the run's bandwidth limit is not the share's: it is left out, so that a
        // limit never reads as a slow share that more copies at once would help.
        const InFlightLimit::Clock::time_point ended = InFlightLimit::Clock::now();
        lock.lock();
        limit_.Ended(ended - began - progress.copy.held_back, ended,
                     kRequestsPerCopy + static_cast<double>(copy.size) / kBytesPerRead, !ready_.empty());
        --running_;
        outcomes_.push_back(std::move(outcome));
        WakePassIfWaiting();
        // The limit may have risen: an idle thread may take a copy too.
        if (idle_threads_ > 0 && ready_.size() > 1 && running_ + 1 < limit_.value())
            work_.notify_one();
    }
}

bool CopyPool::StartThreadIfNeeded() {
    if (idle_threads_ > 0 || threads_.size() >= static_cast<std::size_t>(limit_.value()))
        return true;
    try {
        threads_.emplace_back([this] { CopyThread(); });
    } catch (const std::system_error&) {
        return !threads_.empty(); // the threads there are take it in turn
    }
    return true;
}

void CopyPool::TellReported(std::unique_lock<std::mutex>& lock) {
    std::vector<Started> started = std::exchange(started_, {});
    std::vector<CopyOutcome> ended = std::exchange(outcomes_, {});
    std::vector<CopyOutcome> landed = std::exchange(landed_, {});
    any_reported_.store(false, std::memory_order_relaxed);
    const std::uint64_t progress = progress_.exchange(0, std::memory_order_relaxed);
    if (started.empty() && ended.empty() && landed.empty() && progress == 0 && !LandingDue())
        return;
    lock.unlock();
    // The starts first, in the order the copies started; then the latest copy's progress: when it
    // has ended, its last percentage comes before its step of the overall bar, as with one copy
    // at a time.
    if (!run_.Halt())
        for (const Started& copy : started)
            run_.listener.OnCopyStarted(copy.directory, copy.name);
    if (progress >> 32 == latest_.load(std::memory_order_relaxed) && !run_.Halt())
        run_.listener.OnCopyPercent(static_cast<std::int32_t>(static_cast<std::uint32_t>(progress)));
    for (CopyOutcome& outcome : ended)
        Ended(std::move(outcome));
    TellLanded(landed);
    LandWhenDue();
    lock.lock();
}

} // namespace brenvale
