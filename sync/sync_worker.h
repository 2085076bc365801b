// The thread a front end's runs go on. One run at a time: a start gives up the run before it (which
// then ends as soon as it can and tells nothing more) and begins once that one has ended, so two
// runs of one worker never overlap. Every thread is joined: the next run's thread joins the one
// before it, and the worker's end joins the last.
#pragma once

#include "sync/run.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace brenvale {

class SyncWorker {
  public:
    SyncWorker() = default;
    // Gives up the run in hand and waits for its thread.
    ~SyncWorker();
    SyncWorker(const SyncWorker&) = delete;
    SyncWorker& operator=(const SyncWorker&) = delete;

    // Runs the request on a thread of its own, telling the listener, which the run keeps until it
    // has ended. Without waiting for anything. False when no thread could be made: nothing runs.
    bool Start(RunRequest request, std::shared_ptr<RunListener> listener);
    // Tells the run in hand to give up, as a newer start would.
    void GiveUp();
    // Waits until no run of this worker is left, or the limit passes (false then).
    bool WaitForEnd(std::chrono::milliseconds limit);

  private:
    void Ended();

    std::mutex mutex_;
    std::condition_variable ended_;
    int running_ = 0;     // threads started and not yet at their very end
    std::jthread latest_; // the newest run's thread; it joins the one before it
};

} // namespace brenvale
