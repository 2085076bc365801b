// The copy pass: every remote file whose local size differs is copied, subdirectories first, with
// the overall and per-file progress on the display.
#include "controls/control_properties.h"
#include "sync/file_ops.h"
#include "sync/number_text.h"
#include "sync/passes.h"

namespace brenvale {

void CopyChangedFiles(std::string& remote, std::string& local, const RemoteDirectory& remote_directory,
                      SyncRun& run) {
    const SyncJob& job = run.job;
    remote += platform::kSeparator;
    if (run.Halt())
        return;
    MakeDirectory(local);
    local += platform::kSeparator;
    if (remote_directory.status() != RemoteDirectory::Status::kListed)
        return;

    for (const RemoteEntry& entry : remote_directory.entries()) {
        if (!IsDirectoryLoopEntry(entry))
            continue;
        if (run.Halt())
            return;
        const std::string name(remote_directory.Name(entry));
        std::string remote_child = remote + name;
        std::string local_child = local + name;
        CopyChangedFiles(remote_child, local_child, run.snapshot.Child(entry), run);
    }

    for (const RemoteEntry& entry : remote_directory.entries()) {
        if (!IsFileLoopEntry(entry))
            continue;
        if (run.Halt())
            return;
        const std::string name(remote_directory.Name(entry));
        if (QueryFileSize(local + name) == entry.size)
            continue;
        SetControlProperty(job.StatusLabel, kLabelCaption, local);
        SetControlProperty(job.FileNameLabel, kLabelCaption, name);
        // The source is copied as it is now: should it have changed since the snapshot, the copy
        // holds what is there, or fails and is counted.
        const bool copied = CopyFileWithProgress(remote + name, local + name, OnCopyProgress, &run);
        if (run.Halt())
            return; // cancelled, or finished as the stop came: the run ends at once either way
        if (!copied)
            ++run.failed_copies;
        SetControlProperty(job.OverallBar, kBarPosition, GetControlInteger(job.OverallBar, kBarPosition) + 1);
        SetControlProperty(job.CountLabel, kLabelCaption,
                           OverallPercentText(GetControlInteger(job.OverallBar, kBarPosition),
                                              GetControlInteger(job.OverallBar, kBarMaximum)));
    }
}

std::uint32_t OnCopyProgress(std::int64_t total_size, std::int64_t transferred, void* data) {
    const SyncRun& run = *static_cast<const SyncRun*>(data);
    const std::int32_t percent = FilePercent(total_size, transferred);
    SetControlProperty(run.job.FileBar, kBarPosition, percent);
    SetControlProperty(run.job.FilePercentLabel, kLabelCaption, IntToText(percent) + "%");
    return run.StopRequested() ? 1 : 0; // a stop cancels the copy, which then lands nothing
}

} // namespace brenvale
