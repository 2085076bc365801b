// The copy pool: threads that each take one handed-over copy at a time, and the pass's thread,
// which alone tells the listener what the copies report.
#include "sync/copy_pool.h"

#include "platform/errors.h"
#include "sync/file_ops.h"
#include "sync/progress_numbers.h"
#include "sync/run_state.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

namespace brenvale {
namespace {

// While the pass's thread waits for a copy to end, it tells the progress of the copy started last
// this often; a copy's progress never wakes it.
constexpr auto kProgressInterval = std::chrono::milliseconds(20);

// A copy's bytes weigh as one more small request per this many.
constexpr double kBytesLikeARequest = 1024.0 * 1024.0;

constexpr std::uint64_t ProgressOf(std::uint64_t id, std::int32_t percent) {
    return id << 32 | static_cast<std::uint32_t>(percent);
}

} // namespace

CopyPool::CopyPool(RunState& run, std::int32_t transfers)
    : run_(run), limit_(transfers == kAdaptiveTransfers ? kDefaultTransfers : transfers,
                        transfers == kAdaptiveTransfers ? kMaxTransfers : transfers),
      one_at_a_time_(transfers == 1) {}

CopyPool::~CopyPool() { Finish(); }

void CopyPool::Copy(const std::string& directory, const std::string& name, RemoteSource source,
                    const RelativePlace& local, const RemoteEntry& entry, bool replacing) {
    std::unique_lock lock(mutex_);
    TellUntil(lock, [this] { return in_flight_ < limit_.value(); });
    const std::uint64_t id = latest_.load(std::memory_order_relaxed) + 1;
    latest_.store(id, std::memory_order_relaxed);
    progress_.store(0, std::memory_order_relaxed); // an earlier copy's progress is no longer told
    lock.unlock();
    run_.listener.OnCopyStarted(directory, name);
    LocalTree::Place place = run_.local.PlaceOf(local, name);
    const std::int64_t modified = entry.kind == EntryKind::kFile ? entry.modified : 0; // a file's only
    Pending copy{id,         std::move(source), local.PathOf(name), std::move(place),
                 entry.kind, entry.size,        modified,           replacing};
    if (one_at_a_time_) {
        CopyOnThisThread(copy);
        return;
    }
    lock.lock();
    ++in_flight_;
    pending_.push_back(std::move(copy));
    if (!StartThreadIfNeeded()) {
        // No thread could be made: this copy runs here, as with one copy at a time.
        copy = std::move(pending_.back());
        pending_.pop_back();
        --in_flight_;
        lock.unlock();
        CopyOnThisThread(copy);
        return;
    }
    if (idle_threads_ > 0)
        work_.notify_one();
}

void CopyPool::TellProgress() {
    if (!any_ended_.load(std::memory_order_relaxed) && progress_.load(std::memory_order_relaxed) == 0)
        return;
    std::unique_lock lock(mutex_);
    TellReported(lock);
}

void CopyPool::Finish() {
    std::unique_lock lock(mutex_);
    TellUntil(lock, [this] { return in_flight_ == 0; });
    lock.unlock();
    Land();
    lock.lock();
    closing_ = true;
    work_.notify_all();
    lock.unlock();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
}

template <typename Done> void CopyPool::TellUntil(std::unique_lock<std::mutex>& lock, Done done) {
    for (;;) {
        TellReported(lock);
        if (done())
            return;
        pass_waits_ = true;
        ended_.wait_for(lock, kProgressInterval, [this] { return !outcomes_.empty(); });
        pass_waits_ = false;
    }
}

void CopyPool::CopyOnThisThread(const Pending& copy) {
    CopyProgress progress{run_};
    Ended(RunCopy(copy, OnCopyProgress, &progress));
    if (LandingDue())
        Land();
}

void CopyPool::Ended(CopyOutcome outcome) {
    TellCopyEnded(run_); // each copy's end is told as it ends; the observer hears its name when it lands
    if (landing_.empty())
        landing_since_ = std::chrono::steady_clock::now();
    landing_.push_back(std::move(outcome));
}

bool CopyPool::LandingDue() const {
    // Copies that need no flush wait for nothing.
    return !landing_.empty() && (!run_.request.Options.durable_copies || landing_.size() >= kLandingBatch ||
                                 std::chrono::steady_clock::now() - landing_since_ >= kLandingInterval);
}

CopyOutcome CopyPool::RunCopy(const Pending& copy, platform::CopyProgressRoutine routine, void* data) {
    CopyOutcome outcome{false, copy.replacing, copy.size, copy.destination, {}, {}, nullptr, copy.place.folder};
    LocalTree::CopyFailure failure;
    outcome.written = run_.local.WriteCopy(copy.source, copy.place, copy.destination, routine, data,
                                           {copy.source_kind, run_.request.Options.durable_copies}, copy.size,
                                           copy.modified, failure);
    outcome.reason = std::move(failure.reason);
    outcome.why = failure.why;
    return outcome;
}

void CopyPool::Land() {
    std::vector<CopyOutcome> batch = std::exchange(landing_, {});
    if (run_.Halt()) {
        batch.clear(); // a stop lands nothing more: each written copy goes unnamed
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
        TellCopyLanded(run_, outcome);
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

void CopyPool::CopyThread() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_threads_;
        work_.wait(lock, [this] { return closing_ || !pending_.empty(); });
        --idle_threads_;
        if (pending_.empty())
            return;
        const Pending copy = std::move(pending_.front());
        pending_.pop_front();
        lock.unlock();
        Progress progress{CopyProgress{run_}, this, copy.id};
        CopyOutcome outcome{false, copy.replacing, copy.size, copy.destination, {}, {}, nullptr, nullptr};
        const InFlightLimit::Clock::time_point began = InFlightLimit::Clock::now();
        try {
            if (!run_.StopRequested()) // a stop starts no new copy
                outcome = RunCopy(copy, OnProgress, &progress);
        } catch (const std::exception& error) {
            outcome.copied = false; // out of memory: a failed copy, counted like any other
            outcome.reason = error.what();
        }
        // A large file's copy is as much work as a small file's round trips and then some.
        const InFlightLimit::Clock::time_point ended = InFlightLimit::Clock::now();
        limit_.Ended(ended - began, ended, 1.0 + static_cast<double>(copy.size) / kBytesLikeARequest);
        lock.lock();
        --in_flight_;
        outcomes_.push_back(std::move(outcome));
        any_ended_.store(true, std::memory_order_relaxed);
        if (pass_waits_)
            ended_.notify_one();
    }
}

bool CopyPool::StartThreadIfNeeded() {
    if (static_cast<std::size_t>(idle_threads_) >= pending_.size() ||
        threads_.size() >= static_cast<std::size_t>(limit_.value()))
        return true;
    try {
        threads_.emplace_back([this] { CopyThread(); });
    } catch (const std::system_error&) {
        return !threads_.empty(); // the threads there are take it in turn
    }
    return true;
}

void CopyPool::TellReported(std::unique_lock<std::mutex>& lock) {
    std::vector<CopyOutcome> ended = std::exchange(outcomes_, {});
    any_ended_.store(false, std::memory_order_relaxed);
    const std::uint64_t progress = progress_.exchange(0, std::memory_order_relaxed);
    if (ended.empty() && progress == 0 && !LandingDue())
        return;
    lock.unlock();
    // The latest copy's progress first: when it has ended, its last percentage comes before its
    // step of the overall bar, as with one copy at a time.
    if (progress >> 32 == latest_.load(std::memory_order_relaxed) && !run_.Halt())
        run_.listener.OnCopyPercent(static_cast<std::int32_t>(static_cast<std::uint32_t>(progress)));
    for (CopyOutcome& outcome : ended)
        Ended(std::move(outcome));
    if (LandingDue())
        Land();
    lock.lock();
}

} // namespace brenvale
