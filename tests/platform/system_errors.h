// The system's own error codes and texts, read the system's way, independent of the code under
// test: system_errors_posix.cpp (errno, strerror_l) or system_errors_win32.cpp (GetLastError,
// FormatMessageW), picked by the build.
#pragma once

#include <string>

namespace testing_support {

// kNotAFolder: a path goes on below a file (ENOTDIR; Windows reports the path not found).
enum class SystemError {
    kNoSuchFile,
    kNoSuchFolder,
    kNotAFolder,
    kExists,
    kNotEmpty,
    kAccessDenied,
    kCancelled
};

// The text platform::LastErrorText should give for the error: the system's message for its code,
// without a closing period or line end.
std::string ExpectedErrorText(SystemError error);
// Sets the calling thread's last error to the error's code, or to none.
void SetSystemError(SystemError error);
void ClearSystemError();
// The calling thread's last error as a number, for messages.
long LastErrorCode();

} // namespace testing_support
