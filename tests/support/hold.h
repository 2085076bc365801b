// Opening a folder as a run holds it, for the platform tests: a failure is a test failure that
// says why.
#pragma once

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testing_support {

inline std::shared_ptr<platform::HeldFolder> Hold(const std::string& path) {
    platform::ReadStatus status;
    std::shared_ptr<platform::HeldFolder> folder = platform::HeldFolder::Open(path, false, status);
    EXPECT_EQ(status, platform::ReadStatus::kRead) << path << ": " << platform::LastErrorText();
    return folder;
}

} // namespace testing_support
