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

#include <atomic>
#include <chrono>
#include <memory>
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
                     void* data = nullptr, std::optional<platform::EntryKind> source_kind = std::nullopt) {
    const std::size_t separator = platform::FindLastSeparator(source);
    platform::ReadStatus status;
    const std::unique_ptr<platform::OpenDirectory> source_folder =
        platform::OpenDirectory::Open(source.substr(0, separator), status);
    EXPECT_EQ(status, platform::ReadStatus::kRead) << source << ": " << platform::LastErrorText();
    return source_folder && folder.CopyInto(*source_folder, source.substr(separator + 1), name, temporary,
                                            routine, data, source_kind);
}

// While `held` is set, every file operation of a thread other than the one that made this (the UI
// thread) waits, at most 10 s each. Installed with platform::SetFileOperationHook(HoldWorkers, &hold).
struct WorkerHold {
    std::atomic<bool> held{false};
    const std::thread::id ui_thread = std::this_thread::get_id();
};

inline bool HoldWorkers(platform::FileOperation, const std::string&, void* context) {
    const auto& hold = *static_cast<const WorkerHold*>(context);
    if (std::this_thread::get_id() == hold.ui_thread)
        return false;
    for (int i = 0; i < 10000 && hold.held; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return false;
}

} // namespace testing_support
