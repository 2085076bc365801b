// The job record and the worker's life: a start, the worker thread, giving up for a newer start,
// waiting for the workers to end.
#include "sync/sync_job.h"

#include "controls/control_properties.h"
#include "sync/run.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace brenvale {

std::atomic<std::int32_t> StopFlag{0};

namespace {

std::atomic<std::uint64_t> g_latest_start{0}; // which start the newest job belongs to
std::mutex g_run_mutex;                       // held by a worker for the whole of its run

std::mutex g_workers_mutex;
std::condition_variable g_workers_ended;
int g_workers = 0; // worker threads started and not yet at their very end

void WorkerEnded() {
    std::lock_guard lock(g_workers_mutex);
    --g_workers;
    g_workers_ended.notify_all();
}

void RunSyncJob(SyncJob& job, std::uint64_t start) {
    std::lock_guard run_lock(g_run_mutex); // an earlier job ends first
    RemoteSnapshot snapshot;
    LocalTree local(job.LocalDir, job.Changes, job.Plan);
    SyncRun run{job, start, snapshot, local};
    if (run.Superseded())
        return;
    SetControlProperty(job.StatusLabel, kLabelCaption, CalculatingText());
    EndRun(run, RunToEnd(job, run, snapshot));
}

} // namespace

bool SyncRun::Superseded() const { return g_latest_start.load(std::memory_order_relaxed) != generation; }

SyncJob& TheSyncJob() {
    static SyncJob job;
    return job;
}

void StartSyncJob(const std::string& remote, const std::string& local, ControlRef overall_bar,
                  ControlRef file_bar, ControlRef count_label, ControlRef file_percent_label,
                  ControlRef status_label, ControlRef file_name_label, ControlRef count_display,
                  const RunOptions& options) {
    StopFlag.store(0, std::memory_order_relaxed);
    const std::uint64_t start = g_latest_start.fetch_add(1) + 1;
    // The record is written here, on the UI thread, only; each worker runs on a copy of it.
    SyncJob& job = TheSyncJob();
    job = SyncJob{remote,
                  local,
                  overall_bar,
                  file_bar,
                  count_label,
                  file_percent_label,
                  status_label,
                  file_name_label,
                  count_display,
                  options.transfers,
                  options.changes,
                  options.plan,
                  options.max_delete,
                  options.deletion};
    SyncJob copy = job;
    {
        std::lock_guard lock(g_workers_mutex);
        ++g_workers;
    }
    try {
        std::thread([copy = std::move(copy), start]() mutable {
            RunSyncJob(copy, start);
            WorkerEnded();
        }).detach();
    } catch (const std::system_error&) {
        // No worker: the window keeps its stop caption until the user presses the button again.
        WorkerEnded();
    }
}

void AbandonSyncJobs() { g_latest_start.fetch_add(1); }

bool WaitForSyncWorkers(std::chrono::milliseconds limit) {
    std::unique_lock lock(g_workers_mutex);
    return g_workers_ended.wait_for(lock, limit, [] { return g_workers == 0; });
}

} // namespace brenvale
