// The sync job: the one job record of the process, the stop request, the worker thread that runs
// the three passes, the texts a run ends with, and the checks front ends make before a start.
#pragma once

#include "controls/control_ref.h"
#include "sync/changes.h"
#include "sync/copy_pool.h"
#include "sync/disposal.h"
#include "sync/refusals.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace brenvale {

struct SyncJob {
    std::string RemoteDir;
    std::string LocalDir;
    ControlRef OverallBar;             // 进度条1
    ControlRef FileBar;                // 进度条2
    ControlRef CountLabel;             // 标签5: the missing-file count, then the overall percentage
    ControlRef FilePercentLabel;       // 标签6
    ControlRef StatusLabel;            // 标签7: status texts and the directory being copied into
    ControlRef FileNameLabel;          // 标签8
    ControlRef CountDisplay;           // optional second place for the count
    std::int32_t Transfers = 1;        // copies in flight at once, 1 to kMaxTransfers
    ChangeObserver* Changes = nullptr; // told every change, if given; outlives the run
    bool Plan = false;                 // change nothing: tell what a run would do
    std::int32_t MaxDelete = -1;       // when 0 or more: refuse a run that would delete more entries
    DeletionSetting Deletion;          // where deleted and replaced local entries go
};

// How a start runs, beyond its paths and controls.
struct RunOptions {
    std::int32_t transfers = kDefaultTransfers;
    ChangeObserver* changes = nullptr;
    bool plan = false;
    std::int32_t max_delete = -1;
    DeletionSetting deletion;
};

// The process's job record, written by StartSyncJob. Each worker runs on its own copy of it, so a
// new start never changes a text a running worker uses.
SyncJob& TheSyncJob();

// 1 asks the running passes to end their file loops; 0 is the normal state.
extern std::atomic<std::int32_t> StopFlag;

// [UI] Clears the stop request, fills the job record and starts one worker thread, without waiting
// for it. A worker still running from an earlier start is told to give up: it ends its work as soon
// as it can, writes nothing more to the display, and the new worker waits for it before its first
// write, so two jobs never run at once. options: how many copies the copy pass keeps in flight,
// who is told each change, whether the run only plans, and the most deletions it may make.
void StartSyncJob(const std::string& remote, const std::string& local, ControlRef overall_bar,
                  ControlRef file_bar, ControlRef count_label, ControlRef file_percent_label,
                  ControlRef status_label, ControlRef file_name_label, ControlRef count_display = kNoControl,
                  const RunOptions& options = {});

// Tells every running worker to give up at its next check, as a newer start would, so that it
// writes nothing more. For the program's end.
void AbandonSyncJobs();

// Waits until no worker thread is left, or the limit passes (false then). For front ends and tests
// that must not tear anything down under a worker; the window's UI thread never calls it during a run.
bool WaitForSyncWorkers(std::chrono::milliseconds limit);

// True when the two paths name the same directory or one lies inside the other, after resolving
// relative paths, ".", "..", links, repeated separators and (on Windows) letter case; also for an
// empty path. Besides the names, the file system's identity of folders decides: the local folder
// (or, before it exists, its nearest existing ancestor) and each ancestor above it is compared with
// the remote folder and the other way round, and a folder that shows under a second name through a
// mount (a bind mount) counts where it shows. A job refuses such a pair on its own, touching nothing.
bool DirectoriesOverlap(const std::string& remote, const std::string& local);

// True when the folder outer is the folder inner or holds it, by names or by the folders' identity.
bool FolderHolds(const std::string& outer, const std::string& inner);

// Why a run of the two paths must not start, as the text it would end with; empty when nothing
// stands in the way. In this order: an empty path, a local path that names something other than a
// folder, a local path that is a link that cannot be followed (never made, replaced or written
// through), a local folder whose parent does not exist (a run creates one level only), overlapping
// directories. The front ends ask before a start; a job asks again on its own and touches nothing.
std::string PathRefusal(const std::string& remote, const std::string& local);

// Why deletions of a run of the two paths cannot go where the setting says, as the text the run
// would end with (NoTrashText, BackupUnusableText, the reason in it); empty when they can. reason:
// that reason alone. The front ends ask before a start; a job asks again on its own and touches
// nothing.
std::string DeletionRefusal(const DeletionSetting& setting, const std::string& remote,
                            const std::string& local, std::string* reason = nullptr);

// Why the remote directory cannot be read, as the text a run would end with; empty when it can be
// listed (an empty one can) and is not inside a mount point of the system's table of file systems
// that is not mounted now (Linux: an unmounted share looks like an empty folder). A job whose remote
// directory is such a folder touches nothing.
std::string RemoteRefusal(const std::string& remote);

// The status texts a run ends with: one of these or a refusal (sync/refusals.h) is the last
// status text of every run that was not given up for a newer start.
const std::string& CompletionText(); // "文件同步完成!": everything done
const std::string& StoppedText();    // "同步已停止，部分文件未同步!": a stop cut the run short
std::string FailuresText(std::int32_t count); // "同步结束，有 N 个文件未能同步!"
const std::string& CalculatingText();         // "正在计算更新...": the first status text of a run

bool IsEndText(const std::string& status);
bool IsCleanEndText(const std::string& status);

} // namespace brenvale
