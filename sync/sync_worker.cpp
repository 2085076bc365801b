// The worker: one thread per start, each joining the one before it.
#include "sync/sync_worker.h"

#include <system_error>
#include <utility>

namespace brenvale {

SyncWorker::~SyncWorker() {
    GiveUp();
    if (latest_.joinable())
        latest_.join();
}

bool SyncWorker::Start(RunRequest request, std::shared_ptr<RunListener> listener) {
    std::jthread earlier = std::move(latest_);
    earlier.request_stop();
    {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    auto run = [this, earlier = std::move(earlier), request = std::move(request),
                listener = std::move(listener)](std::stop_token give_up) mutable {
        if (earlier.joinable())
            earlier.join(); // an earlier run ends before this one touches anything
        RunSync(request, *listener, std::move(give_up));
        listener.reset();
        Ended();
    };
    try {
        latest_ = std::jthread(std::move(run));
    } catch (const std::system_error&) {
        Ended();
        return false;
    }
    return true;
}

void SyncWorker::GiveUp() { latest_.request_stop(); }

bool SyncWorker::WaitForEnd(std::chrono::milliseconds limit) {
    {
        std::unique_lock lock(mutex_);
        if (!ended_.wait_for(lock, limit, [this] { return running_ == 0; }))
            return false;
    }
    if (latest_.joinable() && latest_.get_id() != std::this_thread::get_id())
        latest_.join(); // at its very end already
    return true;
}

void SyncWorker::Ended() {
    std::lock_guard lock(mutex_);
    --running_;
    ended_.notify_all();
}

} // namespace brenvale
