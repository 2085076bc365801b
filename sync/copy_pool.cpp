// The copy pool: threads that each take one handed-over copy at a time, and the pass's thread,
// which alone writes the display, from what the copies report under the pool's lock.
#include "sync/copy_pool.h"

#include "sync/file_ops.h"
#include "sync/number_text.h"
#include "sync/passes.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace brenvale {

CopyPool::CopyPool(SyncRun& run, std::int32_t transfers)
    : run_(run), transfers_(std::clamp(transfers, std::int32_t{1}, kMaxTransfers)) {}

CopyPool::~CopyPool() { Finish(); }

void CopyPool::Copy(const std::string& directory, const std::string& name, std::string source,
                    std::string destination, std::uint32_t source_attributes) {
    std::unique_lock lock(mutex_);
    for (;;) {
        ShowReported(lock);
        if (in_flight_ < transfers_)
            break;
        reported_.wait(lock, [this] { return news_.load() || in_flight_ < transfers_; });
    }
    Pending copy{++latest_, std::move(source), std::move(destination), source_attributes};
    latest_percent_ = -1; // what an earlier copy reported is no longer shown
    lock.unlock();
    ShowCopyStarting(run_.job, directory, name);
    if (transfers_ == 1) {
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
    work_.notify_one();
}

void CopyPool::ShowProgress() {
    if (!news_.load(std::memory_order_relaxed))
        return;
    std::unique_lock lock(mutex_);
    ShowReported(lock);
}

void CopyPool::Finish() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ShowReported(lock);
        if (in_flight_ == 0)
            break;
        reported_.wait(lock, [this] { return news_.load() || in_flight_ == 0; });
    }
    closing_ = true;
    work_.notify_all();
    lock.unlock();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
}

void CopyPool::CopyOnThisThread(const Pending& copy) {
    const bool copied =
        CopyFileWithProgress(copy.source, copy.destination, OnCopyProgress, &run_, copy.source_attributes);
    ShowCopyEnded(run_, copied);
}

std::uint32_t CopyPool::OnProgress(std::int64_t total_size, std::int64_t transferred, void* data) {
    const Progress& progress = *static_cast<const Progress*>(data);
    CopyPool& pool = *progress.pool;
    const std::int32_t percent = FilePercent(total_size, transferred);
    {
        std::lock_guard lock(pool.mutex_);
        if (progress.id == pool.latest_) {
            pool.latest_percent_ = percent;
            pool.news_ = true;
            pool.reported_.notify_one();
        }
    }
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
        Progress progress{this, copy.id};
        bool copied = false;
        try {
            // A stop starts no new copy.
            copied = !run_.StopRequested() && CopyFileWithProgress(copy.source, copy.destination, OnProgress,
                                                                   &progress, copy.source_attributes);
        } catch (const std::exception&) {
            copied = false; // out of memory: a failed copy, counted like any other
        }
        lock.lock();
        --in_flight_;
        ended_.push_back(copied);
        news_ = true;
        reported_.notify_one();
    }
}

bool CopyPool::StartThreadIfNeeded() {
    if (static_cast<std::size_t>(idle_threads_) >= pending_.size() ||
        threads_.size() >= static_cast<std::size_t>(transfers_))
        return true;
    try {
        threads_.emplace_back([this] { CopyThread(); });
    } catch (const std::system_error&) {
        return !threads_.empty(); // the threads there are take it in turn
    }
    return true;
}

void CopyPool::ShowReported(std::unique_lock<std::mutex>& lock) {
    while (news_.load()) {
        news_ = false;
        const std::int32_t percent = std::exchange(latest_percent_, -1);
        const std::vector<bool> ended = std::exchange(ended_, {});
        lock.unlock();
        // The latest copy's progress first: when it has ended, its last percentage comes before its
        // step of the overall bar, as with one copy at a time.
        if (percent >= 0 && !run_.Halt())
            ShowFilePercent(run_.job, percent);
        for (const bool copied : ended)
            ShowCopyEnded(run_, copied);
        lock.lock();
    }
}

} // namespace brenvale
