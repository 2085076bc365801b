// Holding folders and threads in tests: a folder opened as a run holds it, for the platform tests
// (a failure is a test failure that says why), and a run's worker kept waiting in its file
// operations while the UI thread goes on.
#pragma once

#include "platform/entries.h"
#include "platform/errors.h"
#include "platform/held_folder.h"
#include "platform/paths.h"
#include "platform/test_seams.h"
#include "platform/tree_reading.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace testing_support {

inline std::shared_ptr<platform::HeldFolder> Hold(const std::string& path) {
    platform::ReadStatus status;
    std::shared_ptr<platform::HeldFolder> folder = platform::HeldFolder::Open(path, false, status);
    EXPECT_EQ(status, platform::ReadStatus::kRead) << path << ": " << platform::LastErrorText();
    return folder;
}

// HeldFolder::CopyInto from a source given by its path: the folder above it opened as the remote
// snapshot opens its root, and the source's name in it.
inline bool CopyInto(const platform::HeldFolder& folder, const std::string& source, const std::string& name,
                     const std::string& temporary, platform::CopyProgressRoutine routine = nullptr,
                     void* data = nullptr, std::optional<platform::EntryKind> source_kind = std::nullopt,
                     bool durable = true) {
    const std::size_t separator = platform::FindLastSeparator(source);
    platform::ReadStatus status;
    const std::unique_ptr<platform::OpenDirectory> source_folder =
        platform::OpenDirectory::Open(source.substr(0, separator), status);
    EXPECT_EQ(status, platform::ReadStatus::kRead) << source << ": " << platform::LastErrorText();
    return source_folder && folder.CopyInto(*source_folder, source.substr(separator + 1), name, temporary,
                                            routine, data, {source_kind, durable});
}

// While held, every file operation of a thread other than the one that made this (the UI thread)
// waits until the hold is released, at most 10 s each. Installed with
// platform::SetFileOperationHook(HoldWorkers, &hold).
class WorkerHold {
  public:
    void Hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    // On the thread of a file operation.
    void WaitWhileHeld() {
        if (std::this_thread::get_id() == ui_thread_)
            return;
        std::unique_lock lock(mutex_);
        released_.wait_for(lock, std::chrono::seconds(10), [this] { return !held_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    const std::thread::id ui_thread_ = std::this_thread::get_id();
};

inline bool HoldWorkers(platform::FileOperation, const std::string&, void* context) {
    static_cast<WorkerHold*>(context)->WaitWhileHeld();
    return false;
}

} // namespace testing_support
