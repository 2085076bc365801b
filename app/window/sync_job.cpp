// The window's job: the record, its worker, and how the newest run ended.
#include "app/window/sync_job.h"

#include "app/window/window_display.h"
#include "sync/sync_worker.h"

#include <memory>
#include <mutex>

namespace brenvale {
namespace {

// The job record and what belongs to it: its worker and the end of its newest run.
struct WindowJob {
    SyncJob record;
    SyncWorker worker;
    std::mutex mutex;
    std::uint64_t latest_start = 0;
    std::optional<RunResult> ended; // of the latest start
};

WindowJob& TheWindowJob() {
    static WindowJob job;
    return job;
}

// The window's display of one start's run, which also keeps its end for the completion watcher,
// once the end text is shown. A run that ended before it began shows nothing: the watcher tells it.
class JobDisplay final : public WindowDisplay {
  public:
    JobDisplay(const SyncJob& job, std::uint64_t start, std::shared_ptr<RunListener> record)
        : WindowDisplay(job.OverallBar, job.FileBar, job.CountLabel, job.FilePercentLabel, job.StatusLabel,
                        job.FileNameLabel),
          start_(start), record_(std::move(record)) {}
    void OnRunEnded(const RunResult& result) override {
        if (record_)
            record_->OnRunEnded(result);
        if (result.began)
            WindowDisplay::OnRunEnded(result);
        WindowJob& job = TheWindowJob();
        std::lock_guard lock(job.mutex);
        if (job.latest_start == start_)
            job.ended = result;
    }

  private:
    const std::uint64_t start_;
    const std::shared_ptr<RunListener> record_;
};

} // namespace

SyncJob& TheSyncJob() { return TheWindowJob().record; }

void StartSyncJob(const std::string& remote, const std::string& local, ControlRef overall_bar,
                  ControlRef file_bar, ControlRef count_label, ControlRef file_percent_label,
                  ControlRef status_label, ControlRef file_name_label, const RunOptions& options,
                  std::shared_ptr<RunListener> record) {
    StopFlag.store(0, std::memory_order_relaxed);
    WindowJob& job = TheWindowJob();
    std::uint64_t start;
    {
        std::lock_guard lock(job.mutex);
        start = ++job.latest_start;
        job.ended.reset();
    }
    // The record is written here, on the UI thread, only; each run goes on a copy of it.
    job.record = SyncJob{{remote, local, options}, overall_bar,  file_bar,       count_label,
                         file_percent_label,       status_label, file_name_label};
    // No thread: the window keeps its stop caption until the user presses the button again.
    job.worker.Start(job.record, std::make_shared<JobDisplay>(job.record, start, std::move(record)));
}

std::optional<RunResult> SyncJobEnded() {
    WindowJob& job = TheWindowJob();
    std::lock_guard lock(job.mutex);
    return job.ended;
}

void AbandonSyncJobs() { TheWindowJob().worker.GiveUp(); }

bool WaitForSyncWorkers(std::chrono::milliseconds limit) { return TheWindowJob().worker.WaitForEnd(limit); }

} // namespace brenvale
